# Install rules, the CMake package, the pkg-config file and the packages
# (three Debian packages, or the Windows zip), all written once here.
#
# Every file belongs to one of three components, which are the three Debian
# packages: runtime (libcaesar1: the shared library), development
# (libcaesar-dev: header, link, CMake and pkg-config files) and command
# (caesar: the program and its man page). The Windows zip holds all three.
include(CMakePackageConfigHelpers)

set(CAESAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Caesar
    CACHE STRING "Where the CMake package is installed: relative to the prefix, or absolute")
set(CAESAR_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    CACHE STRING "Where caesar.pc is installed: relative to the prefix, or absolute")
include(${CMAKE_CURRENT_LIST_DIR}/CaesarDebianControl.cmake)
caesar_debian_control(caesar_maintainer Source Maintainer)
set(CAESAR_PACKAGE_MAINTAINER "${caesar_maintainer}"
    CACHE STRING "Maintainer named in the packages (debian/control names the project's)")

# Directories and installed files get Debian's modes whatever the umask;
# a shared library is not a program.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS caesar
    EXPORT CaesarTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
        NAMELINK_COMPONENT development
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(TARGET caesar_cli)
    install(TARGETS caesar_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT command)
    # Installed, the command finds the library from its own place, under any
    # prefix, except in a directory the loader searches anyway, where
    # Debian's policy wants no run path. The install directories may be
    # relative to the prefix or absolute (-DCMAKE_INSTALL_LIBDIR=/usr/lib64):
    # the full paths serve both. The compiler's own link directories are not
    # the loader's (gcc links from /usr/lib64 on a system whose loader does
    # not search it).
    set(caesar_loader_dirs /lib /usr/lib)
    # A cross compiler's multiarch directories are the target's, which CMake
    # finds only natively.
    set(caesar_multiarch ${CMAKE_LIBRARY_ARCHITECTURE})
    if(NOT caesar_multiarch AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch
            OUTPUT_VARIABLE caesar_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(caesar_multiarch)
        list(APPEND caesar_loader_dirs /lib/${caesar_multiarch} /usr/lib/${caesar_multiarch})
    endif()
    if(NOT WIN32 AND NOT APPLE)
        # The build tree's run path is relative too: the install rewrites or
        # removes it in place, so that the build directory would otherwise
        # reach the installed file, and its text the Build ID.
        set_target_properties(caesar_cli PROPERTIES BUILD_RPATH_USE_ORIGIN ON)
        if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST caesar_loader_dirs)
            file(RELATIVE_PATH caesar_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
            set_target_properties(caesar_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${caesar_bin_to_lib}")
        endif()
    endif()
endif()

# caesar_gzip(<source> <output>): <output> is <source> compressed the way
# Debian wants (best compression, no name or time stamp, so reproducible).
function(caesar_gzip source output)
    find_program(CAESAR_GZIP gzip REQUIRED)
    get_filename_component(name ${output} NAME_WLE)
    get_filename_component(dir ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${dir}/${name}
        COMMAND ${CAESAR_GZIP} -9nf ${dir}/${name}
        DEPENDS ${source}
        VERBATIM)
endfunction()

if(TARGET caesar_cli AND NOT WIN32)
    # The version, the date and the languages come from the project, never by
    # hand: CAESAR_MAN_LANGUAGES is the roff list of the languages after
    # English, ".B de" then "(German)," each, the last after "or".
    set(CAESAR_MAN_LANGUAGES "")
    list(LENGTH CAESAR_LANGUAGE_CODES caesar_language_count)
    math(EXPR caesar_last "${caesar_language_count} - 1")
    math(EXPR caesar_before_last "${caesar_language_count} - 2")
    foreach(index RANGE 1 ${caesar_last})
        list(GET CAESAR_LANGUAGE_CODES ${index} code)
        list(GET CAESAR_LANGUAGE_NAMES ${index} name)
        if(index EQUAL caesar_last)
            string(APPEND CAESAR_MAN_LANGUAGES ".B ${code}\n(${name})")
        elseif(index EQUAL caesar_before_last)
            string(APPEND CAESAR_MAN_LANGUAGES ".B ${code}\n(${name}) or\n")
        else()
            string(APPEND CAESAR_MAN_LANGUAGES ".B ${code}\n(${name}),\n")
        endif()
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/cli/caesar.1.in ${PROJECT_BINARY_DIR}/cli/caesar.1 @ONLY)
    set(caesar_man_page ${PROJECT_BINARY_DIR}/man/caesar.1.gz)
    caesar_gzip(${PROJECT_BINARY_DIR}/cli/caesar.1 ${caesar_man_page})
    add_custom_target(caesar_man_page ALL DEPENDS ${caesar_man_page})
    install(FILES ${caesar_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
endif()

install(EXPORT CaesarTargets
    NAMESPACE Caesar::
    DESTINATION ${CAESAR_CMAKE_DIR}
    COMPONENT development)
configure_package_config_file(
    ${CMAKE_CURRENT_LIST_DIR}/CaesarConfig.cmake.in
    ${PROJECT_BINARY_DIR}/CaesarConfig.cmake
    INSTALL_DESTINATION ${CAESAR_CMAKE_DIR})
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/CaesarConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
        ${PROJECT_BINARY_DIR}/CaesarConfig.cmake
        ${PROJECT_BINARY_DIR}/CaesarConfigVersion.cmake
    DESTINATION ${CAESAR_CMAKE_DIR}
    COMPONENT development)

# caesar.pc is written when installing, for the prefix installed under, which
# cmake --install --prefix may change. Under a system prefix it names its
# directories plainly, as the system's own .pc files do, so that pkg-config
# recognises its default directories and leaves them out of the flags (a
# -L/usr/lib/<triplet> in front of a user's own -L would win over it).
# Elsewhere it finds its prefix from its own location, so that the same file
# serves a tree unpacked or moved anywhere. Either way every directory in it
# is a path relative to the prefix, worked out from full paths, since the
# install directories may be absolute.
set(caesar_pc_script ${PROJECT_BINARY_DIR}/caesar_pc_install.cmake)
file(CONFIGURE OUTPUT ${caesar_pc_script} @ONLY CONTENT [=[
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(pkgconfig [[@CAESAR_PKGCONFIG_DIR@]])
set(lib [[@CMAKE_INSTALL_LIBDIR@]])
set(include [[@CMAKE_INSTALL_INCLUDEDIR@]])
foreach(dir pkgconfig lib include)
    cmake_path(ABSOLUTE_PATH ${dir} BASE_DIRECTORY "${prefix}" NORMALIZE)
endforeach()
if(prefix MATCHES "^/usr(/local)?/?$")
    string(REGEX REPLACE "/$" "" CAESAR_PC_PREFIX "${prefix}")
else()
    file(RELATIVE_PATH up "${pkgconfig}" "${prefix}")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(CAESAR_PC_PREFIX "\${pcfiledir}/${up}")
endif()
file(RELATIVE_PATH CAESAR_PC_LIBDIR "${prefix}" "${lib}")
file(RELATIVE_PATH CAESAR_PC_INCLUDEDIR "${prefix}" "${include}")
set(PROJECT_DESCRIPTION [[@PROJECT_DESCRIPTION@]])
set(PROJECT_VERSION [[@PROJECT_VERSION@]])
configure_file([[@CMAKE_CURRENT_LIST_DIR@/caesar.pc.in]] [[@PROJECT_BINARY_DIR@/pkgconfig/caesar.pc]] @ONLY)
file(INSTALL DESTINATION "${pkgconfig}" TYPE FILE FILES [[@PROJECT_BINARY_DIR@/pkgconfig/caesar.pc]]
    DIR_PERMISSIONS @CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS@)
]=])
install(SCRIPT ${caesar_pc_script} COMPONENT development)

set(CPACK_PACKAGE_NAME caesar)
set(CPACK_PACKAGE_VENDOR "The Caesar authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${CAESAR_PACKAGE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CaesarCPackOptions.cmake)
# The time stamp of every file the packages make, where SOURCE_DATE_EPOCH
# does not say one (see CaesarCPackOptions.cmake).
caesar_debian_changelog_epoch(CPACK_CAESAR_SOURCE_DATE_EPOCH)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/CaesarWindowsPackage.cmake)
else()
    include(${CMAKE_CURRENT_LIST_DIR}/CaesarDebianPackages.cmake)
endif()
include(CPack)
