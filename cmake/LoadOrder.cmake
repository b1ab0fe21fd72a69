# The order in which the dynamic linker searches a program's libraries for symbols.
#
# Every symbol a library imports (a toolkit function in a vtable, a type's information, a function of another of
# our libraries) is searched for in the loaded objects in load order, the program first, then the libraries it
# needs, then theirs, breadth first: an IDE loads about 140 of them, and a symbol of a library loaded late is
# checked against every object before it. Measured on dravonix, the symbols were found on average at the 30th
# object, and the search took about a tenth of the start's processor samples; with the hint below they are found
# at the 14th on average (from 2.0 to 0.96 million objects checked), which made the start 3-7 ms shorter.
#
# qe_load_order(<target> <library>...) makes the given libraries the program's first needed ones, in that order,
# so that the objects most symbols come from are searched first. It only reorders: every library named must be
# one the program loads anyway (the test <target>_load_order checks it, cmake/tests/load_order.py), and none of them defines a symbol another one
# defines as well except vague-linkage copies (inline functions, template instances), which are the same code.
# Libraries of ours are targets; other libraries are file names found on the linker's search path, left out
# where the system has none.
function(qe_load_order target)
    set(_files)
    foreach(_library IN LISTS ARGN)
        if(TARGET ${_library})
            list(APPEND _files $<TARGET_FILE:${_library}>)
            continue()
        endif()
        string(MAKE_C_IDENTIFIER "QE_LOAD_ORDER_${_library}" _var)
        find_library(${_var} NAMES ${_library} NAMES_PER_DIR)
        if(${_var})
            list(APPEND _files ${${_var}})
        endif()
    endforeach()
    if(_files)
        target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${_files} "LINKER:--pop-state")
    endif()
    if(_files AND QE_BUILD_TESTS)
        # The program's own dependencies are needed anyway, wherever the hint puts them.
        get_target_property(_links ${target} LINK_LIBRARIES)
        set(_direct)
        foreach(_link IN LISTS _links)
            if(TARGET ${_link})
                list(APPEND _direct $<TARGET_FILE:${_link}>)
            endif()
        endforeach()
        add_test(NAME ${target}_load_order
                 COMMAND python3 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tests/load_order.py
                         $<TARGET_FILE:${target}> --hint ${_files} --direct ${_direct})
    endif()
endfunction()
