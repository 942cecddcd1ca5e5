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

# The same install tree packed as two later versions, for e2e_win's upgrades: 1.0.1, installed with
# /S over a running 1.0.0, and 1.0.2, the update variant the wallet's update flow downloads (signed
# below as update_signed.exe). Their uninstall entries and installers tell them apart.
set(VRNT_UPGRADE_VERSION 1.0.1)
set(VRNT_UPDATE_VERSION 1.0.2)
set(VRNT_UPGRADE_INSTALLER ${VRNT_INSTALLER_DIR}/e2e/vrnt_wallet_${VRNT_UPGRADE_VERSION}_setup.exe)
set(VRNT_UPDATE_INSTALLER ${VRNT_INSTALLER_DIR}/e2e/vrnt_wallet_${VRNT_UPDATE_VERSION}_setup_silent.exe)
vrnt_add_installer(windows_installer_e2e_upgrade ${VRNT_UPGRADE_INSTALLER} ${VRNT_UPGRADE_VERSION})
vrnt_add_installer(windows_installer_e2e_update ${VRNT_UPDATE_INSTALLER} ${VRNT_UPDATE_VERSION} -DVRNT_SILENT)

# Puts the run's throw-away root into a wine prefix's user root store (e2e_win's wallet checks the
# update it downloads against it).
add_executable(vrnt_trust_root ${CMAKE_CURRENT_LIST_DIR}/installer/trust_root.cpp)
target_link_libraries(vrnt_trust_root PRIVATE crypt32)
target_link_options(vrnt_trust_root PRIVATE -municode -static)
set_target_properties(vrnt_trust_root PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(tst_installer windows_installer_e2e_upgrade windows_installer_e2e_update vrnt_trust_root)

add_test(NAME win_installer_sign COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_signed_installers.sh ${signed_dir}
    ${VRNT_INSTALLER_FILE} ${VRNT_INSTALLER_SILENT_FILE} ${VRNT_UPDATE_INSTALLER})
set_tests_properties(win_installer_sign PROPERTIES FIXTURES_SETUP win_installer LABELS win TIMEOUT 300)
add_test(NAME tst_installer_win COMMAND ${VRNT_WINE_RUN} $<TARGET_FILE:tst_installer> -platform offscreen)
set_tests_properties(tst_installer_win PROPERTIES LABELS win TIMEOUT 900
    FIXTURES_REQUIRED "win_prefix;win_installer"
    ENVIRONMENT "${VRNT_WINE_ENVIRONMENT};QT_LOGGING_RULES=qt.qpa.*=false")
