// Zelmik's side of the protocol, as far as the benchmarks need it: the
// main-menu window that plugins find and register with, any number of them at
// once, each known by the name it registers under. It answers as the host
// does (plugin numbers, option values after MSG_LOADSETTINGS) and stamps the
// arrival of the requests that end a measurement with the performance counter.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// What one plugin did, as the host saw it.
struct PluginRecord {
  std::string name;
  std::int32_t id = 0;  // the number the host answers CD_CONNECT with
  HWND connector = nullptr;
  bool sharedMemory = false;
  std::int64_t sharedMemoryAt = 0;  // performance counter at CD_SHAREDMEMORY
  bool optionRegistered = false;    // CD_REGISTEROPTION integer 1 "Desktop"
  int loadSettings = 0;
  HWND exceptionWindow = nullptr;  // MSG_SETSWITCHINGEXCEPTION
  std::int32_t exceptionType = 0;
  int switches = 0;  // MSG_SWITCHDESKTOP
  std::int64_t switchAt = 0;
  WPARAM switchWParam = 0;
  LPARAM switchLParam = 0;
  bool disconnected = false;
  std::vector<std::string> faults;  // requests that broke the protocol
};

class BenchHost {
 public:
  // The desktop that the host holds as every plugin's option 1.
  explicit BenchHost(std::int32_t unlockDesktop);
  ~BenchHost();
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  HWND Window() const { return hWnd_; }
  // Makes the host accept `name` under `id`; forgets what that name did before.
  PluginRecord& Expect(const std::string& name, std::int32_t id);
  PluginRecord* Find(const std::string& name);
  // Requests that reached the host since the last call.
  int TakeRequestCount();

  // Sends a notification to a plugin's connector window; false when it did
  // not answer within the time limit (a hung plugin must not hang the bench).
  bool Notify(const PluginRecord& plugin, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
              LRESULT* answer = nullptr) const;

 private:
  LRESULT OnWindowMessage(HWND, UINT, WPARAM, LPARAM);
  LRESULT HandleMessage(UINT, WPARAM, LPARAM);
  LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT& record);
  void OnLoadSettings(WPARAM pluginId);
  void OnSetSwitchingException(HWND window, LPARAM type);
  void OnSwitchDesktop(std::int64_t arrivedAt, WPARAM wParam, LPARAM lParam);
  void OnDisconnect(WPARAM pluginId);
  PluginRecord* ById(std::int32_t id);
  PluginRecord* ByConnector(HWND connector);

  HWND hWnd_ = nullptr;
  std::int32_t unlockDesktop_;
  std::vector<std::unique_ptr<PluginRecord>> plugins_;
  int requests_ = 0;
};

// Runs this thread's messages until `done` holds, `process` (if given) ends,
// or `timeoutMs` passes. Returns `done()`.
template <typename Done>
bool PumpUntil(Done done, DWORD timeoutMs, HANDLE process = nullptr);
// Runs this thread's messages for `ms` milliseconds.
void PumpFor(DWORD ms);

}  // namespace bench

#include "Pump.inl"
