# The library and the analysis from inside: GoogleTest programs, a C++11
# host of the public header, the DLL as Windows loads it, and the committed
# models against their generator.

# GoogleTest: the installed build for native tests; for a cross build,
# compiled here from its sources (Debian's googletest package).
if(CMAKE_CROSSCOMPILING)
    set(CAESAR_GTEST_SOURCE_DIR /usr/src/googletest
        CACHE PATH "GoogleTest sources, built for the target of a cross build")
    if(EXISTS ${CAESAR_GTEST_SOURCE_DIR}/CMakeLists.txt)
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(${CAESAR_GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)
    endif()
else()
    find_package(GTest 1.10 CONFIG)
endif()

if(TARGET GTest::gtest_main)
    include(GoogleTest)

    # caesar_add_gtest(<name> <source>... [LIBRARIES <library>...]
    #                  [DISCOVERY <option>...] [AS_ONE_TEST <test>]):
    # one GoogleTest program linked to the library, each of its tests
    # registered with CTest (with gtest_discover_tests' <option>s), or all of
    # them as the one <test>. Discovery runs when the tests run, so that a
    # cross build can list its tests through the emulator (whose first
    # start, under wine, can take a while).
    function(caesar_add_gtest name)
        cmake_parse_arguments(PARSE_ARGV 1 arg "" "AS_ONE_TEST" "LIBRARIES;DISCOVERY")
        add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
        target_link_libraries(${name} PRIVATE Caesar::Caesar GTest::gtest_main ${arg_LIBRARIES})
        caesar_target_defaults(${name})
        if(arg_AS_ONE_TEST)
            add_test(NAME ${arg_AS_ONE_TEST} COMMAND ${name})
        else()
            gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                ${arg_DISCOVERY})
        endif()
    endfunction()

    caesar_add_gtest(caesar_test caesar_test.cpp reference.h)

    find_package(Threads REQUIRED)
    caesar_add_gtest(caesar_thread_test thread_test.cpp reference.h
        LIBRARIES Threads::Threads
        DISCOVERY PROPERTIES LABELS threads)

    # Memory exhaustion, by replacing the global allocation functions. A DLL and
    # the C++ runtime DLL keep their own, so on Windows the replacement would not
    # reach the library.
    if(NOT WIN32)
        caesar_add_gtest(caesar_alloc_failure_test alloc_failure_test.cpp reference.h)
    endif()

    # Each rotation kernel on its own, through the library's internal interface.
    caesar_add_gtest(caesar_rotation_test rotation_test.cpp reference.h
        LIBRARIES caesar_rotation)
    # qemu can take the vector facility away, as on the CPUs before z13 that
    # Debian's baseline still serves: the kernels' and the library's tests again,
    # on the fallback path.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x" AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "qemu-s390x")
        foreach(program caesar_rotation_test caesar_test)
            add_test(NAME ${program}_without_vector_facility COMMAND ${program})
            set_tests_properties(${program}_without_vector_facility PROPERTIES
                ENVIRONMENT "QEMU_CPU=qemu,vx=off,vxeh=off")
        endforeach()
    endif()

    # The shift ranking and the language models. The sample-model test reads
    # German man-page text, and the built-in models are checked against their
    # committed files. Names start "analysis.", and a bound on time turns a
    # lookup that never ends into a failure.
    caesar_add_gtest(caesar_analysis_test analysis_test.cpp
        LIBRARIES caesar_built_in_models caesar_analysis_internals
        DISCOVERY TEST_PREFIX analysis.
            PROPERTIES ENVIRONMENT "CAESAR_GERMAN_TEXTS=${caesar_german_texts}" TIMEOUT 300
                FIXTURES_REQUIRED caesar_german_texts)
    target_compile_definitions(caesar_analysis_test PRIVATE
        "CAESAR_MODEL_DIR=\"${PROJECT_SOURCE_DIR}/analysis\"")

    # Each part of the analysis library on its own, through its internal
    # header, with a model small enough to work out by hand.
    caesar_add_gtest(caesar_analysis_parts_test
        analysis_tiny_model.h
        analysis_model_file_test.cpp
        analysis_word_table_test.cpp
        analysis_spelling_test.cpp
        analysis_scoring_test.cpp
        analysis_ranking_test.cpp
        analysis_calibration_test.cpp
        LIBRARIES caesar_analysis_internals
        DISCOVERY TEST_PREFIX analysis. PROPERTIES TIMEOUT 120)
    # Lines read on several threads at once, also under the label that the
    # thread sanitizer's leg runs.
    add_test(NAME analysis.lines_on_several_threads COMMAND caesar_analysis_parts_test
        --gtest_filter=LineBreaker.TheNumberOfJobsChangesNothing:LineBreaker.AFailingSinkStopsTheLinesOnEveryJob)
    set_tests_properties(analysis.lines_on_several_threads PROPERTIES LABELS threads)

    # The locale test selects a Latin-1 locale that the set-up generates into the
    # build tree, so that it does not depend on what the machine has installed.
    caesar_add_gtest(caesar_locale_test locale_test.cpp reference.h
        DISCOVERY PROPERTIES
            ENVIRONMENT "LOCPATH=${caesar_locale_dir}"
            FIXTURES_REQUIRED caesar_latin1_locale)
    # Copies on both sides of the size from which new storage is advised for
    # huge pages.
    caesar_add_gtest(caesar_fresh_storage_test fresh_storage_test.cpp reference.h)
    # The storage helper is the class's own, not the public header's.
    target_include_directories(caesar_fresh_storage_test PRIVATE ${PROJECT_SOURCE_DIR}/cipher)

    # Texts over 2^31 bytes need several GiB: label "large" lets a small machine
    # leave them out (ctest -LE large).
    caesar_add_gtest(caesar_large_text_test large_text_test.cpp reference.h
        AS_ONE_TEST caesar_large_text)
    set_tests_properties(caesar_large_text PROPERTIES LABELS large)
