# SPDX-License-Identifier: MIT
# The Debian package's version: the program's own number (the one its About
# box and --version show) with the commit's time (UTC, to the second) and
# short hash after it, 2.83+git20270103.021500.51486d0. A later commit has a
# later time, so apt and dpkg take the package of a later commit for newer
# and install it over an older one, also where two commits have the same
# number of ancestors (an amended or rebased commit, another branch) and in a
# shallow clone, which knows only part of the history; the hash says which
# commit a package was built from. A rebuild of the same commit has the same
# version (apt leaves the installed package).
#
# Without git (a source tree copied without .git, or git not installed) the
# version is the program's number alone, 2.83, which is older than every
# package built from a checkout. PARCELO_PACKAGE_VERSION, set when
# configuring, overrides both.
#
# Included by DebianPackage.cmake; also runs as a script, printing the version
# of the checkout SOURCE_DIR for the program number NUMBER:
#   cmake -DSOURCE_DIR=. -DNUMBER=2.83 -P cmake/PackageVersion.cmake

# parcelo_package_version(OUT NUMBER SOURCE_DIR): sets OUT to the version;
# in the caller PARCELO_GIT_COMMIT to the short hash and PARCELO_GIT_TIME to
# the commit's time (seconds since 1970), and PARCELO_GIT_FILES to the files
# of git's that change with the checked-out commit, so that configuring runs
# again when they change (all three empty without git).
function(parcelo_package_version out number source_dir)
    set(version ${number})
    set(watch)
    set(hash)
    set(time)
    find_package(Git QUIET)
    if(GIT_FOUND)
        # Only a checkout of this tree counts, not a repository around it.
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
            WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        file(REAL_PATH "${source_dir}" source_real)
        if(top)
            file(REAL_PATH "${top}" top)
        endif()
    endif()
    if(GIT_FOUND AND top STREQUAL source_real)
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${GIT_EXECUTABLE} log -1
                --format=%cd --date=format-local:%Y%m%d.%H%M%S HEAD
            WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE stamp RESULT_VARIABLE stamp_failed
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD
            WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE hash RESULT_VARIABLE hash_failed
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT stamp_failed AND NOT hash_failed AND stamp MATCHES "^[0-9]+\\.[0-9]+$" AND hash MATCHES "^[0-9a-f]+$")
            set(version "${number}+git${stamp}.${hash}")
            execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct HEAD
                WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            # HEAD names the branch, the branch's log grows with each commit,
            # reset and checkout; paths as git gives them (a worktree keeps
            # its HEAD apart from the repository's refs).
            execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute
                    --git-path HEAD --git-path logs/HEAD
                WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE paths
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            string(REPLACE "\n" ";" paths "${paths}")
            foreach(path IN LISTS paths)
                if(EXISTS ${path})
                    list(APPEND watch ${path})
                endif()
            endforeach()
        else()
            set(hash)
        endif()
    endif()
    set(${out} ${version} PARENT_SCOPE)
    set(PARCELO_GIT_COMMIT ${hash} PARENT_SCOPE)
    set(PARCELO_GIT_TIME ${time} PARENT_SCOPE)
    set(PARCELO_GIT_FILES ${watch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT DEFINED SOURCE_DIR OR NOT DEFINED NUMBER)
        message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DNUMBER=N.NN -P PackageVersion.cmake")
    endif()
    parcelo_package_version(version ${NUMBER} ${SOURCE_DIR})
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${version})
endif()
