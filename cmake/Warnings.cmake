# One warning set for every target of the project. Shadowed locals are spelt -Wshadow=local by
# GCC and -Wshadow-uncaptured-local by clang (the fuzz build).
add_library(vrnt_warnings INTERFACE)
target_compile_options(vrnt_warnings INTERFACE
    -Wall -Wextra -Wpedantic $<IF:$<CXX_COMPILER_ID:Clang>,-Wshadow-uncaptured-local,-Wshadow=local>
    -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
# GCC 12 at -O3 reports std::string's own memcpy as overlapping (GCC bug 105651), a false alarm
# inside libstdc++ that optimised builds of amount.cpp trip over.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(vrnt_warnings INTERFACE -Wno-restrict)
endif()
if(VRNT_WERROR)
    target_compile_options(vrnt_warnings INTERFACE -Werror)
endif()
