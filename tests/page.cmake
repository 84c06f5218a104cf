# The web page's server is a Python program of the build machine, tested
# once, in a build for that machine; the page itself is tested in the
# WebAssembly build (web/tests).
if(NOT CMAKE_CROSSCOMPILING)
    find_program(CAESAR_PYTHON3 python3)
    if(CAESAR_PYTHON3)
        add_test(NAME caesar_web_server
            COMMAND ${CAESAR_PYTHON3} ${PROJECT_SOURCE_DIR}/web/tests/serve_test.py)
    else()
        caesar_leave_out(caesar_web_server "no python3 (Debian's python3)")
    endif()
endif()
