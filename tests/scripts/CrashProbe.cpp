// A program that faults as it is told, for the test of wine-run.sh: each way
// is one that Wine reports on its standard error, and some of them end with
// an exit code of 0 or one that a caller could mistake for an answer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

int* volatile g_nowhere = nullptr;
bool g_faultOnDestroy = false;
volatile bool g_forever = true;  // so that the compiler keeps the recursion

int Deeper(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return g_forever ? Deeper(depth + 1) + frame[0] : 0;
}

DWORD WINAPI OverflowingThread(void*) { return static_cast<DWORD>(Deeper(0)); }

LRESULT CALLBACK FaultingProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_DESTROY && g_faultOnDestroy) *g_nowhere = 1;
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Wine calls WM_DESTROY from inside DestroyWindow through a kernel callback,
// whose fault it swallows and reports as "ignoring exception".
int FaultInWindowProcedure() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = FaultingProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "CrashProbe";
  if (!RegisterClassA(&windowClass)) return 2;
  HWND window = CreateWindowA("CrashProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
  if (!window) return 2;
  g_faultOnDestroy = true;
  DestroyWindow(window);
  return 0;
}

// The main thread waits for the one that overflows and then exits 0.
int OverflowInAnotherThread() {
  HANDLE thread = CreateThread(nullptr, 0, OverflowingThread, nullptr, 0, nullptr);
  if (!thread) return 2;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* how = argc == 2 ? argv[1] : "";
  if (std::strcmp(how, "none") == 0) return 0;
  if (std::strcmp(how, "overflow") == 0) return Deeper(0);
  if (std::strcmp(how, "overflow-in-thread") == 0) return OverflowInAnotherThread();
  if (std::strcmp(how, "null-write") == 0) {
    *g_nowhere = 1;
    return 0;
  }
  if (std::strcmp(how, "window-procedure") == 0) return FaultInWindowProcedure();
  if (std::strcmp(how, "abort") == 0) std::abort();
  if (std::strcmp(how, "uncaught") == 0) throw std::runtime_error("nobody catches this");
  std::fprintf(stderr,
               "usage: %s none | overflow | overflow-in-thread | null-write | window-procedure | abort | uncaught\n",
               argv[0]);
  return 2;
}
