# The Windows build's tests: every unit and GUI test, cross-built and run under wine (CTest label
# "win"), except the tests of Linux-only code:
#   tst_sealed_storage     the Secret Service and key-file store (Windows seals with DPAPI)
#   tst_tray_notification  the Linux notification path (Windows goes through PowerShell)
#   tst_devnet_control     the devnet's control server in-process; it runs natively only
#   tst_on_demand_libraries  the Linux plug-ins loaded on first use (the Windows module has none)
# The devnet tests steer devnets of a native `vrnt_devnet --control-port` (the program comes from a
# Linux build folder: VRNT_DEVNET_PROGRAM), which the "devnet_control" fixture starts before them and
# stops after them (tests/common/devnet_control.cmake).
#
# One wine prefix serves the whole run: the "win_prefix" fixture makes it (wineboot) before the
# first test and stops its wineserver after the last.
set(VRNT_WIN_LINUX_ONLY_TESTS tst_sealed_storage tst_tray_notification tst_on_demand_libraries
    ${VRNT_IN_PROCESS_DEVNET_TESTS})
set(VRNT_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(VRNT_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/run_windows_test.sh)
set(VRNT_DEVNET_PROGRAM "" CACHE FILEPATH
    "The native (Linux) vrnt_devnet that serves the Windows tests' devnets (scripts/build-windows sets it)")

add_test(NAME win_prefix_up COMMAND ${VRNT_WINE_RUN} --boot)
add_test(NAME win_prefix_down COMMAND ${VRNT_WINE_RUN} --stop)
# The history tests compare local times in a fixed zone (UTC+3, no daylight saving); wine takes the
# zone from TZ when its server starts, so the whole prefix runs in it.
set(VRNT_WINE_ENVIRONMENT "WINEPREFIX=${VRNT_WINE_PREFIX};TZ=MSK-3")
set_tests_properties(win_prefix_up PROPERTIES FIXTURES_SETUP win_prefix LABELS win TIMEOUT 300
    ENVIRONMENT "${VRNT_WINE_ENVIRONMENT}")
set_tests_properties(win_prefix_down PROPERTIES FIXTURES_CLEANUP win_prefix LABELS win TIMEOUT 120
    ENVIRONMENT "${VRNT_WINE_ENVIRONMENT}")
vrnt_add_devnet_control_fixture("${VRNT_DEVNET_PROGRAM}" win)

foreach(kind unit gui)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../${kind}/tst_*.cpp)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        if(name IN_LIST VRNT_WIN_LINUX_ONLY_TESTS)
            continue()
        endif()
        file(READ ${source} text)
        add_executable(${name} ${source})
        vrnt_link_test_library(${name} ${source})
        # A static Qt links only the plugins named here; the tests of the core have no Qt Gui.
        if(NOT name IN_LIST VRNT_CORE_TESTS)
            qt_import_plugins(${name} INCLUDE Qt6::QOffscreenIntegrationPlugin)
        endif()
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        # GUI programs draw offscreen: wine's own window system needs a display and shows nothing
        # to test. (QT_QPA_PLATFORM does not reach a program under wine reliably; the option does.)
        set(platform_args)
        if(NOT text MATCHES "QTEST_GUILESS_MAIN")
            set(platform_args -platform offscreen)
        endif()
        add_test(NAME ${name}_win COMMAND ${VRNT_WINE_RUN} $<TARGET_FILE:${name}> ${platform_args})
        set_tests_properties(${name}_win PROPERTIES LABELS win TIMEOUT 300 FIXTURES_REQUIRED win_prefix
            ENVIRONMENT "${VRNT_WINE_ENVIRONMENT};QT_LOGGING_RULES=qt.qpa.*=false")
        if(text MATCHES "devnet_fixture\\.h")
            vrnt_require_devnet_control(${name}_win)
        endif()
    endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/installer.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/camera.cmake)

# The program as a user gets it, under wine + Xvfb against the devnet running natively: the
# installer run silently, then the installed program: window, seed screen, a new DPAPI-sealed
# wallet, the faucet's balance at home, a send confirmation, close to the tray and a second start.
# Then its life with installers: 1.0.1 installed with /S over the wallet in the tray (which quits
# and comes back as 1.0.1), an uninstall while it runs, and the update flow (1.0.2 offered by the
# devnet, downloaded, verified, started; the wallet ends with 0 and the new version starts).
# Screenshots: <build>/e2e-win/screenshots.
if(VRNT_DEVNET_PROGRAM)
    set(e2e_lifecycle)
    if(TARGET vrnt_trust_root)
        set(e2e_lifecycle ${signed_dir} ${VRNT_UPGRADE_INSTALLER} ${VRNT_UPGRADE_VERSION}
            ${VRNT_UPDATE_VERSION} $<TARGET_FILE:vrnt_trust_root> ${VRNT_INSTALLER_STAGE})
    endif()
    add_test(NAME e2e_win
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_wine.sh ${VRNT_BIN_DIR} ${VRNT_DEVNET_PROGRAM}
                ${CMAKE_BINARY_DIR}/e2e-win ${VRNT_INSTALLER_FILE} ${e2e_lifecycle})
    set_tests_properties(e2e_win PROPERTIES LABELS win TIMEOUT 600 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
    if(e2e_lifecycle)
        # The signed update comes from the run's signing step.
        set_tests_properties(e2e_win PROPERTIES FIXTURES_REQUIRED win_installer)
    endif()
endif()
