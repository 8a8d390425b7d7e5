// The simulated host: its main-menu window, the plugins that connected to
// it, the desktops, the option store and the switching exceptions. Everything
// here runs on the thread that created the window; the script thread hands
// its commands over with RunCommand.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Launcher.h"
#include "Options.h"
#include "Plugins.h"
#include "Script.h"
#include "SettingsStore.h"
#include "Transcript.h"
#include "zelmik/HostWire.h"

namespace hostsim {

class HostWindow {
 public:
  HostWindow(const Options& options, Transcript& transcript, Launcher& launcher);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return hWnd_; }

  // From the script thread: runs the command on the window thread and waits
  // up to `limitMs`. Nullopt when it did not finish in time; otherwise
  // whether the command succeeded.
  std::optional<bool> RunCommand(const Command& command, DWORD limitMs);
  // From any thread: destroys the window, which ends the message loop.
  void Close();

 private:
  struct Work;
  // The window's own messages, above every request number.
  static constexpr UINT kRunCommand = WM_APP + 1;     // lParam: a Work, owned by the window thread from then on
  static constexpr UINT kDeliverOptions = WM_APP + 2;  // wParam: plugin number
  static constexpr UINT kClose = WM_APP + 3;

  static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void LoadSettingsFile();
  void SaveSettingsFile();

  // Requests from plugins (HostRequests.cpp).
  LRESULT OnPlainRequest(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnRecord(HWND from, const COPYDATASTRUCT& record);
  LRESULT OnConnect(HWND from, zelmik::wire::ByteView payload);
  LRESULT OnSharedMemory(Plugin& plugin, zelmik::wire::ByteView payload);
  // The option record of CD_REGISTEROPTION or CD_SETOPTION; a record too
  // short for its type and ID is reported and gives nullopt.
  std::optional<zelmik::wire::OptionRecord> ParseOptionRecordOrReport(const char* request, Plugin& plugin,
                                                                      zelmik::wire::ByteView payload);
  LRESULT OnRegisterOption(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnSetOption(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnRegisterHotkey(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnInsertMainMenuItem(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnSetDesktopWallpaper(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnGetDesktopName(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnGetLanguageFile(Plugin& plugin, zelmik::wire::ByteView payload);
  // The plugin of a request that names it by number; null, reported with the
  // request's line, when no plugin has that number.
  Plugin* KnownPlugin(std::int32_t number, const std::string& line);
  LRESULT OnSwitchDesktop(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadSettings(WPARAM wParam);
  LRESULT OnSaveSettings(WPARAM wParam);
  LRESULT OnDisconnect(WPARAM wParam, LPARAM lParam);
  // Writes a text answer into the plugin's reply block; the request's result.
  LRESULT WriteTextAnswer(Plugin& plugin, const std::string& line, const std::string& text, std::int32_t capacity);
  // ` title="..." owner=plugin:N visible=0`, so that a window in a request can be recognised.
  std::string DescribeWindow(HWND window);
  void RawPlain(WPARAM wParam, LPARAM lParam);
  void RawRecord(const COPYDATASTRUCT& record);

  // What the host sends (HostNotifications.cpp).
  // Prints `what` (and, with --verbose, `raw`), sends, and prints the answer.
  LRESULT Notify(Plugin& plugin, UINT message, WPARAM wParam, LPARAM lParam, const std::string& what,
                 const std::string& raw = {});
  LRESULT SendOptionValue(Plugin& plugin, const zelmik::wire::Bytes& record, const std::string& what);
  void SendStoredOptions(std::int32_t pluginNumber);
  bool Execute(const Command& command);
  bool ExecuteNotification(const Command& command, Plugin& plugin);
  bool ExecuteSession(const Command& command, std::uint32_t code);
  bool ExecuteDialog(const Command& command);
  // The plugin's form windows: by hwnd= when given, else by title in the plugin's process.
  std::vector<HWND> FormWindows(const Command& command);

  const Options& options_;
  Transcript& transcript_;
  Launcher& launcher_;
  HWND hWnd_ = nullptr;
  std::string className_;
  Plugins plugins_;
  SettingsStore settings_;
  std::vector<std::string> desktops_;
  std::int32_t current_;
  std::map<HWND, std::int32_t> switchingExceptions_;
};

}  // namespace hostsim
