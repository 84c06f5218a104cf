# Read by cpack when it runs. Each Debian package takes its synopsis from the
# first line of its component's description; the project's one summary would
# otherwise be put in front of all three.
if(CPACK_GENERATOR STREQUAL "DEB")
    unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)
endif()
