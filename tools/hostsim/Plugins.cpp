#include "Plugins.h"

namespace hostsim {

Plugin& Plugins::Add(const std::string& name, HWND window) {
  Plugin plugin;
  plugin.number = nextNumber_++;
  plugin.name = name;
  plugin.window = window;
  GetWindowThreadProcessId(window, &plugin.processId);
  plugins_.push_back(std::move(plugin));
  return plugins_.back();
}

Plugin* Plugins::Find(std::int32_t number) {
  for (auto& plugin : plugins_)
    if (plugin.connected && plugin.number == number) return &plugin;
  return nullptr;
}

Plugin* Plugins::FindByWindow(HWND window) {
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
    if (it->connected && it->window == window) return &*it;
  return nullptr;
}

Plugin* Plugins::FindByProcess(DWORD processId) {
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
    if (processId != 0 && it->processId == processId) return &*it;
  return nullptr;
}

Plugin* Plugins::Target(std::optional<std::int32_t> number) {
  if (number) return Find(*number);
  for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
    if (it->connected) return &*it;
  return nullptr;
}

}  // namespace hostsim
