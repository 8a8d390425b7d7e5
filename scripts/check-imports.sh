#!/usr/bin/env bash
# Fails unless every program named (an .exe or a DLL, 32- or 64-bit) starts
# on a bare Windows 7: it may import only the functions of the list below
# whose first Windows is 7, from Windows' own DLLs (every program here is
# linked statically). An import that the list does not have fails as well as
# one that Windows 7 lacks, which would stop the program from starting there
# with "entry point not found": Wine has them all, so no test run would ever
# show such an import. Code that uses a newer function reaches it through
# GetProcAddress instead. A program that imports from ComCtl32 at all must
# have a manifest of its own that asks for Common Controls 6: what Windows
# loads without one is version 5, which lacks much of what the headers
# declare.
# usage: check-imports.sh PROGRAM...
#        check-imports.sh --check-table
# --check-table: checks the list instead, against MinGW-w64's import
# libraries (32- and 64-bit): every DLL it names has one, and every function
# it names is in one of them. A misspelt row would never match an import.
set -uo pipefail

# Every function that a program of this project may import, and the ones it
# must not: DLL, function ("*": every function of the DLL), the first Windows
# that has it. 7 is the floor: it means Windows 7 or earlier. A later Windows
# (10-1607: Windows 10 version 1607) names a function that a program must
# look up at run time. To add an import, find its "Minimum supported client"
# in Microsoft's documentation of the function and add its row here.
# AddDllDirectory, SetDefaultDllDirectories and RemoveDllDirectory reach
# Windows 7 only with update KB2533623, which a user cannot be assumed to
# have.
imports='
advapi32.dll GetSidLengthRequired                   7
advapi32.dll GetSidSubAuthority                     7
advapi32.dll GetTokenInformation                    7
advapi32.dll InitializeAcl                          7
advapi32.dll InitializeSecurityDescriptor           7
advapi32.dll InitializeSid                          7
advapi32.dll OpenProcessToken                       7
advapi32.dll SetSecurityDescriptorDacl              7
comctl32.dll InitCommonControlsEx                   7
gdi32.dll    CreateCompatibleDC                     7
gdi32.dll    CreateDIBSection                       7
gdi32.dll    CreateFontA                            7
gdi32.dll    CreateFontIndirectA                    7
gdi32.dll    CreateFontIndirectW                    7
gdi32.dll    D3DKMTEnumAdapters                     8
gdi32.dll    D3DKMTEnumAdapters2                    10
gdi32.dll    D3DKMTOpenAdapterFromLuid              8
gdi32.dll    D3DKMTQueryVideoMemoryInfo             10
gdi32.dll    DeleteDC                               7
gdi32.dll    DeleteObject                           7
gdi32.dll    EnumFontFamiliesExA                    7
gdi32.dll    GdiFlush                               7
gdi32.dll    GetDeviceCaps                          7
gdi32.dll    GetObjectA                             7
gdi32.dll    GetObjectW                             7
gdi32.dll    GetStockObject                         7
gdi32.dll    GetTextExtentExPointW                  7
gdi32.dll    GetTextExtentPoint32W                  7
gdi32.dll    GetTextFaceA                           7
gdi32.dll    GetTextMetricsA                        7
gdi32.dll    GetTextMetricsW                        7
gdi32.dll    PatBlt                                 7
gdi32.dll    SelectObject                           7
gdi32.dll    SetBkMode                              7
gdi32.dll    SetTextColor                           7
gdi32.dll    TextOutW                               7
kernel32.dll AcquireSRWLockExclusive                7
kernel32.dll ActivateActCtx                         7
kernel32.dll AddDllDirectory                        8
kernel32.dll AddVectoredExceptionHandler            7
kernel32.dll CloseHandle                            7
kernel32.dll CopyFile2                              8
kernel32.dll CreateActCtxW                          7
kernel32.dll CreateDirectoryW                       7
kernel32.dll CreateEventA                           7
kernel32.dll CreateFile2                            8
kernel32.dll CreateFileA                            7
kernel32.dll CreateFileMappingA                     7
kernel32.dll CreateFileMappingFromApp               8
kernel32.dll CreateFileW                            7
kernel32.dll CreateMutexA                           7
kernel32.dll CreatePipe                             7
kernel32.dll CreateProcessA                         7
kernel32.dll CreateSemaphoreA                       7
kernel32.dll CreateThread                           7
kernel32.dll DeactivateActCtx                       7
kernel32.dll DebugBreak                             7
kernel32.dll DeleteCriticalSection                  7
kernel32.dll DeleteSynchronizationBarrier           8
kernel32.dll DiscardVirtualMemory                   8.1
kernel32.dll DuplicateHandle                        7
kernel32.dll EnterCriticalSection                   7
kernel32.dll EnterSynchronizationBarrier            8
kernel32.dll EnumResourceNamesW                     7
kernel32.dll EnumResourceTypesW                     7
kernel32.dll ExitProcess                            7
kernel32.dll FileTimeToSystemTime                   7
kernel32.dll FindClose                              7
kernel32.dll FindFirstFileA                         7
kernel32.dll FindNextFileA                          7
kernel32.dll FindResourceA                          7
kernel32.dll FindResourceW                          7
kernel32.dll FormatMessageA                         7
kernel32.dll FreeLibrary                            7
kernel32.dll GetACP                                 7
kernel32.dll GetAppContainerNamedObjectPath         8
kernel32.dll GetApplicationUserModelId              8
kernel32.dll GetCommandLineA                        7
kernel32.dll GetCurrentActCtx                       7
kernel32.dll GetCurrentApplicationUserModelId       8
kernel32.dll GetCurrentPackageFamilyName            8
kernel32.dll GetCurrentPackageFullName              8
kernel32.dll GetCurrentPackageId                    8
kernel32.dll GetCurrentPackageInfo                  8
kernel32.dll GetCurrentPackagePath                  8
kernel32.dll GetCurrentProcess                      7
kernel32.dll GetCurrentProcessId                    7
kernel32.dll GetCurrentThread                       7
kernel32.dll GetCurrentThreadId                     7
kernel32.dll GetCurrentThreadStackLimits            8
kernel32.dll GetEnvironmentVariableA                7
kernel32.dll GetEnvironmentVariableW                7
kernel32.dll GetErrorMode                           7
kernel32.dll GetExitCodeProcess                     7
kernel32.dll GetFileAttributesA                     7
kernel32.dll GetFileAttributesExA                   7
kernel32.dll GetFirmwareType                        8
kernel32.dll GetHandleInformation                   7
kernel32.dll GetLastError                           7
kernel32.dll GetMemoryErrorHandlingCapabilities     8
kernel32.dll GetModuleFileNameA                     7
kernel32.dll GetModuleFileNameW                     7
kernel32.dll GetModuleHandleA                       7
kernel32.dll GetModuleHandleExA                     7
kernel32.dll GetModuleHandleW                       7
kernel32.dll GetOverlappedResultEx                  8
kernel32.dll GetPackageFamilyName                   8
kernel32.dll GetPackageFullName                     8
kernel32.dll GetPackagePath                         8
kernel32.dll GetProcAddress                         7
kernel32.dll GetProcessAffinityMask                 7
kernel32.dll GetProcessDefaultCpuSets               10
kernel32.dll GetProcessHeap                         7
kernel32.dll GetProcessId                           7
kernel32.dll GetProcessInformation                  8
kernel32.dll GetProcessMitigationPolicy             8
kernel32.dll GetProcessShutdownParameters           7
kernel32.dll GetProcessTimes                        7
kernel32.dll GetStartupInfoA                        7
kernel32.dll GetStdHandle                           7
kernel32.dll GetSystemCpuSetInformation             10
kernel32.dll GetSystemInfo                          7
kernel32.dll GetSystemTimeAdjustment                7
kernel32.dll GetSystemTimeAsFileTime                7
kernel32.dll GetSystemTimePreciseAsFileTime         8
kernel32.dll GetTempFileNameA                       7
kernel32.dll GetTempPathA                           7
kernel32.dll GetThreadContext                       7
kernel32.dll GetThreadDescription                   10-1607
kernel32.dll GetThreadInformation                   8
kernel32.dll GetThreadPriority                      7
kernel32.dll GetThreadSelectedCpuSets               10
kernel32.dll GetThreadTimes                         7
kernel32.dll GetTickCount                           7
kernel32.dll GetTickCount64                         7
kernel32.dll HeapFree                               7
kernel32.dll InitializeCriticalSection              7
kernel32.dll InitializeSynchronizationBarrier       8
kernel32.dll IsDBCSLeadByteEx                       7
kernel32.dll IsDebuggerPresent                      7
kernel32.dll IsWow64Process2                        10
kernel32.dll LeaveCriticalSection                   7
kernel32.dll LoadLibraryA                           7
kernel32.dll LoadLibraryExA                         7
kernel32.dll LoadLibraryExW                         7
kernel32.dll LoadLibraryW                           7
kernel32.dll LoadResource                           7
kernel32.dll LocalFree                              7
kernel32.dll LockResource                           7
kernel32.dll MapViewOfFile                          7
kernel32.dll MapViewOfFileFromApp                   10
kernel32.dll MoveFileExA                            7
kernel32.dll MulDiv                                 7
kernel32.dll MultiByteToWideChar                    7
kernel32.dll OfferVirtualMemory                     8.1
kernel32.dll OpenEventA                             7
kernel32.dll OpenFileMappingA                       7
kernel32.dll OpenFileMappingW                       7
kernel32.dll OpenProcess                            7
kernel32.dll OpenThread                             7
kernel32.dll OutputDebugStringA                     7
kernel32.dll PrefetchVirtualMemory                  8
kernel32.dll ProcessIdToSessionId                   7
kernel32.dll QueryActCtxSettingsW                   7
kernel32.dll QueryActCtxW                           7
kernel32.dll QueryPerformanceCounter                7
kernel32.dll QueryPerformanceFrequency              7
kernel32.dll RaiseException                         7
kernel32.dll ReadFile                               7
kernel32.dll ReadProcessMemory                      7
kernel32.dll ReclaimVirtualMemory                   8.1
kernel32.dll RegisterBadMemoryNotification          8
kernel32.dll RegisterWaitForSingleObject            7
kernel32.dll ReleaseActCtx                          7
kernel32.dll ReleaseMutex                           7
kernel32.dll ReleaseSRWLockExclusive                7
kernel32.dll ReleaseSemaphore                       7
kernel32.dll RemoveDllDirectory                     8
kernel32.dll RemoveVectoredExceptionHandler         7
kernel32.dll ResetEvent                             7
kernel32.dll ResumeThread                           7
kernel32.dll RtlCaptureContext                      7
kernel32.dll RtlLookupFunctionEntry                 7
kernel32.dll RtlUnwindEx                            7
kernel32.dll RtlVirtualUnwind                       7
kernel32.dll SearchPathA                            7
kernel32.dll SetDefaultDllDirectories               8
kernel32.dll SetErrorMode                           7
kernel32.dll SetEvent                               7
kernel32.dll SetFilePointerEx                       7
kernel32.dll SetHandleInformation                   7
kernel32.dll SetLastError                           7
kernel32.dll SetProcessAffinityMask                 7
kernel32.dll SetProcessDefaultCpuSets               10
kernel32.dll SetProcessInformation                  8
kernel32.dll SetProcessMitigationPolicy             8
kernel32.dll SetProcessShutdownParameters           7
kernel32.dll SetSystemTime                          7
kernel32.dll SetThreadContext                       7
kernel32.dll SetThreadDescription                   10-1607
kernel32.dll SetThreadInformation                   8
kernel32.dll SetThreadPriority                      7
kernel32.dll SetThreadSelectedCpuSets               10
kernel32.dll SetThreadpoolTimerEx                   8
kernel32.dll SetThreadpoolWaitEx                    8
kernel32.dll SetUnhandledExceptionFilter            7
kernel32.dll SizeofResource                         7
kernel32.dll Sleep                                  7
kernel32.dll SuspendThread                          7
kernel32.dll TerminateProcess                       7
kernel32.dll TlsAlloc                               7
kernel32.dll TlsGetValue                            7
kernel32.dll TlsSetValue                            7
kernel32.dll TryEnterCriticalSection                7
kernel32.dll UnmapViewOfFile                        7
kernel32.dll UnregisterBadMemoryNotification        8
kernel32.dll UnregisterWaitEx                       7
kernel32.dll VirtualAlloc                           7
kernel32.dll VirtualFree                            7
kernel32.dll VirtualProtect                         7
kernel32.dll VirtualQuery                           7
kernel32.dll WaitForMultipleObjects                 7
kernel32.dll WaitForSingleObject                    7
kernel32.dll WideCharToMultiByte                    7
kernel32.dll WriteFile                              7
kernel32.dll __C_specific_handler                   7
kernel32.dll GetFileAttributesW                     7
msvcrt.dll   __C_specific_handler                   7
msvcrt.dll   ___lc_codepage_func                    7
msvcrt.dll   ___mb_cur_max_func                     7
msvcrt.dll   __getmainargs                          7
msvcrt.dll   __initenv                              7
msvcrt.dll   __iob_func                             7
msvcrt.dll   __mb_cur_max                           7
msvcrt.dll   __p__acmdln                            7
msvcrt.dll   __p__commode                           7
msvcrt.dll   __p__fmode                             7
msvcrt.dll   __set_app_type                         7
msvcrt.dll   __setusermatherr                       7
msvcrt.dll   _acmdln                                7
msvcrt.dll   _amsg_exit                             7
msvcrt.dll   _beginthreadex                         7
msvcrt.dll   _cexit                                 7
msvcrt.dll   _close                                 7
msvcrt.dll   _commode                               7
msvcrt.dll   _creat                                 7
msvcrt.dll   _dup                                   7
msvcrt.dll   _dup2                                  7
msvcrt.dll   _endthreadex                           7
msvcrt.dll   _errno                                 7
msvcrt.dll   _exit                                  7
msvcrt.dll   _fdopen                                7
msvcrt.dll   _filelengthi64                         7
msvcrt.dll   _fileno                                7
msvcrt.dll   _fmode                                 7
msvcrt.dll   _fstat64                               7
msvcrt.dll   _getcwd                                7
msvcrt.dll   _initterm                              7
msvcrt.dll   _iob                                   7
msvcrt.dll   _isatty                                7
msvcrt.dll   _lock                                  7
msvcrt.dll   _lseeki64                              7
msvcrt.dll   _mkdir                                 7
msvcrt.dll   _nextafter                             7
msvcrt.dll   _onexit                                7
msvcrt.dll   _open_osfhandle                        7
msvcrt.dll   _read                                  7
msvcrt.dll   _set_error_mode                        7
msvcrt.dll   _setjmp                                7
msvcrt.dll   _setjmp3                               7
msvcrt.dll   _stat                                  7
msvcrt.dll   _strdup                                7
msvcrt.dll   _stricmp                               7
msvcrt.dll   _ultoa                                 7
msvcrt.dll   _unlock                                7
msvcrt.dll   _wcsicmp                               7
msvcrt.dll   _wfopen                                7
msvcrt.dll   _write                                 7
msvcrt.dll   abort                                  7
msvcrt.dll   atoi                                   7
msvcrt.dll   calloc                                 7
msvcrt.dll   exit                                   7
msvcrt.dll   fclose                                 7
msvcrt.dll   fflush                                 7
msvcrt.dll   fgetpos                                7
msvcrt.dll   fopen                                  7
msvcrt.dll   fprintf                                7
msvcrt.dll   fputc                                  7
msvcrt.dll   fputs                                  7
msvcrt.dll   fputwc                                 7
msvcrt.dll   fread                                  7
msvcrt.dll   free                                   7
msvcrt.dll   fseek                                  7
msvcrt.dll   fsetpos                                7
msvcrt.dll   ftell                                  7
msvcrt.dll   fwprintf                               7
msvcrt.dll   fwrite                                 7
msvcrt.dll   getc                                   7
msvcrt.dll   getenv                                 7
msvcrt.dll   getwc                                  7
msvcrt.dll   isalnum                                7
msvcrt.dll   iscntrl                                7
msvcrt.dll   islower                                7
msvcrt.dll   isspace                                7
msvcrt.dll   isupper                                7
msvcrt.dll   iswctype                               7
msvcrt.dll   isxdigit                               7
msvcrt.dll   localeconv                             7
msvcrt.dll   localtime                              7
msvcrt.dll   longjmp                                7
msvcrt.dll   malloc                                 7
msvcrt.dll   memchr                                 7
msvcrt.dll   memcmp                                 7
msvcrt.dll   memcpy                                 7
msvcrt.dll   memmove                                7
msvcrt.dll   memset                                 7
msvcrt.dll   printf                                 7
msvcrt.dll   putc                                   7
msvcrt.dll   putwc                                  7
msvcrt.dll   realloc                                7
msvcrt.dll   remove                                 7
msvcrt.dll   setlocale                              7
msvcrt.dll   setvbuf                                7
msvcrt.dll   signal                                 7
msvcrt.dll   strchr                                 7
msvcrt.dll   strcmp                                 7
msvcrt.dll   strcoll                                7
msvcrt.dll   strerror                               7
msvcrt.dll   strftime                               7
msvcrt.dll   strlen                                 7
msvcrt.dll   strncmp                                7
msvcrt.dll   strncpy                                7
msvcrt.dll   strrchr                                7
msvcrt.dll   strstr                                 7
msvcrt.dll   strtol                                 7
msvcrt.dll   strtoul                                7
msvcrt.dll   strxfrm                                7
msvcrt.dll   tolower                                7
msvcrt.dll   toupper                                7
msvcrt.dll   towlower                               7
msvcrt.dll   towupper                               7
msvcrt.dll   ungetc                                 7
msvcrt.dll   ungetwc                                7
msvcrt.dll   vfprintf                               7
msvcrt.dll   wcscat                                 7
msvcrt.dll   wcscmp                                 7
msvcrt.dll   wcscoll                                7
msvcrt.dll   wcscpy                                 7
msvcrt.dll   wcsftime                               7
msvcrt.dll   wcslen                                 7
msvcrt.dll   wcsstr                                 7
msvcrt.dll   wcsxfrm                                7
shcore.dll   *                                      8.1
user32.dll   AdjustWindowRectEx                     7
user32.dll   AdjustWindowRectExForDpi               10-1607
user32.dll   AreDpiAwarenessContextsEqual           10-1607
user32.dll   CallNextHookEx                         7
user32.dll   CallWindowProcA                        7
user32.dll   CloseDesktop                           7
user32.dll   CreateDesktopA                         7
user32.dll   CreateIconFromResourceEx               7
user32.dll   CreateSyntheticPointerDevice           10-1809
user32.dll   CreateWindowExA                        7
user32.dll   CreateWindowExW                        7
user32.dll   DefWindowProcA                         7
user32.dll   DefWindowProcW                         7
user32.dll   DestroyIcon                            7
user32.dll   DestroySyntheticPointerDevice          10-1809
user32.dll   DestroyWindow                          7
user32.dll   DispatchMessageA                       7
user32.dll   DrawTextW                              7
user32.dll   EnableMouseInPointer                   8
user32.dll   EnableNonClientDpiScaling              10-1607
user32.dll   EnableWindow                           7
user32.dll   EndMenu                                7
user32.dll   EnumChildWindows                       7
user32.dll   EnumWindows                            7
user32.dll   EqualRect                              7
user32.dll   FillRect                               7
user32.dll   FindWindowA                            7
user32.dll   FindWindowExA                          7
user32.dll   FlashWindowEx                          7
user32.dll   GetAutoRotationState                   8
user32.dll   GetAwarenessFromDpiAwarenessContext    10-1607
user32.dll   GetCapture                             7
user32.dll   GetClassInfoExA                        7
user32.dll   GetClassNameA                          7
user32.dll   GetClientRect                          7
user32.dll   GetComboBoxInfo                        7
user32.dll   GetCurrentInputMessageSource           8
user32.dll   GetDC                                  7
user32.dll   GetDialogControlDpiChangeBehavior      10-1703
user32.dll   GetDialogDpiChangeBehavior             10-1703
user32.dll   GetDisplayAutoRotationPreferences      8
user32.dll   GetDlgCtrlID                           7
user32.dll   GetDlgItem                             7
user32.dll   GetDpiAwarenessContextForProcess       10-1803
user32.dll   GetDpiForSystem                        10-1607
user32.dll   GetDpiForWindow                        10-1607
user32.dll   GetDpiFromDpiAwarenessContext          10-1803
user32.dll   GetFocus                               7
user32.dll   GetForegroundWindow                    7
user32.dll   GetGUIThreadInfo                       7
user32.dll   GetIconInfo                            7
user32.dll   GetKeyboardState                       7
user32.dll   GetMessageA                            7
user32.dll   GetNextDlgTabItem                      7
user32.dll   GetParent                              7
user32.dll   GetPointerCursorId                     8
user32.dll   GetPointerDevice                       8
user32.dll   GetPointerDeviceRects                  8
user32.dll   GetPointerDevices                      8
user32.dll   GetPointerFrameInfo                    8
user32.dll   GetPointerFrameInfoHistory             8
user32.dll   GetPointerFramePenInfo                 8
user32.dll   GetPointerFrameTouchInfo               8
user32.dll   GetPointerInfo                         8
user32.dll   GetPointerInfoHistory                  8
user32.dll   GetPointerInputTransform               8
user32.dll   GetPointerPenInfo                      8
user32.dll   GetPointerTouchInfo                    8
user32.dll   GetPointerType                         8
user32.dll   GetSystemDpiForProcess                 10-1803
user32.dll   GetSystemMetrics                       7
user32.dll   GetSystemMetricsForDpi                 10-1607
user32.dll   GetThreadDpiAwarenessContext           10-1607
user32.dll   GetThreadDpiHostingBehavior            10-1803
user32.dll   GetUnpredictedMessagePos               8
user32.dll   GetWindow                              7
user32.dll   GetWindowDpiAwarenessContext           10-1607
user32.dll   GetWindowDpiHostingBehavior            10-1803
user32.dll   GetWindowFeedbackSetting               8
user32.dll   GetWindowLongA                         7
user32.dll   GetWindowLongW                         7
user32.dll   GetWindowRect                          7
user32.dll   GetWindowTextA                         7
user32.dll   GetWindowTextLengthA                   7
user32.dll   GetWindowTextLengthW                   7
user32.dll   GetWindowTextW                         7
user32.dll   GetWindowThreadProcessId               7
user32.dll   InSendMessage                          7
user32.dll   InitializeTouchInjection               8
user32.dll   InjectSyntheticPointerInput            10-1809
user32.dll   InjectTouchInput                       8
user32.dll   IsChild                                7
user32.dll   IsDialogMessageA                       7
user32.dll   IsIconic                               7
user32.dll   IsImmersiveProcess                     8
user32.dll   IsMouseInPointerEnabled                8
user32.dll   IsValidDpiAwarenessContext             10-1607
user32.dll   IsWindow                               7
user32.dll   IsWindowEnabled                        7
user32.dll   IsWindowUnicode                        7
user32.dll   IsWindowVisible                        7
user32.dll   IsZoomed                               7
user32.dll   KillTimer                              7
user32.dll   LoadCursorA                            7
user32.dll   LoadImageA                             7
user32.dll   LogicalToPhysicalPointForPerMonitorDPI 8.1
user32.dll   LookupIconIdFromDirectoryEx            7
user32.dll   MapWindowPoints                        7
user32.dll   MonitorFromWindow                      7
user32.dll   MsgWaitForMultipleObjects              7
user32.dll   MsgWaitForMultipleObjectsEx            7
user32.dll   PeekMessageA                           7
user32.dll   PhysicalToLogicalPointForPerMonitorDPI 8.1
user32.dll   PostMessageA                           7
user32.dll   PostMessageW                           7
user32.dll   PostQuitMessage                        7
user32.dll   PostThreadMessageA                     7
user32.dll   RegisterClassA                         7
user32.dll   RegisterClassExA                       7
user32.dll   RegisterClassExW                       7
user32.dll   RegisterClassW                         7
user32.dll   RegisterPointerInputTarget             8
user32.dll   RegisterSuspendResumeNotification      8
user32.dll   RegisterTouchHitTestingWindow          8
user32.dll   ReleaseDC                              7
user32.dll   ReplyMessage                           7
user32.dll   SendDlgItemMessageW                    7
user32.dll   SendMessageA                           7
user32.dll   SendMessageTimeoutA                    7
user32.dll   SendMessageW                           7
user32.dll   SetCoalescableTimer                    8
user32.dll   SetCursorPos                           7
user32.dll   SetDialogControlDpiChangeBehavior      10-1703
user32.dll   SetDialogDpiChangeBehavior             10-1703
user32.dll   SetDisplayAutoRotationPreferences      8
user32.dll   SetFocus                               7
user32.dll   SetForegroundWindow                    7
user32.dll   SetKeyboardState                       7
user32.dll   SetProcessDPIAware                     7
user32.dll   SetProcessDpiAwarenessContext          10-1703
user32.dll   SetThreadDesktop                       7
user32.dll   SetThreadDpiAwarenessContext           10-1607
user32.dll   SetThreadDpiHostingBehavior            10-1803
user32.dll   SetTimer                               7
user32.dll   SetWindowFeedbackSetting               8
user32.dll   SetWindowLongA                         7
user32.dll   SetWindowLongPtrA                      7
user32.dll   SetWindowPos                           7
user32.dll   SetWindowsHookExA                      7
user32.dll   SetWindowTextW                         7
user32.dll   ShowWindow                             7
user32.dll   SkipPointerFrameMessages               8
user32.dll   SystemParametersInfoA                  7
user32.dll   SystemParametersInfoForDpi             10-1607
user32.dll   SystemParametersInfoW                  7
user32.dll   TranslateMessage                       7
user32.dll   UnhookWindowsHookEx                    7
user32.dll   UnionRect                              7
user32.dll   UnregisterClassA                       7
user32.dll   UnregisterPointerInputTarget           8
user32.dll   UnregisterSuspendResumeNotification    8
user32.dll   WaitForInputIdle                       7
version.dll  GetFileVersionInfoSizeW                7
version.dll  GetFileVersionInfoW                    7
version.dll  VerQueryValueW                         7
wtsapi32.dll WTSRegisterSessionNotification         7
wtsapi32.dll WTSUnRegisterSessionNotification       7
'

