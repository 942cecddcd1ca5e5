# The floor of bench_startup: the least a Qt Widgets program does to put a window on screen.
add_executable(vrnt_floor_window ${CMAKE_CURRENT_LIST_DIR}/floor_window.cpp)
target_link_libraries(vrnt_floor_window PRIVATE Qt6::Widgets vrnt_warnings)
set_target_properties(vrnt_floor_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Start-up is measured on the optimised program users run: this build's own when it is optimised,
# else the release build beside it (build-release, what scripts/run makes). A Debug wallet starts
# several times slower and says little about what users see.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(vrnt_bench_wallet_default ${VRNT_BIN_DIR}/vrnt_wallet)
else()
    set(vrnt_bench_wallet_default ${CMAKE_SOURCE_DIR}/build-release/bin/vrnt_wallet)
endif()
set(VRNT_BENCH_WALLET ${vrnt_bench_wallet_default} CACHE FILEPATH
    "The vrnt_wallet that bench_startup measures unless --wallet names another")
target_compile_definitions(bench_startup PRIVATE
    VRNT_WALLET_PROGRAM="${VRNT_BENCH_WALLET}"
    VRNT_FLOOR_PROGRAM="$<TARGET_FILE:vrnt_floor_window>")
add_dependencies(bench_startup vrnt_floor_window)
# The X11 runs use bench/x_session.h (a private Xvfb).
target_link_libraries(bench_startup PRIVATE Qt6::Test)
if(VRNT_BENCH_WALLET STREQUAL "${VRNT_BIN_DIR}/vrnt_wallet")
    add_dependencies(bench_startup vrnt_wallet app)
endif()
