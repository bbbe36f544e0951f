# Cross build for 64-bit Windows with mingw-w64 (Debian: apt-get install
# g++-mingw-w64-x86-64 wine wine64). The executables are linked statically,
# so they need no DLL beyond what every Windows (and Wine) ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)

# The posix thread model gives the tools std::thread; the plain names follow
# whatever the machine's alternatives point at, so prefer the explicit ones.
find_program(CMAKE_C_COMPILER NAMES ${triple}-gcc-posix ${triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run the executables under Wine, in the prefix WINEPREFIX names
# when they run (the windows test preset sets it). Test lists are asked for
# then too, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VOSTREL_WINE NAMES wine)
  if(VOSTREL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VOSTREL_WINE})
  endif()
endif()

# GoogleTest is compiled from source for the cross build; Debian ships it
# in /usr/src/googletest.
if(NOT DEFINED FETCHCONTENT_SOURCE_DIR_GOOGLETEST AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(FETCHCONTENT_SOURCE_DIR_GOOGLETEST /usr/src/googletest CACHE PATH "GoogleTest sources")
endif()
