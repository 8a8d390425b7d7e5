#include "HostWindow.h"

#include <exception>

#include "Format.h"
#include "zelmik/Protocol.h"
#include "zelmik/internal/WindowTable.h"

namespace hostsim {
namespace {

// The host window's object is found here, never through anything a plugin
// can write (the window's user data, a WM_NCCREATE's parameters).
constinit zelmik::internal::WindowTable<HostWindow> hostWindows;

namespace wire = zelmik::wire;

// What the checker judges in a request besides its number: the names
// registered, the option's type, the desktop named. Read from the request's
// own bytes, within cbData, before it is served.
void ReadFacts(RequestRecord& served, UINT message, std::uint32_t code, LPARAM lParam, std::int32_t desktops) {
  if (message == zelmik::MSG_SWITCHDESKTOP) {
    served.desktop = static_cast<std::int32_t>(lParam);
    served.desktopCount = desktops;
    return;
  }
  if (message != WM_COPYDATA || !lParam) return;
  const auto& record = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (record.cbData > 0 && !record.lpData) return;
  const wire::ByteView payload(static_cast<const std::uint8_t*>(record.lpData), record.cbData);
  switch (code) {
    case zelmik::CD_REGISTEROPTION:
      if (auto option = wire::ParseOptionRecord(payload)) {
        served.optionType = option->type;
        served.id = option->id;
        served.name.assign(option->rest.begin(), option->rest.end());
      }
      break;
    case zelmik::CD_REGISTERHOTKEY:
      if (auto hotkey = wire::ParseRegisterHotkey(payload)) {
        served.id = hotkey->id;
        served.name = hotkey->text;
      }
      break;
    case zelmik::CD_INSERTMAINMENUITEM:
      if (auto item = wire::ParseInsertMainMenuItem(payload)) {
        served.id = item->id;
        served.name = item->name;
      }
      break;
    case zelmik::CD_GETDESKTOPNAME:
      if (auto query = wire::ParseGetDesktopName(payload)) {
        served.desktop = query->desktop;
        served.desktopCount = desktops;
      }
      break;
    default: break;
  }
}

}  // namespace

// One job handed from the script thread. Shared, so that a job that
// overran its time on the window thread never writes into a gone frame.
struct HostWindow::Work {
  std::function<bool()> job;
  bool ok = false;
};

HostWindow::HostWindow(const Options& options, Transcript& transcript, Launcher& launcher)
    : transcript_(transcript),
      launcher_(launcher),
      className_(options.windowClass.empty() ? zelmik::HOST_WINDOW_CLASS : options.windowClass),
      state_(options, transcript),
      notifier_(state_, hWnd_),
      server_(state_, notifier_, hWnd_),
      commands_(state_, notifier_, launcher) {
  state_.LoadSettingsFile();
  WNDCLASSA wc{};
  wc.lpfnWndProc = &zelmik::internal::WindowProcedure<HostWindow, hostWindows, &HostWindow::OnWindowMessage>;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className_.c_str();
  if (!RegisterClassA(&wc)) return;
  // Top-level and hidden: plugins find it with FindWindowA by class and title.
  // Its WM_NCCREATE sets hWnd_ for the messages of the creation; a window
  // that Windows made and then destroyed (no display, say) is no window.
  hWnd_ = hostWindows.Create(this, [this] {
    return CreateWindowExA(0, className_.c_str(), zelmik::HOST_WINDOW_TITLE, WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 100,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  });
  if (hWnd_) transcript_.Note("host window " + HexHandle(hWnd_) + " class=\"" + className_ + "\"");
}

HostWindow::~HostWindow() {
  DestroyOwnWindow();
  hostWindows.Unbind(this);
  UnregisterClassA(className_.c_str(), GetModuleHandleA(nullptr));
}

std::optional<bool> HostWindow::RunCommand(const Command& command, DWORD limitMs) {
  return RunOnWindowThread([this, command] { return commands_.Execute(command); }, limitMs);
}

std::optional<bool> HostWindow::WithTestHooks(std::function<void(TestHooks&)> change, DWORD limitMs) {
  return RunOnWindowThread(
      [this, change = std::move(change)] {
        change(state_.hooks);
        return true;
      },
      limitMs);
}

std::optional<bool> HostWindow::RunOnWindowThread(std::function<bool()> job, DWORD limitMs) {
  auto work = std::make_shared<Work>();
  work->job = std::move(job);
  // The message carries a ticket, not the job: any program can send this
  // window a message, and the window thread runs only what is in this table.
  std::uint32_t ticket = 0;
  {
    std::lock_guard lock(handedMutex_);
    ticket = ++lastTicket_;
    handed_[ticket] = work;
  }
  DWORD_PTR result = 0;
  const bool answered = SendMessageTimeoutA(hWnd_, kRunCommand, 0, static_cast<LPARAM>(ticket), SMTO_NORMAL, limitMs,
                                            &result) != 0;
  if (!answered) {
    TakeHanded(ticket);  // a job not yet taken when the time is up never runs
    return std::nullopt;
  }
  return work->ok;
}

std::shared_ptr<HostWindow::Work> HostWindow::TakeHanded(std::uint32_t ticket) {
  std::lock_guard lock(handedMutex_);
  auto found = handed_.find(ticket);
  if (found == handed_.end()) return nullptr;
  std::shared_ptr<Work> work = std::move(found->second);
  handed_.erase(found);
  return work;
}

void HostWindow::Close() {
  closing_ = true;
  PostMessageA(hWnd_, kClose, 0, 0);
}

void HostWindow::DestroyOwnWindow() {
  if (!hWnd_) return;
  destroying_ = true;
  DestroyWindow(hWnd_);
  destroying_ = false;
}

LRESULT HostWindow::OnWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) hWnd_ = hWnd;  // bound just now
  // Only the simulator destroys its window; the same messages from a plugin
  // would end the session.
  if ((uMsg == WM_DESTROY || uMsg == WM_NCDESTROY) && !destroying_) return 0;
  LRESULT result = 0;
  try {
    result = HandleMessage(uMsg, wParam, lParam);
  } catch (const std::exception& error) {
    transcript_.Problem(std::string("message ") + std::to_string(uMsg) + " failed: " + error.what());
  } catch (...) {
    transcript_.Problem("message " + std::to_string(uMsg) + " failed");
  }
  if (uMsg == WM_NCDESTROY) {
    hostWindows.Unbind(this);
    hWnd_ = nullptr;
  }
  return result;
}

