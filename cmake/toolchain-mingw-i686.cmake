# The host link's toolchain (32-bit Windows, MinGW-w64 -posix compilers), and
# tests run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/../hostlink/cmake/toolchain-mingw-i686.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
