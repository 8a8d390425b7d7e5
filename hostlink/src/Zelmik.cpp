#include "zelmik/Zelmik.h"

#include <stdexcept>
#include <string>

#include "ConnectorWindow.h"
#include "ReplyBlock.h"
#include "zelmik/AnsiText.h"
#include "zelmik/Callback.h"
#include "zelmik/Protocol.h"
#include "zelmik/Wire.h"

namespace zelmik {

// Keeps the connector alive while one of its operations runs. When the owner
// let go of it meanwhile, the outermost operation deletes it on the way out;
// the handling of a host message answers the host first.
class Zelmik::OperationScope {
 public:
  explicit OperationScope(Zelmik& connector) : connector_(connector) { ++connector_.busy_; }
  ~OperationScope() {
    if (--connector_.busy_ != 0 || !connector_.released_) return;
    if (answersMessage_) ReplyMessage(answer_);
    delete &connector_;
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

void Zelmik::Deleter::operator()(Zelmik* connector) const { Release(connector); }

Zelmik::Ptr Zelmik::Create(ZelmikEvents* owner) { return Ptr(new Zelmik(owner)); }

Zelmik::Zelmik(ZelmikEvents* owner) : owner_(owner), window_(std::make_unique<ConnectorWindow>()) {}

Zelmik::~Zelmik() {
  released_ = false;  // the termination's own Disconnect must not delete again
  Disconnect(0);
}

void Zelmik::Release(Zelmik* connector) {
  if (!connector) return;
  connector->owner_ = nullptr;  // the owner is going away: no more events for it
  if (connector->busy_ > 0) {
    connector->released_ = true;
    return;
  }
  delete connector;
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
  return SendMessageA(hostWnd_, WM_COPYDATA, reinterpret_cast<WPARAM>(hWnd()),
                      reinterpret_cast<LPARAM>(&record));
}

// ---- Joining and leaving ----------------------------------------------------

bool Zelmik::Connect(std::wstring_view Name) {
  OperationScope scope(*this);
  ++joinsAndLeaves_;
  // The host would register a plugin that it can never reach.
  if (!hWnd()) return false;
  if (pluginId_ > 0) Disconnect(0);

  hostWnd_ = GetZelmikWindow();
  if (!hostWnd_) return false;

  // Subclass before asking the host: it may talk to us before it answers.
  Callback::AddSubclass(*this);

  if (Name.empty()) throw std::out_of_range("Connect: the plugin name is empty");
  const std::string ansiName = WideToAnsi(Name);

  // While the host decides, its messages reach our handlers. One that
  // disconnects removes the subclassing made above (and one that connects
  // replaces what this call set up), so the host's answer would make a
  // connector that looks connected and hears nothing. Give the number back.
  const HWND host = hostWnd_;
  const std::uint32_t before = joinsAndLeaves_;
  const auto answer = static_cast<std::int32_t>(SendRecord(CD_CONNECT, wire::NameRecord(ansiName)));
  if (joinsAndLeaves_ != before) {
    if (answer > 0) SendMessageA(host, MSG_DISCONNECT, static_cast<WPARAM>(answer), 0);
    return false;
  }
  pluginId_ = answer;
  if (pluginId_ <= 0) return false;

  replyBlock_ = std::make_unique<ReplyBlock>(ansiName);
  if (replyBlock_->IsMapped()) SendRecord(CD_SHAREDMEMORY, wire::NameRecord(ansiName));
  return true;
}

void Zelmik::Disconnect(std::int32_t Flags) {
  OperationScope scope(*this);
  const std::uint32_t before = ++joinsAndLeaves_;
  Callback::RemoveSubclass(*this);
  if (pluginId_ > 0) SendPlain(MSG_DISCONNECT, static_cast<WPARAM>(pluginId_), static_cast<LPARAM>(Flags));
  // A handler that ran while the host took the message in may have joined
  // again: the number, the block and the subclassing are then its own, and
  // releasing them here would leave a registration that nobody hears.
  if (joinsAndLeaves_ != before) return;
  ReleaseReplyBlock();
  pluginId_ = 0;
}

void Zelmik::ReleaseReplyBlock() {
  if (!replyBlock_) return;
  replyBlock_.reset();
  ++replyBlockGeneration_;
}

// ---- Requests -------------------------------------------------------------------

void Zelmik::SwitchDesktop(std::int16_t Desktop, std::int16_t Flags) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  const std::int16_t plugin = wire::NarrowToInt16(pluginId_);
  SendPlain(MSG_SWITCHDESKTOP, static_cast<WPARAM>(wire::MakeLong(Flags, plugin)),
            static_cast<LPARAM>(static_cast<std::int32_t>(Desktop)));
}

std::int16_t Zelmik::CurrentDesktop() {
  if (pluginId_ <= 0) return 0;
  OperationScope scope(*this);
  return wire::NarrowToInt16(static_cast<std::int32_t>(SendPlain(MSG_GETCURRENTDESKTOP, 0, 0)));
}

std::int16_t Zelmik::DesktopCount() {
  if (pluginId_ <= 0) return 0;
  OperationScope scope(*this);
  return wire::NarrowToInt16(static_cast<std::int32_t>(SendPlain(MSG_GETDESKTOPCOUNT, 0, 0)));
}

std::wstring Zelmik::GetDesktopName(std::int32_t Desktop) {
  if (pluginId_ <= 0 || !HasReplyBlock()) return {};
  OperationScope scope(*this);
  const wire::Bytes record = wire::GetDesktopNameRecord(Desktop);
  return TextRequest(CD_GETDESKTOPNAME, record.data(), record.size());
}

std::wstring Zelmik::LanguageFile() {
  if (pluginId_ <= 0 || !HasReplyBlock()) return {};
  OperationScope scope(*this);
  const wire::Bytes record = wire::GetLanguageFileRecord();
  return TextRequest(CD_GETLANGUAGEFILE, record.data(), record.size());
}

std::wstring Zelmik::TextRequest(std::uint32_t code, const void* payload, std::size_t size) {
  const std::uint32_t generation = replyBlockGeneration_;
  const auto n = static_cast<std::int32_t>(SendRecord(code, payload, size));
  // A handler may have disconnected during the wait: the block we asked for
  // is gone then, and a new one holds no answer to this request.
  if (generation != replyBlockGeneration_ || !HasReplyBlock()) return {};
  const auto block = replyBlock_->Bytes();
  return AnsiToWide(block.first(wire::TextAnswerLength(n, block.size())));
}

void Zelmik::SetDesktopWallpaper(std::int32_t Desktop, std::wstring_view Wallpaper, std::int32_t Style,
                                 std::int32_t Force) {
  if (pluginId_ == 0) return;
  OperationScope scope(*this);
  // On Windows a wchar_t is one UTF-16 code unit, but it is not a char16_t:
  // the units are copied one by one rather than read through the other type.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  const std::u16string units(Wallpaper.begin(), Wallpaper.end());
  SendRecord(CD_SETDESKTOPWALLPAPER, wire::SetDesktopWallpaperRecord(Desktop, units, Style, Force));
}

void Zelmik::SetSwitchingException(HWND hWnd, std::int32_t ExceptionType) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendPlain(MSG_SETSWITCHINGEXCEPTION, reinterpret_cast<WPARAM>(hWnd), static_cast<LPARAM>(ExceptionType));
}

std::optional<std::int32_t> Zelmik::GetSwitchingException(HWND hWnd) {
  if (pluginId_ <= 0) return std::nullopt;
  OperationScope scope(*this);
  return static_cast<std::int32_t>(SendPlain(MSG_GETSWITCHINGEXCEPTION, reinterpret_cast<WPARAM>(hWnd), 0));
}

void Zelmik::RegisterIntegerOption(std::int32_t ID, std::wstring_view Name) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendRecord(CD_REGISTEROPTION, wire::RegisterOptionRecord(OPT_INTEGER, ID, WideToAnsi(Name)));
}

