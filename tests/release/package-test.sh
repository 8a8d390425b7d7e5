#!/usr/bin/env bash
# The release package as a user gets it: scripts/package.sh packs this
# build, the zip is unpacked into a fresh folder, its contents and hashes are
# checked, and the unpacked copy of the plugin runs against the host
# simulator through one load, unlock and shutdown.
# usage: package-test.sh BUILD_DIR WINEPREFIX
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
version=$(head -n 1 "$root/VERSION" | tr -d '[:space:]')
name=Resumora-$version
work=$build/release/package
rm -rf "$work"
mkdir -p "$work/unpacked"

"$root/scripts/package.sh" --no-build --build-dir "$build" --out "$work/dist"
zip=$work/dist/$name-win32.zip
(cd "$work/unpacked" && cmake -E tar xf "$zip")

failures=0
check() {  # what, then a command that must succeed
  local what=$1; shift
  if "$@" >/dev/null 2>&1; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
dir=$work/unpacked/$name
listing=$(cd "$work/unpacked" && find . -type f | sort | tr '\n' ' ')
expected="./$name/LICENSE.txt ./$name/README.txt ./$name/Resumora.exe ./$name/SHA256SUMS ./$name/THIRD-PARTY-NOTICES.txt "
check "the package holds exactly the five files (has: $listing)" test "$listing" = "$expected"
check "SHA256SUMS matches every other file" bash -c "cd '$dir' && sha256sum --strict -c SHA256SUMS"
check "SHA256SUMS names the four other files" test "$(cut -d' ' -f3 "$dir/SHA256SUMS" | sort | tr '\n' ' ')" = \
  "LICENSE.txt README.txt Resumora.exe THIRD-PARTY-NOTICES.txt "
check "Resumora.exe is the one built" cmp "$dir/Resumora.exe" "$build/bin/Resumora.exe"
check "README names the version" grep -qF "Resumora $version" "$dir/README.txt"
for topic in "plugins folder" "Choosing the desktop" "Updating to a new version" "Removing" "Windows 7, 8, 8.1, 10 and 11" "LICENSE.txt" \
  "certutil -hashfile Resumora.exe SHA256"; do
  check "README tells about: $topic" grep -qF "$topic" "$dir/README.txt"
done
check "README has Windows line ends" grep -q $'\r$' "$dir/README.txt"
check "LICENSE.txt is the MIT licence of Resumora developers, 2026" \
  bash -c "grep -qF 'MIT License' '$dir/LICENSE.txt' && grep -qF 'Copyright (c) 2026 Resumora developers' '$dir/LICENSE.txt'"
for topic in "MinGW-w64 runtime" "winpthreads" "ZPL-2.1" "mingw-w64-libraries/winpthreads/*" "GCC RUNTIME LIBRARY EXCEPTION" "/usr/share/doc/"; do
  check "the notices cover: $topic" grep -qF "$topic" "$dir/THIRD-PARTY-NOTICES.txt"
done

# The unpacked plugin against the simulator, with desktop 3 stored.
printf '[Resumora]\r\n1.name=Desktop\r\n1.type=integer\r\n1.value=3\r\n' > "$work/settings.ini"
if "$root/scripts/wine-run.sh" --prefix "$prefix" "$build/bin/zelmik-hostsim.exe" \
     --isolated --strict --settings "$work/settings.ini" --form-title "Resumora - Zelmik" \
     --script "$here/packaged-plugin.hsim" \
     --plugin "$dir/Resumora.exe"; then
  echo "ok   the unpacked plugin loads, switches on unlock and leaves on shutdown"
else
  echo "FAIL the unpacked plugin against the simulator"
  failures=$((failures + 1))
fi
[ $failures -eq 0 ]
