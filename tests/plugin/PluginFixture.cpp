/*
 * Runs the real plugin form on the test's thread against a fake host on another thread, and
 * records what passes between them. The constructor installs the host's answers, which read the
 * fixture's fields at each request, so a test can stage desktops, option values or an onRequest_
 * hook at any time before the request concerned. Start creates the form and stores its window
 * handles; Notify and SendFromOutside then send messages from the host's thread. Tests compare the
 * recorded requests as text, through Describe.
 */
#include "PluginFixture.h"

#include <cstdio>

#include "zelmik/Protocol.h"
#include "zelmik/HostWire.h"

namespace plugin_tests {

using testing_support::FakeHost;
using testing_support::Request;

DWORD RecordingSessions::Register(HWND hWnd, DWORD flags) {
  // Recorded before the staged answer is chosen, so a refused registration is in calls too and
  // RegisterCount counts it. With stagedErrors {5}, the first call returns 5 and the second 0, and
  // both are counted.
  calls.push_back({true, hWnd, flags, IsWindow(hWnd) != FALSE, hostRequestCount ? hostRequestCount() : 0});
  if (stagedErrors.empty()) return 0;
  const DWORD error = stagedErrors.front();
  stagedErrors.erase(stagedErrors.begin());
  return error;
}

void RecordingSessions::Unregister(HWND hWnd) {
  calls.push_back({false, hWnd, 0, IsWindow(hWnd) != FALSE, hostRequestCount ? hostRequestCount() : 0});
}

zelmik::UniqueHandle RecordingSessions::OpenServicesReadyEvent() {
  ++readyEventOpens;
  if (failingReadyEventOpens > 0) {
    --failingReadyEventOpens;
    return {};
  }
  return SessionNotifications::OpenServicesReadyEvent();
}

std::size_t RecordingSessions::RegisterCount() const {
  std::size_t count = 0;
  for (const Call& call : calls) count += call.registers ? 1 : 0;
  return count;
}

PluginTest::PluginTest() : hostThread_(std::make_unique<testing_support::HostThread>()) {
  // host() dereferences hostThread_, which is null after StopHost, while the form may still
  // register or unregister.
  sessions_.hostRequestCount = [this] { return hostThread_ ? RequestCount() : 0; };
  host().SetAnswer([this](const Request& r) -> LRESULT {
    if (onRequest_) onRequest_(r);
    if (IsRecord(r, zelmik::CD_CONNECT)) return pluginNumber_;
    if (IsMessage(r, zelmik::MSG_LOADSETTINGS)) {
      // Sent from inside the host's handling of MSG_LOADSETTINGS, so the values reach the
      // connector before the plugin has its answer to that request.
      for (std::int32_t value : optionValuesOnLoad_) {
        testing_support::SendRecord(connectorWindow_, host().Window(), zelmik::CD_OPTIONVALUE,
                                    zelmik::wire::IntegerOptionValueRecord(1, value));
      }
      return 0;
    }
    if (IsMessage(r, zelmik::MSG_GETDESKTOPCOUNT)) {
      // With three names the answer is 3. A countAnswer of 5 overrides that, and the names of
      // desktops 4 and 5 are then answered with an empty string.
      return desktops_.countAnswer == -1 ? static_cast<LRESULT>(desktops_.names.size()) : desktops_.countAnswer;
    }
    if (IsRecord(r, zelmik::CD_GETDESKTOPNAME) && r.payload.size() >= 4) {
      const std::int32_t desktop = zelmik::wire::ReadInt32(r.payload.data());
      // Desktops count from 1 and the vector from 0, so desktop 1 is names[0]; 0 and negative
      // numbers are unknown.
      const bool known = desktop >= 1 && desktop <= static_cast<std::int32_t>(desktops_.names.size());
      return FakeHost::WriteReply("Resumora", known ? desktops_.names[desktop - 1] : std::string());
    }
    return 0;
  });
}

PluginTest::~PluginTest() {
  // The form goes first, while the host's thread can still answer what it sends on its way out.
  // The queue is then emptied without dispatching, because a WM_QUIT left on this thread would
  // reach the next test's loop.
  form_.reset();
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  hostThread_.reset();
}

void PluginTest::StopHost() { hostThread_.reset(); }

void PluginTest::ForgetForm() {
  // Cleared before the form is destroyed: the hook may hold references to a finished case's
  // locals, and requests made during destruction would still call it.
  onRequest_ = nullptr;
  form_.reset();
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  sessions_.calls.clear();
  sessions_.stagedErrors.clear();
  if (hostThread_) host().ClearRequests();
}

void PluginTest::Start(LRESULT pluginNumber) {
  pluginNumber_ = pluginNumber;
  form_ = std::make_unique<resumora::frmResumora>(loop_, sessions_, formFunctions_);
  app_.OnCloseRequest = [this] { form_->RequestClose(forms::CloseReason::TaskManager); };
  app_.OnSessionEnd = [this] { form_->EndSession(); };
  // Both handles are stored before FormLoad, since the host's answers use connectorWindow_. They
  // are plain copies, so a test can still ask IsWindow about them after the form has unloaded.
  connectorWindow_ = form_->Connector().hWnd();
  formWindow_ = form_->Handle();
  if (beforeFormLoad_) beforeFormLoad_(formWindow_);
  ASSERT_TRUE(form_->FormLoad());
}

void PluginTest::StartAndLoad(LRESULT pluginNumber) {
  Start(pluginNumber);
  Notify(zelmik::NTF_LOAD);
}

LRESULT PluginTest::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendFromOutside(connectorWindow_, message, wParam, lParam);
}

