# Run by cpack -G DEB (CPACK_PRE_BUILD_SCRIPTS) once every package's files
# are staged: for each package that CPACK_CAESAR_SHLIBDEPS_COMPONENTS names,
# computes its dependencies on shared libraries with dpkg-shlibdeps, as CPack
# would itself, but without the ldconfig scripts CPack then adds to a library
# package (its trigger does that work).
#
# A cross build's dpkg-shlibdeps is told the target's Debian architecture
# (DEB_HOST_ARCH) and where the cross toolchain keeps the target's runtime
# libraries. Those come from Debian's <package>-<arch>-cross packages, whose
# shlibs and symbols files name the target's own packages as <package>:<arch>
# or, in places, as the cross package itself: in a package for <arch>, both
# mean <package>. Most of them have a shlibs file only, which asks for the
# toolchain's own version of the package whatever the objects use; the
# versions are then worked out from the symbol versions the objects need, as
# the symbols files of the build machine's own packages give them.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
# dpkg-shlibdeps wants to run in a source tree, which needs a debian/control.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(WRITE ${work}/debian/control "")
set(search_options "")
foreach(dir IN LISTS CPACK_CAESAR_TARGET_RUNTIME_DIRS CPACK_CAESAR_SHLIBDEPS_PRIVATE_DIRS)
    list(APPEND search_options -l${dir})
endforeach()
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
if(CPACK_CAESAR_TARGET_RUNTIME_DIRS)
    set(host_environment DEB_HOST_ARCH=${arch})
else()
    set(host_environment "")
endif()

# needed_versions(<variable> OBJECT...): the symbol versions (GLIBC_2.17,
# GLIBCXX_3.4.29, ...) that the objects need from other libraries.
function(needed_versions variable)
    set(versions "")
    foreach(object IN LISTS ARGN)
        execute_process(COMMAND ${CPACK_CAESAR_READELF} --version-info --wide ${object}
            OUTPUT_VARIABLE info RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "readelf cannot read the symbol versions of ${object}")
        endif()
        string(FIND "${info}" "Version needs section" start)
        if(start GREATER -1)
            string(SUBSTRING "${info}" ${start} -1 info)
            string(REGEX MATCHALL "Name: [^ \n]+" names "${info}")
            list(TRANSFORM names REPLACE "^Name: " "")
            list(APPEND versions ${names})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES versions)
    set(${variable} ${versions} PARENT_SCOPE)
endfunction()

# least_version(<variable> PACKAGE VERSIONS...): the least version of PACKAGE
# that has every one of the symbol versions that belong to it, or "" if none
# does. The build machine's own PACKAGE lists each symbol version it defines
# with the package version that brought it ("GLIBCXX_3.4.29@GLIBCXX_3.4.29 11");
# symbol versions are named the same on every architecture. An architecture
# has some old ones of its own; glibc names each for its release, as its
# symbols file does.
function(least_version variable package)
    set(least "")
    execute_process(COMMAND dpkg-query --control-path ${package} symbols
        OUTPUT_VARIABLE symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "\n.*" "" symbols_file "${symbols_file}")
    if(NOT symbols_file)
        set(${variable} "" PARENT_SCOPE)
        return()
    endif()
    file(STRINGS ${symbols_file} defined REGEX "^ ([A-Z]+)_[0-9.]+@[A-Z]+_[0-9.]+ ")
    set(families "")
    foreach(line IN LISTS defined)
        string(REGEX MATCH "^ ([A-Z]+)_" family "${line}")
        list(APPEND families ${CMAKE_MATCH_1})
    endforeach()
    list(REMOVE_DUPLICATES families)
    foreach(version IN LISTS ARGN)
        if(NOT version MATCHES "^([A-Z]+)_[0-9.]+$")
            continue()
        endif()
        list(FIND families ${CMAKE_MATCH_1} family)
        if(family EQUAL -1)
            continue()
        endif()
        string(REPLACE "." "\\." pattern "${version}")
        set(matching ${defined})
        list(FILTER matching INCLUDE REGEX "^ ${pattern}@${pattern} ")
        set(found "")
        foreach(line IN LISTS matching)
            string(REGEX REPLACE "^ [^ ]+ ([^ ]+).*" "\\1" found "${line}")
        endforeach()
        if(NOT found AND version MATCHES "^GLIBC_([0-9.]+)$")
            set(found ${CMAKE_MATCH_1})
        endif()
        if(NOT found)
            message(FATAL_ERROR "${package} of the build machine does not define the symbol "
                "version ${version}: the least version of ${package} that has it is unknown")
        endif()
        if(NOT least OR found VERSION_GREATER least)
            set(least ${found})
        endif()
    endforeach()
    set(${variable} ${least} PARENT_SCOPE)
endfunction()

foreach(component IN LISTS CPACK_CAESAR_SHLIBDEPS_COMPONENTS)
    string(TOUPPER ${component} upper)
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${CPACK_TEMPORARY_DIRECTORY}/${component}/*)
    set(objects "")
    foreach(file IN LISTS files)
        if(NOT IS_SYMLINK ${file})
            file(READ ${file} magic LIMIT 4 HEX)
            if(magic STREQUAL "7f454c46")
                list(APPEND objects ${file})
            endif()
        endif()
    endforeach()
    if(NOT objects)
        continue()
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env ${host_environment}
            dpkg-shlibdeps --ignore-missing-info ${search_options} -O ${objects}
        WORKING_DIRECTORY ${work}
        OUTPUT_VARIABLE depends
        ERROR_VARIABLE errors
        RESULT_VARIABLE result
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-shlibdeps for the ${component} package failed:\n${errors}")
    endif()
    string(REGEX REPLACE "^shlibs:Depends=" "" depends "${depends}")
    if(CPACK_CAESAR_TARGET_RUNTIME_DIRS)
        string(REGEX REPLACE "(:${arch}|-${arch}-cross)( |,|$)" "\\2" depends "${depends}")
        needed_versions(needed ${objects})
        string(REPLACE ", " ";" dependencies "${depends}")
        set(depends "")
        foreach(dependency IN LISTS dependencies)
            string(REGEX REPLACE " .*" "" package "${dependency}")
            least_version(least ${package} ${needed})
            if(least)
                set(dependency "${package} (>= ${least})")
            endif()
            list(APPEND depends "${dependency}")
        endforeach()
        list(JOIN depends ", " depends)
    endif()
    if(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS)
        string(APPEND depends ", ${CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS}")
    endif()
    set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
endforeach()
