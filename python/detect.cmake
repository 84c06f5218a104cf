# Whether the Python package can be built here: Python 3 with its headers
# and Debian's pybind11 (pybind11-dev). Natively only, in the project's own
# build (a consumer's add_subdirectory builds the library alone), and not
# under sanitizers or fuzzing, whose runtimes an interpreter built without
# them cannot load. Sets caesar_python_found.
set(caesar_python_found OFF)
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_CROSSCOMPILING AND NOT EMSCRIPTEN AND NOT WIN32
   AND NOT CAESAR_SANITIZE AND NOT CAESAR_FUZZ)
    # Debian's interpreter, whose pybind11 and pytest are Debian's packages
    # and for which python3-caesar is made, rather than whichever python3
    # comes first on the PATH; -DPython3_EXECUTABLE chooses another.
    if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
        set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python 3 the package is built for")
    endif()
    find_package(Python3 3.7 COMPONENTS Interpreter Development.Module QUIET)
    if(Python3_FOUND)
        find_package(pybind11 2.6 CONFIG QUIET)
        if(pybind11_FOUND)
            set(caesar_python_found ON)
        endif()
    endif()
    # The presets want every test; the package's need it built.
    if(NOT caesar_python_found AND CAESAR_REQUIRE_ALL_TESTS AND BUILD_TESTING)
        message(FATAL_ERROR "the Python package's tests cannot run: no Python 3 with its headers and "
            "pybind11 (Debian's python3-dev, pybind11-dev) (CAESAR_REQUIRE_ALL_TESTS is on)")
    endif()
endif()
