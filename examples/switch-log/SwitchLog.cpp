// SwitchLog: a Zelmik plugin that writes every desktop switch to
// %LOCALAPPDATA%\SwitchLog\switches.log (the plugins folder under Program
// Files is not writable). Its integer option 1, "Log switches", set to 0
// in the host, turns the log off.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "zelmik/Handles.h"
#include "zelmik/Zelmik.h"

class SwitchLog : public zelmik::ZelmikEvents {
 public:
  bool Start() { return host_->Connect(L"SwitchLog"); }
  HWND HostWindow() const { return host_->HostWnd(); }

 private:
  void Load() override {
    host_->RegisterIntegerOption(1, L"Log switches");
    host_->LoadSettings();  // the stored value arrives as IntegerOptionValue
  }
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override {
    if (ID == 1) enabled_ = Value != 0;
  }
  void Switched(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t, std::int16_t) override {
    if (!enabled_ || log_.empty()) return;
    char line[48];
    const int size = std::snprintf(line, sizeof line, "switched from %d to %d\r\n", FromDesktop, ToDesktop);
    const zelmik::UniqueHandle file(CreateFileW(log_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.Get(), line, static_cast<DWORD>(size), &written, nullptr);
  }
  void Shutdown() override {
    host_->Leave();  // leaves the host once this event has been answered
    PostQuitMessage(0);
  }

  static std::wstring LogFile() {
    wchar_t base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};  // no log rather than a log elsewhere
    const std::wstring folder = std::wstring(base, length) + L"\\SwitchLog";
    CreateDirectoryW(folder.c_str(), nullptr);  // fails harmlessly when it exists
    return folder + L"\\switches.log";
  }

  zelmik::Zelmik::Ptr host_ = zelmik::Zelmik::Create(this);
  std::wstring log_ = LogFile();
  bool enabled_ = true;
};

// Dispatches messages until Shutdown posts WM_QUIT, or until the host's
// process ends: a host that crashes sends no Shutdown.
int RunUntilQuit(HANDLE hostProcess) {
  const DWORD handles = hostProcess ? 1 : 0;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return static_cast<int>(msg.wParam);
      DispatchMessageA(&msg);
    }
    if (MsgWaitForMultipleObjects(handles, &hostProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + handles)
      return 0;
  }
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SwitchLog plugin;
  if (!plugin.Start()) return 1;  // no host running, or it refused the plugin
  DWORD hostProcessId = 0;
  GetWindowThreadProcessId(plugin.HostWindow(), &hostProcessId);
  const zelmik::UniqueHandle hostProcess(OpenProcess(SYNCHRONIZE, FALSE, hostProcessId));
  return RunUntilQuit(hostProcess.Get());
}
