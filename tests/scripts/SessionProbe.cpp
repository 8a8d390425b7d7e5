// A small Windows program through which the tests of scripts/wine-run.sh look
// into the Wine session it gives a program:
//   dpi                     prints the screen's dots per inch
//   hold TITLE READY GO     shows a window titled TITLE, creates the file
//                           READY, and ends when the file GO exists
//   find TITLE              prints "found" or "not found"
//   cpus                    prints the CPUs that Linux lets the process run on
// Paths are Linux paths (Wine sees the Linux root as Z:).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string WindowsPath(std::string path) {
  if (path.empty() || path[0] != '/') return path;
  for (auto& c : path) c = c == '/' ? '\\' : c;
  return "Z:" + path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int PrintDpi() {
  // Unaware programs may be shown 96 whatever the screen has.
  SetProcessDPIAware();
  HDC screen = GetDC(nullptr);
  if (!screen) return 1;
  std::printf("%d\n", GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
  return 0;
}

int Hold(const char* title, const std::string& ready, const std::string& go) {
  HWND window = CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  // The probe can find such a window at all: a "not found" elsewhere means something.
  if (!window || FindWindowA(nullptr, title) != window) return 1;
  HANDLE file = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(file);
  // A guard, not a measure: a test that never says go must not keep this for ever.
  for (int i = 0; i < 6000 && !Exists(go); ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(20);
  }
  DestroyWindow(window);
  return Exists(go) ? 0 : 3;
}

// As Linux sees it (Cpus_allowed_list of /proc/self/status), "0-15" or "3".
int PrintCpus() {
  HANDLE file = CreateFileA("Z:\\proc\\self\\status", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::string text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
  CloseHandle(file);
  const auto at = text.find("Cpus_allowed_list:");
  if (at == std::string::npos) return 1;
  const auto begin = text.find_first_not_of(" \t", at + 18);
  const auto end = text.find('\n', begin);
  std::printf("%s\n", text.substr(begin, end - begin).c_str());
  return 0;
}

int Find(const char* title) {
  std::printf("%s\n", FindWindowA(nullptr, title) ? "found" : "not found");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "dpi") == 0) return PrintDpi();
  if (argc == 5 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], WindowsPath(argv[3]), WindowsPath(argv[4]));
  if (argc == 3 && std::strcmp(argv[1], "find") == 0) return Find(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "cpus") == 0) return PrintCpus();
  std::fprintf(stderr, "usage: %s dpi | hold TITLE READY GO | find TITLE | cpus\n", argv[0]);
  return 2;
}
