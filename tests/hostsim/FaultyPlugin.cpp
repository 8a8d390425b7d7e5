// Fixture plugins for zelmik-hostsim --check, each built on the host link
// with one fault of its own (FAULT, set by the build) and otherwise well
// behaved, so that each fails (or warns on) only the check meant for it:
//   stays           Shutdown does nothing: the process stays
//   overreads       Configure asks for a desktop's name itself and reads as
//                   many bytes of its reply block as the host's count says
//   trusts-large    the same, but it refuses counts of 0 and below: only the
//                   largest counts (65536, 2147483647) reach past the block
//   orphan          nothing watches the host: the plugin outlives it
//   resets          Shutdown lets the connector go, and Switched uses it after
//                   its first request without looking: a Shutdown nested in
//                   that request leaves a null pointer behind
//   checks-once     the same, but every handler looks after its first
//                   request; Configure does not after its second
//   after-leaving   Shutdown disconnects, then still asks the host to save
//   other-thread    Load has a thread of its own call the connector
//   throws          the Hotkey handler throws
//   quoted-name     registers under a name that reads like a transcript's
//                   " -> plugin=7" (and has quotes in it)
//   unparsable-name registers under a name with " -> plugin=" and no number
//   comes-back      Shutdown leaves, then registers again and asks for
//                   three switches before it ends
//   keeps-count     Load keeps the desktop count, and Configure asks for the
//                   name of every desktop that it counted then
//   blocks-host     the first MenuCommand of each process sleeps for 5 s
//   two-types       Load registers option 1 as an integer and as a string
//   cyrillic-name   Load registers an option named in Cyrillic, which the
//                   ANSI code page of a Western system cannot hold
// The well-behaved part: registers option 1, reads desktop 1's name on
// Configure and the new desktop's name on Switched, ends on Shutdown and when
// the host's process ends.
#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"
#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"

namespace {

enum class Fault {
  Stays,
  Overreads,
  TrustsLarge,
  Orphan,
  Resets,
  ChecksOnce,
  AfterLeaving,
  OtherThread,
  Throws,
  QuotedName,
  UnparsableName,
  ComesBack,
  KeepsCount,
  BlocksHost,
  TwoTypes,
  CyrillicName
};
constexpr Fault kFault = Fault::FAULT;
// Shutdown lets the connector go, as authors did before Leave: after any
// request it may be null.
constexpr bool kLetsGo = kFault == Fault::Resets || kFault == Fault::ChecksOnce;
constexpr bool kLooksOnce = kFault == Fault::ChecksOnce;

constexpr const wchar_t* Name() {
  switch (kFault) {
    case Fault::QuotedName: return L"Faulty\" -> plugin=7";
    case Fault::UnparsableName: return L"Faulty -> plugin=x";
    default: return FAULTY_NAME;
  }
}

class Faulty : public zelmik::ZelmikEvents {
 public:
  bool Start() {
    connector_ = zelmik::Zelmik::Create(this);
    return connector_->Connect(Name());
  }
  HWND Host() const { return connector_ ? connector_->HostWnd() : nullptr; }
  // Why Start failed, as an exit code: 31 no host found, 32 refused (or the
  // request lost on its way), 30 the connector's own window. A Shutdown that
  // came while it registered ended the registration as it should: 0, and the
  // connector may be gone with it.
  int WhyNot() const {
    if (toldToEnd_) return 0;
    return connector_ ? 30 + static_cast<int>(connector_->State()) : 30;
  }

