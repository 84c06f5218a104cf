# What runs a program built here, set once for the whole project: every
# executable made after this takes CMAKE_CROSSCOMPILING_EMULATOR as its
# CROSSCOMPILING_EMULATOR, which add_test() and GoogleTest's discovery put
# before its command; a test that runs a program by its path (a script's
# argument) passes the same command on.
#   - Linux cross builds: qemu-user, from the toolchain file, which knows
#     where the target's libraries are.
#   - Windows cross builds: wine, found here, so that any plain MinGW
#     toolchain file will do.
#   - Native builds: CAESAR_TEST_RUNNER, such as valgrind.
#   - WebAssembly: node, from emscripten's own platform file.
# Only the tests run what the build makes: a build without them needs none of
# this, and a project that adds this one as a subdirectory keeps its own.
if(NOT (PROJECT_IS_TOP_LEVEL AND BUILD_TESTING))
    return()
endif()

set(CAESAR_TEST_RUNNER "" CACHE STRING "Command (a list) that runs each test program")
if(CAESAR_TEST_RUNNER AND NOT CMAKE_CROSSCOMPILING)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CAESAR_TEST_RUNNER})
endif()

# Wine gets a prefix of its own in the build tree, so that the tests neither
# use nor change the user's, and the toolchain's runtime DLLs on its path,
# since Windows has none of them. Both are in the tests' build directory,
# where scripts/check starts the one wine server its Windows leg runs under.
# caesar_wine (wine alone) and caesar_wine_prefix are for a test that runs
# Windows programs with a path of its own.
if(CMAKE_CROSSCOMPILING AND WIN32)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(caesar_wine ${CMAKE_CROSSCOMPILING_EMULATOR})
    else()
        find_program(CAESAR_WINE NAMES wine64 wine PATHS /usr/lib/wine)
        if(NOT CAESAR_WINE)
            message(FATAL_ERROR "The Windows tests run under wine, which was not found")
        endif()
        set(caesar_wine ${CAESAR_WINE})
    endif()
    set(caesar_wine_prefix ${PROJECT_BINARY_DIR}/tests/wine-prefix)
    set(caesar_wine_runtime ${PROJECT_BINARY_DIR}/tests/wine-runtime)
    caesar_mingw_runtime_dlls(caesar_wine_runtime_dlls)
    file(COPY ${caesar_wine_runtime_dlls} DESTINATION ${caesar_wine_runtime})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env
        WINEPATH=${caesar_wine_runtime}
        WINEPREFIX=${caesar_wine_prefix}
        WINEDEBUG=-all
        ${caesar_wine})
endif()