template <typename Serve>
LRESULT HostWindow::Logged(UINT message, std::uint32_t code, WPARAM wParam, LPARAM lParam, Serve serve) {
  const std::size_t index = state_.requests.Open(message, code);
  const Transcript::Cursor printed = transcript_.End();
  Plugin* sender = message == WM_COPYDATA ? state_.plugins.FindByWindow(reinterpret_cast<HWND>(wParam)) : nullptr;
  RequestRecord served;
  if (sender) served.plugin = sender->number;
  // A plugin that asks to register has started as a plugin should, whatever the answer.
  if (message == WM_COPYDATA && code == zelmik::CD_CONNECT) launcher_.AskedToRegister(reinterpret_cast<HWND>(wParam));
  ReadFacts(served, message, code, lParam, static_cast<std::int32_t>(state_.desktops.size()));
  const LRESULT result = serve();
  // What the host made of it, from its own state: the line the server printed
  // for it comes first, and says only whether it was a "! " line.
  if (auto line = transcript_.FirstReceived(printed)) {
    served.accepted = line->first == LineKind::Request;
    served.line = line->second;
  }
  switch (message) {
    case WM_COPYDATA:
      if (code == zelmik::CD_CONNECT && served.accepted && result > 0) {
        if (const Plugin* plugin = state_.plugins.Find(static_cast<std::int32_t>(result))) {
          served.plugin = plugin->number;
          served.name = plugin->name;
          served.window = plugin->window;
          served.processId = plugin->processId;
        }
      } else if (code == zelmik::CD_SHAREDMEMORY && sender && served.accepted) {
        served.name = sender->replyBlock.value_or(std::string());
      }
      break;
    case zelmik::MSG_SWITCHDESKTOP: served.plugin = static_cast<std::int32_t>(HIWORD(wParam)); break;
    case zelmik::MSG_LOADSETTINGS:
    case zelmik::MSG_SAVESETTINGS:
    case zelmik::MSG_DISCONNECT: served.plugin = static_cast<std::int32_t>(wParam); break;
    default: break;
  }
  state_.requests.Close(index, std::move(served));
  return result;
}

LRESULT HostWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_COPYDATA:
      if (!lParam)
        return Logged(uMsg, 0, wParam, lParam, [&]() -> LRESULT {
          transcript_.Problem("WM_COPYDATA without a record");
          return 0;
        });
      {
        const auto& record = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        LRESULT result = Logged(uMsg, static_cast<std::uint32_t>(record.dwData), wParam, lParam,
                                [&] { return server_.OnRecord(reinterpret_cast<HWND>(wParam), record); });
        server_.AfterRequest(uMsg, record.dwData);
        return result;
      }
    case kRunCommand:
      if (std::shared_ptr<Work> work = TakeHanded(static_cast<std::uint32_t>(lParam))) work->ok = work->job();
      return 0;
    case RequestServer::kDeliverOptions: server_.DeliverOptions(static_cast<std::int32_t>(wParam)); return 0;
    case kClose:
      if (closing_) DestroyOwnWindow();  // Close was called, not merely its message sent
      return 0;
    case WM_CLOSE: return 0;  // only the script ends the host
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default:
      if (uMsg >= WM_USER && uMsg < WM_APP) {
        LRESULT result = Logged(uMsg, 0, wParam, lParam, [&] { return server_.OnPlainRequest(uMsg, wParam, lParam); });
        server_.AfterRequest(uMsg, 0);
        return result;
      }
      return DefWindowProcA(hWnd_, uMsg, wParam, lParam);
  }
}

}  // namespace hostsim
