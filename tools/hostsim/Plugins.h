// The plugins the host knows: numbers handed out in order from the first
// number, each with its name and the window that it connected from. Only the
// host's window thread changes them; WaitForConnected may be called from any.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace hostsim {

struct Plugin {
  std::int32_t number = 0;
  std::string name;                       // ANSI, from CD_CONNECT
  HWND window = nullptr;                  // the wParam of its CD_CONNECT: where notifications go
  DWORD processId = 0;                    // of that window
  bool connected = true;                  // false after MSG_DISCONNECT
  std::optional<std::string> replyBlock;  // the mapping name from CD_SHAREDMEMORY
};

class Plugins {
 public:
  explicit Plugins(std::int32_t firstNumber) : nextNumber_(firstNumber) {}

  Plugin& Add(const std::string& name, HWND window);
  void Disconnect(Plugin& plugin);
  // A connected plugin by number or by its window; nullptr when none.
  Plugin* Find(std::int32_t number);
  Plugin* FindByWindow(HWND window);
  // The plugin of the process that owns `window`, connected or not.
  Plugin* FindByProcess(DWORD processId);
  // The plugin a command means: `number` when given, else the most recently
  // connected one still connected. Nullptr when there is none.
  Plugin* Target(std::optional<std::int32_t> number);

  // Waits until a plugin is connected (plugin `number`, or any when nullopt),
  // for up to `limit`, and only while `worthWaiting()` holds. True when it is.
  bool WaitForConnected(std::optional<std::int32_t> number, std::chrono::milliseconds limit,
                        const std::function<bool()>& worthWaiting);

 private:
  bool IsConnectedLocked(std::optional<std::int32_t> number) const;

  std::mutex mutex_;  // guards connected_, the one part read from other threads
  std::condition_variable changed_;
  std::set<std::int32_t> connected_;
  std::int32_t nextNumber_;
  std::deque<Plugin> plugins_;  // a deque: references stay valid while plugins connect during a notification
};

}  // namespace hostsim
