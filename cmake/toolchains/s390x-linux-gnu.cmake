# Cross-compiling for Linux on s390x, a big-endian target, with Debian's
# cross toolchain; the results run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CAESAR_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
