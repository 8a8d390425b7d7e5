#include "zelmik/Zelmik.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "ConnectorWindow.h"
#include "ReplyBlock.h"
#include "zelmik/AnsiText.h"
#include "zelmik/Callback.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"
#include "zelmik/internal/ReportLine.h"

namespace zelmik {

// Keeps the connector alive while one of its operations runs, and finishes
// what the owner asked for meanwhile once the outermost one returns: a leave
// (the connector disconnects) or a release (it is deleted, which
// disconnects). The handling of a host message answers the host first.
class Zelmik::OperationScope {
 public:
  explicit OperationScope(Zelmik& connector) : connector_(connector) { ++connector_.busy_; }
  ~OperationScope() {
    if (--connector_.busy_ != 0) return;
    if (!connector_.released_ && connector_.phase_ != Phase::Leaving) return;
    if (answersMessage_) ReplyMessage(answer_);
    if (connector_.released_) {
      delete &connector_;
    } else {
      connector_.Disconnect(0);
    }
  }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

  void SetAnswer(LRESULT answer) {
    answersMessage_ = true;
    answer_ = answer;
  }

 private:
  Zelmik& connector_;
  bool answersMessage_ = false;
  LRESULT answer_ = 0;
};

namespace {

// A window procedure hands the thread's last error back as it found it:
// whatever the handlers did to it must not pass for the error of the
// request that their message interrupted.
class LastErrorKept {
 public:
  LastErrorKept() : error_(GetLastError()) {}
  ~LastErrorKept() { SetLastError(error_); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  DWORD error_;
};

}  // namespace

void Zelmik::Deleter::operator()(Zelmik* connector) const { Release(connector); }

Zelmik::Ptr Zelmik::Create(ZelmikEvents* owner) { return Ptr(new Zelmik(owner)); }

Zelmik::Zelmik(ZelmikEvents* owner)
    : owner_(owner),
      window_(std::make_unique<ConnectorWindow>()),
      thread_(GetCurrentThreadId()),
      diagnostics_(&WriteToDebugger) {}

Zelmik::~Zelmik() {
  released_ = false;  // the termination's own Disconnect must not delete again
  Disconnect(0);
}

void Zelmik::Release(Zelmik* connector) {
  if (!connector) return;
  if (GetCurrentThreadId() != connector->thread_) {
    // Only the connector's own thread can take its window and its subclass
    // down, and only it may write what that thread reads: freed from here,
    // both would stay and lead the host's next message to freed memory. It
    // is left exactly as it is instead: a leak, not a crash.
    connector->Report("the connector was destroyed from another thread", "; it was left in place, not freed");
    return;
  }
  connector->owner_ = nullptr;  // the owner is going away: no more events for it
  if (connector->busy_ > 0) {
    // Inert until the outermost operation returns; a Connect that waits for
    // the host finds the phase changed and gives its number back.
    connector->released_ = true;
    connector->phase_ = Phase::Leaving;
    return;
  }
  delete connector;
}

// ---- Diagnostics ------------------------------------------------------------------

using internal::ReportLine;

void Zelmik::WriteToDebugger(void* /*context*/, std::string_view line) {
  ReportLine text;
  text << "Zelmik: " << line << "\n";
  OutputDebugStringA(text.CString());
}

void Zelmik::SetDiagnostics(Diagnostics sink, void* context) {
  diagnostics_ = sink;
  diagnosticsContext_ = context;
}

void Zelmik::Report(std::string_view a, std::string_view b, std::string_view c, std::string_view d) const noexcept {
  try {
    ReportLine line;
    line << a << b << c << d;
    if (diagnostics_) diagnostics_(diagnosticsContext_, line.View());
  } catch (...) {
    // A report must never become a second fault.
  }
}

bool Zelmik::OnOwnThread(const char* operation) const {
  if (GetCurrentThreadId() == thread_) return true;
  Report(operation, " called from another thread; nothing was sent");
  return false;
}

HWND Zelmik::hWnd() const { return window_->Handle(); }

bool Zelmik::HasReplyBlock() const { return replyBlock_ && replyBlock_->IsMapped(); }

HWND Zelmik::GetZelmikWindow() const {
  if (HWND found = FindWindowA(HOST_WINDOW_CLASS, HOST_WINDOW_TITLE)) return found;
  return FindWindowA(HOST_WINDOW_CLASS_ALT, HOST_WINDOW_TITLE);
}

LRESULT Zelmik::SendPlain(UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(hostWnd_, message, wParam, lParam);
}

LRESULT Zelmik::SendRecord(std::uint32_t code, const void* payload, std::size_t size) {
  COPYDATASTRUCT record{};
  record.dwData = code;
  record.cbData = static_cast<DWORD>(size);
  record.lpData = const_cast<void*>(payload);
  return SendMessageA(hostWnd_, WM_COPYDATA, HandleParam(hWnd()), reinterpret_cast<LPARAM>(&record));
}

// ---- Joining and leaving ----------------------------------------------------

ConnectionState Zelmik::State() const {
  switch (phase_) {
    case Phase::Idle: return ConnectionState::Idle;
    case Phase::HostNotFound: return ConnectionState::HostNotFound;
    case Phase::Joining:
    case Phase::Refused: return ConnectionState::Refused;
    case Phase::Connected: return ConnectionState::Connected;
    case Phase::Leaving: return ConnectionState::Leaving;
  }
  return ConnectionState::Idle;
}

bool Zelmik::Connect(std::wstring_view Name) {
  if (!OnOwnThread("Connect")) return false;
  OperationScope scope(*this);
  registrationError_ = ERROR_SUCCESS;
  // The host would register a plugin that it can never reach.
  if (!hWnd()) return false;
  // Also a leave that has not run yet: joining again replaces it.
  if (pluginId_ > 0) Disconnect(0);

  hostWnd_ = GetZelmikWindow();
  if (!hostWnd_) {
    phase_ = Phase::HostNotFound;
    return false;
  }

  // Subclass before asking the host: it may talk to us before it answers.
  Callback::AddSubclass(*this);
  phase_ = Phase::Refused;  // until the host has accepted

  if (Name.empty()) throw std::out_of_range("Connect: the plugin name is empty");
  const std::string ansiName = WideToAnsi(Name);

  // While the host decides, its messages reach our handlers. One that
  // disconnects removes the subclassing made above, one that leaves or lets
  // go asks for that, and one that connects replaces what this call set up:
  // the host's answer would make a connector that looks connected and hears
  // nothing. Each of them changes the phase; the number is then given back.
  const HWND host = hostWnd_;
  const auto registration = wire::NameRecord(ansiName);
  phase_ = Phase::Joining;
  // SendMessageA leaves the last error alone when it succeeds: clear it, so
  // that an error read after a 0 answer is this request's (the connector's
  // own handlers that run during the wait give the error back as they found
  // it).
  SetLastError(ERROR_SUCCESS);
  const auto answer = static_cast<std::int32_t>(SendRecord(CD_CONNECT, registration));
  if (answer == 0) registrationError_ = GetLastError();
  if (phase_ != Phase::Joining) {
    if (answer > 0) SendMessageA(host, MSG_DISCONNECT, static_cast<WPARAM>(answer), 0);
    return false;
  }
  pluginId_ = answer;
  if (pluginId_ <= 0) {
    phase_ = Phase::Refused;
    return false;
  }
  phase_ = Phase::Connected;

  replyBlock_ = std::make_unique<ReplyBlock>(ansiName);
  ++replyBlocksMade_;
  if (replyBlock_->IsMapped()) SendRecord(CD_SHAREDMEMORY, wire::NameRecord(ansiName));
  // A handler that ran while the host took the block in may have left.
  return phase_ == Phase::Connected;
}

void Zelmik::Disconnect(std::int32_t Flags) {
  if (!OnOwnThread("Disconnect")) return;
  LeaveNow(Flags, std::nullopt);
}

void Zelmik::DisconnectWithin(DWORD milliseconds, std::int32_t Flags) {
  if (!OnOwnThread("DisconnectWithin")) return;
  LeaveNow(Flags, milliseconds);
}

void Zelmik::LeaveNow(std::int32_t Flags, std::optional<DWORD> limit) {
  OperationScope scope(*this);
  Callback::RemoveSubclass(*this);
  // Everything the registration held is taken first: whatever runs while
  // the host takes the message in (another window's handler that leaves or
  // joins) finds no number to hand back a second time, and what it joins
  // with is its own. The old block goes after the host has heard.
  const std::int32_t id = std::exchange(pluginId_, 0);
  const std::unique_ptr<ReplyBlock> block = std::move(replyBlock_);
  phase_ = Phase::Idle;
  if (id <= 0) return;
  const auto wParam = static_cast<WPARAM>(id);
  const auto lParam = static_cast<LPARAM>(Flags);
  if (limit) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(hostWnd_, MSG_DISCONNECT, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_NORMAL, *limit, &ignored);
  } else {
    SendPlain(MSG_DISCONNECT, wParam, lParam);
  }
}

void Zelmik::Leave() {
  if (!OnOwnThread("Leave")) return;
  if (busy_ == 0) {
    Disconnect(0);
    return;
  }
  // Inside one of our own operations: the host hears of it once that has
  // returned (and a host message has been answered); until then the
  // connector is inert.
  phase_ = Phase::Leaving;
}

// ---- Requests -------------------------------------------------------------------

bool Zelmik::MaySend(const char* operation, Guard guard) {
  if (!OnOwnThread(operation)) return false;
  switch (guard) {
    case Guard::Connected: return phase_ == Phase::Connected;
    case Guard::ConnectedWithReplyBlock: return phase_ == Phase::Connected && HasReplyBlock();
    case Guard::Registered: return phase_ != Phase::Leaving && pluginId_ != 0;
  }
  return false;
}

WPARAM Zelmik::PluginParam() const { return static_cast<WPARAM>(pluginId_); }

// A window handle in a wParam travels as its low 32 bits, zero-extended in a
// 64-bit plugin, as a 32-bit host would send it.
WPARAM Zelmik::HandleParam(HWND window) {
  return static_cast<WPARAM>(wire::HandleOnWire(reinterpret_cast<UINT_PTR>(window)));
}

void Zelmik::SwitchDesktop(std::int16_t Desktop, std::int16_t Flags) {
  Request("SwitchDesktop", Guard::Connected, [&] {
    const std::int16_t plugin = wire::NarrowToInt16(pluginId_);
    SendPlain(MSG_SWITCHDESKTOP, static_cast<WPARAM>(wire::MakeLong(Flags, plugin)),
              static_cast<LPARAM>(static_cast<std::int32_t>(Desktop)));
  });
}

std::int16_t Zelmik::CurrentDesktop() {
  return Request("CurrentDesktop", Guard::Connected, std::int16_t{0}, [&] {
    return wire::NarrowToInt16(static_cast<std::int32_t>(SendPlain(MSG_GETCURRENTDESKTOP, 0, 0)));
  });
}

std::int16_t Zelmik::DesktopCount() {
  return Request("DesktopCount", Guard::Connected, std::int16_t{0},
                 [&] { return wire::NarrowToInt16(static_cast<std::int32_t>(SendPlain(MSG_GETDESKTOPCOUNT, 0, 0))); });
}

std::wstring Zelmik::GetDesktopName(std::int32_t Desktop) {
  return Request("GetDesktopName", Guard::ConnectedWithReplyBlock, std::wstring(),
                 [&] { return TextRequest(CD_GETDESKTOPNAME, wire::GetDesktopNameRecord(Desktop)); });
}

std::wstring Zelmik::LanguageFile() {
  return Request("LanguageFile", Guard::ConnectedWithReplyBlock, std::wstring(),
                 [&] { return TextRequest(CD_GETLANGUAGEFILE, wire::GetLanguageFileRecord()); });
}

std::wstring Zelmik::TextRequest(std::uint32_t code, const wire::Bytes& record) {
  const std::uint32_t askedOf = replyBlocksMade_;
  const auto n = static_cast<std::int32_t>(SendRecord(code, record));
  // A handler may have disconnected during the wait: the block we asked for
  // is gone then, and a new one holds no answer to this request.
  if (askedOf != replyBlocksMade_ || !HasReplyBlock()) return {};
  const auto block = replyBlock_->Bytes();
  return AnsiToWide(block.first(wire::TextAnswerLength(n, block.size())));
}

void Zelmik::SetDesktopWallpaper(std::int32_t Desktop, std::wstring_view Wallpaper, std::int32_t Style,
                                 std::int32_t Force) {
  Request("SetDesktopWallpaper", Guard::Registered, [&] {
    // On Windows a wchar_t is one UTF-16 code unit, but it is not a char16_t:
    // the units are copied one by one rather than read through the other type.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const std::u16string units(Wallpaper.begin(), Wallpaper.end());
    SendRecord(CD_SETDESKTOPWALLPAPER, wire::SetDesktopWallpaperRecord(Desktop, units, Style, Force));
  });
}

void Zelmik::SetSwitchingException(HWND hWnd, std::int32_t ExceptionType) {
  Request("SetSwitchingException", Guard::Connected,
          [&] { SendPlain(MSG_SETSWITCHINGEXCEPTION, HandleParam(hWnd), static_cast<LPARAM>(ExceptionType)); });
}

std::optional<std::int32_t> Zelmik::GetSwitchingException(HWND hWnd) {
  return Request("GetSwitchingException", Guard::Connected, std::optional<std::int32_t>(), [&] {
    return std::optional<std::int32_t>(
        static_cast<std::int32_t>(SendPlain(MSG_GETSWITCHINGEXCEPTION, HandleParam(hWnd), 0)));
  });
}

void Zelmik::RegisterIntegerOption(std::int32_t ID, std::wstring_view Name) {
  Request("RegisterIntegerOption", Guard::Connected,
          [&] { SendRecord(CD_REGISTEROPTION, wire::RegisterOptionRecord(OPT_INTEGER, ID, WideToAnsi(Name))); });
}

void Zelmik::RegisterStringOption(std::int32_t ID, std::wstring_view Name) {
  Request("RegisterStringOption", Guard::Connected,
          [&] { SendRecord(CD_REGISTEROPTION, wire::RegisterOptionRecord(OPT_STRING, ID, WideToAnsi(Name))); });
}

void Zelmik::SetIntegerOption(std::int32_t ID, std::int32_t Value) {
  Request("SetIntegerOption", Guard::Connected,
          [&] { SendRecord(CD_SETOPTION, wire::SetIntegerOptionRecord(ID, Value)); });
}

void Zelmik::SetStringOption(std::int32_t ID, std::wstring_view Value) {
  Request("SetStringOption", Guard::Connected,
          [&] { SendRecord(CD_SETOPTION, wire::SetStringOptionRecord(ID, WideToAnsi(Value))); });
}

void Zelmik::LoadSettings() {
  Request("LoadSettings", Guard::Connected, [&] { SendPlain(MSG_LOADSETTINGS, PluginParam(), 0); });
}

void Zelmik::SaveSettings() {
  Request("SaveSettings", Guard::Connected, [&] { SendPlain(MSG_SAVESETTINGS, PluginParam(), 0); });
}

void Zelmik::RegisterHotkey(std::int32_t ID, std::wstring_view Name) {
  Request("RegisterHotkey", Guard::Connected,
          [&] { SendRecord(CD_REGISTERHOTKEY, wire::RegisterHotkeyRecord(ID, WideToAnsi(Name))); });
}

void Zelmik::InsertMainMenuItem(std::int32_t ID, std::wstring_view Name, HICON hIcon) {
  Request("InsertMainMenuItem", Guard::Connected, [&] {
    const std::uint32_t icon = wire::HandleOnWire(reinterpret_cast<UINT_PTR>(hIcon));
    SendRecord(CD_INSERTMAINMENUITEM, wire::InsertMainMenuItemRecord(ID, icon, WideToAnsi(Name)));
  });
}

bool Zelmik::Portable() {
  return Request("Portable", Guard::Connected, false, [&] { return SendPlain(MSG_GETPORTABLE, 0, 0) == 1; });
}

// ---- Host notifications ---------------------------------------------------------

LRESULT Zelmik::HandleMessage(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!OnOwnThread("HandleMessage")) return 0;
  // Nobody to tell, or leaving: every message is answered 0 unread.
  if (!owner_ || phase_ == Phase::Leaving) return 0;
  const LastErrorKept lastError;
  OperationScope scope(*this);
  scope.SetAnswer(0);           // what the host gets if a handler leaves and then fails
  const char* event = nullptr;  // the handler that runs, named should it throw
  try {
    const LRESULT answer = RaiseEvent(uMsg, wParam, lParam, event);
    scope.SetAnswer(answer);
    return answer;
  } catch (const std::exception& error) {
    if (event) Report("the ", event, " handler threw: ", error.what());
    throw;
  } catch (...) {
    if (event) Report("the ", event, " handler threw something that is not a std::exception");
    throw;
  }
}

