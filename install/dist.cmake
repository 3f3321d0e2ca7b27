# `cmake --build build --target dist` makes build/dist: the installer and the
# distribution's files, packed from the program directory by distribution.txt.
# One build step per file, each skipped while its file is not built yet. It costs a
# few seconds when everything changed and nothing when nothing did, so `all` makes it.
set(VELLORA_DIST_DIR ${CMAKE_BINARY_DIR}/dist)
set(VELLORA_DIST_STAGE ${CMAKE_BINARY_DIR}/dist-stage)
find_program(MSCOMPRESS mscompress REQUIRED)
find_program(MSEXPAND msexpand REQUIRED)

file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/distribution.txt dist_rows REGEX "^(szdd|plain)[ \t]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/distribution.txt)
set(dist_file_targets)
foreach(row IN LISTS dist_rows)
    string(REGEX REPLACE "[ \t]+" ";" cols "${row}")
    list(LENGTH cols ncols)
    list(GET cols 0 kind)
    list(GET cols 1 source)
    list(GET cols 2 target)
    list(GET cols 3 mode)
    list(GET cols 4 file)
    if(file MATCHES "^resources/")
        set(origin ${CMAKE_SOURCE_DIR}/${file})
    else()
        set(origin ${VELLORA_PROGRAM_DIR}/${file})
    endif()
    string(MAKE_C_IDENTIFIER "${source}" id)
    add_custom_target(dist_${id}
        COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DORIGIN=${origin} -DOUT=${VELLORA_DIST_DIR}/${source}
                -DSTAGE=${VELLORA_DIST_STAGE}/${target} -DSTRIP=${CMAKE_STRIP} -DMODE=${mode}
                -DMSCOMPRESS=${MSCOMPRESS} -DMSEXPAND=${MSEXPAND}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/pack.cmake
        VERBATIM)
    if(ncols GREATER 5)
        list(GET cols 5 producer)
        if(TARGET ${producer})
            add_dependencies(dist_${id} ${producer})
        endif()
    endif()
    list(APPEND dist_file_targets dist_${id})
endforeach()

# The installer's table lists what was packed.
add_custom_target(dist_table
    COMMAND ${CMAKE_COMMAND} -DTABLE=${CMAKE_CURRENT_SOURCE_DIR}/distribution.txt
            -DDIST=${VELLORA_DIST_DIR} -DOUT=${VELLORA_DIST_STAGE}/distribution.inc
            -P ${CMAKE_CURRENT_SOURCE_DIR}/table.cmake
    BYPRODUCTS ${VELLORA_DIST_STAGE}/distribution.inc
    VERBATIM)
add_dependencies(dist_table ${dist_file_targets})

add_executable(installer EXCLUDE_FROM_ALL main.cpp Distribution.cpp)
target_include_directories(installer PRIVATE ${VELLORA_DIST_STAGE})
set_source_files_properties(Distribution.cpp PROPERTIES OBJECT_DEPENDS ${VELLORA_DIST_STAGE}/distribution.inc)
target_link_libraries(installer PRIVATE install_ui)
add_dependencies(installer dist_table)

add_custom_target(dist ALL)
add_dependencies(dist installer)
# The stripped copy is dist/install; built under that name, Ninja's alias for the file
# would clash with the install target.
add_custom_command(TARGET installer POST_BUILD
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${VELLORA_DIST_DIR}/install $<TARGET_FILE:installer> VERBATIM)