  void Load() override {
    connector_->RegisterIntegerOption(1, L"Faulty");
    if constexpr (kFault == Fault::OtherThread) std::thread([this] { connector_->SaveSettings(); }).join();
    if constexpr (kFault == Fault::KeepsCount) desktops_ = connector_->DesktopCount();
    if constexpr (kFault == Fault::TwoTypes) connector_->RegisterStringOption(1, L"Faulty note");
    if constexpr (kFault == Fault::CyrillicName)
      connector_->RegisterStringOption(2, L"\u0417\u0430\u043C\u0435\u0442\u043A\u0438");
  }
  void MenuCommand(std::int32_t) override {
    if constexpr (kFault == Fault::BlocksHost)
      if (!blocked_) {
        blocked_ = true;
        Sleep(5000);
      }
  }
  // The second registration, once Shutdown has left: nobody asked for it.
  bool WantsToComeBack() const { return comingBack_; }
  int ComeBack() {
    connector_ = zelmik::Zelmik::Create(this);
    if (!connector_->Connect(Name())) return 5;
    for (std::int16_t desktop = 1; desktop <= 3; ++desktop) connector_->SwitchDesktop(desktop);
    connector_->Leave();
    return 0;
  }
  void Configure() override {
    if constexpr (kFault == Fault::Overreads) TrustTheCount(false);
    else if constexpr (kFault == Fault::TrustsLarge) TrustTheCount(true);
    else if constexpr (kFault == Fault::KeepsCount)
      for (std::int16_t desktop = 1; desktop <= desktops_; ++desktop) connector_->GetDesktopName(desktop);
    else if constexpr (kLooksOnce) {
      connector_->GetDesktopName(1);
      if (!connector_) return;
      std::wstring name = connector_->GetDesktopName(2);
      connector_->SetDesktopWallpaper(2, name, 0);  // not looked at again
    } else {
      connector_->GetDesktopName(1);
    }
  }
  void Switched(std::int16_t, std::int16_t ToDesktop, std::int16_t, std::int16_t) override {
    std::wstring name = connector_->GetDesktopName(ToDesktop);
    // Fine with a connector that stays (Leave); a null pointer once it was let go.
    if (kLooksOnce && !connector_) return;
    connector_->SetDesktopWallpaper(ToDesktop, name, 0);
  }
  void Hotkey(std::int32_t ID) override {
    if constexpr (kFault == Fault::Throws) throw std::runtime_error("no hotkey " + std::to_string(ID));
  }
  void Shutdown() override {
    if constexpr (kFault == Fault::Stays) return;
    toldToEnd_ = true;
    if constexpr (kLetsGo) {
      connector_.reset();
    } else if constexpr (kFault == Fault::ComesBack) {
      connector_->Leave();
      comingBack_ = true;
      return;
    } else if constexpr (kFault == Fault::AfterLeaving) {
      const std::int32_t number = connector_->PluginID();
      const HWND host = connector_->HostWnd();
      connector_->Disconnect();
      SendMessageA(host, zelmik::MSG_SAVESETTINGS, static_cast<WPARAM>(number), 0);
    } else {
      connector_->Leave();
    }
    PostQuitMessage(0);
  }

 private:
  // The fault: the host's count is taken as the length of the text, however
  // far beyond the 1024-byte block it reaches; with `refuseNonPositive`,
  // only once it is above 0.
  void TrustTheCount(bool refuseNonPositive) {
    zelmik::wire::Bytes record = zelmik::wire::GetDesktopNameRecord(1);
    COPYDATASTRUCT data{zelmik::CD_GETDESKTOPNAME, static_cast<DWORD>(record.size()), record.data()};
    auto count = static_cast<std::int32_t>(SendMessageA(connector_->HostWnd(), WM_COPYDATA,
                                                        reinterpret_cast<WPARAM>(connector_->hWnd()),
                                                        reinterpret_cast<LPARAM>(&data)));
    if (refuseNonPositive && count <= 0) return;
    zelmik::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, Name()));
    zelmik::MappedView view(mapping.Get(), FILE_MAP_READ);
    if (!view.Get()) return;
    const volatile unsigned char* text = static_cast<const unsigned char*>(view.Get());
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(count); ++i) sum += text[i];
    lastSum_ = sum;
  }

  zelmik::Zelmik::Ptr connector_;
  volatile unsigned lastSum_ = 0;
  std::int16_t desktops_ = 0;  // keeps-count: as Load found it
  bool blocked_ = false;
  bool comingBack_ = false;
  bool toldToEnd_ = false;
};

}  // namespace

int main() {
  Faulty plugin;
  if (!plugin.Start()) return plugin.WhyNot();
  DWORD hostId = 0;
  GetWindowThreadProcessId(plugin.Host(), &hostId);
  // The host may have ended while the plugin started (its window went with
  // it): then there is nothing left to watch or wait for.
  if (hostId == 0 && kFault != Fault::Orphan) return 4;
  zelmik::UniqueHandle host(kFault == Fault::Orphan ? nullptr : OpenProcess(SYNCHRONIZE, FALSE, hostId));
  HANDLE watched = host.Get();
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjects(watched ? 1 : 0, &watched, FALSE, INFINITE, QS_ALLINPUT);
    if (watched && woke == WAIT_OBJECT_0) return 4;  // the host is gone
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return 0;
      DispatchMessageA(&message);
    }
    if (plugin.WantsToComeBack()) {
      Sleep(50);  // as a timer would, a moment after the host let it go
      return plugin.ComeBack();
    }
  }
}
