# Shared by the toolchain files of the Debian architectures: a cross build
# with Debian's cross compiler for KIT_TRIPLE (g++-TRIPLE). Its programs and
# tests run under qemu-user's KIT_QEMU, with the cross package's own C
# library (-L), so that nothing of the target system need be installed; or,
# where KIT_LOADER names the cross package's dynamic loader instead, on the
# CPU itself, started by that loader with the same libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KIT_TRIPLE}-gcc) # GoogleTest enables C too
set(CMAKE_CXX_COMPILER ${KIT_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KIT_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(KIT_LOADER)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${KIT_TRIPLE}/lib/${KIT_LOADER} --library-path /usr/${KIT_TRIPLE}/lib)
else()
  find_program(KIT_QEMU_PATH ${KIT_QEMU} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KIT_QEMU_PATH} -L /usr/${KIT_TRIPLE})
endif()
