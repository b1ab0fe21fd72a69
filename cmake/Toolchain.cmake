# Compiler launcher, linker, warnings and sanitizers shared by every target.

find_program(QE_CCACHE ccache)
if(QE_CCACHE)
    # Base dir and no hashing of the build folder let a fresh clone in another folder hit the cache.
    set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
                  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${QE_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

find_program(QE_LLD ld.lld)
if(QE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# A library's calls of its own functions go straight to them, not through the dynamic linker's symbol search: the
# IDE loads some seventy libraries of ours, and a sixth of the symbols looked up at its start were each library's
# own functions, searched for in all the others. Data (singletons, type information) is still shared as before.
add_link_options($<$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:LINKER:-Bsymbolic-functions>)

# Keep file names in __FILE__ relative, so that diagnostics and ccache do not depend on the clone folder.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(QE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(QE_FUZZ)
    # libFuzzer targets (clang only): every library is instrumented for coverage and checked by ASan and UBSan;
    # the fuzz executables link libFuzzer's driver.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QE_FUZZ needs clang (CC=clang CXX=clang++)")
    endif()
    # QE_FUZZ_CHECK: only what clang accepts and links is checked (CI): no instrumentation, no sanitizers.
    if(NOT QE_FUZZ_CHECK)
        add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer
                            -fno-sanitize-recover=undefined)
        add_link_options(-fsanitize=address,undefined)
    endif()
endif()

# Warnings apply to our own targets only (see qe_warnings in QeTargets.cmake).
set(QE_WARNINGS -Wall -Wextra -Wno-unused-parameter)