void PluginTest::SendOption(std::int32_t id, std::int32_t value) {
  hostThread_->Run([&] {
    testing_support::SendRecord(connectorWindow_, host().Window(), zelmik::CD_OPTIONVALUE,
                                zelmik::wire::IntegerOptionValueRecord(id, value));
  });
}

LRESULT PluginTest::SendFromOutside(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  hostThread_->Run([&] { result = SendMessageA(target, message, wParam, lParam); });
  return result;
}

bool PluginTest::RunLoopUntil(const std::function<bool()>& done) {
  const ULONGLONG giveUp = GetTickCount64() + 10000;  // only a guard against hangs
  // The condition is tested before the loop runs, so one that already holds handles no messages.
  while (!done()) {
    if (GetTickCount64() > giveUp) return false;
    loop_.RunOnce(20);
  }
  return true;
}

void PluginTest::RunLoopIdle() {
  for (int i = 0; i < 5; ++i) loop_.RunOnce(0);
}

std::vector<Request> PluginTest::RequestsAfterConnect() const {
  std::vector<Request> rest;
  for (const Request& r : host().Requests()) {
    if (IsRecord(r, zelmik::CD_CONNECT) || IsRecord(r, zelmik::CD_SHAREDMEMORY)) continue;
    rest.push_back(r);
  }
  return rest;
}

std::vector<Request> PluginTest::RequestsFrom(std::size_t from) const {
  const std::vector<Request> all = host().Requests();
  if (from >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// Record codes and window messages are separate number ranges, so the kind is checked along with
// the number.
bool IsRecord(const Request& r, std::uint32_t code) { return r.IsRecord() && r.code == code; }

bool IsMessage(const Request& r, std::uint32_t message) { return !r.IsRecord() && r.message == message; }

std::string Describe(const Request& r) {
  // The name from the protocol's table, then what the test needs to see of the values.
  char text[160] = "";
  if (r.IsRecord()) {
    const auto option = zelmik::wire::ParseOptionRecord(r.payload);
    switch (r.code) {
      case zelmik::CD_REGISTEROPTION:
        if (!option) return r.Name() + " ?";
        // The name is the unterminated rest of the payload, hence the explicit length. Type 1, id
        // 1 and "Desktop" give "CD_REGISTEROPTION type=1 id=1 name=Desktop".
        std::snprintf(text, sizeof text, " type=%d id=%d name=%.*s", option->type, static_cast<int>(option->id),
                      static_cast<int>(option->rest.size()), reinterpret_cast<const char*>(option->rest.data()));
        break;
      case zelmik::CD_SETOPTION:
        if (!option || option->rest.size() < 4) return r.Name() + " ?";
        std::snprintf(text, sizeof text, " id=%d value=%d", static_cast<int>(option->id),
                      static_cast<int>(zelmik::wire::ReadInt32(option->rest.data())));
        break;
      case zelmik::CD_GETDESKTOPNAME:
        // -999 marks a payload too short to hold a desktop number.
        std::snprintf(text, sizeof text, " %d",
                      r.payload.size() >= 4 ? static_cast<int>(zelmik::wire::ReadInt32(r.payload.data())) : -999);
        break;
    }
  } else {
    switch (r.message) {
      case zelmik::MSG_SETSWITCHINGEXCEPTION:
        std::snprintf(text, sizeof text, " type=%ld", static_cast<long>(r.lParam));
        break;
      case zelmik::MSG_SWITCHDESKTOP:
        std::snprintf(text, sizeof text, " wParam=0x%08lx desktop=%ld", static_cast<unsigned long>(r.wParam),
                      static_cast<long>(r.lParam));
        break;
    }
  }
  return r.Name() + text;
}

std::vector<std::string> Describe(const std::vector<Request>& requests) {
  std::vector<std::string> names;
  for (const Request& r : requests) names.push_back(Describe(r));
  return names;
}

}  // namespace plugin_tests
