# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (posix thread
# flavour, since the .x reader uses std::thread). 32-bit because the viewer
# and the character library exchange the 288-byte record of 4-byte pointers,
# and mingw-w64 has a d3d8 import library for i686 only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VOK_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VOK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VOK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VOK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VOK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread go into each binary, so that the
# programs run with the system's DLLs and ours only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC 12's -Wrestrict reports overlaps inside libstdc++'s own string
# insertion at -O2 that cannot happen (GCC bug 105329); the native build's
# GCC is the same version but only this target's inlining trips it.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# zlib from libz-mingw-w64-dev, linked in rather than shipped as zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)

# pkg-config sees only the target's packages, never the build machine's
# (ISA-L, for one, is installed for Linux only; the .x reader then uses zlib).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VOK_MINGW_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
