# The caesar command, run as a user runs it (through the emulator of a cross
# build): its options, streaming, messages, man page and breaking a shift.
if(NOT CAESAR_BUILD_TOOLS)
    return()
endif()

# A UTF-8 locale for file names in messages, German texts for --sample, the
# man page and the date it shows.
set(caesar_cli_environment
    LOCPATH=${caesar_locale_dir}
    CAESAR_MAN_PAGE=${PROJECT_BINARY_DIR}/cli/caesar.1
    CAESAR_RELEASE_DATE=${CAESAR_RELEASE_DATE}
    CAESAR_GERMAN_TEXTS=${caesar_german_texts})

# The memory that --crack needs on a 200 MB stream is measured only where
# the command runs on its own, without an emulator or a sanitizer's
# quarantine.
if(CMAKE_CROSSCOMPILING_EMULATOR OR caesar_instrumented)
    list(APPEND caesar_cli_environment CAESAR_MEASURE_MEMORY=0)
else()
    list(APPEND caesar_cli_environment CAESAR_MEASURE_MEMORY=1)
endif()

# Memory that runs out and stays out: a library preloaded into the command
# makes operator new fail from its Nth call on, where the command runs on
# Linux without an emulator.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING)
    add_library(caesar_failing_new MODULE failing_new.cpp)
    caesar_target_defaults(caesar_failing_new)
    list(APPEND caesar_cli_environment CAESAR_FAILING_NEW=$<TARGET_FILE:caesar_failing_new>)
endif()

add_test(NAME caesar_cli
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cli_test.sh
        ${PROJECT_VERSION} ${CMAKE_SYSTEM_NAME}
        ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:caesar_cli>)
set_tests_properties(caesar_cli PROPERTIES
    ENVIRONMENT "${caesar_cli_environment}"
    FIXTURES_REQUIRED "caesar_utf8_locale;caesar_german_texts")

# Every option in --help is in the man page, and every option there is accepted.
add_test(NAME caesar_cli_man_page COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/man_page_test.sh
    ${PROJECT_SOURCE_DIR}/cli/caesar.1.in ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:caesar_cli>)
