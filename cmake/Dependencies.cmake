# Every dependency comes from Debian packages installed by scripts/setup; the Windows build finds
# the same libraries in the prefix scripts/build-windows makes from Debian's sources.
set(CMAKE_AUTOMOC ON)
if(WIN32)
    # No Qt HttpServer (the devnet stays on Linux), no D-Bus, no libsecret: DPAPI seals secrets
    # there. Multimedia is the camera's, over Media Foundation (app/camera_win.cmake).
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Multimedia Test Concurrent)
else()
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network HttpServer Multimedia Test Concurrent DBus)
endif()
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SECP256K1 REQUIRED IMPORTED_TARGET libsecp256k1)
if(NOT WIN32)
    pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
endif()
# QR codes: libqrencode draws them, zbar reads them; both build for Windows from their sources too.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
qcoro_enable_coroutines()
include(TronProtocol)
