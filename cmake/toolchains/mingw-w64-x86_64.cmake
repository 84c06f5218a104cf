# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain (the
# POSIX-threads flavour, which std::thread needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CAESAR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CAESAR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CAESAR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CAESAR_MINGW_TRIPLE}-windres)

# Libraries, headers and packages are searched for only under these roots.
# They extend what the command line gives, so that a host can add the prefix
# of an install with -DCMAKE_FIND_ROOT_PATH=<prefix>.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${CAESAR_MINGW_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