LRESULT Zelmik::RaiseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam, const char*& event) {
  const auto w = static_cast<std::uint32_t>(wParam);
  const auto l = static_cast<std::uint32_t>(lParam);
  const auto wholeW = static_cast<std::int32_t>(wParam);
  switch (uMsg) {
    case NTF_SWITCHING: {
      const wire::SwitchArgs a = wire::DecodeSwitch(w, l);
      event = "Switching";
      owner_->Switching(a.FromDesktop, a.ToDesktop, a.Flags, a.Trigger);
      return 0;
    }
    case NTF_SWITCHED: {
      const wire::SwitchArgs a = wire::DecodeSwitch(w, l);
      event = "Switched";
      owner_->Switched(a.FromDesktop, a.ToDesktop, a.Flags, a.Trigger);
      return 0;
    }
    case NTF_SWITCHREQUEST: {
      const wire::SwitchArgs a = wire::DecodeSwitch(w, l);
      std::int32_t ReturnValue = 0;
      event = "SwitchRequest";
      owner_->SwitchRequest(a.FromDesktop, a.ToDesktop, a.Flags, a.Trigger, ReturnValue);
      return ReturnValue;
    }
    case NTF_SHUTDOWN:
      event = "Shutdown";
      owner_->Shutdown();
      return 0;
    case NTF_LOAD:
      event = "Load";
      owner_->Load();
      return 0;
    case NTF_HOTKEY:
      event = "Hotkey";
      owner_->Hotkey(wholeW);
      return 0;
    case NTF_CONFIGURE:
      event = "Configure";
      owner_->Configure();
      return 0;
    case NTF_MENUCOMMAND:
      event = "MenuCommand";
      owner_->MenuCommand(wholeW);
      return 0;
    case NTF_DESKTOPCOUNTCHANGED:
      event = "DesktopCountChanged";
      owner_->DesktopCountChanged(wholeW);
      return 0;
    case NTF_POWEREVENT:
      event = "PowerEvent";
      owner_->PowerEvent(wholeW, static_cast<std::int32_t>(lParam));
      return 0;
    case WM_COPYDATA: return HandleCopyData(wParam, lParam, event);
    default: return 0;
  }
}

LRESULT Zelmik::HandleCopyData(WPARAM wParam, LPARAM lParam, const char*& event) {
  // Only the host's records count; anything else is not even read.
  if (!hostWnd_ || !wire::SameHandleOnWire(wParam, reinterpret_cast<UINT_PTR>(hostWnd_)) || lParam == 0) return 0;
  const COPYDATASTRUCT record = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (record.dwData != CD_OPTIONVALUE) return 0;
  if (record.cbData != 0 && record.lpData == nullptr) return 0;

  const wire::ByteView bytes(static_cast<const std::uint8_t*>(record.lpData), record.cbData);
  const wire::OptionValue option = wire::ParseOptionValue(bytes);
  switch (option.kind) {
    case wire::OptionValue::Kind::Integer:
      event = "IntegerOptionValue";
      owner_->IntegerOptionValue(option.id, option.value);
      break;
    case wire::OptionValue::Kind::String: {
      std::wstring Value = AnsiToWide(option.text);
      event = "StringOptionValue";
      owner_->StringOptionValue(option.id, Value);
      break;
    }
    case wire::OptionValue::Kind::None: break;
  }
  return 0;
}

}  // namespace zelmik
