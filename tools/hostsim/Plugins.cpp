/*
 * Keeps an entry for each plugin that has connected, and beside the entries a locked set of the
 * numbers connected now. The host's thread uses the entries without the lock; waiting threads look
 * at the set alone, and Add wakes them. Disconnecting clears a flag and keeps the entry, so
 * references to it stay valid.
 */
#include "Plugins.h"

#include <algorithm>

namespace hostsim {

Plugin& Plugins::Add(const std::string& name, HWND window) {
  Plugin plugin;
  plugin.number = nextNumber_++;
  plugin.name = name;
  plugin.window = window;
  // A window that is gone leaves the ID at 0, which FindByProcess does not match.
  GetWindowThreadProcessId(window, &plugin.processId);
  plugins_.push_back(std::move(plugin));
  {
    std::lock_guard lock(mutex_);
    connected_.insert(plugins_.back().number);
  }
  changed_.notify_all();
  return plugins_.back();
}

void Plugins::Disconnect(Plugin& plugin) {
  plugin.connected = false;
  // The flag is cleared before the search, so Find passes over this entry; Find takes no lock
  // itself, so calling it here cannot deadlock.
  std::lock_guard lock(mutex_);
  // A number is connected while any plugin of that number still is.
  if (!Find(plugin.number)) connected_.erase(plugin.number);
}

bool Plugins::IsConnectedLocked(std::optional<std::int32_t> number) const {
  return number ? connected_.count(*number) > 0 : !connected_.empty();
}

bool Plugins::WaitForConnected(std::optional<std::int32_t> number, std::chrono::milliseconds limit,
                               const std::function<bool()>& worthWaiting) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(mutex_);
  while (!IsConnectedLocked(number)) {
    // worthWaiting runs with the mutex held, so it must not call Add, Disconnect or
    // WaitForConnected.
    if (!worthWaiting() || std::chrono::steady_clock::now() >= deadline) return false;
    // A plugin that ends before it registers says nothing: look again now and then.
    auto slice = std::min<std::chrono::steady_clock::duration>(deadline - std::chrono::steady_clock::now(),
                                                               std::chrono::milliseconds(100));
    changed_.wait_for(lock, slice);
  }
  return true;
}

Plugin* Plugins::Find(std::int32_t number) {
  for (auto& plugin : plugins_)
    if (plugin.connected && plugin.number == number) return &plugin;
  return nullptr;
}

// Searches from the newest, so a window that connected twice means its latest number.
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
