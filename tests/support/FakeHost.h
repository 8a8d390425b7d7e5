// A host main-menu window for tests: records every request that reaches it
// and answers through a function that the test sets. Lives on the thread that
// creates it; use HostThread to run one on a thread of its own, so that the
// plugin side's SendMessageA really blocks and nested delivery happens as it
// does between two processes.
//
// The plugin finds its host with FindWindow, across the whole desktop: only
// one host window may exist at a time, in this process and in every test
// running beside it (see zelmik_host_window_tests in CMakeLists.txt).
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct Request {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // WM_COPYDATA only: the record, copied while the request was handled.
  ULONG_PTR code = 0;
  std::vector<std::uint8_t> payload;
  bool IsRecord() const { return message == WM_COPYDATA; }
  // "CD_CONNECT", "MSG_DISCONNECT"; "record 4242", "message 1999" for a
  // number the protocol does not name.
  std::string Name() const;
};

class FakeHost {
 public:
  using Answer = std::function<LRESULT(const Request&)>;

  // Creates the host window with the given class and title.
  explicit FakeHost(const char* className = "ThunderRT6FormDC", const char* title = "Zelmik - Main Menu");
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  HWND Window() const { return hWnd_; }
  // Answers every request; by default CD_CONNECT gets `pluginNumber` and the
  // rest 0.
  void SetAnswer(Answer answer);
  void SetPluginNumber(LRESULT number) { pluginNumber_ = number; }
  std::vector<Request> Requests() const;
  void ClearRequests();

  // Writes text and its terminating byte into the plugin's reply block, as a
  // real host does before it answers, and returns the count it would answer.
  static LRESULT WriteReply(const std::string& blockName, const std::string& ansiText);
  // Writes raw bytes at the start of the named block; false when there is no
  // such mapping. For answers that a well-behaved host would not give.
  static bool WriteBlock(const std::string& blockName, const std::vector<std::uint8_t>& bytes);
  // Whether a file mapping of this name exists now.
  static bool BlockExists(const std::string& blockName);

 private:
  LRESULT OnWindowMessage(HWND, UINT, WPARAM, LPARAM);
  LRESULT OnRequest(UINT, WPARAM, LPARAM);

  HWND hWnd_ = nullptr;
  std::string className_;
  LRESULT pluginNumber_ = 1;
  Answer answer_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

// Runs a FakeHost on a thread of its own with a message loop. `Run` executes
// a function on the host thread (for example to send a notification to the
// plugin from the host's side) and waits for it.
class HostThread {
 public:
  explicit HostThread(const char* className = "ThunderRT6FormDC", const char* title = "Zelmik - Main Menu");
  ~HostThread();
  FakeHost& Host() { return *host_; }
  void Run(std::function<void()> work);

 private:
  // Work that Run handed over, and the flag to set when it has run.
  struct Handed {
    std::function<void()>* work = nullptr;
    std::atomic<bool>* done = nullptr;
  };
  void Loop(const char* className, const char* title);
  void RunHanded();
  std::thread thread_;
  DWORD threadId_ = 0;
  FakeHost* host_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Handed> handed_;
};

// Sends a WM_COPYDATA record to `target` as `sender`.
LRESULT SendRecord(HWND target, HWND sender, ULONG_PTR code, const std::vector<std::uint8_t>& payload);

}  // namespace testing_support
