/*
 * Sends window messages and WM_COPYDATA records to a plugin's window and logs each line sent
 * together with its answer. Notify and SendRecord only build the printed text and the message
 * parameters; both go through Send, which checks the window, sends synchronously and records how
 * long the plugin took. SendStoredOptions turns a plugin's stored values into a run of such
 * records.
 */
#include "Notifier.h"

#include "Format.h"
#include "zelmik/Protocol.h"

namespace hostsim {

namespace wire = zelmik::wire;

namespace {

std::string Line(const std::string& name, const Plugin& plugin, const std::string& details) {
  return name + " plugin=" + std::to_string(plugin.number) + details;
}

}  // namespace

LRESULT Notifier::Notify(Plugin& plugin, UINT message, WPARAM wParam, LPARAM lParam, const std::string& details) {
  return Send(plugin, Line(zelmik::MessageLabel(message), plugin, details),
              "wParam=" + Hex32(static_cast<std::uint32_t>(wParam)) +
                  " lParam=" + Hex32(static_cast<std::uint32_t>(lParam)),
              message, wParam, lParam);
}

// The COPYDATASTRUCT lives on the stack and points into `bytes`; that is enough because
// SendMessageA returns only once the plugin has handled it. The cast drops const only to fit the
// structure, and an empty record goes out with size 0 and a null pointer.
LRESULT Notifier::SendRecord(Plugin& plugin, std::uint32_t code, const wire::Bytes& bytes, const std::string& details) {
  COPYDATASTRUCT data{code, static_cast<DWORD>(bytes.size()),
                      bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data())};
  return Send(plugin, Line(zelmik::RecordLabel(code), plugin, details),
              "dwData=" + std::to_string(code) + " cbData=" + std::to_string(bytes.size()) +
                  " bytes=" + HexBytes(bytes),
              WM_COPYDATA, reinterpret_cast<WPARAM>(hostWindow_), reinterpret_cast<LPARAM>(&data));
}

LRESULT Notifier::Send(Plugin& plugin, const std::string& line, const std::string& raw, UINT message, WPARAM wParam,
                       LPARAM lParam) {
  Transcript& transcript = state_.transcript;
  // Raw bytes come first, as they do for requests: the decoded line follows.
  if (state_.options.verbose) transcript.Raw(raw);
  transcript.Sent(line);
  // A window that is gone counts as the answer 0 and leaves no timing entry.
  if (!IsWindow(plugin.window)) {
    transcript.Answer(line + " -> 0 (the plugin's window is gone)");
    return 0;
  }
  // Every answer is timed: while the plugin handles a message, the host waits.
  const std::size_t sentAt = state_.requests.Size();
  const auto sent = std::chrono::steady_clock::now();
  LRESULT result = SendMessageA(plugin.window, message, wParam, lParam);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
  // Shown as a signed 32-bit number, so a result of 0xFFFFFFFF prints as -1.
  transcript.Answer(line + " -> " + std::to_string(static_cast<std::int32_t>(result)));
  state_.requests.Answered({message, plugin.number, sentAt, took, line});
  return result;
}

void Notifier::SendStoredOptions(std::int32_t pluginNumber) {
  Plugin* plugin = state_.plugins.Find(pluginNumber);
  if (!plugin) return;  // disconnected before its values went out
  // A copy: the plugin may register or set options while its values arrive.
  const SettingsStore::Options options = state_.settings.Of(plugin->name);
  const std::int32_t number = plugin->number;
  for (const auto& [id, option] : options) {
    // Looked up afresh for each value: the plugin can disconnect while it handles a record, and a
    // pointer from the previous round may then be stale.
    plugin = state_.plugins.Find(number);
    if (!plugin) return;
    if (!option.hasValue) continue;
    const std::string field = " id=" + std::to_string(id);
    if (option.type == zelmik::OPT_STRING)
      SendRecord(*plugin, zelmik::CD_OPTIONVALUE, wire::StringOptionValueRecord(id, option.text),
                 field + " string=" + Quote(option.text));
    else
      SendRecord(*plugin, zelmik::CD_OPTIONVALUE, wire::IntegerOptionValueRecord(id, option.integer),
                 field + " integer=" + std::to_string(option.integer));
  }
}

}  // namespace hostsim
