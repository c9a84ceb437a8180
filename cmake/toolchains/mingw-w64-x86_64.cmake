# 64-bit Windows programs built with Debian's mingw-w64 cross compiler
# (g++-mingw-w64-x86-64). CTest runs them under Wine in a 64-bit prefix:
#   cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(KEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(KEL_WINE_ARCH win64)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/kelmingw.cmake)
