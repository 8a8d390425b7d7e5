// Fixture plugins for zelmik-hostsim --check, each built on the host link
// with one fault of its own (FAULT, set by the build) and otherwise well
// behaved, so that each must fail or warn on its own check and pass the rest:
//   FAULT_STAYS      Shutdown does nothing: the process stays
//   FAULT_OVERREADS  Configure asks for a desktop's name itself and reads as
//                    many bytes of its reply block as the host's count says
//   FAULT_ORPHAN     nothing watches the host: the plugin outlives it
// The well-behaved part: registers option 1, reads desktop 1's name on
// Configure, ends on Shutdown and when the host's process ends.
#include <windows.h>

#include <cstdint>
#include <string>

#include "zelmik/Handles.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"
#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"

#define FAULT_STAYS 1
#define FAULT_OVERREADS 2
#define FAULT_ORPHAN 3

namespace {

class Faulty : public zelmik::ZelmikEvents {
 public:
  bool Start() {
    connector_ = zelmik::Zelmik::Create(this);
    return connector_->Connect(FAULTY_NAME);
  }
  HWND Host() const { return connector_ ? connector_->HostWnd() : nullptr; }
  bool Ended() const { return ended_; }

  void Load() override { connector_->RegisterIntegerOption(1, L"Faulty"); }
  void Configure() override {
#if FAULT == FAULT_OVERREADS
    TrustTheCount();
#else
    connector_->GetDesktopName(1);
#endif
  }
  void Shutdown() override {
#if FAULT != FAULT_STAYS
    ended_ = true;
    PostQuitMessage(0);
#endif
  }

 private:
  // The fault: the host's count is taken as the length of the text, however
  // far beyond the 1024-byte block it reaches.
  void TrustTheCount() {
    zelmik::wire::Bytes record = zelmik::wire::GetDesktopNameRecord(1);
    COPYDATASTRUCT data{zelmik::CD_GETDESKTOPNAME, static_cast<DWORD>(record.size()), record.data()};
    auto count = static_cast<std::uint32_t>(SendMessageA(connector_->HostWnd(), WM_COPYDATA,
                                                         reinterpret_cast<WPARAM>(connector_->hWnd()),
                                                         reinterpret_cast<LPARAM>(&data)));
    zelmik::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, FAULTY_NAME));
    zelmik::MappedView view(mapping.Get(), FILE_MAP_READ);
    if (!view.Get()) return;
    const volatile unsigned char* text = static_cast<const unsigned char*>(view.Get());
    unsigned sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += text[i];
    lastSum_ = sum;
  }

  zelmik::Zelmik::Ptr connector_;
  bool ended_ = false;
  volatile unsigned lastSum_ = 0;
};

}  // namespace

int main() {
  Faulty plugin;
  if (!plugin.Start()) return 3;
  DWORD hostId = 0;
  GetWindowThreadProcessId(plugin.Host(), &hostId);
  zelmik::UniqueHandle host(FAULT == FAULT_ORPHAN ? nullptr : OpenProcess(SYNCHRONIZE, FALSE, hostId));
  HANDLE watched = host.Get();
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjects(watched ? 1 : 0, &watched, FALSE, INFINITE, QS_ALLINPUT);
    if (watched && woke == WAIT_OBJECT_0) return 4;  // the host is gone
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return 0;
      DispatchMessageA(&message);
    }
  }
}
