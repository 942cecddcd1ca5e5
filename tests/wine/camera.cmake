# The camera on Windows (app/camera_win.cmake) must not cost the wallet its start on Windows
# editions without Media Foundation ("N", without the Media Feature Pack):
#   win_no_media_foundation_imports   neither vrnt_wallet.exe nor data\app.so imports a Media
#       Foundation DLL at load time, and the module names each of them in its delay-load tables (the
#       camera is still there, only loaded later)
#   tst_send_screen_no_media_foundation_win   the scanner's cases under wine with those DLLs turned
#       off: the program starts and the scanner says there is no camera
#
# Included by tests/wine/windows_tests.cmake it adds the tests; run with -P it is the import check.
set(VRNT_MEDIA_FOUNDATION_DLLS mf mfplat mfreadwrite evr mfcore)

if(NOT CMAKE_SCRIPT_MODE_FILE)
    if(NOT WIN32)
        return() # the Linux build's tests include every .cmake under tests/; this one is Windows'
    endif()
    add_test(NAME win_no_media_foundation_imports
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:vrnt_wallet> -DMODULE=$<TARGET_FILE:app>
                -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(win_no_media_foundation_imports PROPERTIES LABELS win TIMEOUT 60)

    # wine's own Media Foundation DLLs turned off for the test program alone ("d": not loaded).
    list(JOIN VRNT_MEDIA_FOUNDATION_DLLS "," off)
    add_test(NAME tst_send_screen_no_media_foundation_win
        COMMAND ${VRNT_WINE_RUN} $<TARGET_FILE:tst_send_screen> -platform offscreen
                scannerOpensAndCloses scansFromTheClipboard)
    set_tests_properties(tst_send_screen_no_media_foundation_win PROPERTIES LABELS win TIMEOUT 300
        FIXTURES_REQUIRED win_prefix
        ENVIRONMENT "${VRNT_WINE_ENVIRONMENT};QT_LOGGING_RULES=qt.qpa.*=false;VRNT_WINE_DLL_OVERRIDES=${off}=d;VRNT_TEST_MEDIA_FOUNDATION_OFF=1")
    vrnt_require_devnet_control(tst_send_screen_no_media_foundation_win)
    return()
endif()

cmake_minimum_required(VERSION 3.25)
list(JOIN VRNT_MEDIA_FOUNDATION_DLLS "|" alternatives)
set(pattern "^(${alternatives})\\.dll$")
set(offences "")
foreach(binary ${PROGRAM} ${MODULE})
    execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "objdump could not read ${binary}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
    list(TRANSFORM imports REPLACE "DLL Name: " "")
    if(NOT imports)
        message(FATAL_ERROR "no imported DLLs listed for ${binary}: the check reads nothing")
    endif()
    foreach(dll ${imports})
        string(TOLOWER "${dll}" lower)
        if(lower MATCHES "${pattern}")
            string(APPEND offences "  ${binary} imports ${dll}\n")
        endif()
    endforeach()
    message(STATUS "${binary} imports at load time: ${imports}")
endforeach()
if(offences)
    message(FATAL_ERROR "Media Foundation must be delay-loaded, never imported at load time:\n${offences}")
endif()

# The delay-load tables name each DLL as plain text; objdump does not list them.
file(STRINGS ${MODULE} delayed REGEX "${pattern}")
foreach(dll mf mfplat mfreadwrite evr)
    if(NOT "${dll}.dll" IN_LIST delayed)
        message(FATAL_ERROR "${MODULE} does not delay-load ${dll}.dll: is the camera still linked?")
    endif()
endforeach()
message(STATUS "${MODULE} delay-loads: ${delayed}")
