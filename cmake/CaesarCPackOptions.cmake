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
# What cpack makes carries time stamps: the packages' members, and the PE
# time stamp that strip writes into each DLL and EXE. They are the time the
# environment's SOURCE_DATE_EPOCH gives, as dpkg-buildpackage sets it, or
# else that of the changelog's latest entry, which dpkg-buildpackage would
# set: the same sources give the same bytes from any shell.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_CAESAR_SOURCE_DATE_EPOCH})
endif()
