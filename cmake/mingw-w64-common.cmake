# Shared part of the two mingw-w64 toolchain files: the compilers of
# VORUDIZO_MINGW_TRIPLET, with the win32 thread model (no winpthread DLL),
# and the target's own root for every search of libraries and headers.
find_program(CMAKE_C_COMPILER NAMES ${VORUDIZO_MINGW_TRIPLET}-gcc-win32 ${VORUDIZO_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VORUDIZO_MINGW_TRIPLET}-g++-win32 ${VORUDIZO_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VORUDIZO_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VORUDIZO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Test programs and hosts carry the compiler's runtime inside them, too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
# pkg-config sees the target's modules only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${VORUDIZO_MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
