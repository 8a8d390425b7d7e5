# The host link's 64-bit toolchain (MinGW-w64 -posix compilers), for the kit's
# 64-bit build; the rest of the project is 32-bit only.
include(${CMAKE_CURRENT_LIST_DIR}/../hostlink/cmake/toolchain-mingw-x86_64.cmake)
