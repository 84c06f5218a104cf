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

# caesar_debian_changelog_epoch(<variable>): the time of debian/changelog's
# latest entry in seconds since 1970, as dpkg-parsechangelog gives it and
# dpkg-buildpackage sets SOURCE_DATE_EPOCH to, worked out here so that a
# build without dpkg-dev (the Windows zip's) stamps the same time.
function(caesar_debian_changelog_epoch variable)
    file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailer LIMIT_COUNT 1 REGEX "^ -- ")
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT trailer MATCHES
       ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([+-])([0-9][0-9])([0-9][0-9])$")
        message(FATAL_ERROR "debian/changelog: no date in '${trailer}'")
    endif()
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    set(year ${CMAKE_MATCH_3})
    math(EXPR time "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
    math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    # Days since 1970-01-01 of a proleptic Gregorian date, in years that
    # start in March so that the leap day comes last.
    if(month LESS 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 10")
    else()
        math(EXPR month "${month} - 2")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR days "${era} * 146097 + ${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year} - 719468")
    math(EXPR epoch "${days} * 86400 + ${time} - ${offset}")
    set(${variable} ${epoch} PARENT_SCOPE)
endfunction()
