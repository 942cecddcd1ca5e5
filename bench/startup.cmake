# The floor of bench_startup: the least a Qt Widgets program does to put a window on screen.
add_executable(vrnt_floor_window ${CMAKE_CURRENT_LIST_DIR}/floor_window.cpp)
target_link_libraries(vrnt_floor_window PRIVATE Qt6::Widgets vrnt_warnings)
set_target_properties(vrnt_floor_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_compile_definitions(bench_startup PRIVATE
    VRNT_WALLET_PROGRAM="${VRNT_BIN_DIR}/vrnt_wallet"
    VRNT_FLOOR_PROGRAM="$<TARGET_FILE:vrnt_floor_window>")
add_dependencies(bench_startup vrnt_floor_window vrnt_wallet app)
