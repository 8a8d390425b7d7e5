# Configures and builds this project's Windows programs with the cross
# toolchain, on as many CPUs as the tests use (parallel.sh). Sourced.
#
#   resumora_build SOURCE BUILD [CONFIGURE OPTIONS...] [-- BUILD OPTIONS...]
#
# The configure step's output is left out; the build's goes to the caller's
# standard output. Fails when either step fails.
. "$(dirname "${BASH_SOURCE[0]}")/parallel.sh"

resumora_build() {
  local source=$1 build=$2 configure=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    configure+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/toolchain-mingw-i686.cmake" \
    "${configure[@]}" >/dev/null &&
    cmake --build "$build" -j"$(cpu_count)" "$@"
}
