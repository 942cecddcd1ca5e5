# The scanner's camera is the plug-in data/camera.so, which code linked into a program finds in
# data/ beside the program: the test programs get a copy there, so the send screen's scanner runs
# the real plug-in. tst_send_screen asks Qt Multimedia itself whether this machine has a camera.
add_custom_target(test_camera_plugin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/data
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:camera> ${CMAKE_BINARY_DIR}/tests/data/camera.so
    DEPENDS camera VERBATIM)
add_dependencies(tst_send_screen test_camera_plugin)
target_link_libraries(tst_send_screen PRIVATE Qt6::Multimedia)
