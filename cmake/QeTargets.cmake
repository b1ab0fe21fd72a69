# Helpers that give every library of the project the same shape:
#   <folder>/*.cpp            sources (globbed, so adding a file needs no CMake change)
#   <folder>/tests/*.cpp      GoogleTest sources of one test executable <name>_tests
#   <folder>/tests/data/      fixtures, reachable through the QE_TEST_DATA macro
# Headers are included by their folder: "QeBase/Path.h" for platform libraries, "QeProjectCore/store/X.h" otherwise.

function(qe_warnings target)
    target_compile_options(${target} PRIVATE ${QE_WARNINGS})
endfunction()

# The command that runs a windowed test on an X server of its own (1280x1024, 96 dpi). The server picks a free
# display itself, so such tests may run side by side; those that share folders take one RESOURCE_LOCK.
set(QE_XVFB_OWN ${CMAKE_CURRENT_LIST_DIR}/../scripts/xvfb-own -s "-screen 0 1280x1024x24 -dpi 96")

# qe_library(<name> [SHARED|STATIC|MODULE] [DIR <folder>] [SOURCES_RECURSE] [GUI] [DEPS ...] [PRIVATE_DEPS ...]
#            [INCLUDE_ROOT <dir>] [TEST_DEPS ...])
# GUI: links wxWidgets (QeWx, cmake/Gui.cmake) with the shared precompiled wx headers; its tests run as one
# ctest labelled "gui" under Xvfb (see qe_tests).
function(qe_library name)
    cmake_parse_arguments(A "SHARED;STATIC;MODULE;SOURCES_RECURSE;GUI" "DIR;INCLUDE_ROOT" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
    if(NOT A_DIR)
        set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    set(kind SHARED)
    if(A_STATIC)
        set(kind STATIC)
    elseif(A_MODULE)
        set(kind MODULE)
    endif()
    if(A_SOURCES_RECURSE)
        file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
        # Tests, test plug-ins and fuzz targets have targets of their own.
        list(FILTER srcs EXCLUDE REGEX "/(tests|testplugins|fuzz)/")
    else()
        file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    endif()
    if(NOT A_INCLUDE_ROOT)
        cmake_path(GET A_DIR PARENT_PATH A_INCLUDE_ROOT)
    endif()
    if(srcs)
        add_library(${name} ${kind} ${srcs})
        target_include_directories(${name} PUBLIC ${A_INCLUDE_ROOT})
        target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
        qe_warnings(${name})
        if(A_GUI)
            target_link_libraries(${name} PUBLIC QeWx)
            if(TARGET QeWxPch)
                target_precompile_headers(${name} REUSE_FROM QeWxPch)
            endif()
        endif()
    else()
        # Headers only, so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${A_INCLUDE_ROOT})
        target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
    if(QE_BUILD_TESTS AND EXISTS ${A_DIR}/tests)
        if(A_GUI)
            qe_tests(${name}_tests DIR ${A_DIR}/tests GUI DEPS ${name} ${A_TEST_DEPS})
        elseif(A_SOURCES_RECURSE)
            qe_tests(${name}_tests DIR ${A_DIR}/tests RECURSE DEPS ${name} ${A_TEST_DEPS})
        else()
            qe_tests(${name}_tests DIR ${A_DIR}/tests DEPS ${name} ${A_TEST_DEPS})
        endif()
    endif()
    if(EXISTS ${A_DIR}/fuzz)
        qe_fuzz_targets(DIR ${A_DIR}/fuzz DEPS ${name} ${A_TEST_DEPS})
    endif()
endfunction()

# qe_tests(<name> DIR <folder> [RECURSE] [GUI] DEPS ...): one GoogleTest executable from <folder>/*.cpp
# (with RECURSE also from its subfolders, for libraries made of several subsystem folders).
# GUI: the main of testsupport/QeTest/GuiTestMain.cpp starts wx; the whole executable is one ctest labelled
# "gui", run on an X server of its own (QE_XVFB_OWN; no per-case discovery: that would need a display too).
# RESOURCE_LOCK keeps them one at a time all the same: they share one configuration and runtime folder.
function(qe_tests name)
    cmake_parse_arguments(A "RECURSE;GUI" "DIR" "DEPS" ${ARGN})
    if(A_RECURSE)
        file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    else()
        file(GLOB tsrcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    endif()
    if(NOT tsrcs)
        return()
    endif()
    # Every test process works on a configuration folder of its own (testsupport/QeTest/PrivateConfig.cpp).
    list(APPEND tsrcs ${CMAKE_SOURCE_DIR}/testsupport/QeTest/PrivateConfig.cpp)
    if(A_GUI)
        add_executable(${name} ${tsrcs} ${CMAKE_SOURCE_DIR}/testsupport/QeTest/GuiTestMain.cpp)
        target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
    else()
        add_executable(${name} ${tsrcs})
        target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    endif()
    target_compile_definitions(${name} PRIVATE QE_TEST_DATA="${A_DIR}/data" QE_BIN_DIR="${QE_OUTPUT_DIR}")
    # testsupport/ holds helpers every test executable may use (QeTest/...).
    target_include_directories(${name} PRIVATE ${A_DIR} ${CMAKE_SOURCE_DIR}/testsupport)
    qe_warnings(${name})
    if(A_GUI)
        if(TARGET QeWxPchExe)
            target_precompile_headers(${name} REUSE_FROM QeWxPchExe)
        endif()
        add_test(NAME ${name} COMMAND ${QE_XVFB_OWN} $<TARGET_FILE:${name}>)
        set_tests_properties(${name} PROPERTIES LABELS gui RESOURCE_LOCK xvfb TIMEOUT 300
            ENVIRONMENT "NO_AT_BRIDGE=1;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/run")
        return()
    endif()
    # Test code is compiled for debugging, not speed: optimising it at -O2 took most of a cold build's time
    # while the libraries under test keep the configuration's optimisation.
    target_compile_options(${name} PRIVATE -Og)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/run")
endfunction()

# qe_register_server(PROGID <id> CLSID <{...}> LIBRARY <stored name>): lists an in-process class server in the
# program's read-only registry hive, bin/registry.ini, which is written once every folder is configured.
function(qe_register_server)
    cmake_parse_arguments(A "" "PROGID;CLSID;LIBRARY" "" ${ARGN})
    string(CONCAT _entry
        "\n[HKEY_CLASSES_ROOT\\${A_PROGID}\\CLSID]\n@=${A_CLSID}\n"
        "\n[HKEY_CLASSES_ROOT\\CLSID\\${A_CLSID}]\n@=${A_PROGID}\n"
        "\n[HKEY_CLASSES_ROOT\\CLSID\\${A_CLSID}\\InprocServer32]\n@=${A_LIBRARY}\n"
        "\n[HKEY_CLASSES_ROOT\\CLSID\\${A_CLSID}\\ProgID]\n@=${A_PROGID}\n")
    set_property(GLOBAL APPEND_STRING PROPERTY QE_REGISTRY_TEXT "${_entry}")
    get_property(_deferred GLOBAL PROPERTY QE_REGISTRY_DEFERRED)
    if(NOT _deferred)
        set_property(GLOBAL PROPERTY QE_REGISTRY_DEFERRED TRUE)
        cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qe_write_registry)
    endif()
endfunction()

function(_qe_write_registry)
    get_property(_text GLOBAL PROPERTY QE_REGISTRY_TEXT)
    file(GENERATE OUTPUT ${QE_OUTPUT_DIR}/registry.ini
         CONTENT "; The program's registry hive (read-only), written by the build: our in-process servers.\n${_text}")
endfunction()

# qe_fuzz_targets(DIR <folder> DEPS ...): one fuzz target per <folder>/*.cpp (it defines LLVMFuzzerTestOneInput).
#   <folder>/<stem>.seeds        globs of seed inputs, relative to the library folder (one a line)
#   <folder>/regressions/<stem>/ inputs that once failed; kept for good
# With QE_FUZZ (clang) each becomes a libFuzzer executable fuzz_<stem>, listed in build/<name>/fuzz/targets.txt
# for scripts/fuzz. Otherwise, in the test build, a replay executable runs the target once over every seed and
# regression input: a plain test, so that CI needs no clang.
function(qe_fuzz_targets)
    cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
    file(GLOB fsrcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
    cmake_path(GET A_DIR PARENT_PATH libdir)
    foreach(src IN LISTS fsrcs)
        cmake_path(GET src STEM stem)
        set(seeds)
        if(EXISTS ${A_DIR}/${stem}.seeds)
            file(STRINGS ${A_DIR}/${stem}.seeds patterns REGEX "^[^#]")
            foreach(pattern IN LISTS patterns)
                file(GLOB_RECURSE found CONFIGURE_DEPENDS ${libdir}/${pattern})
                list(APPEND seeds ${found})
            endforeach()
        endif()
        list(SORT seeds)
        list(JOIN seeds "\n" seedText)
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${stem}.seeds CONTENT "${seedText}\n")
        set(regressions ${A_DIR}/regressions/${stem})
        if(QE_FUZZ)
            add_executable(fuzz_${stem} ${src})
            target_link_libraries(fuzz_${stem} PRIVATE ${A_DEPS})
            target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
            target_include_directories(fuzz_${stem} PRIVATE ${CMAKE_SOURCE_DIR}/testsupport)
            set_property(GLOBAL APPEND PROPERTY QE_FUZZ_LIST "${stem} ${QE_OUTPUT_DIR}/fuzz_${stem} ${CMAKE_BINARY_DIR}/fuzz/${stem}.seeds ${regressions}")
        elseif(QE_BUILD_TESTS)
            add_executable(fuzz_${stem}_replay ${src} ${CMAKE_SOURCE_DIR}/testsupport/QeFuzz/ReplayMain.cpp)
            target_link_libraries(fuzz_${stem}_replay PRIVATE ${A_DEPS})
            target_include_directories(fuzz_${stem}_replay PRIVATE ${CMAKE_SOURCE_DIR}/testsupport)
            qe_warnings(fuzz_${stem}_replay)
            add_test(NAME fuzz_replay.${stem}
                     COMMAND fuzz_${stem}_replay @${CMAKE_BINARY_DIR}/fuzz/${stem}.seeds ${regressions})
            set_tests_properties(fuzz_replay.${stem} PROPERTIES
                ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/testhome/config;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/testhome/run")
        endif()
    endforeach()
endfunction()
