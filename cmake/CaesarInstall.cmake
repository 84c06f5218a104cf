# Install rules, the CMake package, the pkg-config file and the Debian
# package, all written once here.
include(CMakePackageConfigHelpers)

set(CAESAR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Caesar
    CACHE STRING "Where the CMake package is installed, relative to the prefix")
set(CAESAR_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    CACHE STRING "Where caesar.pc is installed, relative to the prefix")

install(TARGETS caesar
    EXPORT CaesarTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
        NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

if(TARGET caesar_cli)
    install(TARGETS caesar_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    install(FILES ${PROJECT_SOURCE_DIR}/cli/caesar.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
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

# The .pc file finds its prefix from its own location, so that the same file
# serves an install under any prefix and a package unpacked anywhere.
file(RELATIVE_PATH CAESAR_PC_PREFIX_FROM_PCFILEDIR
    /prefix/${CAESAR_PKGCONFIG_DIR} /prefix)
string(REGEX REPLACE "/$" "" CAESAR_PC_PREFIX_FROM_PCFILEDIR "${CAESAR_PC_PREFIX_FROM_PCFILEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/caesar.pc.in ${PROJECT_BINARY_DIR}/caesar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/caesar.pc
    DESTINATION ${CAESAR_PKGCONFIG_DIR}
    COMPONENT development)

# cpack -G DEB: one package with the library, the header, the CMake and
# pkg-config files, the command and its man page.
set(CAESAR_PACKAGE_MAINTAINER "Caesar maintainers <maintainers@caesar.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_PACKAGE_NAME caesar)
set(CPACK_PACKAGE_VENDOR "Caesar project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Caesar cipher over byte strings: C++ shared library and command")
set(CPACK_PACKAGE_DESCRIPTION
    "A C++ shared library with one class, Caesar, that moves every ASCII letter \
a fixed number of places along its own alphabet and passes every other byte \
through, with the caesar command that applies it to files and streams.")
set(CPACK_PACKAGE_CONTACT ${CAESAR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CAESAR_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
