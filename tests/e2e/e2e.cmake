# The end-to-end run of the real program against the real devnet on a private X server, driven
# through the wallet's accessible names. Screenshots: <build>/e2e/screenshots.
add_test(NAME e2e_wallet
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_e2e.sh $<TARGET_FILE:vrnt_wallet> $<TARGET_FILE:vrnt_devnet>
            ${CMAKE_BINARY_DIR}/e2e)
set_tests_properties(e2e_wallet PROPERTIES LABELS "e2e" TIMEOUT 300 SKIP_RETURN_CODE 77
    RUN_SERIAL TRUE)

# The same run with a settings folder that cannot be written: a new wallet's phrase stays on the
# seed screen with the error, and nothing opens as if it had been stored.
add_test(NAME e2e_unwritable_settings
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_e2e.sh $<TARGET_FILE:vrnt_wallet> $<TARGET_FILE:vrnt_devnet>
            ${CMAKE_BINARY_DIR}/e2e-unwritable unwritable-settings)
set_tests_properties(e2e_unwritable_settings PROPERTIES LABELS "e2e" TIMEOUT 300 SKIP_RETURN_CODE 77
    RUN_SERIAL TRUE)

# A bad configuration on a display: the message box, then exit code 2.
add_test(NAME e2e_config_error_box
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/config_error_box.sh $<TARGET_FILE:vrnt_wallet> ${CMAKE_BINARY_DIR}/config-box)
set_tests_properties(e2e_config_error_box PROPERTIES LABELS "e2e" TIMEOUT 120 SKIP_RETURN_CODE 77)
