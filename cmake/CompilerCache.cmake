# A compiler cache for every build of the tree (Linux, sanitizers, fuzz, Windows) when ccache is
# installed. The checkout is the cache's base directory and the build folder is not part of the
# key, so a fresh clone in another folder reuses what an earlier build compiled. The cache lives in
# ccache's own place (~/.cache/ccache) unless CCACHE_DIR says otherwise. VRNT_CCACHE=OFF builds
# without it.
option(VRNT_CCACHE "Compile through ccache when it is installed" ON)
if(VRNT_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    find_program(VRNT_CCACHE_PROGRAM ccache)
    if(VRNT_CCACHE_PROGRAM)
        set(launcher
            "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=true
            CCACHE_MAXSIZE=12G "${VRNT_CCACHE_PROGRAM}")
        set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
        set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    endif()
endif()
