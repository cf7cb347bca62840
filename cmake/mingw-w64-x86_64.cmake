# Cross build of tessel.exe for 64-bit Windows with Debian's mingw-w64
# (package g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The runtime is linked in statically, so tessel.exe needs no DLL beyond
# the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TESSEL_MINGW_PREFIX x86_64-w64-mingw32)
# Worker threads format the large tables: the compiler with the posix
# thread model gives std::thread (its thread library is linked in
# statically like the rest of the runtime).
set(TESSEL_MINGW_CXX ${TESSEL_MINGW_PREFIX}-g++-posix CACHE STRING "mingw-w64 C++ compiler")
set(CMAKE_CXX_COMPILER ${TESSEL_MINGW_CXX})
set(CMAKE_RC_COMPILER ${TESSEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESSEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run on the build machine (and tessel.exe under Wine through
# tests/wine/): a cross build has none unless asked for on the command line.
set(TESSEL_TESTS OFF CACHE STRING "Build the test suite: AUTO (where GoogleTest is found), ON or OFF")