[ $# -gt 0 ] || { echo "usage: $0 PROGRAM... | --check-table" >&2; exit 2; }
objdump=i686-w64-mingw32-objdump objdump64=x86_64-w64-mingw32-objdump
command -v "$objdump" >/dev/null || { echo "check-imports: $objdump is missing (scripts/install-deps.sh)" >&2; exit 2; }

# The functions of one MinGW-w64 import library, undecorated: __imp__Name@8
# or __imp__Name (32-bit, stdcall and cdecl), __imp_Name (64-bit).
library_functions() {  # library_functions ARCH LIBRARY
  "$1-w64-mingw32-nm" -g "$2" 2>/dev/null | awk -v prefix="$([ "$1" = i686 ] && echo __imp__ || echo __imp_)" '
    NF >= 2 && $(NF-1) == "I" && index($NF, prefix) == 1 {
      name = substr($NF, length(prefix) + 1); sub(/@[0-9]+$/, "", name); print name }'
}

check_table() {
  local dll library exports rows=0 bad=0 arch compiler found
  for arch in i686 x86_64; do
    command -v "$arch-w64-mingw32-gcc-posix" >/dev/null && command -v "$arch-w64-mingw32-nm" >/dev/null ||
      { echo "check-imports: $arch-w64-mingw32-gcc-posix or -nm is missing (scripts/install-deps.sh)" >&2; return 2; }
  done
  for dll in $(echo "$imports" | awk 'NF == 3 { print $1 }' | sort -u); do
    exports= found=
    for arch in i686 x86_64; do
      compiler=$arch-w64-mingw32-gcc-posix
      # The compiler answers the bare name when it has no such library.
      library=$(readlink -m "$("$compiler" -print-file-name="lib${dll%.dll}.a")")
      [ -f "$library" ] || continue
      found=1
      exports+=$'\n'$(library_functions "$arch" "$library")
    done
    if [ -z "$found" ]; then
      echo "check-imports: the list names $dll, for which MinGW-w64 has no import library" >&2
      bad=$((bad + 1))
      continue
    fi
    exports=$(sort -u <<< "$exports")
    [ -n "$exports" ] || { echo "check-imports: no functions in MinGW-w64's lib${dll%.dll}.a" >&2; bad=$((bad + 1)); continue; }
    rows=$((rows + $(echo "$imports" | awk -v dll="$dll" 'NF == 3 && $1 == dll' | wc -l)))
    while read -r function; do
      [ -n "$function" ] || continue
      echo "check-imports: the list names $function of $dll, which MinGW-w64's lib${dll%.dll}.a does not have" >&2
      bad=$((bad + 1))
    done < <(echo "$imports" | awk -v dll="$dll" 'NF == 3 && $1 == dll && $2 != "*" { print $2 }' |
               grep -vxF -f <(echo "$exports"))
  done
  [ $bad -eq 0 ] || return 1
  echo "list ok: $rows rows, each in MinGW-w64's import libraries"
}
if [ "$1" = --check-table ]; then
  [ $# -eq 1 ] || { echo "usage: $0 --check-table" >&2; exit 2; }
  check_table
  exit
fi

# The program's own manifest (resource type 24; ID 1 in a program, 2 in a
# DLL), as text; nothing when it has none. From the resource directory that
# objdump prints (types, names and languages indented one level each, every
# leaf right after its language): the leaf's address, made a file offset
# through the section that holds it.
own_manifest() {  # own_manifest FILE DUMP SECTIONS
  local id=0x000001 leaf rva size base name vma length at
  awk '/^Characteristics/ { on = 1; next } on && /^$/ { exit } on && $1 == "DLL" { found = 1 } END { exit !found }' \
    <<< "$2" && id=0x000002
  leaf=$(awk -v want="$id," '
    /^The .rsrc Resource Directory section:/ { on = 1; next }
    !on { next }
    / Entry: ID: / {
      level = index($0, "Entry")
      if (level <= 7) { type = $4 } else if (level <= 9) { name = $4 }
      next
    }
    / Leaf: Addr: / && type == "0x000018," && name == want { print $4, $6; exit }' <<< "$2")
  [ -n "$leaf" ] || return 0
  read -r rva size <<< "${leaf//,/}"
  base=$(awk '/^ImageBase/ { print "0x" $2 }' <<< "$2")
  # The leaf's address is relative to the image, the sections' are not.
  while read -r _ name length vma _ at _; do
    vma=$((16#$vma - base))
    if ((rva >= vma && rva < vma + 16#$length)); then
      tail -c +$((rva - vma + 16#$at + 1)) "$1" | head -c $((size)) | tr -d '\0'
      return 0
    fi
  done < <(awk '/^ *[0-9]+ \./ && NF == 7' <<< "$3")
}

status=0
fail() { echo "$1" >&2; status=1; }

for program in "$@"; do
  if [ ! -f "$program" ]; then
    fail "$program: no such file"
    continue
  fi
  # A 64-bit program (a plugin built with the kit's 64-bit toolchain) is read
  # by the 64-bit binutils.
  tool=$objdump
  if ! dump=$("$tool" -p "$program" 2>&1) && command -v "$objdump64" >/dev/null; then
    tool=$objdump64
    dump=$("$tool" -p "$program" 2>&1) || dump=
  fi
  if [ -z "$dump" ]; then
    fail "$program: $tool cannot read it"
    continue
  fi
  # One line per import: "dll function", "dll #ordinal" for an import by
  # ordinal, and "dll -" for the DLL itself.
  imports_of_program=$(echo "$dump" | awk '
    /^\tDLL Name: / { dll = tolower($3); print dll, "-"; next }
    /^$/ && dll != "" && seen { dll = ""; seen = 0 }
    dll != "" && /^\t[0-9a-f]+\t/ { seen = 1; if ($NF == "<none>") print dll, "#" $2; else print dll, $NF }')
  if [ -z "$imports_of_program" ]; then
    fail "$program: no import table found"
    continue
  fi
  # Checked as data, in this shell: a failing step cannot pass unseen.
  if ! findings=$(echo "$imports_of_program" | awk -v table="$imports" '
      BEGIN {
        n = split(table, rows, "\n")
        for (i = 1; i <= n; i++) {
          if (split(rows[i], f, " ") != 3) continue
          known_dll[f[1]] = 1
          if (f[2] == "*") whole_dll[f[1]] = f[3]; else since[f[1] " " f[2]] = f[3]
        }
      }
      function windows(version) { sub("-", " version ", version); return "Windows " version }
      $2 == "-" && $1 in whole_dll && whole_dll[$1] != "7" {
        print "imports " $1 ", which Windows 7 lacks (" windows(whole_dll[$1]) " and later)"; next
      }
      $2 == "-" && !($1 in known_dll) { print "imports " $1 ", which is not a Windows system DLL of the list"; next }
      $2 == "-" || !($1 in known_dll) || $1 in whole_dll { next }
      $2 ~ /^#/ { print "imports ordinal " substr($2, 2) " of " $1 ": the list names functions only"; next }
      !(($1 " " $2) in since) {
        print "imports " $2 " from " $1 ", which the list does not have: find its first Windows and add its row"
        next
      }
      since[$1 " " $2] != "7" {
        print "imports " $2 " from " $1 ", which Windows 7 lacks (" windows(since[$1 " " $2]) \
              " and later): reach it through GetProcAddress"
      }'); then
    fail "$program: the import check itself failed"
    continue
  fi
  if grep -q '^comctl32\.dll -$' <<< "$imports_of_program"; then
    # An assemblyIdentity of that name and version 6, on one line or several.
    asked=$(own_manifest "$program" "$dump" "$("$tool" -h "$program" 2>/dev/null)" | tr '\n\r\t' '   ' |
      grep -o '<assemblyIdentity[^>]*>' | grep 'name="Microsoft\.Windows\.Common-Controls"' | grep 'version="6\.')
    if [ -z "$asked" ]; then
      findings+=${findings:+$'\n'}"imports from comctl32.dll, whose version 6 its own manifest does not ask for: Windows would load version 5"
    fi
  fi
  if [ -n "$findings" ]; then
    while read -r finding; do fail "$program $finding"; done <<< "$findings"
  fi
done
[ $status -eq 0 ] && echo "imports ok: $# programs, Windows 7 and later"
exit $status
