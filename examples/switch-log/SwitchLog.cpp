// SwitchLog: a Zelmik plugin that writes every desktop switch to
// %LOCALAPPDATA%\SwitchLog\switches.log (the plugins folder under Program
// Files is not writable). Its integer option 1, "Log switches", set to 0
// in the host or unticked in its settings window, turns the log off.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Settings.h"
#include "zelmik/Handles.h"
#include "zelmik/MessageLoop.h"
#include "zelmik/Zelmik.h"

class SwitchLog : public zelmik::ZelmikEvents {
 public:
  bool Start() { return host_->Connect(L"SwitchLog"); }
  const zelmik::Zelmik& Host() const { return *host_; }
  HWND SettingsWindow() const { return settings_.Handle(); }

 private:
  void Load() override {
    host_->RegisterIntegerOption(1, L"Log switches");
    host_->LoadSettings();  // the stored value arrives as IntegerOptionValue
  }
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override {
    if (ID != 1) return;
    enabled_ = Value != 0;
    settings_.Update(enabled_);  // an open settings window shows it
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
  void Configure() override { settings_.Show(enabled_); }  // never a modal box: see Settings.h
  void Shutdown() override {
    host_->Leave();           // leaves the host once this event has been answered
    zelmik::EndModalLoops();  // the settings window's menu or a move open now would keep the thread
  }

  static std::wstring LogFile() {
    wchar_t base[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};  // no log rather than a log elsewhere
    const std::wstring folder = std::wstring(base, length) + L"\\SwitchLog";
    CreateDirectoryW(folder.c_str(), nullptr);  // fails harmlessly when it exists
    return folder + L"\\switches.log";
  }

  void Store(bool enabled) {
    enabled_ = enabled;
    host_->SetIntegerOption(1, enabled ? 1 : 0);
    host_->SaveSettings();
  }

  zelmik::Zelmik::Ptr host_ = zelmik::Zelmik::Create(this);
  std::wstring log_ = LogFile();
  bool enabled_ = true;
  Settings settings_{[this](bool enabled) { Store(enabled); }};
};

// Runs until the plugin has left the host (Shutdown), or until the host's
// process ends: a host that crashes sends no Shutdown.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SwitchLog plugin;
  if (!plugin.Start()) return 1;  // no host running, or it refused the plugin
  return zelmik::RunMessageLoop(plugin.Host(), 0, plugin.SettingsWindow());
}
