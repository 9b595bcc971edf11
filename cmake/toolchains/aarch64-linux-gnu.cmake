# 64-bit ARM Linux with Debian's cross compiler and the arm64 libraries installed next to the native ones
# (multiarch: scripts/setup.sh arm64). The test programs run under user-mode emulation, so ctest runs
# them unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_triplet})

# Libraries and their package files from the arm64 multiarch folders (/usr/lib/aarch64-linux-gnu);
# headers and the header-only packages' files (/usr/include, /usr/share/cmake) are shared with the
# native build. Programs (pkg-config, the emulator) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not hand out the native build's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${_triplet}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The tests run on the arm64 C library of the multiarch set (libc6:arm64, which every arm64 library
# package pulls in), whose loader sits in /lib. Not with "-L /usr/aarch64-linux-gnu": that prefix holds
# the cross toolchain's own loader, of another C library release than the libc.so.6 it then finds in
# /lib/aarch64-linux-gnu, and that mix hangs the first thread start or fork.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
