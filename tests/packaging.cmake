# What the build ships, used as a host or a user would: the library added
# alone to another project, the install and the ways a host finds it, the
# Debian packages and the Windows zip. Each configures and builds a project
# of its own (label "package").

# A host of the library alone, added as a subdirectory, compiles nothing of
# the analysis, natively and crossed alike.
if(NOT caesar_instrumented AND NOT CAESAR_TEST_RUNNER)
    add_test(NAME caesar_library_alone
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/library_alone_test.sh
            ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CXX_COMPILER} ${CMAKE_TOOLCHAIN_FILE})
    set_tests_properties(caesar_library_alone PROPERTIES LABELS package)
endif()

# The rest installs what the build makes.
if(NOT CAESAR_INSTALL)
    return()
endif()

# The library that this build installs is the one a build without the tests
# installs, byte for byte: no test's flag reaches it. Debug information
# would name each build's own directory, so only where there is none.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$" AND NOT caesar_instrumented
   AND NOT CAESAR_TEST_RUNNER)
    add_test(NAME caesar_installed_library
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/installed_library_test.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND}
            ${CMAKE_BUILD_TYPE} ${CMAKE_CXX_COMPILER} ${CMAKE_TOOLCHAIN_FILE})
    set_tests_properties(caesar_installed_library PROPERTIES LABELS package)
endif()

# The rest are packages, which hold the command too.
if(NOT CAESAR_BUILD_TOOLS)
    return()
endif()

# The Debian packages are made with dpkg's tools and checked with lintian.
find_program(CAESAR_LINTIAN lintian)
find_program(CAESAR_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(CAESAR_DH dh)
if(CAESAR_LINTIAN AND CAESAR_DPKG_SHLIBDEPS AND CAESAR_DH)
    set(caesar_have_debian_tools ON)
else()
    set(caesar_have_debian_tools OFF)
endif()
set(caesar_no_debian_tools "no lintian, dpkg-shlibdeps and dh (Debian's lintian, dpkg-dev, debhelper)")

# A real install and the three ways a host finds it; the Debian packages.
# Only from plain builds: hosts cannot load a library built with sanitizers.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING AND NOT caesar_instrumented)
    find_program(CAESAR_PKG_CONFIG pkg-config)
    if(CAESAR_PKG_CONFIG)
        add_test(NAME caesar_package
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/package_test.sh
                ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND}
                ${CMAKE_CXX_COMPILER} ${PROJECT_VERSION})
        # In CI both install into the system and run ldconfig: one at a time.
        set_tests_properties(caesar_package PROPERTIES LABELS package RESOURCE_LOCK caesar_system_install)
    else()
        caesar_leave_out(caesar_package "no pkg-config (Debian's pkgconf)")
    endif()
    if(caesar_have_debian_tools)
        add_test(NAME caesar_debian_packages
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/debian_packages_test.sh
                ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                ${CMAKE_CXX_COMPILER} ${PROJECT_VERSION})
        set_tests_properties(caesar_debian_packages PROPERTIES
            LABELS package RESOURCE_LOCK caesar_system_install)
    else()
        caesar_leave_out(caesar_debian_packages "${caesar_no_debian_tools}")
    endif()
endif()

# A cross build's install, found by a host built with the same toolchain
# file; on Linux also its Debian packages, made for the target.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR
   AND CMAKE_SYSTEM_NAME MATCHES "^(Windows|Linux)$")
    add_test(NAME caesar_cross_install
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cross_install_test.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND}
            ${CMAKE_TOOLCHAIN_FILE} ${CMAKE_SYSTEM_NAME} ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(caesar_cross_install PROPERTIES LABELS package)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT caesar_have_debian_tools)
        caesar_leave_out(caesar_cross_debian_packages "${caesar_no_debian_tools}")
    elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        add_test(NAME caesar_cross_debian_packages
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/debian_packages_test.sh
                ${PROJECT_SOURCE_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
                ${CMAKE_CXX_COMPILER} ${PROJECT_VERSION}
                ${CMAKE_TOOLCHAIN_FILE} ${CMAKE_SYSTEM_PROCESSOR} ${CMAKE_CROSSCOMPILING_EMULATOR})
        set_tests_properties(caesar_cross_debian_packages PROPERTIES LABELS package)
    endif()
endif()

# The Windows zip used alone by a host. It runs wine itself, not through the
# emulator, whose path has the toolchain's DLLs: here only the zip's may load.
if(WIN32 AND CMAKE_CROSSCOMPILING)
    add_test(NAME caesar_windows_zip
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows_zip_test.sh
            ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
            ${CMAKE_TOOLCHAIN_FILE} ${PROJECT_VERSION} ${CMAKE_CXX_COMPILER} ${CMAKE_OBJDUMP}
            ${caesar_wine_prefix} ${caesar_wine})
    set_tests_properties(caesar_windows_zip PROPERTIES LABELS package)
endif()
