// Resumora's start-up error mode in a GUI program of its own, as Resumora.exe
// is one, then a failure inside msvcrt: its abort, or with "amsg" its
// runtime error exit (_amsg_exit, which Wine's msvcrt treats as Windows'
// treats both: a message box in a GUI program unless the error mode sends the
// message to the standard error; Wine's abort shows nothing either way). Any
// window made after that is the runtime's message box: the hook ends the probe
// with 77 the moment one is created. "untold" leaves the error mode as the
// runtime has it (the box must then be seen, or the probe could not see one);
// "mode" ends with the Windows error mode flags that were set instead.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "ErrorDialogs.h"

namespace {

LRESULT CALLBACK OnWindowMade(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ExitProcess(77);
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

extern "C" __declspec(dllimport) void __cdecl _amsg_exit(int error);

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  if (std::strstr(commandLine, "untold") == nullptr) resumora::SilenceErrorDialogs();
  if (std::strstr(commandLine, "mode") != nullptr) {
    ExitProcess(GetErrorMode() & (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX));
  }
  SetWindowsHookExA(WH_CBT, &OnWindowMade, nullptr, GetCurrentThreadId());
  if (std::strstr(commandLine, "amsg") != nullptr) _amsg_exit(2);
  std::abort();
}
