# 64-bit Windows from Linux with MinGW-w64's posix-thread compilers (std::thread needs them).
# Libraries for the target are looked up only under the MinGW root and the prefixes given in
# CMAKE_PREFIX_PATH, never among the build machine's own; programs come from the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZIBSMS_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIBSMS_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIBSMS_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIBSMS_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIBSMS_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine when it is there.
find_program(ZIBSMS_WINE_COMMAND NAMES wine64 wine)
if(ZIBSMS_WINE_COMMAND)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIBSMS_WINE_COMMAND})
endif()
