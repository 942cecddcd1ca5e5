# The module's parts loaded on demand (data/keyring.so, data/qr_reader.so) are found in data/ beside
# a program that links the module's code itself: every test program gets copies there, so sealed
# storage and the QR reader run the real plug-ins.
add_custom_target(test_module_plugins
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/data
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:keyring> ${CMAKE_BINARY_DIR}/tests/data/keyring.so
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:qr_reader>
            ${CMAKE_BINARY_DIR}/tests/data/qr_reader.so
    DEPENDS keyring qr_reader VERBATIM)
add_dependencies(vrnt_testcommon test_module_plugins)
