#!/usr/bin/env bash
# The kit as a plugin author meets it: install the project into a prefix,
# build the example plugin as a project of its own against the installed
# package (a fresh build folder, CMAKE_PREFIX_PATH and the package's
# toolchain file), then run it under the installed simulator and read the
# log that it wrote under %LOCALAPPDATA%.
# usage: example-against-package.sh BUILD_DIR WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd) wineprefix=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$build/kit
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"

step() { echo "=== $*"; }
fail() { echo "kit: $*" >&2; exit 1; }

step "install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
for file in include/zelmik/Zelmik.h include/zelmik/Handles.h include/zelmik/AnsiText.h \
            lib/libzelmik_hostlink.a lib/libzelmik_wire.a lib/libzelmik_util.a \
            bin/zelmik-hostsim.exe bin/zelmik-check.sh bin/zelmik-wine.sh \
            lib/cmake/ZelmikHostLink/ZelmikHostLinkConfig.cmake \
            lib/cmake/ZelmikHostLink/ZelmikHostLinkConfigVersion.cmake; do
  [ -f "$prefix/$file" ] || fail "the install has no $file"
done

[ ! -e "$prefix/include/zelmik/testing" ] || fail "the install has the test-only headers of zelmik/testing/"

step "a project that uses every header and library of the package"
cmake -S "$here/consumer" -B "$work/consumer" -DUSE=package -DEXPECT_HOSTSIM=ON \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-i686.cmake" >/dev/null
cmake --build "$work/consumer"

step "configure and build the example against the package"
cmake -S "$root/examples/switch-log" -B "$work/example" \
  -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/ZelmikHostLink/toolchain-mingw-i686.cmake"
cmake --build "$work/example"
plugin=$work/example/SwitchLog.exe
[ -f "$plugin" ] || fail "the example's build made no SwitchLog.exe"
grep -q "^ZelmikHostLink_DIR:PATH=$prefix/lib/cmake/ZelmikHostLink$" "$work/example/CMakeCache.txt" ||
  fail "the example found another ZelmikHostLink than the one in $prefix"
"$root/scripts/check-imports.sh" "$plugin"

# One Wine session runs the simulator and then reads the log, through a
# batch file: Wine sets LOCALAPPDATA from the prefix, whatever the Unix
# environment says, so the plugin's folder is known only on the Windows side.
step "run it against the installed simulator"
windows() { printf 'Z:%s' "${1//\//\\}"; }
log='%LOCALAPPDATA%\SwitchLog\switches.log'
printf '%s\r\n' \
  '@echo off' \
  "if exist \"$log\" del \"$log\"" \
  "\"$(windows "$prefix/bin/zelmik-hostsim.exe")\" --isolated --strict --script \"$(windows "$here/switch-log.hsim")\" --plugin \"$(windows "$plugin")\"" \
  'if errorlevel 1 exit /b 1' \
  "if not exist \"$log\" exit /b 3" \
  'echo --- log' \
  "type \"$log\"" >"$work/run.cmd"
rc=0
"$root/scripts/wine-run.sh" --prefix "$wineprefix" cmd /c "$(windows "$work/run.cmd")" | tee "$work/run.out" || rc=$?
case $rc in
  0) ;;
  3) fail "the plugin wrote no log under %LOCALAPPDATA%" ;;
  *) fail "the simulator's script failed (exit $rc)" ;;
esac

expected='switched from 1 to 3
switched from 3 to 2
switched from 1 to 4'
actual=$(sed -n '/^--- log/,$p' "$work/run.out" | tail -n +2 | tr -d '\r')
[ "$actual" = "$expected" ] || fail "the log holds
$actual
instead of
$expected"

# The installed wrapper, as the guide tells an author to run it.
step "the conformance check, --strict"
ZELMIK_WINE="$root/scripts/wine-run.sh --prefix $wineprefix" "$prefix/bin/zelmik-check.sh" "$plugin" --name SwitchLog --strict ||
  fail "the example does not pass zelmik-hostsim --check --strict"
echo "kit: the example built against the installed package, logged every switch and passed the check"
