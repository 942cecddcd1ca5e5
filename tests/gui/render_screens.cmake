# vrnt_render_screens: every screen rendered offscreen to PNG files, for looking at the whole look
# at once and for comparing two trees pixel by pixel (tests/gui/render_screens.cpp). Not a test.
add_executable(vrnt_render_screens ${CMAKE_CURRENT_LIST_DIR}/render_screens.cpp)
target_link_libraries(vrnt_render_screens PRIVATE vrnt_testgui)
set_target_properties(vrnt_render_screens PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
