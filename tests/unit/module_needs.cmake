# The module maps at load time only what its first screens need. The libraries it loads on demand
# (libcrypto through app/module/libcrypto_on_demand.cpp, libsecret with GIO and zbar through the
# keyring and QR reader plug-ins) must not be among the libraries data/app.so needs.
#
# Included by tests/CMakeLists.txt it adds the test; run with -P it is the check itself.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    if(NOT CMAKE_OBJDUMP)
        message(STATUS "module_needs_no_on_demand_library skipped: no objdump")
        return()
    endif()
    add_test(NAME module_needs_no_on_demand_library
        COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:app> -DOBJDUMP=${CMAKE_OBJDUMP}
                -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(module_needs_no_on_demand_library PROPERTIES LABELS unit TIMEOUT 60)
    return()
endif()

cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump could not read ${MODULE}")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
if(NOT needed)
    message(FATAL_ERROR "no needed libraries listed for ${MODULE}: the check reads nothing")
endif()
set(offences "")
foreach(library libcrypto libsecret libgio libzbar)
    foreach(line ${needed})
        if(line MATCHES "NEEDED +${library}[.-]")
            string(APPEND offences "  ${line}\n")
        endif()
    endforeach()
endforeach()
if(offences)
    message(FATAL_ERROR "${MODULE} needs at load time what it loads on demand:\n${offences}")
endif()
message(STATUS "${MODULE} needs: ${needed}")
