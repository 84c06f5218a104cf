# The packages' metadata is written once, in debian/control, which
# dpkg-buildpackage reads; cpack takes the same from here.
#
# caesar_debian_control(<variable> <package> <field>): the value of a field of
# the package's paragraph in debian/control, "Source" naming the source
# paragraph; a field a binary package leaves out is the source's (Section,
# Priority, Maintainer). A value of several lines keeps them, each without
# its leading space, and "." for an empty line, as CPack writes them back.
# Empty if the field is nowhere.

# Paragraphs are split on empty lines; ";" would split them as a CMake list.
file(READ ${PROJECT_SOURCE_DIR}/debian/control caesar_control)
string(ASCII 1 caesar_semicolon)
string(REPLACE ";" "${caesar_semicolon}" caesar_control "${caesar_control}")
string(REGEX REPLACE "\n\n+" ";" caesar_control_paragraphs "${caesar_control}")

function(caesar_debian_control variable package field)
    set(source "")
    set(binary "")
    foreach(paragraph IN LISTS caesar_control_paragraphs)
        set(paragraph "\n${paragraph}\n")
        if(paragraph MATCHES "\nSource: ")
            set(source "${paragraph}")
        elseif(paragraph MATCHES "\nPackage: ${package}\n")
            set(binary "${paragraph}")
        endif()
    endforeach()
    if(package STREQUAL "Source")
        set(binary "${source}")
    elseif(NOT binary)
        message(FATAL_ERROR "debian/control has no package ${package}")
    endif()
    set(value "")
    foreach(paragraph IN ITEMS "${binary}" "${source}")
        if(paragraph MATCHES "\n${field}: ([^\n]*(\n [^\n]*)*)")
            string(REGEX REPLACE "\n " "\n" value "${CMAKE_MATCH_1}")
            break()
        endif()
    endforeach()
    string(REPLACE "${caesar_semicolon}" ";" value "${value}")
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()
