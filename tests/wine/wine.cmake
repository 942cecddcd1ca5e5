# The Qt-free Windows layer (platform_win): cross-built with mingw-w64 and tested under wine by
# scripts/test-wine, in a build directory and a wine prefix of its own. Alone: ctest -L wine
get_filename_component(VRNT_WINE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../../scripts/test-wine ABSOLUTE)
add_test(NAME wine_platform COMMAND ${VRNT_WINE_SCRIPT} ${CMAKE_BINARY_DIR}/wine)
# The first run includes the cross build; the tests themselves take well under five minutes.
set_tests_properties(wine_platform PROPERTIES LABELS wine TIMEOUT 900)
