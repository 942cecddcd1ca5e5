# Every dependency comes from Debian packages installed by scripts/setup.
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network HttpServer Multimedia Test Concurrent DBus)
find_package(QCoro6 0.8 REQUIRED COMPONENTS Core Network)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SECP256K1 REQUIRED IMPORTED_TARGET libsecp256k1)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# QR codes: libqrencode draws them, zbar reads them; both build for Windows from their sources too.
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
qcoro_enable_coroutines()
