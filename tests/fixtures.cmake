# Set-ups that tests of more than one kind require, made into this
# directory's build tree so that no test depends on what the machine has
# installed.

# Locales, for the library's locale test and the command's.
set(caesar_locale_dir ${CMAKE_CURRENT_BINARY_DIR}/locales)
file(MAKE_DIRECTORY ${caesar_locale_dir})
# Compiled locales are in the target's byte order: a big-endian target run
# under qemu cannot read the build machine's own.
find_program(CAESAR_LOCALEDEF localedef)
if(CAESAR_LOCALEDEF)
    if(CMAKE_CXX_BYTE_ORDER STREQUAL "BIG_ENDIAN")
        set(caesar_locale_byte_order --big-endian)
    else()
        set(caesar_locale_byte_order --little-endian)
    endif()
    add_test(NAME caesar_make_latin1_locale
        COMMAND ${CAESAR_LOCALEDEF} ${caesar_locale_byte_order}
            -i en_US -f ISO-8859-1 ${caesar_locale_dir}/en_US.ISO-8859-1)
    add_test(NAME caesar_make_utf8_locale
        COMMAND ${CAESAR_LOCALEDEF} ${caesar_locale_byte_order}
            -i C -f UTF-8 ${caesar_locale_dir}/C.UTF-8)
    set_tests_properties(caesar_make_latin1_locale PROPERTIES
        FIXTURES_SETUP caesar_latin1_locale)
    set_tests_properties(caesar_make_utf8_locale PROPERTIES
        FIXTURES_SETUP caesar_utf8_locale)
endif()

# German texts for the tests of a model built from a sample, the analysis
# library's and the command's: the German man pages that the built-in German
# model was not built from (Debian's manpages-de), rendered by the test
# set-up into this directory as de.txt.
set(caesar_german_texts ${CMAKE_CURRENT_BINARY_DIR}/evaluation)
add_test(NAME caesar_german_texts
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/evaluation-texts ${caesar_german_texts} de)
set_tests_properties(caesar_german_texts PROPERTIES
    FIXTURES_SETUP caesar_german_texts SKIP_RETURN_CODE 77)
