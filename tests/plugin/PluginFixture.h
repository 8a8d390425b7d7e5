// The real plugin form, its windows and its message loop on the test's
// thread, against a fake host on a thread of its own (so that every request
// really blocks and host messages arrive nested, as between two processes).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppWindow.h"
#include "FakeHost.h"
#include "SessionNotifications.h"
#include "forms/MessageLoop.h"
#include "frmResumora.h"

namespace plugin_tests {

// Session notification registrations, as the form makes them; each Register
// answers with the next staged error code (0 once they run out).
class RecordingSessions : public resumora::SessionNotifications {
 public:
  struct Call {
    bool registers;
    HWND hWnd;
    DWORD flags;
    bool windowAlive;
    std::size_t hostRequestsBefore;  // requests the host had received at the call
  };
  std::function<std::size_t()> hostRequestCount;
  std::vector<DWORD> stagedErrors;
  std::vector<Call> calls;

  // Looks for the session services' ready event that fail before the real
  // look-up is made, and all looks so far.
  unsigned failingReadyEventOpens = 0;
  unsigned readyEventOpens = 0;

  DWORD Register(HWND hWnd, DWORD flags) override;
  void Unregister(HWND hWnd) override;
  zelmik::UniqueHandle OpenServicesReadyEvent() override;
  std::size_t RegisterCount() const;
};

// The plugin's desktops as the fake host reports them.
struct HostDesktops {
  std::vector<std::string> names;
  LRESULT countAnswer = -1;  // -1: the number of names
};

class PluginTest : public ::testing::Test {
 public:
  PluginTest();
  ~PluginTest() override;

  // Creates the form and runs its load; the host answers CD_CONNECT with
  // `pluginNumber`.
  void Start(LRESULT pluginNumber = 1);
  // Start, then the host's NTF_LOAD.
  void StartAndLoad(LRESULT pluginNumber = 1);

  // Ends the fake host before the plugin starts.
  void StopHost();
  // Destroys the form and forgets what it did (its requests, its session
  // registrations, a WM_QUIT it posted): for a table whose cases each start
  // a form of their own.
  void ForgetForm();

  // A message sent to the connector's window from the host's thread.
  LRESULT Notify(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // The host sends the stored value of integer option `id`.
  void SendOption(std::int32_t id, std::int32_t value);
  // A message sent to a plugin window from the host's thread, as another
  // process (Windows, the Task Manager) would send it.
  LRESULT SendFromOutside(HWND target, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  // Runs the plugin's message loop until `done` holds (or a guard against
  // hangs runs out); false when it did not come true.
  bool RunLoopUntil(const std::function<bool()>& done);
  // Runs the loop until nothing is waiting.
  void RunLoopIdle();

  // The host's requests, without CD_CONNECT and CD_SHAREDMEMORY.
  std::vector<testing_support::Request> RequestsAfterConnect() const;
  // The requests from index `from` on.
  std::vector<testing_support::Request> RequestsFrom(std::size_t from) const;
  std::size_t RequestCount() const { return host().Requests().size(); }

  testing_support::FakeHost& host() const { return hostThread_->Host(); }
  HWND FormWindow() const { return formWindow_; }

  std::unique_ptr<testing_support::HostThread> hostThread_;
  forms::MessageLoop loop_;
  resumora::AppWindow app_;
  RecordingSessions sessions_;
  std::unique_ptr<resumora::frmResumora> form_;
  // Runs on the host's thread for every request, before the host answers it.
  std::function<void(const testing_support::Request&)> onRequest_;
  // The forms layer's Win32 functions that the form is made with.
  forms::FormFunctions formFunctions_;
  // Runs between the form's creation and its load.
  std::function<void(HWND form)> beforeFormLoad_;
  HostDesktops desktops_;
  std::vector<std::int32_t> optionValuesOnLoad_;  // ID-1 values sent back during LoadSettings
  HWND connectorWindow_ = nullptr;
  HWND formWindow_ = nullptr;
  LRESULT pluginNumber_ = 1;
};

// Request matchers.
bool IsRecord(const testing_support::Request& r, std::uint32_t code);
bool IsMessage(const testing_support::Request& r, std::uint32_t message);
// "CD_SETOPTION 1=3", "MSG_SAVESETTINGS" ...: a readable name for failures.
std::string Describe(const testing_support::Request& r);
std::vector<std::string> Describe(const std::vector<testing_support::Request>& requests);

}  // namespace plugin_tests
