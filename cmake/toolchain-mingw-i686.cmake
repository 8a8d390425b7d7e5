# The host link's toolchain (32-bit Windows, MinGW-w64 -posix compilers). How
# tests run under Wine is the project's business (CMakeLists.txt), not the
# compiler's.
include(${CMAKE_CURRENT_LIST_DIR}/../hostlink/cmake/toolchain-mingw-i686.cmake)
