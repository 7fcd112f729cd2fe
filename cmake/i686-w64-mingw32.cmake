# SPDX-License-Identifier: MIT
# Cross build of the 32-bit Windows console programs with Debian's g++-mingw-w64-i686.
# The posix thread model is the variant whose C++ library has std::mutex (the win32 variant of
# GCC 12 lacks it); winpthreads is linked statically like the rest of the runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(FIXEDTEXT_MINGW_TRIPLET i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${FIXEDTEXT_MINGW_TRIPLET}-gcc-posix ${FIXEDTEXT_MINGW_TRIPLET}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${FIXEDTEXT_MINGW_TRIPLET}-g++-posix ${FIXEDTEXT_MINGW_TRIPLET}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FIXEDTEXT_MINGW_TRIPLET}-windres)
find_program(CMAKE_AR NAMES ${FIXEDTEXT_MINGW_TRIPLET}-gcc-ar-posix ${FIXEDTEXT_MINGW_TRIPLET}-ar)
find_program(CMAKE_RANLIB NAMES ${FIXEDTEXT_MINGW_TRIPLET}-gcc-ranlib-posix ${FIXEDTEXT_MINGW_TRIPLET}-ranlib)

set(CMAKE_FIND_ROOT_PATH /usr/${FIXEDTEXT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# SSE2 arithmetic: x87 registers would keep single-precision results in extended precision and
# round them twice.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# One self-contained .exe: no libgcc, libstdc++ or winpthread DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
