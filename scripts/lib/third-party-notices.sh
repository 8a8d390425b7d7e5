# The notices of what MinGW-w64 links into a static executable, from the
# Debian packages of the compilers that built it. Sourced by package.sh.
#
#   third_party_notices PROGRAM OWN   the text, for PROGRAM (its file name),
#                                     whose own code is OWN ("Resumora's own code")

package_version() {
  dpkg-query -W -f='${Version}' "$1" 2>/dev/null || { echo "package: Debian package $1 is not installed" >&2; exit 1; }
}
third_party_notices() {
  local program=$1 own=$2
  local mingw=mingw-w64-i686-dev gcc=g++-mingw-w64-i686-posix
  local mingw_copyright=/usr/share/doc/$mingw/copyright gcc_copyright=/usr/share/doc/$gcc/copyright
  local mingw_version gcc_version exception
  mingw_version=$(package_version $mingw)
  gcc_version=$(package_version $gcc)
  for f in "$mingw_copyright" "$gcc_copyright"; do
    [ -f "$f" ] || { echo "package: $f is missing" >&2; exit 1; }
  done
  exception=$(awk '/^GCC RUNTIME LIBRARY EXCEPTION$/ { on = 1 } on { print } on && /^requirements of the license of GCC\.$/ { exit }' "$gcc_copyright")
  [ -n "$exception" ] || { echo "package: no GCC Runtime Library Exception in $gcc_copyright" >&2; exit 1; }
  local title="Third-party software in $program"
  cat <<EOF
$title
${title//?/=}

$program is linked statically. Besides $own (MIT licence,
LICENSE.txt) it holds parts of the runtime of its compiler, MinGW-w64 GCC for
32-bit Windows, as installed from Debian packages on the machine that built
this package:

1. The MinGW-w64 runtime: the program's start-up code and C runtime support
   (crt2.o, libmingw32, libmingwex, libmoldname), from the Debian package
   $mingw $mingw_version. Its licence is "Files: *" (ZPL-2.1) and the
   "mingw-w64-crt/..." entries of the text in part A.

2. winpthreads (libwinpthread), the MinGW-w64 project's POSIX threads
   library, from the same package. Its licence is the
   "mingw-w64-libraries/winpthreads/..." entries of part A (expat, that is
   MIT, and BSD-3-clause for parts).

3. The GCC runtime libraries libgcc and libstdc++, from the Debian package
   $gcc $gcc_version: the GNU General Public License version 3 with the
   GCC Runtime Library Exception 3.1, which lets programs compiled with GCC
   be distributed under terms of their own. The exception is part B.

Part A is Debian's copyright file of $mingw, copied unchanged from
$mingw_copyright. Part B is copied unchanged
from $gcc_copyright.


A. $mingw_copyright
------------------------------------------------------------------------------

EOF
  cat "$mingw_copyright"
  cat <<EOF


B. The GCC Runtime Library Exception, from $gcc_copyright
------------------------------------------------------------------------------

EOF
  echo "$exception"
}
