# Instrumented builds, each in a build folder of its own:
#   VRNT_SANITIZE=ON  AddressSanitizer + UndefinedBehaviorSanitizer over every target, the first
#                     report ends the process (scripts/test-asan runs the unit, gui and host tests).
#   VRNT_FUZZ=ON      clang only: the same sanitizers plus libFuzzer's coverage instrumentation for
#                     the product code; the fuzz/ programs link libFuzzer itself (scripts/fuzz).
option(VRNT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VRNT_FUZZ "Build the libFuzzer targets under fuzz/ (clang)" OFF)

set(VRNT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(VRNT_SANITIZE OR VRNT_FUZZ)
    # Line tables are all a report needs; full debug information of every Qt template would make
    # these builds, which CI runs from clean, far slower to compile and link.
    add_compile_options(${VRNT_SANITIZER_FLAGS} -g1)
    add_link_options(-fsanitize=address,undefined)
endif()
if(VRNT_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VRNT_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
    endif()
    # clang 14 cannot emit the function-type check's prologue data for the split parts of a
    # coroutine ("Cannot represent a difference across sections"): that one check is left out.
    add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
endif()
# The options every instrumented test and fuzz run gets: leaks fail the run, and the only leaks
# forgiven are those inside system libraries (sanitizers/lsan.supp says which and why).
set(VRNT_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/sanitizers/lsan.supp)
set(VRNT_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "LSAN_OPTIONS=suppressions=${VRNT_LSAN_SUPPRESSIONS}:print_suppressions=0")
