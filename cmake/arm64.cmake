# 64-bit Arm (Debian's arm64), cross-built; tests under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KIT_TRIPLE aarch64-linux-gnu)
set(KIT_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
