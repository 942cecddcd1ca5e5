# The Windows installer (WIN32 builds only), included after every target with install rules exists.
#
#   cmake --build <build> --target windows_installer
#     stages the install tree (cmake --install --strip into <build>/installer/stage: vrnt_wallet.exe
#     when the build has it, data/app.so, data/config.ini, data/assets_bundle/...) and packs it
#     with NSIS into <build>/installer/vrnt_wallet_<version>_setup.exe, unsigned; sign it with
#     packaging/windows/sign-installer.
#   windows_installer_silent: the same tree as ..._setup_silent.exe, which installs without a
#     window even when started without arguments (for the delivery test under wine).
find_program(VRNT_MAKENSIS makensis)
if(NOT VRNT_MAKENSIS)
    message(STATUS "makensis not found (Debian package nsis): no windows_installer target")
    return()
endif()

set(VRNT_INSTALLER_DIR ${CMAKE_BINARY_DIR}/installer)
set(VRNT_INSTALLER_STAGE ${VRNT_INSTALLER_DIR}/stage)
set(VRNT_INSTALLER_FILE ${VRNT_INSTALLER_DIR}/vrnt_wallet_${PROJECT_VERSION}_setup.exe)
set(VRNT_INSTALLER_SILENT_FILE ${VRNT_INSTALLER_DIR}/vrnt_wallet_${PROJECT_VERSION}_setup_silent.exe)

set(script ${CMAKE_CURRENT_LIST_DIR}/installer.nsi)
set(lists_script ${CMAKE_CURRENT_LIST_DIR}/file_lists.cmake)
set(icon ${CMAKE_SOURCE_DIR}/assets/tray/tray_icon.ico)
set(stamp ${VRNT_INSTALLER_DIR}/stage.stamp)

# What the install rules copy: the targets that are installed and the files beside them. The
# program joins once the build has a Windows host.
set(installed_targets app)
if(TARGET vrnt_wallet)
    list(APPEND installed_targets vrnt_wallet)
endif()
set(installed_files)
foreach(target ${installed_targets})
    list(APPEND installed_files $<TARGET_FILE:${target}>)
endforeach()
file(GLOB_RECURSE asset_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)

add_custom_command(OUTPUT ${stamp} ${VRNT_INSTALLER_DIR}/install_files.nsh ${VRNT_INSTALLER_DIR}/uninstall_files.nsh
        ${VRNT_INSTALLER_DIR}/installed_files.nsh
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VRNT_INSTALLER_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${VRNT_INSTALLER_STAGE} --strip
    COMMAND ${CMAKE_COMMAND} -DSTAGE=${VRNT_INSTALLER_STAGE} -DOUT=${VRNT_INSTALLER_DIR} -P ${lists_script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${installed_targets} ${installed_files} ${asset_files} ${lists_script}
    COMMENT "Staging the Windows install tree"
    VERBATIM)

# vrnt_add_installer(target output version [makensis options...]): `version` is what the
# installer calls itself and writes as the uninstall entry's DisplayVersion (the tests pack the
# same tree as later versions to prove upgrades).
function(vrnt_add_installer target output version)
    get_filename_component(output_dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
        COMMAND ${VRNT_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVRNT_STAGE=${VRNT_INSTALLER_STAGE}
                -DVRNT_LISTS=${VRNT_INSTALLER_DIR} -DVRNT_OUTFILE=${output} -DVRNT_ICON=${icon}
                -DVRNT_VERSION=${version} -DVRNT_FILE_VERSION=${version}.1 ${ARGN} ${script}
        DEPENDS ${stamp} ${script} ${icon}
        COMMENT "Packing ${output}"
        VERBATIM)
    add_custom_target(${target} DEPENDS ${output})
endfunction()

vrnt_add_installer(windows_installer ${VRNT_INSTALLER_FILE} ${PROJECT_VERSION})
vrnt_add_installer(windows_installer_silent ${VRNT_INSTALLER_SILENT_FILE} ${PROJECT_VERSION} -DVRNT_SILENT)

# windows_installer_signed_inside (scripts/release): the shipping installer with the program, the
# module and the uninstaller signed (packaging/windows/sign-inside; the key from the build step's
# environment, never from the cache). The release signs the installer itself afterwards.
set(VRNT_INSTALLER_SIGNED_INSIDE_FILE ${VRNT_INSTALLER_DIR}/vrnt_wallet_${PROJECT_VERSION}_setup_signed_inside.exe)
add_custom_target(windows_installer_signed_inside
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/sign-inside ${VRNT_INSTALLER_STAGE} ${VRNT_INSTALLER_DIR}/stage-signed
            ${VRNT_INSTALLER_DIR}/lists-signed ${VRNT_INSTALLER_SIGNED_INSIDE_FILE} ${icon} ${PROJECT_VERSION} ${script}
    DEPENDS ${stamp} ${script} ${icon}
    COMMENT "Packing ${VRNT_INSTALLER_SIGNED_INSIDE_FILE}, signed inside"
    VERBATIM)
