# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the tests run
# under QEMU user mode (qemu-user), with the ARM C library from /usr/aarch64-linux-gnu.
#   cmake -S . -B build/cross-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake \
#         -DZAVCALC_BUILD_UI=OFF
# There long double is IEEE binary128, so calc uses its software extended type.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest (and gtest discovery) run every test program through this.
find_program(ZAVCALC_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZAVCALC_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
