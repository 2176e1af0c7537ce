# 32-bit x86 (Debian's i386), cross-built. An x86-64 CPU runs it itself, in
# its 32-bit mode, where memory limits can be set as natively; qemu-i386 7.2
# cannot run a program that forks, as the harness does.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KIT_TRIPLE i686-linux-gnu)
set(KIT_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
