#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and does nothing when
# everything is already there. Uses sudo when not run as root. Prints one line
# per step; apt's and dpkg's own output goes to a log, named when a step fails.
# RESUMORA_NO_INSTALL=1: installs nothing, names what is missing and fails.
# rustc and libstd-rust-dev-windows build the 64-bit Rust example plugin
# (Debian's compiler, /usr/bin/rustc, with its x86_64-pc-windows-gnu library).
# RESUMORA_WINE64=0: leaves out 64-bit Wine, which runs the kit's 64-bit
# example (its test is skipped without it). Installed, Debian's wine64 brings
# a 64-bit wineserver that serves every prefix on the machine and makes a new
# prefix 64-bit unless WINEARCH says otherwise; scripts/wine-prefix.sh says
# win32 for the project's own, so a machine shared with checkouts older than
# that should set RESUMORA_WINE64=0 until they have it too.
set -euo pipefail

packages=(wine wine32:i386 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
          mingw-w64-i686-dev binutils-mingw-w64-i686 cmake make googletest
          xvfb xauth x11-utils fonts-wine imagemagick clang libclang-rt-14-dev clang-format
          g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
          binutils-mingw-w64-x86-64 llvm rustc libstd-rust-dev-windows)
if [ "${RESUMORA_WINE64:-1}" != 0 ]; then
  packages+=(wine64)
fi

missing=()
for p in "${packages[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == *'install ok installed'* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ -n "${RESUMORA_NO_INSTALL:-}" ] && [ "$RESUMORA_NO_INSTALL" != 0 ]; then
  echo "install-deps: missing: ${missing[*]}" >&2
  echo "install-deps: RESUMORA_NO_INSTALL is set, so nothing was installed; install these, or unset it" >&2
  exit 1
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
log=$(mktemp "${TMPDIR:-/tmp}/resumora-install-deps.XXXXXX")
# step WHAT COMMAND...: one line on the terminal, the command's output in the log.
step() {
  local what=$1
  shift
  echo "install-deps: $what" >&2
  echo "+ $*" >>"$log"
  if ! "$@" </dev/null >>"$log" 2>&1; then
    echo "install-deps: failed: $what; the full output is in $log" >&2
    exit 1
  fi
}
if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
  step "adding the i386 architecture" $sudo dpkg --add-architecture i386
fi
step "updating the package lists" $sudo apt-get update
step "installing ${missing[*]}" \
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
rm -f "$log"
