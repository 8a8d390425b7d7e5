/*
 * Passes the events of the C++ connector on to a plugin's C callbacks, and its diagnostics to a
 * sink that the plugin can choose. The connector is created with this object as its event
 * receiver, so an event arrives as a virtual call and leaves through a function pointer, with the
 * plugin's context in front. An event without a callback is dropped. Reports take the other path,
 * through ForwardReport and Report to the sink, which is the debugger output until SetSink changes
 * it.
 */
#include "CConnector.h"

#include <string>

#include "zelmik/AnsiText.h"
#include "zelmik/internal/ReportLine.h"

using zelmik::internal::ReportLine;

void ZELMIK_CALL WriteToDebugger(void* /*context*/, const char* line) {
  ReportLine text;
  text << "Zelmik: " << line << "\n";
  OutputDebugStringA(text.CString());
}

// The callback table is copied, so the caller's struct need not outlive this call. A null table
// becomes one of null pointers, which drops every event.
zelmik_connector::zelmik_connector(const zelmik_events* handlers, void* handlerContext)
    : events(handlers ? *handlers : zelmik_events{}),
      context(handlerContext),
      sink(&WriteToDebugger),
      connector(zelmik::Zelmik::Create(this)) {
  connector->SetDiagnostics(&ForwardReport, this);
}

zelmik_connector::~zelmik_connector() {
  // A connector that is busy outlives this object until its outermost
  // operation returns: whatever it still reports must not come back here.
  connector->SetDiagnostics(&zelmik_connector::ForwardReport, nullptr);
}

// A null self is what the destructor leaves behind, and such a line goes to the debugger. It is
// copied into a ReportLine first because a string_view need not end in a NUL, which the sink's
// const char* needs.
void zelmik_connector::ForwardReport(void* self, std::string_view line) {
  if (self) {
    static_cast<const zelmik_connector*>(self)->Report(line);
    return;
  }
  ReportLine text;
  text << line;
  WriteToDebugger(nullptr, text.CString());
}

// Being noexcept, this ends the process if a sink throws. The text lives in a local, so a sink
// that wants to keep it has to copy it.
void zelmik_connector::Report(std::string_view a, std::string_view b, std::string_view c) const noexcept {
  if (!sink) return;
  ReportLine line;
  line << a << b << c;
  sink(sinkContext, line.CString());
}

// A null sink turns the reports off; it does not bring the debugger output back.
void zelmik_connector::SetSink(zelmik_diagnostics newSink, void* newContext) {
  sink = newSink;
  sinkContext = newContext;
}

void zelmik_connector::Load() {
  if (events.load) events.load(context);
}

void zelmik_connector::Shutdown() {
  if (events.shutdown) events.shutdown(context);
}

void zelmik_connector::Configure() {
  if (events.configure) events.configure(context);
}

void zelmik_connector::Hotkey(std::int32_t ID) {
  if (events.hotkey) events.hotkey(context, ID);
}

void zelmik_connector::MenuCommand(std::int32_t ID) {
  if (events.menu_command) events.menu_command(context, ID);
}

void zelmik_connector::IntegerOptionValue(std::int32_t ID, std::int32_t Value) {
  if (events.integer_option_value) events.integer_option_value(context, ID, Value);
}

void zelmik_connector::StringOptionValue(std::int32_t ID, std::wstring& Value) {
  if (!events.string_option_value) return;
  // Both forms end at the first NUL: a multi-byte code page pads the
  // converted text with NULs up to the record's length.
  const std::wstring_view text(Value.c_str());
  const std::string ansi = zelmik::WideToAnsi(text);
  // Both pointers are good only until the callback returns: ansi is a local and Value belongs to
  // the caller.
  events.string_option_value(context, ID, Value.c_str(), ansi.c_str());
}

void zelmik_connector::Switched(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags,
                                std::int16_t Trigger) {
  if (events.switched) events.switched(context, FromDesktop, ToDesktop, Flags, Trigger);
}

void zelmik_connector::Switching(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags,
                                 std::int16_t Trigger) {
  if (events.switching) events.switching(context, FromDesktop, ToDesktop, Flags, Trigger);
}

void zelmik_connector::SwitchRequest(std::int16_t FromDesktop, std::int16_t ToDesktop, std::int16_t Flags,
                                     std::int16_t Trigger, std::int32_t& ReturnValue) {
  // Without a callback ReturnValue keeps what the caller put there, which is then the answer.
  if (events.switch_request) ReturnValue = events.switch_request(context, FromDesktop, ToDesktop, Flags, Trigger);
}

void zelmik_connector::DesktopCountChanged(std::int32_t DesktopCount) {
  if (events.desktop_count_changed) events.desktop_count_changed(context, DesktopCount);
}

void zelmik_connector::PowerEvent(std::int32_t wParam, std::int32_t lParam) {
  if (events.power_event) events.power_event(context, wParam, lParam);
}
