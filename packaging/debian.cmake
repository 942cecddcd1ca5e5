# The Debian package (scripts/package): cpack -G DEB in an optimised build folder makes
# vrnt-wallet_<version>_<arch>.deb of the wallet component (program, module, data, desktop files),
# stripped, its library dependencies found by dpkg-shlibdeps. The devnet is not part of it.

install(FILES ${VRNT_PACKAGING_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VRNT_PACKAGE_NAME})
set(vrnt_changelog ${VRNT_PACKAGING_BUILD_DIR}/changelog.gz)
add_custom_command(OUTPUT ${vrnt_changelog}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${VRNT_PACKAGING_DIR}/changelog ${vrnt_changelog}
    DEPENDS ${VRNT_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(debian_changelog DEPENDS ${vrnt_changelog})
add_dependencies(vrnt_wallet debian_changelog)
install(FILES ${vrnt_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VRNT_PACKAGE_NAME})

find_program(VRNT_DPKG dpkg)
if(VRNT_DPKG)
    execute_process(COMMAND ${VRNT_DPKG} --print-architecture
        OUTPUT_VARIABLE vrnt_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
else()
    set(vrnt_deb_arch amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VRNT_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Varnet)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wallet for the VRNT token of the Varnet network")
# The extended description as dpkg shows it: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "VRNT Wallet keeps a twelve-word recovery phrase and the VRNT addresses derived
from it, shows balances, sends VRNT through the Varnet nodes, keeps an address
book and shows the history as a list, a balance chart and a CSV file. A second
side holds a TRON wallet with TRX and USDT balances, signs USDT transfers
locally, and buys and sells VRNT for USDT.")
set(CPACK_PACKAGE_CONTACT "VRNT Wallet team <wallet@varnet.example>")
set(CPACK_PACKAGE_FILE_NAME ${VRNT_PACKAGE_NAME}_${PROJECT_VERSION}_${vrnt_deb_arch})
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${VRNT_PACKAGE_NAME})
# Installed files keep their rules' destinations under /usr, and install(CODE) sees that prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
# Debug information stays in the build folder; the package carries stripped files.
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)

# The wallet component only, as one package.
set(CPACK_COMPONENTS_ALL wallet)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME ${VRNT_PACKAGE_NAME})
set(CPACK_DEBIAN_FILE_NAME ${CPACK_PACKAGE_FILE_NAME}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${vrnt_deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt's X11 platform plug-in, the faces the theme names, the
# Authenticode check of downloaded updates, and libcrypto, which the module opens on first use.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-noto-core, fonts-dejavu-core, fonts-material-design-icons-iconfont, osslsigncode, libssl3")
# Colour emoji in texts, WebP images for the scanner, a Secret Service for the data key (a 0600
# key file otherwise).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-noto-color-emoji, qt6-image-formats-plugins, gnome-keyring")
include(CPack)
