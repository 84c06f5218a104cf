# The part every Linux cross toolchain file shares: Debian's cross compilers
# for CAESAR_CROSS_TRIPLE, the target's libraries under /usr/<triple>, and
# qemu-user for CMAKE_SYSTEM_PROCESSOR to run the results. The including
# file sets those two variables.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CAESAR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CAESAR_CROSS_TRIPLE}-g++)

# Libraries, headers and packages are searched for only under these roots.
# They extend what the command line gives, so that a host can add the prefix
# of an install with -DCMAKE_FIND_ROOT_PATH=<prefix>.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${CAESAR_CROSS_TRIPLE})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(CAESAR_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(CAESAR_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CAESAR_QEMU} -L /usr/${CAESAR_CROSS_TRIPLE})
endif()
