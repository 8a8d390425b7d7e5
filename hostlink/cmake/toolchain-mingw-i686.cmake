# 32-bit Windows with MinGW-w64, the toolchain that the host link is built and
# tested with: the host protocol carries window handles and window procedures
# as 32-bit values. The -posix compilers have std::thread and std::mutex.
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<this file>
set(ZELMIK_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
