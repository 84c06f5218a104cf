# caesar_version_resource(<target> <description>): on Windows, gives the
# target's DLL or EXE a VERSIONINFO resource with the project's version and
# the copyright line of LICENSE, so that Explorer and installers can tell
# which build they hold. Does nothing elsewhere.
if(WIN32)
    enable_language(RC)
endif()

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE CAESAR_COPYRIGHT LIMIT_COUNT 1 REGEX "^Copyright ")
if(NOT CAESAR_COPYRIGHT)
    message(FATAL_ERROR "LICENSE has no copyright line")
endif()

set(caesar_version_rc_template ${CMAKE_CURRENT_LIST_DIR}/windows/version.rc.in)

function(caesar_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(CAESAR_RC_FILETYPE VFT_APP)
    else()
        set(CAESAR_RC_FILETYPE VFT_DLL)
    endif()
    set(CAESAR_RC_DESCRIPTION ${description})
    # The file names are only known at generation time.
    set(CAESAR_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
    set(CAESAR_RC_INTERNAL_NAME "$<TARGET_FILE_PREFIX:${target}>$<TARGET_FILE_BASE_NAME:${target}>")
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${caesar_version_rc_template} ${rc}.in @ONLY)
    file(GENERATE OUTPUT ${rc} INPUT ${rc}.in)
    target_sources(${target} PRIVATE ${rc})
endfunction()