void Zelmik::RegisterStringOption(std::int32_t ID, std::wstring_view Name) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendRecord(CD_REGISTEROPTION, wire::RegisterOptionRecord(OPT_STRING, ID, WideToAnsi(Name)));
}

void Zelmik::SetIntegerOption(std::int32_t ID, std::int32_t Value) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendRecord(CD_SETOPTION, wire::SetIntegerOptionRecord(ID, Value));
}

void Zelmik::SetStringOption(std::int32_t ID, std::wstring_view Value) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendRecord(CD_SETOPTION, wire::SetStringOptionRecord(ID, WideToAnsi(Value)));
}

void Zelmik::LoadSettings() {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendPlain(MSG_LOADSETTINGS, static_cast<WPARAM>(pluginId_), 0);
}

void Zelmik::SaveSettings() {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendPlain(MSG_SAVESETTINGS, static_cast<WPARAM>(pluginId_), 0);
}

void Zelmik::RegisterHotkey(std::int32_t ID, std::wstring_view Name) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendRecord(CD_REGISTERHOTKEY, wire::RegisterHotkeyRecord(ID, WideToAnsi(Name)));
}

void Zelmik::InsertMainMenuItem(std::int32_t ID, std::wstring_view Name, HICON hIcon) {
  if (pluginId_ <= 0) return;
  OperationScope scope(*this);
  SendRecord(CD_INSERTMAINMENUITEM,
             wire::InsertMainMenuItemRecord(ID, static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(hIcon)),
                                            WideToAnsi(Name)));
}

