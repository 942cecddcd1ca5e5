# tst_devnet_control also starts the program itself (its --control-port mode).
if(TARGET tst_devnet_control)
    add_dependencies(tst_devnet_control vrnt_devnet)
endif()
