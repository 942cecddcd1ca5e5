# The native devnet control API as a CTest fixture, "devnet_control", for tests built against a
# devnet in another process (VRNT_REMOTE_DEVNET: the Windows tests under wine). The setup test starts
# `vrnt_devnet --control-port PORT` in the background, the cleanup test stops it, and
# vrnt_require_devnet_control(TEST) makes a test need it and tells it the port through
# VRNT_DEVNET_CONTROL_PORT. Each test fixture makes devnets of its own through it, on ephemeral ports.
#
#   vrnt_add_devnet_control_fixture(PROGRAM LABEL)   PROGRAM: the native vrnt_devnet
#
# The port is part of the tests' environment, so it is fixed when the build folder is configured:
# by default one in 20000-29999 made from the build folder's path, so that two build folders on one
# machine differ, and below Linux's ephemeral range (32768-60999), where the devnets' ports land.
string(SHA256 VRNT_BUILD_DIR_DIGEST "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${VRNT_BUILD_DIR_DIGEST}" 0 4 VRNT_BUILD_DIR_DIGEST)
math(EXPR VRNT_DEVNET_CONTROL_PORT_DEFAULT "20000 + 0x${VRNT_BUILD_DIR_DIGEST} % 10000")
set(VRNT_DEVNET_CONTROL_PORT ${VRNT_DEVNET_CONTROL_PORT_DEFAULT} CACHE STRING
    "Port on 127.0.0.1 of the devnet control API that the remote-devnet tests start")

function(vrnt_add_devnet_control_fixture program label)
    set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/devnet_control.sh)
    set(dir ${CMAKE_BINARY_DIR}/devnet_control)
    add_test(NAME devnet_control_up
        COMMAND bash ${script} start "${program}" ${VRNT_DEVNET_CONTROL_PORT} ${dir})
    add_test(NAME devnet_control_down COMMAND bash ${script} stop ${dir})
    set_tests_properties(devnet_control_up PROPERTIES FIXTURES_SETUP devnet_control LABELS "${label}"
        TIMEOUT 30)
    set_tests_properties(devnet_control_down PROPERTIES FIXTURES_CLEANUP devnet_control LABELS "${label}"
        TIMEOUT 30)
endfunction()

function(vrnt_require_devnet_control test)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED devnet_control)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "VRNT_DEVNET_CONTROL_PORT=${VRNT_DEVNET_CONTROL_PORT}")
endfunction()
