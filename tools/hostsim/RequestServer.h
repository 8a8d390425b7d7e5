// Serves the requests that plugins send to the host window: each is decoded
// into one transcript line and answered as a host would. A request that
// cannot be served is printed as a "! " line and answered 0; nothing a plugin
// sends may crash the simulator, and no byte beyond cbData is read.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostState.h"
#include "Notifier.h"
#include "zelmik/HostWire.h"

namespace hostsim {

class RequestServer {
 public:
  // Posted to the host window by a MSG_LOADSETTINGS under --settings-reply
  // after; wParam: the plugin number. The window hands it to DeliverOptions.
  static constexpr UINT kDeliverOptions = WM_APP + 2;

  RequestServer(HostState& state, Notifier& notifier, const HWND& hostWindow)
      : state_(state),
        transcript_(state.transcript),
        options_(state.options),
        notifier_(notifier),
        hostWindow_(hostWindow) {}

  // uMsg from WM_USER up to WM_APP.
  LRESULT OnPlainRequest(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnRecord(HWND from, const COPYDATASTRUCT& record);
  // The options that a MSG_LOADSETTINGS under --settings-reply after asked
  // for; nothing when none of its deliveries is due (any program can post
  // kDeliverOptions).
  void DeliverOptions(std::int32_t pluginNumber);
  // After a request has been served and before it is answered: the shutdown
  // that the test hooks nest in a plugin's request. `code`: the record code of
  // a WM_COPYDATA.
  void AfterRequest(UINT uMsg, ULONG_PTR code);

 private:
  LRESULT OnConnect(HWND from, zelmik::wire::ByteView payload);
  LRESULT OnSharedMemory(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnRegisterOption(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnSetOption(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnRegisterHotkey(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnInsertMainMenuItem(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnSetDesktopWallpaper(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnGetDesktopName(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnGetLanguageFile(Plugin& plugin, zelmik::wire::ByteView payload);
  LRESULT OnSwitchDesktop(WPARAM wParam, LPARAM lParam);
  LRESULT OnLoadSettings(WPARAM wParam);
  LRESULT OnSaveSettings(WPARAM wParam);
  LRESULT OnDisconnect(WPARAM wParam, LPARAM lParam);

  // Parses a record with `parse`; a record too short for it is reported as
  // "CD_NAME plugin=N: record of K bytes" followed by `tooShort`, and gives nullopt.
  template <typename Parse>
  auto ParseOrReport(std::uint32_t code, const Plugin& plugin, zelmik::wire::ByteView payload, Parse parse,
                     const char* tooShort) -> decltype(parse(payload));
  // The plugin of a request that names it by number; null, reported with the
  // request's line, when no plugin has that number.
  Plugin* KnownPlugin(std::int32_t number, const std::string& line);
  // For a request whose wParam is the plugin's number: sets `line` to
  // "MSG_X plugin=N" and `details`, and gives the plugin as KnownPlugin does.
  Plugin* NamedByWParam(UINT message, WPARAM wParam, std::string& line, const std::string& details = {});
  // Writes a text answer into the plugin's reply block; the request's result.
  LRESULT WriteTextAnswer(Plugin& plugin, const std::string& line, const std::string& text, std::int32_t capacity);
  // ` title="..." owner=plugin:N visible=0`, so that a window in a request can be recognised.
  std::string DescribeWindow(HWND window);
  void RawPlain(WPARAM wParam, LPARAM lParam);
  void RawRecord(const COPYDATASTRUCT& record);

  HostState& state_;
  Transcript& transcript_;
  const Options& options_;
  Notifier& notifier_;
  const HWND& hostWindow_;
  // The plugin numbers of the deliveries posted and not yet made.
  std::vector<std::int32_t> dueDeliveries_;
};

}  // namespace hostsim
