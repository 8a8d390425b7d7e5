// The object behind a zelmik_connector handle: the C++ connector, and the C
// callbacks that its events are handed to. The only state of the C layer is
// here; every exported function (ZelmikC.cpp) forwards to the connector.
#pragma once

#include <windows.h>

#include <string_view>

#include "zelmik/Zelmik.h"
#include "zelmik/zelmik_c.h"

struct zelmik_connector final : zelmik::ZelmikEvents {
  zelmik_connector(const zelmik_events* handlers, void* handlerContext);
  ~zelmik_connector() override;
  zelmik_connector(const zelmik_connector&) = delete;
  zelmik_connector& operator=(const zelmik_connector&) = delete;

  // One line of diagnostics, joined from its pieces, to the plugin's sink.
  // Never throws and never allocates: it may describe a failure to.
  void Report(std::string_view a, std::string_view b = {}, std::string_view c = {}) const noexcept;
  void SetSink(zelmik_diagnostics newSink, void* newContext);
  bool OnOwnThread() const { return GetCurrentThreadId() == thread; }

  // Each event goes to its callback, when there is one. None reads a member
  // after its callback has returned: the callback may have destroyed this.
  void Load() override;
  void Shutdown() override;
  void Configure() override;
  void Hotkey(std::int32_t ID) override;
  void MenuCommand(std::int32_t ID) override;
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override;
  void StringOptionValue(std::int32_t ID, std::wstring& Value) override;
  void Switched(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags, std::int16_t Trigger) override;
  void Switching(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags, std::int16_t Trigger) override;
  void SwitchRequest(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags, std::int16_t Trigger,
                     std::int32_t& ReturnValue) override;
  void DesktopCountChanged(std::int32_t DesktopCount) override;
  void PowerEvent(std::int32_t wParam, std::int32_t lParam) override;

  // The connector's reports come through here, and go where the plugin's
  // zelmik_set_diagnostics says.
  static void ForwardReport(void* self, std::string_view line);

  const zelmik_events events;
  void* const context;
  const DWORD thread = GetCurrentThreadId();
  zelmik_diagnostics sink;
  void* sinkContext = nullptr;
  // zelmik_run_message_loop calls running on this connector, which holds
  // on to it; a zelmik_destroy meanwhile leaves at once and frees it only
  // once the outermost of them has returned.
  int loops = 0;
  bool destroyed = false;
  // Last: made once everything that its events and reports reach is in place.
  zelmik::Zelmik::Ptr connector;
};

// The default sink: the line with the C++ connector's "Zelmik: " prefix,
// through OutputDebugStringA, where a debugger and zelmik-check.sh see it.
void ZELMIK_CALL WriteToDebugger(void* context, const char* line);
