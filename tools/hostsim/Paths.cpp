/*
 * Names a POSIX path as a DOS path when the program runs under Wine, and moves whole files between
 * disk and a string.
 */
#include "Paths.h"

#include <windows.h>

#include "zelmik/AnsiText.h"
#include "zelmik/Handles.h"

namespace hostsim {

std::string DosPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  using Convert = WCHAR*(CDECL*)(const char*);
  // Only Wine's kernel32 exports this function, so it is looked up at run time; on Windows the
  // lookup gives null and the path stays as it was.
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
  if (!convert) return path;
  WCHAR* wide = convert(path.c_str());
  if (!wide) return path;
  std::string dos = zelmik::WideToAnsi(wide);
  // The converter allocates its result on the process heap and leaves the freeing to the caller.
  HeapFree(GetProcessHeap(), 0, wide);
  return dos.empty() ? path : dos;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  zelmik::UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  content.clear();
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  std::string temporary = path + ".tmp";
  {
    // Opened without sharing, so the inner block has to close it before the move can rename it.
    zelmik::UniqueHandle file(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size())
      return false;
  }
  return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace hostsim