else()
    caesar_leave_out("the GoogleTest suite"
        "no GoogleTest (Debian's libgtest-dev, or googletest for a cross build)")
endif()

# The public header in a C++11 host, with the warnings a strict host might use.
add_executable(caesar_cxx11_host cxx11_host.cpp)
set_target_properties(caesar_cxx11_host PROPERTIES
    CXX_STANDARD 11
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF)
target_link_libraries(caesar_cxx11_host PRIVATE Caesar::Caesar)
caesar_target_defaults(caesar_cxx11_host)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(caesar_cxx11_host PRIVATE -Werror)
endif()
add_test(NAME caesar_cxx11_host COMMAND caesar_cxx11_host)

# Windows: the DLL loaded with LoadLibrary, used from threads that start and
# end, and freed again, so that every notification reaches its entry point.
if(WIN32)
    add_library(caesar_probe SHARED dll_probe.cpp)
    set_target_properties(caesar_probe PROPERTIES PREFIX "")
    target_link_libraries(caesar_probe PRIVATE Caesar::Caesar)
    caesar_target_defaults(caesar_probe)
    add_executable(caesar_dll_load_test dll_load_test.cpp)
    # The header only, for the object's size: the DLL itself is loaded at run time.
    target_include_directories(caesar_dll_load_test PRIVATE
        $<TARGET_PROPERTY:caesar,INTERFACE_INCLUDE_DIRECTORIES>)
    caesar_target_defaults(caesar_dll_load_test)
    add_dependencies(caesar_dll_load_test caesar caesar_probe)
    add_test(NAME caesar_dll_load COMMAND caesar_dll_load_test)
endif()

# The committed models are what the generator makes. It runs no compiled
# code, so one native build is enough to run it.
if(NOT CMAKE_CROSSCOMPILING AND NOT caesar_instrumented AND NOT CAESAR_TEST_RUNNER)
    add_test(NAME caesar_built_in_models
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/model_test.sh
            ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/models)
    set_tests_properties(caesar_built_in_models PROPERTIES LABELS model SKIP_RETURN_CODE 77)
endif()