bool Zelmik::Portable() {
  if (pluginId_ <= 0) return false;
  OperationScope scope(*this);
  return SendPlain(MSG_GETPORTABLE, 0, 0) == 1;
}

// ---- Host notifications ---------------------------------------------------------

LRESULT Zelmik::HandleMessage(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  OperationScope scope(*this);
  scope.SetAnswer(0);  // what the host gets if a handler destroys us and then fails
  const auto w = static_cast<std::uint32_t>(wParam);
  const auto l = static_cast<std::uint32_t>(lParam);
  const auto wholeW = static_cast<std::int32_t>(wParam);
  LRESULT answer = 0;
  switch (uMsg) {
    case NTF_SWITCHING: {
      const wire::SwitchArgs a = wire::DecodeSwitch(w, l);
      if (owner_) owner_->Switching(a.FromDesktop, a.ToDesktop, a.Flags, a.Trigger);
      break;
    }
    case NTF_SWITCHED: {
      const wire::SwitchArgs a = wire::DecodeSwitch(w, l);
      if (owner_) owner_->Switched(a.FromDesktop, a.ToDesktop, a.Flags, a.Trigger);
      break;
    }
    case NTF_SWITCHREQUEST: {
      const wire::SwitchArgs a = wire::DecodeSwitch(w, l);
      std::int32_t ReturnValue = 0;
      if (owner_) owner_->SwitchRequest(a.FromDesktop, a.ToDesktop, a.Flags, a.Trigger, ReturnValue);
      answer = ReturnValue;
      break;
    }
    case NTF_SHUTDOWN:
      if (owner_) owner_->Shutdown();
      break;
    case NTF_LOAD:
      if (owner_) owner_->Load();
      break;
    case NTF_HOTKEY:
      if (owner_) owner_->Hotkey(wholeW);
      break;
    case NTF_CONFIGURE:
      if (owner_) owner_->Configure();
      break;
    case NTF_MENUCOMMAND:
      if (owner_) owner_->MenuCommand(wholeW);
      break;
    case NTF_DESKTOPCOUNTCHANGED:
      if (owner_) owner_->DesktopCountChanged(wholeW);
      break;
    case NTF_POWEREVENT:
      if (owner_) owner_->PowerEvent(wholeW, static_cast<std::int32_t>(lParam));
      break;
    case WM_COPYDATA:
      answer = HandleCopyData(wParam, lParam);
      break;
    default:
      break;
  }
  scope.SetAnswer(answer);
  return answer;
}

LRESULT Zelmik::HandleCopyData(WPARAM wParam, LPARAM lParam) {
  // Only the host's records count; anything else is not even read.
  if (reinterpret_cast<HWND>(wParam) != hostWnd_ || hostWnd_ == nullptr || lParam == 0) return 0;
  const COPYDATASTRUCT record = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (record.dwData != CD_OPTIONVALUE) return 0;
  if (record.cbData != 0 && record.lpData == nullptr) return 0;

  const wire::ByteView bytes(static_cast<const std::uint8_t*>(record.lpData), record.cbData);
  const wire::OptionValue option = wire::ParseOptionValue(bytes);
  switch (option.kind) {
    case wire::OptionValue::Kind::Integer:
      if (owner_) owner_->IntegerOptionValue(option.id, option.value);
      break;
    case wire::OptionValue::Kind::String: {
      std::wstring Value = AnsiToWide(option.text);
      if (owner_) owner_->StringOptionValue(option.id, Value);
      break;
    }
    case wire::OptionValue::Kind::None:
      break;
  }
  return 0;
}

}  // namespace zelmik
