// hostsim-probe.exe [NAME]: a plugin built on the host link that makes the host's
// answers visible in the simulator's transcript. Every answer it receives it
// sends back as an option value, so a script can expect it:
//   Load                     registers integer option 1 "Probe", asks for its settings
//   IntegerOptionValue(I,V)  CD_SETOPTION id=1000+I integer=V
//   StringOptionValue(I,V)   CD_SETOPTION id=1000+I string=V
//   Hotkey 1                 each desktop's name as id=100+d, the language file as id=200,
//                            the current desktop as 300, the count as 301, portable as 302
//   Hotkey 2                 malformed requests, straight to the host window
//   Hotkey 3                 never answers: hangs in the handler
//   Hotkey 4                 the show state its launcher passed as id=400 (-1: none)
//   Hotkey 5                 writes the host window's user data and sends it the messages
//                            that only the host may send itself, then the count as id=9998
//   SwitchRequest            answers with From * 100 + To
//   Shutdown                 ends the process
// NAME (default "Probe") is also the name of its reply block, a named object
// that every run in the session shares: parallel tests give different names.
#include <windows.h>

#include <cstdint>
#include <string>

#include "zelmik/AnsiText.h"
#include "zelmik/Protocol.h"
#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"

namespace {

class Probe : public zelmik::ZelmikEvents {
 public:
  bool Start(const std::wstring& name) {
    connector_ = zelmik::Zelmik::Create(this);
    return connector_->Connect(name);
  }

  void Load() override {
    connector_->RegisterIntegerOption(1, L"Probe");
    connector_->LoadSettings();
  }
  void Shutdown() override { PostQuitMessage(0); }
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override {
    connector_->SetIntegerOption(1000 + ID, Value);
  }
  void StringOptionValue(std::int32_t ID, std::wstring& Value) override {
    connector_->SetStringOption(1000 + ID, Value);
  }
  void SwitchRequest(std::int16_t From, std::int16_t To, std::int16_t, std::int16_t,
                     std::int32_t& ReturnValue) override {
    ReturnValue = From * 100 + To;
  }
  void Hotkey(std::int32_t ID) override {
    if (ID == 1) ReportAnswers();
    if (ID == 2) SendMalformed();
    if (ID == 3) Sleep(INFINITE);
    if (ID == 4) ReportShowState();
    if (ID == 5) TamperWithHostWindow();
  }

 private:
  void ReportAnswers() {
    std::int16_t count = connector_->DesktopCount();
    for (std::int32_t d = 1; d <= count; ++d) connector_->SetStringOption(100 + d, connector_->GetDesktopName(d));
    connector_->SetStringOption(200, connector_->LanguageFile());
    connector_->SetIntegerOption(300, connector_->CurrentDesktop());
    connector_->SetIntegerOption(301, count);
    connector_->SetIntegerOption(302, connector_->Portable() ? 1 : 0);
  }

  void ReportShowState() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    connector_->SetIntegerOption(400, (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);
  }

  void SendRaw(ULONG_PTR code, const void* bytes, DWORD size) {
    COPYDATASTRUCT record{code, size, const_cast<void*>(bytes)};
    SendMessageA(connector_->HostWnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(connector_->hWnd()),
                 reinterpret_cast<LPARAM>(&record));
  }

  void SendMalformed() {
    const unsigned char shortOption[] = {1, 1, 0};
    SendRaw(zelmik::CD_REGISTEROPTION, shortOption, sizeof shortOption);
    const unsigned char shortValue[] = {1, 1, 0, 0, 0, 3};
    SendRaw(zelmik::CD_SETOPTION, shortValue, sizeof shortValue);
    const unsigned char badType[] = {7, 1, 0, 0, 0, 3, 0, 0, 0};
    SendRaw(zelmik::CD_SETOPTION, badType, sizeof badType);
    SendRaw(4242, nullptr, 0);
    const unsigned char shortName[] = {4, 0, 0};
    SendRaw(zelmik::CD_GETDESKTOPNAME, shortName, sizeof shortName);
    const unsigned char bigCapacity[] = {1, 0, 0, 0, 0, 0x10, 0, 0};
    SendRaw(zelmik::CD_GETDESKTOPNAME, bigCapacity, sizeof bigCapacity);
    const unsigned char tinyCapacity[] = {1, 0, 0, 0, 3, 0, 0, 0};
    SendRaw(zelmik::CD_GETDESKTOPNAME, tinyCapacity, sizeof tinyCapacity);
    SendMessageA(connector_->HostWnd(), zelmik::MSG_LOADSETTINGS, 777, 0);
    SendMessageA(connector_->HostWnd(), zelmik::MSG_SWITCHDESKTOP, 0x03090000, 2);
    SendMessageA(connector_->HostWnd(), 1999, 1, 2);
    // A record from a window that never connected.
    HWND stranger = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const unsigned char name[] = {'X'};
    COPYDATASTRUCT record{zelmik::CD_SHAREDMEMORY, sizeof name, const_cast<unsigned char*>(name)};
    SendMessageA(connector_->HostWnd(), WM_COPYDATA, reinterpret_cast<WPARAM>(stranger),
                 reinterpret_cast<LPARAM>(&record));
    DestroyWindow(stranger);
    connector_->SetIntegerOption(9999, 1);  // all of the above survived
  }

  // What any program on the desktop can do to the host's window: none of it
  // may lead the host to an object, run a job, or end the host.
  void TamperWithHostWindow() {
    const HWND host = connector_->HostWnd();
    const auto bogus = static_cast<LONG_PTR>(0x1BAD0);
    SetWindowLongPtrA(host, GWLP_USERDATA, bogus);
    CREATESTRUCTA create{};
    create.lpCreateParams = reinterpret_cast<void*>(bogus);
    SendMessageA(host, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create));
    for (UINT own = WM_APP; own < WM_APP + 8; ++own) SendMessageA(host, own, bogus, bogus);
    PostMessageA(host, WM_APP + 2, static_cast<WPARAM>(connector_->PluginID()), 0);
    PostMessageA(host, WM_APP + 3, 0, 0);
    SendMessageA(host, WM_CLOSE, 0, 0);
    SendMessageA(host, WM_DESTROY, 0, 0);
    SendMessageA(host, WM_NCDESTROY, 0, 0);
    connector_->SetIntegerOption(9998, connector_->DesktopCount());
  }

  zelmik::Zelmik::Ptr connector_;
};

}  // namespace

int main(int argc, char** argv) {
  Probe probe;
  std::string name = argc > 1 ? argv[1] : "Probe";
  if (!probe.Start(std::wstring(name.begin(), name.end()))) return 3;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
