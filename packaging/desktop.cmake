# Desktop integration of the Linux install tree (cmake --install, and so the Debian package):
#   bin/vrnt-wallet                                   link to the program in its private folder
#   share/applications/vrnt-wallet.desktop            menu entry
#   share/icons/hicolor/<N>x<N>/apps/vrnt-wallet.png  the mark at the theme's usual sizes
#   share/metainfo/net.varnet.vrnt_wallet.metainfo.xml  AppStream description for software centres
#   share/man/man1/vrnt-wallet.1.gz                   manual page
# The program finds data/ beside its resolved path (/proc/self/exe), so a link in bin/ is enough.

set(VRNT_PACKAGE_NAME vrnt-wallet)
set(VRNT_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VRNT_PACKAGING_BUILD_DIR ${CMAKE_BINARY_DIR}/packaging)

# bin/vrnt-wallet -> ../lib/vrnt-wallet/vrnt_wallet, relative so it holds under any prefix or
# staging folder.
file(RELATIVE_PATH vrnt_link_target /usr/${CMAKE_INSTALL_BINDIR} /usr/${VRNT_INSTALL_DIR}/vrnt_wallet)
file(MAKE_DIRECTORY ${VRNT_PACKAGING_BUILD_DIR})
file(CREATE_LINK ${vrnt_link_target} ${VRNT_PACKAGING_BUILD_DIR}/${VRNT_PACKAGE_NAME} SYMBOLIC)
install(FILES ${VRNT_PACKAGING_BUILD_DIR}/${VRNT_PACKAGE_NAME} DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry names the link under the prefix actually installed to (cmake --install --prefix,
# or the package's /usr); DESTDIR staging is not part of that name.
install(CODE "
    set(VRNT_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${VRNT_PACKAGE_NAME}\")
    configure_file(\"${VRNT_PACKAGING_DIR}/vrnt-wallet.desktop.in\"
                   \"${VRNT_PACKAGING_BUILD_DIR}/vrnt-wallet.desktop\" @ONLY)
    file(INSTALL \"${VRNT_PACKAGING_BUILD_DIR}/vrnt-wallet.desktop\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
")

# Icons: assets/vrnt.png (256 px, drawn by assets/src/make_icons.sh) and smaller sizes scaled
# from it at build time with ImageMagick, so a menu or a panel never scales a 256 px image itself.
set(VRNT_ICON_SOURCE ${CMAKE_SOURCE_DIR}/assets/vrnt.png)
set(VRNT_ICON_SIZES 16 22 24 32 48 64 128)
install(FILES ${VRNT_ICON_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
    RENAME ${VRNT_PACKAGE_NAME}.png)
find_program(VRNT_IMAGEMAGICK NAMES convert-im6.q16 convert)
if(VRNT_IMAGEMAGICK)
    set(vrnt_icons)
    foreach(size ${VRNT_ICON_SIZES})
        set(icon ${VRNT_PACKAGING_BUILD_DIR}/icons/${size}/${VRNT_PACKAGE_NAME}.png)
        add_custom_command(OUTPUT ${icon}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${VRNT_PACKAGING_BUILD_DIR}/icons/${size}
            COMMAND ${VRNT_IMAGEMAGICK} ${VRNT_ICON_SOURCE} -filter Lanczos -resize ${size}x${size}
                    -strip PNG32:${icon}
            DEPENDS ${VRNT_ICON_SOURCE} VERBATIM)
        list(APPEND vrnt_icons ${icon})
        install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    # Built with the program, so an install after `--target vrnt_wallet` finds them.
    add_custom_target(desktop_icons DEPENDS ${vrnt_icons})
    add_dependencies(vrnt_wallet desktop_icons)
else()
    message(STATUS "ImageMagick not found: only the 256 px icon is installed (scripts/setup adds it)")
endif()

# Software centres look the file up by the component id it holds.
install(FILES ${VRNT_PACKAGING_DIR}/vrnt-wallet.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME net.varnet.vrnt_wallet.metainfo.xml)

# The manual page, compressed reproducibly (no name or time stamp in the gzip header).
set(vrnt_man ${VRNT_PACKAGING_BUILD_DIR}/${VRNT_PACKAGE_NAME}.1.gz)
add_custom_command(OUTPUT ${vrnt_man}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${VRNT_PACKAGING_DIR}/vrnt-wallet.1 ${vrnt_man}
    DEPENDS ${VRNT_PACKAGING_DIR}/vrnt-wallet.1 VERBATIM)
add_custom_target(manual_page DEPENDS ${vrnt_man})
add_dependencies(vrnt_wallet manual_page)
install(FILES ${vrnt_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
