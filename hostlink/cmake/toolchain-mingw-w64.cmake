# What both MinGW-w64 toolchain files share: the -posix compilers (they have
# std::thread and std::mutex) of the processor that the including file names
# in ZELMIK_MINGW_PROCESSOR (i686 or x86_64), and a search for libraries and
# headers in that compiler's own tree only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELMIK_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${ZELMIK_MINGW_PROCESSOR}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELMIK_MINGW_PROCESSOR}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${ZELMIK_MINGW_PROCESSOR}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELMIK_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
