# What both mingw-w64 toolchains share; the including file sets
# KEL_MINGW_TRIPLET and KEL_WINE_ARCH.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix compilers: their C++ runtime has std::thread and winpthreads'
# pthread.h, which the parser's deep-nesting test uses for a thread with a
# stack of its own.
set(CMAKE_C_COMPILER ${KEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KEL_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's tree only; re2c, bison and
# the other build tools from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests, test discovery and every program the build runs go through Wine.
# The prefix is made on first use, in the build folder unless
# KEL_WINEPREFIX names another.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../kelwine ${KEL_WINE_ARCH})
