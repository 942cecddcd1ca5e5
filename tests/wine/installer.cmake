# The installer delivered by the update flow under wine (CTest label win), included by
# windows_tests.cmake. The installers are signed at test time with keys made for the run
# (win_installer_sign, a fixture), then tst_installer downloads, verifies, starts and removes them
# in the suite's wine prefix.
if(NOT TARGET windows_installer)
    message(STATUS "no windows_installer target: the installer test is left out")
    return()
endif()

set(signed_dir ${VRNT_INSTALLER_DIR}/signed)
add_executable(tst_installer ${CMAKE_CURRENT_LIST_DIR}/installer/tst_installer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/installer/windows_session.cpp ${CMAKE_CURRENT_LIST_DIR}/installer/windows_session.h)
target_link_libraries(tst_installer PRIVATE vrnt_testgui crypt32 shell32 ole32 uuid version advapi32)
target_compile_definitions(tst_installer PRIVATE VRNT_SIGNED_INSTALLERS="${signed_dir}"
    VRNT_INSTALLER_STAGE="${VRNT_INSTALLER_STAGE}")
qt_import_plugins(tst_installer INCLUDE Qt6::QOffscreenIntegrationPlugin)
set_target_properties(tst_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# Building the test builds both installers it signs.
add_dependencies(tst_installer windows_installer windows_installer_silent)

add_test(NAME win_installer_sign COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_signed_installers.sh ${signed_dir}
    ${VRNT_INSTALLER_FILE} ${VRNT_INSTALLER_SILENT_FILE})
set_tests_properties(win_installer_sign PROPERTIES FIXTURES_SETUP win_installer LABELS win TIMEOUT 300)
add_test(NAME tst_installer_win COMMAND ${VRNT_WINE_RUN} $<TARGET_FILE:tst_installer> -platform offscreen)
set_tests_properties(tst_installer_win PROPERTIES LABELS win TIMEOUT 900
    FIXTURES_REQUIRED "win_prefix;win_installer"
    ENVIRONMENT "${VRNT_WINE_ENVIRONMENT};QT_LOGGING_RULES=qt.qpa.*=false")
