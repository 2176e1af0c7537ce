# 64-bit IBM Z, big-endian (Debian's s390x), cross-built; tests under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KIT_TRIPLE s390x-linux-gnu)
set(KIT_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
