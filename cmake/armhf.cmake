# 32-bit Arm with hardware floating point (Debian's armhf), cross-built; tests under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KIT_TRIPLE arm-linux-gnueabihf)
set(KIT_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
