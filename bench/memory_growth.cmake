# bench_memory_growth runs the real program and clicks it with xdotool on Xvfb.
target_compile_definitions(bench_memory_growth PRIVATE VRNT_WALLET_PROGRAM="${VRNT_BIN_DIR}/vrnt_wallet")
target_link_libraries(bench_memory_growth PRIVATE Qt6::Test)
add_dependencies(bench_memory_growth vrnt_wallet app)
