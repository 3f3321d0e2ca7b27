# Shared helpers for the project's CMake files.

# vellora_copy_data(<target> <file>... DEST <subdir>)
# Copies data files into the program directory at build time.
function(vellora_copy_data target)
    cmake_parse_arguments(ARG "" "DEST" "FILES" ${ARGN})
    set(outs)
    foreach(f ${ARG_FILES})
        get_filename_component(name ${f} NAME)
        if(ARG_DEST)
            set(out ${VELLORA_PROGRAM_DIR}/${ARG_DEST}/${name})
        else()
            set(out ${VELLORA_PROGRAM_DIR}/${name})
        endif()
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${out}
            DEPENDS ${f} VERBATIM)
        list(APPEND outs ${out})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outs})
endfunction()

# vellora_test(<name> COMMAND <cmd>... [OFFSCREEN] [X11] [LABELS ...] [TIMEOUT s])
# Offscreen tests get QT_QPA_PLATFORM=offscreen; X11 tests run under the
# display that scripts/test starts (DISPLAY) and are skipped without one.
function(vellora_test name)
    cmake_parse_arguments(ARG "OFFSCREEN;X11" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
    add_test(NAME ${name} COMMAND ${ARG_COMMAND})
    set(env "VELLORA_BUILD_DIR=${CMAKE_BINARY_DIR}" "VELLORA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "VELLORA_PROGRAM_DIR=${VELLORA_PROGRAM_DIR}" ${ARG_ENVIRONMENT})
    set(labels ${ARG_LABELS})
    if(ARG_OFFSCREEN)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(ARG_X11)
        list(APPEND env "QT_QPA_PLATFORM=xcb")
        list(APPEND labels x11)
        # One display for all of them and no window manager: focus and pointer are
        # shared, so X11 tests take turns.
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK x11display)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
    if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
endfunction()

# Adds every direct subdirectory of the current source directory that has a CMakeLists.txt,
# so each deliverable's tests and benchmarks stay in their own directories.
function(vellora_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        if(EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# A library that nothing calls by name (it is found at run time) stays needed under
# the toolchain's --as-needed: "$<LINK_LIBRARY:VELLORA_ALWAYS_NEEDED,lib>".
set(CMAKE_LINK_LIBRARY_USING_VELLORA_ALWAYS_NEEDED
    "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_VELLORA_ALWAYS_NEEDED_SUPPORTED TRUE)
