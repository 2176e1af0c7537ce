# 64-bit POWER, little-endian (Debian's ppc64el), cross-built; tests under qemu-ppc64le.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(KIT_TRIPLE powerpc64le-linux-gnu)
set(KIT_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
