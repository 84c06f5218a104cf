# Run by cpack -G DEB (CPACK_POST_BUILD_SCRIPTS) on the packages it made.
# CPack gives each member of a package's ar archive (debian-binary,
# control.tar.gz, data.tar.gz) the mode its file had on disk, which the
# umask decides: rw-rw-r-- under 0002. The modes are set to 0644 here, as
# dpkg-deb writes them whatever the umask, so that the same sources give the
# same packages under any umask. An ar member header is 60 bytes of text:
# the mode is 8 bytes from byte 40, the size 10 bytes from byte 48, and the
# member's data, padded to an even size, follows.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    file(SIZE ${deb} size)
    # After the archive's 8-byte magic.
    set(offset 8)
    while(offset LESS size)
        file(READ ${deb} header OFFSET ${offset} LIMIT 60)
        if(NOT header MATCHES "`\n$")
            message(FATAL_ERROR "${deb}: no ar member header at byte ${offset}")
        endif()
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        math(EXPR mode_offset "${offset} + 40")
        execute_process(
            COMMAND sh -c "printf '100644  ' | dd of=\"$1\" bs=1 seek=\"$2\" conv=notrunc status=none"
                sh ${deb} ${mode_offset}
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${deb}: cannot set the mode of the member at byte ${offset}")
        endif()
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
endforeach()
