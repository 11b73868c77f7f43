# SPDX-License-Identifier: MIT
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) between the staging install and the
# making of the package: removes the .comment section from every ELF file of
# the package, as Debian's dh_strip does. CPACK_PARCELO_OBJCOPY is the
# objcopy the build found.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK ${file})
        continue()
    endif()
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND ${CPACK_PARCELO_OBJCOPY} --remove-section=.comment ${file}
            RESULT_VARIABLE failed)
        if(failed)
            message(FATAL_ERROR "objcopy --remove-section=.comment ${file} failed")
        endif()
    endif()
endforeach()
