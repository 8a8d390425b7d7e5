# 64-bit Windows with MinGW-w64, for 64-bit plugins. The host is a 32-bit
# program and the protocol carries window handles as 32-bit values; Windows
# keeps handles within 32 bits so that 32- and 64-bit processes can exchange
# them, and marshals WM_COPYDATA between the two. The -posix compilers have
# std::thread and std::mutex.
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<this file>
set(ZELMIK_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64.cmake)
