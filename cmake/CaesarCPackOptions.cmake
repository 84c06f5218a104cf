# Read by cpack when it runs. Each Debian package takes its synopsis from the
# first line of its component's description; the project's one summary would
# otherwise be put in front of all three.
if(CPACK_GENERATOR STREQUAL "DEB")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
# The Debian packages install under /usr, and what the build wrote for its
# own prefix (the library directory, the run path, caesar.pc) must be right
# there.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_CAESAR_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "The Debian packages need a build configured with -DCMAKE_INSTALL_PREFIX=/usr, "
        "not ${CPACK_CAESAR_INSTALL_PREFIX}")
endif()
