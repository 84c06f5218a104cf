# cpack -G DEB: the three packages of a shared library under Debian's policy,
# one per component: libcaesar<major>, libcaesar-dev and caesar, and with the
# Python package built, python3-caesar, as
# dpkg-buildpackage makes them from debian/ (whose rules install each
# component into its package, as listed in debian/components here). Each
# carries its copyright file and changelog, which only the packages install.
set(caesar_debian_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
set(caesar_library_package libcaesar${PROJECT_VERSION_MAJOR})

# The changelog is written by hand; a new version needs its entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog caesar_changelog_top LIMIT_COUNT 1)
if(NOT caesar_changelog_top MATCHES "^caesar \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "debian/changelog has no entry for version ${PROJECT_VERSION}")
endif()
set(caesar_changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
caesar_gzip(${PROJECT_SOURCE_DIR}/debian/changelog ${caesar_changelog})
add_custom_target(caesar_debian_changelog ALL DEPENDS ${caesar_changelog})

# debian/copyright names every source and its licence. The command's package
# and the Python one carry it whole; the library packages hold none of the models' tables, so
# theirs leaves out the model files' paragraphs and the licences only those
# use.
configure_file(${PROJECT_SOURCE_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/caesar/copyright COPYONLY)
file(READ ${PROJECT_SOURCE_DIR}/debian/copyright caesar_copyright)
string(REPLACE ";" "${caesar_semicolon}" caesar_copyright "${caesar_copyright}")
string(REGEX REPLACE "\n\n+" ";" caesar_copyright "${caesar_copyright}")
set(caesar_library_copyright "")
set(caesar_library_licenses "")
foreach(paragraph IN LISTS caesar_copyright)
    if(paragraph MATCHES "^Files: analysis/")
        continue()
    elseif(paragraph MATCHES "^Files: .*\nLicense: ([^\n]+)")
        list(APPEND caesar_library_licenses "${CMAKE_MATCH_1}")
    elseif(paragraph MATCHES "^License: ([^\n]+)" AND NOT CMAKE_MATCH_1 IN_LIST caesar_library_licenses)
        continue()
    endif()
    string(APPEND caesar_library_copyright "${paragraph}\n\n")
endforeach()
string(REPLACE "${caesar_semicolon}" ";" caesar_library_copyright "${caesar_library_copyright}")
string(STRIP "${caesar_library_copyright}" caesar_library_copyright)
file(WRITE ${PROJECT_BINARY_DIR}/debian/library/copyright "${caesar_library_copyright}\n")

# The symbols file of the library package, as dh_makeshlibs checks it.
configure_file(${PROJECT_SOURCE_DIR}/debian/${caesar_library_package}.symbols
    ${PROJECT_BINARY_DIR}/debian/symbols COPYONLY)

set(caesar_components runtime development command)
set(caesar_packages ${caesar_library_package} libcaesar-dev caesar)
set(caesar_copyrights library library caesar)
if(CAESAR_BUILD_PYTHON)
    list(APPEND caesar_components python)
    list(APPEND caesar_packages python3-caesar)
    list(APPEND caesar_copyrights caesar)
endif()
set(caesar_component_list "")
foreach(component package copyright IN ZIP_LISTS caesar_components caesar_packages caesar_copyrights)
    install(FILES ${PROJECT_BINARY_DIR}/debian/${copyright}/copyright ${caesar_changelog}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
        COMPONENT ${component}
        EXCLUDE_FROM_ALL)
    string(APPEND caesar_component_list "${component} ${package}\n")
    string(TOUPPER ${component} component)
    set(CPACK_DEBIAN_${component}_PACKAGE_NAME ${package})
    caesar_debian_control(CPACK_DEBIAN_${component}_PACKAGE_SECTION ${package} Section)
    caesar_debian_control(CPACK_COMPONENT_${component}_DESCRIPTION ${package} Description)
    # CPack has no variable for the field, and writes the control file one
    # "Field: value" line each: the field rides on the line of the Source
    # field.
    caesar_debian_control(multi_arch ${package} Multi-Arch)
    if(multi_arch)
        set(CPACK_DEBIAN_${component}_PACKAGE_SOURCE "caesar\nMulti-Arch: ${multi_arch}")
    endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/debian/components "${caesar_component_list}")
install(FILES ${PROJECT_SOURCE_DIR}/debian/caesar.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME caesar
    COMPONENT command
    EXCLUDE_FROM_ALL)
if(CAESAR_BUILD_PYTHON)
    install(FILES ${PROJECT_SOURCE_DIR}/debian/python3-caesar.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME python3-caesar
        COMPONENT python
        EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_CAESAR_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${caesar_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CAESAR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE caesar)
caesar_debian_control(CPACK_DEBIAN_PACKAGE_PRIORITY Source Priority)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The shlibs file is written here, not by CPack: for a package with a shared
# library whose dependencies it computes or whose shlibs file it writes, CPack
# also writes a postinst and a postrm that call ldconfig, which the trigger
# makes redundant. The dependencies are computed by debian/shlibdeps.cmake.
set(caesar_shlibs ${PROJECT_BINARY_DIR}/debian/shlibs)
file(WRITE ${caesar_shlibs}
    "libcaesar ${PROJECT_VERSION_MAJOR} ${caesar_library_package} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${caesar_shlibs} ${PROJECT_BINARY_DIR}/debian/symbols ${caesar_debian_dir}/triggers)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${caesar_library_package} (= ${PROJECT_VERSION})")

# dpkg-shlibdeps finds libcaesar in the build tree and no package for it:
# the dependency on the library package is written here.
set(CPACK_DEBIAN_COMMAND_PACKAGE_DEPENDS "${caesar_library_package} (>= ${PROJECT_VERSION})")
get_target_property(caesar_library_dir caesar LIBRARY_OUTPUT_DIRECTORY)
if(NOT caesar_library_dir)
    get_target_property(caesar_library_dir caesar BINARY_DIR)
endif()
set(CPACK_CAESAR_SHLIBDEPS_COMPONENTS runtime command)
if(CAESAR_BUILD_PYTHON)
    # The extension is built for one version of Python 3, which dh_python3
    # writes as these three.
    math(EXPR caesar_python_next "${Python3_VERSION_MINOR} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "python3 (<< 3.${caesar_python_next}), python3 (>= 3.${Python3_VERSION_MINOR}~), python3:any, ${caesar_library_package} (>= ${PROJECT_VERSION})")
    list(APPEND CPACK_CAESAR_SHLIBDEPS_COMPONENTS python)
endif()
set(CPACK_CAESAR_SHLIBDEPS_PRIVATE_DIRS ${caesar_library_dir})
set(CPACK_PRE_BUILD_SCRIPTS ${caesar_debian_dir}/shlibdeps.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${caesar_debian_dir}/member_modes.cmake)

# A cross build's packages are for the target: they carry its Debian
# architecture, and depend on its own runtime packages, which dpkg-shlibdeps
# finds only through the cross toolchain's copies of the runtimes (see
# debian/shlibdeps.cmake). Both are asked of the toolchain itself.
if(CMAKE_CROSSCOMPILING)
    find_program(CAESAR_DPKG_ARCHITECTURE dpkg-architecture)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
        OUTPUT_VARIABLE caesar_target_triple OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(CAESAR_DPKG_ARCHITECTURE)
        execute_process(
            COMMAND ${CAESAR_DPKG_ARCHITECTURE} -t${caesar_target_triple} -qDEB_HOST_ARCH
            OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
            OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
        message(FATAL_ERROR "No Debian architecture is known for the target ${caesar_target_triple}: "
            "the Debian packages of a cross build need dpkg-architecture (dpkg-dev)")
    endif()
    set(CPACK_CAESAR_TARGET_RUNTIME_DIRS "")
    foreach(runtime libc.so.6 libstdc++.so.6 libgcc_s.so.1)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
            file(REAL_PATH ${path} path)
            get_filename_component(path ${path} DIRECTORY)
            list(APPEND CPACK_CAESAR_TARGET_RUNTIME_DIRS ${path})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES CPACK_CAESAR_TARGET_RUNTIME_DIRS)
    find_program(CAESAR_READELF readelf REQUIRED)
    set(CPACK_CAESAR_READELF ${CAESAR_READELF})
    set(caesar_debian_host_environment DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
endif()

# Hardening as Debian builds its packages, for the code that goes into them:
# the flags dpkg-buildflags adds when every hardening feature is on (what it
# gives with them all on, less what it gives with them all off), on top of
# the build type's own optimisation. The command is a position-independent
# executable.
option(CAESAR_DEBIAN_HARDENING
    "Build the packaged library and command with the hardening flags of dpkg-buildflags" OFF)
if(CAESAR_DEBIAN_HARDENING)
    find_program(CAESAR_DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT CAESAR_DPKG_BUILDFLAGS)
        message(FATAL_ERROR "CAESAR_DEBIAN_HARDENING needs dpkg-buildflags (dpkg-dev)")
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        foreach(features +all -all)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env ${caesar_debian_host_environment}
                    DEB_BUILD_MAINT_OPTIONS=hardening=${features}
                    ${CAESAR_DPKG_BUILDFLAGS} --get ${kind}
                OUTPUT_VARIABLE flags
                RESULT_VARIABLE result
                OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
            endif()
            separate_arguments(flags_${features} UNIX_COMMAND "${flags}")
        endforeach()
        if(flags_-all)
            list(REMOVE_ITEM flags_+all ${flags_-all})
        endif()
        set(caesar_hardening_${kind} ${flags_+all})
    endforeach()
    foreach(target caesar caesar_rotation caesar_model_storage caesar_analysis caesar_built_in_models caesar_cli_core
            caesar_cli caesar_python)
        if(TARGET ${target})
            target_compile_options(${target} PRIVATE
                ${caesar_hardening_CPPFLAGS} ${caesar_hardening_CXXFLAGS})
        endif()
    endforeach()
    foreach(target caesar caesar_cli caesar_python)
        if(TARGET ${target})
            target_link_options(${target} PRIVATE ${caesar_hardening_LDFLAGS})
        endif()
    endforeach()
    if(TARGET caesar_cli)
        include(CheckPIESupported)
        check_pie_supported(LANGUAGES CXX)
        set_target_properties(caesar_cli caesar_cli_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
    endif()
endif()
