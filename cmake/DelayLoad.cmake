# Windows: DLLs that a program imports delay-loaded, i.e. loaded by the first call into them instead
# of when the program starts, so it starts on a machine without them. mingw-w64 links the delay-load
# tables from import libraries that dlltool writes with --output-delaylib, and resolves them at run
# time through the CRT's __delayLoadHelper2 (libmingwex).
#
#   vrnt_delay_load(TARGET DIR dll...)
#
# writes, in DIR, lib<dll>.a for each DLL (its exports are those of mingw-w64's own import library
# of the same name), a target TARGET that makes them, and DIR/delay_loaded_dlls.h, which lists the
# DLLs as kDelayLoadedDlls (the code that calls them loads them first, and says so when one is
# missing instead of meeting the helper's exception). A program links them instead of the ordinary
# import libraries when DIR comes first among its library folders and the libraries are named
# plainly (-l<dll>), never by the path of the ordinary one.
function(vrnt_delay_load target dir)
    find_program(VRNT_DLLTOOL NAMES ${CMAKE_CXX_COMPILER_TARGET}-dlltool x86_64-w64-mingw32-dlltool
        REQUIRED)
    if(NOT CMAKE_NM)
        message(FATAL_ERROR "vrnt_delay_load: no nm to read the import libraries with")
    endif()
    file(MAKE_DIRECTORY ${dir})
    set(outputs)
    set(names)
    foreach(dll ${ARGN})
        find_library(VRNT_IMPORT_LIBRARY_${dll} NAMES ${dll} NO_CACHE REQUIRED)
        execute_process(COMMAND ${CMAKE_NM} -g ${VRNT_IMPORT_LIBRARY_${dll}}
            OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "vrnt_delay_load: ${CMAKE_NM} could not read ${VRNT_IMPORT_LIBRARY_${dll}}")
        endif()
        string(REGEX MATCHALL " I __imp_[A-Za-z0-9_]+" imports "${symbols}")
        list(TRANSFORM imports REPLACE " I __imp_" "")
        list(REMOVE_DUPLICATES imports)
        list(SORT imports)
        if(NOT imports)
            message(FATAL_ERROR "vrnt_delay_load: ${VRNT_IMPORT_LIBRARY_${dll}} lists no functions")
        endif()
        list(JOIN imports "\n    " exports)
        # Written only when it changes, so a new configure run does not make the library again.
        file(CONFIGURE OUTPUT ${dir}/${dll}.def
            CONTENT "LIBRARY ${dll}.dll\nEXPORTS\n    ${exports}\n" @ONLY)
        add_custom_command(OUTPUT ${dir}/lib${dll}.a
            COMMAND ${VRNT_DLLTOOL} --input-def ${dir}/${dll}.def --output-delaylib ${dir}/lib${dll}.a
            DEPENDS ${dir}/${dll}.def
            COMMENT "Delay-load import library for ${dll}.dll")
        list(APPEND outputs ${dir}/lib${dll}.a)
        list(APPEND names "L\"${dll}.dll\"")
    endforeach()
    list(JOIN names ", " names)
    file(CONFIGURE OUTPUT ${dir}/delay_loaded_dlls.h CONTENT
"// Made by cmake/DelayLoad.cmake: the DLLs this program imports delay-loaded.
#pragma once

inline constexpr const wchar_t* kDelayLoadedDlls[] = {${names}};
" @ONLY)
    add_custom_target(${target} DEPENDS ${outputs})
endfunction()
