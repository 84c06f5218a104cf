# Run by cpack -G DEB of a cross build (CPACK_PRE_BUILD_SCRIPTS), once every
# package's files are staged: for each package whose dependencies
# dpkg-shlibdeps is to compute, computes them for the target instead.
#
# dpkg-shlibdeps is told the target's Debian architecture (DEB_HOST_ARCH) and
# where the cross toolchain keeps the target's runtime libraries. Those come
# from Debian's <package>-<arch>-cross packages, whose shlibs and symbols
# files name the target's own packages as <package>:<arch> or, in places, as
# the cross package itself: in a package for <arch>, both mean <package>.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
# dpkg-shlibdeps wants to run in a source tree, which needs a debian/control.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/cross-shlibdeps)
file(WRITE ${work}/debian/control "")
set(search_options "")
foreach(dir IN LISTS CPACK_CAESAR_TARGET_RUNTIME_DIRS CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
    list(APPEND search_options -l${dir})
endforeach()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    if(NOT CPACK_DEBIAN_${upper}_PACKAGE_SHLIBDEPS)
        continue()
    endif()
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
    if(objects)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_HOST_ARCH=${arch}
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
        string(REGEX REPLACE "(:${arch}|-${arch}-cross)( |,|$)" "\\2" depends "${depends}")
        if(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS)
            string(APPEND depends ", ${CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS}")
        endif()
        set(CPACK_DEBIAN_${upper}_PACKAGE_DEPENDS "${depends}")
    endif()
    set(CPACK_DEBIAN_${upper}_PACKAGE_SHLIBDEPS OFF)
endforeach()
