# 32-bit Windows programs built with Debian's mingw-w64 cross compiler
# (g++-mingw-w64-i686). CTest runs them under Wine in a 32-bit prefix:
#   cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
set(KEL_MINGW_TRIPLET i686-w64-mingw32)
set(KEL_WINE_ARCH win32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/kelmingw.cmake)
