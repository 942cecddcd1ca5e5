# Tests of the host program: its window and engine (linked against vrnt_host, with a small test
# module standing in for the application), the real program as a process, and the settings
# store's crash safety (a writer process killed mid-way).

# The stand-in module: data/app.so of a test layout.
add_library(vrnt_test_module SHARED ${CMAKE_CURRENT_LIST_DIR}/test_module.cpp)
target_link_libraries(vrnt_test_module PRIVATE vrnt_engine vrnt_warnings)
set_target_properties(vrnt_test_module PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME app
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/host_module/data
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_executable(vrnt_settings_writer ${CMAKE_CURRENT_LIST_DIR}/settings_writer.cpp)
target_link_libraries(vrnt_settings_writer PRIVATE vrnt_core)
set_target_properties(vrnt_settings_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

function(vrnt_add_host_test name)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
    target_link_libraries(${name} PRIVATE vrnt_testcommon vrnt_host)
    target_compile_definitions(${name} PRIVATE
        VRNT_TEST_MODULE="${CMAKE_BINARY_DIR}/tests/host_module/data/app.so"
        VRNT_SETTINGS_WRITER="$<TARGET_FILE:vrnt_settings_writer>")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "host" TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

vrnt_add_host_test(tst_host_window)
add_dependencies(tst_host_window vrnt_test_module)
vrnt_add_host_test(tst_program)
add_dependencies(tst_program vrnt_wallet app)
vrnt_add_host_test(tst_settings_crash)
add_dependencies(tst_settings_crash vrnt_settings_writer)
# The update's end with the real host window, facilities, root and update flow: needs the module's
# own libraries too.
vrnt_add_host_test(tst_update_quit)
target_link_libraries(tst_update_quit PRIVATE vrnt_testgui)
