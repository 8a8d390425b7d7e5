#!/usr/bin/env bash
# Fails unless every executable named runs from a bare Windows 7: it may
# import only Windows' own DLLs (every program here is linked statically),
# and none of the functions that those DLLs gained after Windows 7, which
# would stop the program from starting there with "entry point not found".
# Wine has all of them, so no test run would ever show such an import.
# Code that uses a newer function reaches it through GetProcAddress instead.
# usage: check-imports.sh EXE...
#        check-imports.sh --check-table
# --check-table: checks the table below instead, against MinGW-w64's import
# libraries: every DLL it names has one, and every function it names is in
# it. A misspelt row would never match an import, and so never fail one.
set -uo pipefail

allowed='^(kernel32|user32|gdi32|msvcrt|advapi32|wtsapi32|shell32|comctl32|ole32|oleaut32|ntdll|psapi|ws2_32|imm32|uxtheme|version|winmm|comdlg32)\.dll$'

# What Windows 7 lacks: DLL, function ("*": the whole DLL), the first
# Windows that has it (10-1607: Windows 10 version 1607). Most are the DPI
# functions the forms layer looks up at run time; the rest are the ones of
# Windows 8 and later that a change could plausibly call. AddDllDirectory,
# SetDefaultDllDirectories and RemoveDllDirectory reach Windows 7 only with
# update KB2533623, which a user cannot be assumed to have.
newer_than_windows7='
shcore.dll     *                                 8.1
user32.dll     GetDpiForWindow                   10-1607
user32.dll     GetDpiForSystem                   10-1607
user32.dll     GetSystemDpiForProcess            10-1803
user32.dll     GetDpiFromDpiAwarenessContext     10-1803
user32.dll     AdjustWindowRectExForDpi          10-1607
user32.dll     GetSystemMetricsForDpi            10-1607
user32.dll     SystemParametersInfoForDpi        10-1607
user32.dll     EnableNonClientDpiScaling         10-1607
user32.dll     SetThreadDpiAwarenessContext      10-1607
user32.dll     GetThreadDpiAwarenessContext      10-1607
user32.dll     GetWindowDpiAwarenessContext      10-1607
user32.dll     GetAwarenessFromDpiAwarenessContext 10-1607
user32.dll     AreDpiAwarenessContextsEqual      10-1607
user32.dll     IsValidDpiAwarenessContext        10-1607
user32.dll     SetProcessDpiAwarenessContext     10-1703
user32.dll     SetThreadDpiHostingBehavior       10-1803
user32.dll     GetThreadDpiHostingBehavior       10-1803
user32.dll     GetWindowDpiHostingBehavior       10-1803
user32.dll     SetDialogDpiChangeBehavior        10-1703
user32.dll     GetDialogDpiChangeBehavior        10-1703
user32.dll     SetDialogControlDpiChangeBehavior 10-1703
user32.dll     GetDialogControlDpiChangeBehavior 10-1703
user32.dll     LogicalToPhysicalPointForPerMonitorDPI 8.1
user32.dll     PhysicalToLogicalPointForPerMonitorDPI 8.1
user32.dll     GetPointerType                    8
user32.dll     GetPointerInfo                    8
user32.dll     EnableMouseInPointer              8
user32.dll     IsImmersiveProcess                8
user32.dll     GetCurrentInputMessageSource      8
user32.dll     SetDisplayAutoRotationPreferences 8
user32.dll     GetDisplayAutoRotationPreferences 8
user32.dll     GetAutoRotationState              8
user32.dll     GetPointerFrameInfo               8
user32.dll     GetPointerFrameInfoHistory        8
user32.dll     GetPointerInfoHistory             8
user32.dll     GetPointerPenInfo                 8
user32.dll     GetPointerTouchInfo               8
user32.dll     GetPointerFramePenInfo            8
user32.dll     GetPointerFrameTouchInfo          8
user32.dll     GetPointerDevice                  8
user32.dll     GetPointerDevices                 8
user32.dll     GetPointerDeviceRects             8
user32.dll     GetPointerCursorId                8
user32.dll     GetPointerInputTransform          8
user32.dll     SkipPointerFrameMessages          8
user32.dll     IsMouseInPointerEnabled           8
user32.dll     RegisterPointerInputTarget        8
user32.dll     UnregisterPointerInputTarget      8
user32.dll     InitializeTouchInjection          8
user32.dll     InjectTouchInput                  8
user32.dll     RegisterTouchHitTestingWindow     8
user32.dll     GetWindowFeedbackSetting          8
user32.dll     SetWindowFeedbackSetting          8
user32.dll     GetUnpredictedMessagePos          8
user32.dll     SetCoalescableTimer               8
user32.dll     RegisterSuspendResumeNotification 8
user32.dll     UnregisterSuspendResumeNotification 8
user32.dll     GetDpiAwarenessContextForProcess  10-1803
user32.dll     CreateSyntheticPointerDevice      10-1809
user32.dll     InjectSyntheticPointerInput       10-1809
user32.dll     DestroySyntheticPointerDevice     10-1809
kernel32.dll   GetSystemTimePreciseAsFileTime    8
kernel32.dll   CreateFile2                       8
kernel32.dll   CopyFile2                         8
kernel32.dll   GetCurrentThreadStackLimits       8
kernel32.dll   SetThreadInformation              8
kernel32.dll   GetThreadInformation              8
kernel32.dll   SetProcessInformation             8
kernel32.dll   GetProcessInformation             8
kernel32.dll   PrefetchVirtualMemory             8
kernel32.dll   GetOverlappedResultEx             8
kernel32.dll   InitializeSynchronizationBarrier  8
kernel32.dll   EnterSynchronizationBarrier       8
kernel32.dll   DeleteSynchronizationBarrier      8
kernel32.dll   GetFirmwareType                   8
kernel32.dll   CreateFileMappingFromApp          8
kernel32.dll   MapViewOfFileFromApp              10
kernel32.dll   SetThreadDescription              10-1607
kernel32.dll   GetThreadDescription              10-1607
kernel32.dll   GetCurrentPackageId               8
kernel32.dll   GetCurrentPackageFullName         8
kernel32.dll   GetPackageFullName                8
kernel32.dll   GetPackageFamilyName              8
kernel32.dll   GetPackagePath                    8
kernel32.dll   GetCurrentPackagePath             8
kernel32.dll   GetCurrentPackageInfo             8
kernel32.dll   GetCurrentPackageFamilyName       8
kernel32.dll   GetApplicationUserModelId         8
kernel32.dll   GetCurrentApplicationUserModelId  8
kernel32.dll   AddDllDirectory                   8
kernel32.dll   SetDefaultDllDirectories          8
kernel32.dll   RemoveDllDirectory                8
kernel32.dll   GetProcessMitigationPolicy        8
kernel32.dll   SetProcessMitigationPolicy        8
kernel32.dll   SetThreadpoolTimerEx              8
kernel32.dll   SetThreadpoolWaitEx               8
kernel32.dll   GetMemoryErrorHandlingCapabilities 8
kernel32.dll   RegisterBadMemoryNotification     8
kernel32.dll   UnregisterBadMemoryNotification   8
kernel32.dll   GetAppContainerNamedObjectPath    8
kernel32.dll   DiscardVirtualMemory              8.1
kernel32.dll   OfferVirtualMemory                8.1
kernel32.dll   ReclaimVirtualMemory              8.1
kernel32.dll   GetSystemCpuSetInformation        10
kernel32.dll   GetProcessDefaultCpuSets          10
kernel32.dll   SetProcessDefaultCpuSets          10
kernel32.dll   GetThreadSelectedCpuSets          10
kernel32.dll   SetThreadSelectedCpuSets          10
kernel32.dll   IsWow64Process2                   10
gdi32.dll      D3DKMTOpenAdapterFromLuid         8
gdi32.dll      D3DKMTEnumAdapters                8
gdi32.dll      D3DKMTEnumAdapters2               10
gdi32.dll      D3DKMTQueryVideoMemoryInfo        10
'

