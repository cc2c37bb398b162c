# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix (the POSIX
# threads variant, which std::thread and friends need); the tests run under Wine
# (wine64). Programs are linked statically, so they need no MinGW DLLs beside them.
#   cmake -S . -B build/cross-mingw --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake \
#         -DZAVCALC_BUILD_UI=OFF
# MinGW's long double is the x87 format, so calc uses it natively.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian installs the 64-bit loader as /usr/lib/wine/wine64 (the `wine` package adds
# a wrapper on PATH). WINEPREFIX and WINEDEBUG come from the environment
# (scripts/cross.sh sets them). Only the tests need Wine: the Windows zip of
# `scripts/dev package` builds without it.
find_program(ZAVCALC_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ZAVCALC_WINE64 NAMES wine64 wine)
if(ZAVCALC_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZAVCALC_WINE64})
endif()
