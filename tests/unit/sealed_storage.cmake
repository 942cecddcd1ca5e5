# SealedStorage against a real Secret Service: the same test binary inside a private D-Bus session
# with its own gnome-keyring-daemon, whose keyrings live in a fresh directory of the build tree, so
# neither the user's session bus nor the user's keyring files are ever touched. The binary runs its
# Secret Service cases only when VRNT_TEST_PRIVATE_KEYRING=1 and its bus differs from the outer
# one; `timeout` keeps a stuck daemon or D-Bus call from hanging the suite. The login keyring gets a
# throw-away password: with an empty one gnome-keyring 42 creates no login collection, and the
# default alias then points at nothing (there is no prompter without a display).
if(NOT TARGET tst_sealed_storage)
    return()
endif()

# The plain registration must not reach a real Secret Service either (the test also sees to it).
set_property(TEST tst_sealed_storage APPEND PROPERTY ENVIRONMENT
    "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/vrnt-test-no-session-bus")
set_property(TEST tst_sealed_storage PROPERTY TIMEOUT 60)

find_program(VRNT_DBUS_RUN_SESSION dbus-run-session)
find_program(VRNT_GNOME_KEYRING_DAEMON gnome-keyring-daemon)
find_program(VRNT_SECRET_TOOL secret-tool)
find_program(VRNT_DBUS_SEND dbus-send)
if(NOT VRNT_DBUS_RUN_SESSION OR NOT VRNT_GNOME_KEYRING_DAEMON OR NOT VRNT_SECRET_TOOL OR NOT VRNT_DBUS_SEND)
    message(STATUS "tst_sealed_storage_keyring skipped: needs dbus-run-session, dbus-send, gnome-keyring-daemon, secret-tool")
    return()
endif()

set(VRNT_KEYRING_HOME ${CMAKE_CURRENT_BINARY_DIR}/sealed_storage_keyring)
set(VRNT_KEYRING_INNER
    "printf '%s' vrnt-test-keyring | timeout -k 2 15 gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; \
exec timeout -k 5 60 \"$0\"")
set(VRNT_KEYRING_SCRIPT
    "set -e; home='${VRNT_KEYRING_HOME}'; rm -rf \"$home\"; mkdir -p \"$home/data\" \"$home/config\" \"$home/run\"; \
chmod 700 \"$home/run\"; \
export HOME=\"$home\" XDG_DATA_HOME=\"$home/data\" XDG_CONFIG_HOME=\"$home/config\" XDG_RUNTIME_DIR=\"$home/run\"; \
export VRNT_TEST_OUTER_BUS=\"\${DBUS_SESSION_BUS_ADDRESS:-none}\" VRNT_TEST_PRIVATE_KEYRING=1; \
unset DISPLAY WAYLAND_DISPLAY; \
exec timeout -k 5 80 dbus-run-session -- sh -c \"$1\" \"$0\"")

add_test(NAME tst_sealed_storage_keyring
    COMMAND sh -c "${VRNT_KEYRING_SCRIPT}" $<TARGET_FILE:tst_sealed_storage> "${VRNT_KEYRING_INNER}")
set_tests_properties(tst_sealed_storage_keyring PROPERTIES
    LABELS "unit" TIMEOUT 100
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