[ $# -gt 0 ] || { echo "usage: $0 EXE... | --check-table" >&2; exit 2; }
objdump=i686-w64-mingw32-objdump objdump64=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "check-imports: $objdump is missing (scripts/install-deps.sh)" >&2; exit 2; }

check_table() {
  local compiler=i686-w64-mingw32-gcc-posix nm=i686-w64-mingw32-nm dll library exports rows=0 bad=0
  command -v "$compiler" >/dev/null && command -v "$nm" >/dev/null ||
    { echo "check-imports: $compiler or $nm is missing (scripts/install-deps.sh)" >&2; return 2; }
  for dll in $(echo "$newer_than_windows7" | awk 'NF == 3 { print $1 }' | sort -u); do
    # The compiler answers the bare name when it has no such library.
    library=$(readlink -m "$("$compiler" -print-file-name="lib${dll%.dll}.a")")
    if [ ! -f "$library" ]; then
      echo "check-imports: the table names $dll, for which MinGW-w64 has no import library" >&2
      bad=$((bad + 1))
      continue
    fi
    # The library's functions, undecorated: __imp__Name@8 (stdcall) or __imp__Name.
    exports=$("$nm" -g "$library" 2>/dev/null | awk 'NF >= 2 && $(NF-1) == "I" && $NF ~ /^__imp__/ {
      name = substr($NF, 8); sub(/@[0-9]+$/, "", name); print name }' | sort -u)
    [ -n "$exports" ] || { echo "check-imports: $nm finds no functions in $library" >&2; bad=$((bad + 1)); continue; }
    while read -r function; do
      rows=$((rows + 1))
      [ "$function" = "*" ] || grep -qxF -- "$function" <<< "$exports" || {
        echo "check-imports: the table names $function of $dll, which $library does not have" >&2
        bad=$((bad + 1))
      }
    done < <(echo "$newer_than_windows7" | awk -v dll="$dll" 'NF == 3 && $1 == dll { print $2 }')
  done
  [ $bad -eq 0 ] || return 1
  echo "table ok: $rows rows, each in MinGW-w64's import libraries"
}
if [ "$1" = --check-table ]; then
  [ $# -eq 1 ] || { echo "usage: $0 --check-table" >&2; exit 2; }
  check_table
  exit
fi

status=0
fail() { echo "$1" >&2; status=1; }

for exe in "$@"; do
  if [ ! -f "$exe" ]; then
    fail "$exe: no such file"
    continue
  fi
  # A 64-bit program (a plugin built with the kit's 64-bit toolchain) is read
  # by the 64-bit binutils.
  tool=$objdump
  if ! dump=$("$tool" -p "$exe" 2>&1) && command -v "$objdump64" >/dev/null; then
    tool=$objdump64
    dump=$("$tool" -p "$exe" 2>&1) || dump=
  fi
  if [ -z "$dump" ]; then
    fail "$exe: $tool cannot read it"
    continue
  fi
  # One line per import: "dll function" (an import by ordinal has no name).
  imports=$(echo "$dump" | awk '
    /^\tDLL Name: / { dll = tolower($3); print dll, "-"; next }
    /^$/ && dll != "" && seen { dll = ""; seen = 0 }
    dll != "" && /^\t[0-9a-f]+\t/ { print dll, $NF; seen = 1 }')
  if [ -z "$imports" ]; then
    fail "$exe: no import table found"
    continue
  fi
  # Checked as data, in this shell: a failing step cannot pass unseen.
  if ! findings=$(echo "$imports" | awk -v allowed="$allowed" -v table="$newer_than_windows7" '
      BEGIN {
        n = split(table, rows, "\n")
        for (i = 1; i <= n; i++) {
          if (split(rows[i], f, " ") != 3) continue
          if (f[2] == "*") newer_dll[f[1]] = f[3]; else newer[f[1] " " f[2]] = f[3]
        }
      }
      function windows(since) { sub("-", " version ", since); return "Windows " since }
      $2 == "-" && $1 in newer_dll {
        print "imports " $1 ", which Windows 7 lacks (" windows(newer_dll[$1]) " and later)"; next
      }
      $2 == "-" && $1 !~ allowed { print "imports " $1 ", which is not a Windows system DLL"; next }
      ($1 " " $2) in newer {
        print "imports " $2 " from " $1 ", which Windows 7 lacks (" windows(newer[$1 " " $2]) \
              " and later): reach it through GetProcAddress"
      }'); then
    fail "$exe: the import check itself failed"
    continue
  fi
  if [ -n "$findings" ]; then
    while read -r finding; do fail "$exe $finding"; done <<< "$findings"
  fi
done
[ $status -eq 0 ] && echo "imports ok: $# executables, Windows 7 and later"
exit $status
