# The Windows distribution, cpack -G ZIP: caesar-<version>-win64.zip holds
# everything a host developer needs and nothing they must find elsewhere,
# the toolchain's C++ runtime DLLs included.
#
# Those DLLs come with their debug sections, most of their size (23.7 MB of
# libstdc++-6.dll's 25.9): they are installed without them, as CPack strips
# the project's own. What exceptions need to cross them, the unwind tables
# (.pdata, .xdata), is not debug information and stays.
if(MINGW)
    if(NOT CMAKE_STRIP)
        message(FATAL_ERROR "The Windows install strips the toolchain's runtime DLLs, and no strip was found")
    endif()
    caesar_mingw_runtime_dlls(caesar_runtime_dlls)
    set(caesar_stripped_runtime_dlls "")
    foreach(dll IN LISTS caesar_runtime_dlls)
        get_filename_component(name ${dll} NAME)
        set(stripped ${PROJECT_BINARY_DIR}/runtime/${name})
        # strip stamps a PE file with the time it runs unless told a time:
        # SOURCE_DATE_EPOCH where the build sets one, else the changelog's,
        # as cpack stamps the project's own, so that every build of the same
        # sources gives the same bytes.
        if(DEFINED ENV{SOURCE_DATE_EPOCH})
            set(epoch $ENV{SOURCE_DATE_EPOCH})
        else()
            set(epoch ${CPACK_CAESAR_SOURCE_DATE_EPOCH})
        endif()
        add_custom_command(OUTPUT ${stripped}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/runtime
            COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                ${CMAKE_STRIP} --strip-debug -o ${stripped} ${dll}
            DEPENDS ${dll}
            VERBATIM)
        list(APPEND caesar_stripped_runtime_dlls ${stripped})
    endforeach()
    add_custom_target(caesar_runtime_dlls ALL DEPENDS ${caesar_stripped_runtime_dlls})
    install(FILES ${caesar_stripped_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

# The compiler's version for README.txt. Debian's MinGW-w64 GCC tells CMake
# its major version only (12.0.0 for 12.2.0); the package it comes in knows
# the whole one.
set(CAESAR_COMPILER_VERSION ${CMAKE_CXX_COMPILER_VERSION})
find_program(CAESAR_DPKG_QUERY dpkg-query)
if(CAESAR_DPKG_QUERY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    file(REAL_PATH ${CMAKE_CXX_COMPILER} caesar_compiler)
    execute_process(COMMAND ${CAESAR_DPKG_QUERY} --search ${caesar_compiler}
        OUTPUT_VARIABLE caesar_compiler_package RESULT_VARIABLE result ERROR_QUIET)
    if(result EQUAL 0 AND caesar_compiler_package MATCHES "^([^:, ]+)")
        execute_process(COMMAND ${CAESAR_DPKG_QUERY} --show --showformat=\${Version} ${CMAKE_MATCH_1}
            OUTPUT_VARIABLE caesar_compiler_package_version RESULT_VARIABLE result ERROR_QUIET)
        # The upstream version: no epoch, no Debian revision.
        if(result EQUAL 0 AND caesar_compiler_package_version MATCHES "^([0-9]+:)?([0-9]+(\\.[0-9]+)*)")
            set(CAESAR_COMPILER_VERSION ${CMAKE_MATCH_2})
        endif()
    endif()
endif()

# The zip's documents are for Windows: CRLF line endings.
# caesar_crlf_copy(<source> <output>): <source> with CRLF line endings.
function(caesar_crlf_copy source output)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${output} "${text}")
endfunction()

# The codes of the built-in languages after English, for README.txt.
set(CAESAR_OTHER_LANGUAGE_CODES ${CAESAR_LANGUAGE_CODES})
if(CAESAR_OTHER_LANGUAGE_CODES)
    list(REMOVE_AT CAESAR_OTHER_LANGUAGE_CODES 0)
endif()
list(JOIN CAESAR_OTHER_LANGUAGE_CODES ", " CAESAR_OTHER_LANGUAGE_CODES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
caesar_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/windows/LICENSE)
install(FILES ${PROJECT_BINARY_DIR}/windows/LICENSE ${PROJECT_BINARY_DIR}/README.txt
    DESTINATION . COMPONENT runtime)

# The terms of what the zip holds besides the project's own code, in
# licenses\: the sources of the command's language models and their licences
# (debian/copyright, as the Debian packages give them), and the copyright
# file of the Debian package each runtime DLL comes from, with the GPL texts
# those name.
set(caesar_notices ${PROJECT_BINARY_DIR}/windows/licenses)
caesar_crlf_copy(${PROJECT_SOURCE_DIR}/debian/copyright ${caesar_notices}/caesar.txt)
set(caesar_notice_files ${caesar_notices}/caesar.txt)
foreach(license GPL-2 GPL-3)
    if(EXISTS /usr/share/common-licenses/${license})
        caesar_crlf_copy(/usr/share/common-licenses/${license} ${caesar_notices}/${license}.txt)
        list(APPEND caesar_notice_files ${caesar_notices}/${license}.txt)
    endif()
endforeach()
if(MINGW)
    foreach(dll IN LISTS caesar_runtime_dlls)
        get_filename_component(name ${dll} NAME)
        file(REAL_PATH ${dll} path)
        set(package "")
        if(CAESAR_DPKG_QUERY)
            execute_process(COMMAND ${CAESAR_DPKG_QUERY} --search ${path}
                OUTPUT_VARIABLE package RESULT_VARIABLE result ERROR_QUIET)
            if(result EQUAL 0 AND package MATCHES "^([^:, ]+)")
                set(package ${CMAKE_MATCH_1})
            else()
                set(package "")
            endif()
        endif()
        if(package AND EXISTS /usr/share/doc/${package}/copyright)
            caesar_crlf_copy(/usr/share/doc/${package}/copyright ${caesar_notices}/${name}.txt)
            list(APPEND caesar_notice_files ${caesar_notices}/${name}.txt)
        else()
            message(WARNING "No Debian package's copyright file gives the terms of ${dll}: "
                "the zip holds it without its licence notice")
        endif()
    endforeach()
endif()
install(FILES ${caesar_notice_files} DESTINATION licenses COMPONENT runtime)

set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_SYSTEM_NAME win32)
endif()
