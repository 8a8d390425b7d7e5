// The baseline's job done with the host link and the C++ runtime instead of
// bare Win32: what the connector and the runtime cost on their own, without
// the plugin's forms layer. Placed between the baseline and the plugin it
// tells which of the two a difference comes from.
//
// Usage: LinkProbe.exe [NAME] [waitloop]   (default "LinkProbe"); windows are
// titled as the baseline's are. With "waitloop" the message loop also waits
// on the host's process in MsgWaitForMultipleObjectsEx, as a plugin that
// watches for the host's death does, instead of sleeping in GetMessage.
#include <windows.h>
#include <wtsapi32.h>

#include <string>

#include "zelmik/Handles.h"
#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"
#include "zelmik/internal/WindowTable.h"

namespace {

class Probe;
// The form's object, found as the plugin finds its own: not through anything
// another program can write.
constinit zelmik::internal::WindowTable<Probe> probes;

constexpr UINT kSessionChange = 0x2B1;
constexpr WPARAM kSessionUnlock = 8;
constexpr char kAppClass[] = "LinkProbeApp";
constexpr char kFormClass[] = "LinkProbeForm";

class Probe : public zelmik::ZelmikEvents {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  ~Probe() override {
    connector_.reset();
    if (form_) DestroyWindow(form_);
    probes.Unbind(this);
    if (app_) DestroyWindow(app_);
  }

  bool Start() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    RegisterWindowClass(kAppClass, DefWindowProcA);
    RegisterWindowClass(kFormClass, &zelmik::internal::WindowProcedure<Probe, probes, &Probe::OnFormMessage>);
    app_ = CreateWindowExA(0, kAppClass, name_.c_str(), WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    const std::string title = name_ + " - Zelmik";
    form_ = probes.Create(this, [&] {
      return CreateWindowExA(0, kFormClass, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 0, 0, 295, 116,
                             nullptr, nullptr, instance, nullptr);
    });
    connector_ = zelmik::Zelmik::Create(this);
    return connector_->Connect(std::wstring(name_.begin(), name_.end()));
  }

  void Load() override {
    connector_->RegisterIntegerOption(1, L"Desktop");
    connector_->LoadSettings();
    connector_->SetSwitchingException(FindWindowA(kAppClass, name_.c_str()), 4);
    WTSRegisterSessionNotification(form_, NOTIFY_FOR_THIS_SESSION);
  }
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override {
    if (ID == 1) unlockDesktop_ = static_cast<std::int16_t>(Value);
  }
  void Shutdown() override {
    WTSUnRegisterSessionNotification(form_);
    PostQuitMessage(0);
  }

 private:
  static void RegisterWindowClass(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }

  LRESULT OnFormMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
      case kSessionChange: OnSessionChange(wParam); return 0;
      case WM_CLOSE: return 0;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  }

  void OnSessionChange(WPARAM wParam) {
    if (wParam != kSessionUnlock || unlockDesktop_ <= 0) return;
    try {
      connector_->SwitchDesktop(unlockDesktop_);
    } catch (...) {
      // A plugin number above 32767 cannot be sent; the unlock is dropped.
    }
  }

  std::string name_;
  HWND app_ = nullptr;
  HWND form_ = nullptr;
  zelmik::Zelmik::Ptr connector_;
  std::int16_t unlockDesktop_ = 0;
};

std::string NameFromCommandLine(int argc, char** argv) { return argc > 1 ? argv[1] : "LinkProbe"; }

bool HasWord(int argc, char** argv, const std::string& word) {
  for (int i = 1; i < argc; ++i)
    if (word == argv[i]) return true;
  return false;
}

void RunGetMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void RunWaitLoop() {
  DWORD hostProcessId = 0;
  GetWindowThreadProcessId(FindWindowA("ThunderRT6FormDC", "Zelmik - Main Menu"), &hostProcessId);
  zelmik::UniqueHandle host(OpenProcess(SYNCHRONIZE, FALSE, hostProcessId));
  HANDLE handles[1] = {host.Get()};
  const DWORD count = host ? 1 : 0;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0 &&
        count)
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Probe probe(NameFromCommandLine(argc, argv));
  if (!probe.Start()) return 1;
  if (HasWord(argc, argv, "waitloop")) RunWaitLoop();
  else RunGetMessageLoop();
  return 0;
}
