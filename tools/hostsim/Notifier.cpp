#include "Notifier.h"

#include "Format.h"
#include "zelmik/Protocol.h"

namespace hostsim {

namespace wire = zelmik::wire;

LRESULT Notifier::Notify(Plugin& plugin, UINT message, WPARAM wParam, LPARAM lParam, const std::string& what,
                         const std::string& raw) {
  Transcript& transcript = state_.transcript;
  // Raw bytes come first, as they do for requests: the decoded line follows.
  if (state_.options.verbose && !raw.empty()) transcript.Raw(raw);
  transcript.Sent(what);
  if (!IsWindow(plugin.window)) {
    transcript.Answer(what + " -> 0 (the plugin's window is gone)");
    return 0;
  }
  LRESULT result = SendMessageA(plugin.window, message, wParam, lParam);
  transcript.Answer(what + " -> " + std::to_string(static_cast<std::int32_t>(result)));
  return result;
}

LRESULT Notifier::SendRecord(Plugin& plugin, std::uint32_t code, const wire::Bytes& bytes, const std::string& what,
                             const std::string& raw) {
  COPYDATASTRUCT data{code, static_cast<DWORD>(bytes.size()),
                      bytes.empty() ? nullptr : const_cast<std::uint8_t*>(bytes.data())};
  return Notify(plugin, WM_COPYDATA, reinterpret_cast<WPARAM>(hostWindow_), reinterpret_cast<LPARAM>(&data), what, raw);
}

LRESULT Notifier::SendOptionValue(Plugin& plugin, const wire::Bytes& record, const std::string& what) {
  return SendRecord(plugin, zelmik::CD_OPTIONVALUE, record, what,
                    "dwData=" + std::to_string(zelmik::CD_OPTIONVALUE) + " cbData=" + std::to_string(record.size()) +
                        " bytes=" + HexBytes(record));
}

void Notifier::SendStoredOptions(std::int32_t pluginNumber) {
  Plugin* plugin = state_.plugins.Find(pluginNumber);
  if (!plugin) return;  // disconnected before its values went out
  // A copy: the plugin may register or set options while its values arrive.
  const SettingsStore::Options options = state_.settings.Of(plugin->name);
  const std::int32_t number = plugin->number;
  for (const auto& [id, option] : options) {
    plugin = state_.plugins.Find(number);
    if (!plugin) return;
    if (!option.hasValue) continue;
    std::string what = "CD_OPTIONVALUE plugin=" + std::to_string(number) + " id=" + std::to_string(id);
    if (option.type == zelmik::OPT_STRING)
      SendOptionValue(*plugin, wire::StringOptionValueRecord(id, option.text), what + " string=" + Quote(option.text));
    else
      SendOptionValue(*plugin, wire::IntegerOptionValueRecord(id, option.integer),
                      what + " integer=" + std::to_string(option.integer));
  }
}

}  // namespace hostsim
