# One warning set for every target of the project.
add_library(vrnt_warnings INTERFACE)
target_compile_options(vrnt_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(VRNT_WERROR)
    target_compile_options(vrnt_warnings INTERFACE -Werror)
endif()
