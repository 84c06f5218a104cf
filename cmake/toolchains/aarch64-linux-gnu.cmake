# Cross-compiling for Linux on aarch64 with Debian's cross toolchain; the
# results run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CAESAR_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
