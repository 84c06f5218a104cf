# WebAssembly with Debian's emscripten. Its JavaScript optimiser runs under
# node at link time and needs Debian's acorn module, which is not on node's
# default module path; a linker launcher puts it there for every link, so a
# plain "cmake --build" works as well as the preset.
set(CAESAR_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Where emscripten is installed")
include(${CAESAR_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
