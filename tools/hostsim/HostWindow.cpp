#include "HostWindow.h"

#include <exception>

#include "Format.h"
#include "zelmik/Protocol.h"

namespace hostsim {
// One job handed from the script thread. Shared, so that a job that
// overran its time on the window thread never writes into a gone frame.
struct HostWindow::Work {
  std::function<bool()> job;
  bool ok = false;
};

HostWindow::HostWindow(const Options& options, Transcript& transcript, Launcher& launcher)
    : transcript_(transcript),
      className_(options.windowClass.empty() ? zelmik::HOST_WINDOW_CLASS : options.windowClass),
      state_(options, transcript),
      notifier_(state_, hWnd_),
      server_(state_, notifier_, hWnd_),
      commands_(state_, notifier_, launcher) {
  state_.LoadSettingsFile();
  WNDCLASSA wc{};
  wc.lpfnWndProc = &HostWindow::WndProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = className_.c_str();
  if (!RegisterClassA(&wc)) return;
  // Top-level and hidden: plugins find it with FindWindowA by class and title.
  hWnd_ = CreateWindowExA(0, className_.c_str(), zelmik::HOST_WINDOW_TITLE, WS_OVERLAPPED | WS_CAPTION, 0, 0, 200, 100,
                          nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (hWnd_) transcript_.Note("host window " + HexHandle(hWnd_) + " class=\"" + className_ + "\"");
}

HostWindow::~HostWindow() {
  if (hWnd_) DestroyWindow(hWnd_);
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
  // The window thread deletes this copy when it takes the message; a message
  // that times out before it is taken costs these few bytes, nothing worse.
  auto* handed = new std::shared_ptr<Work>(work);
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(hWnd_, kRunCommand, 0, reinterpret_cast<LPARAM>(handed), SMTO_NORMAL, limitMs, &result))
    return std::nullopt;
  return work->ok;
}

void HostWindow::Close() { PostMessageA(hWnd_, kClose, 0, 0); }

LRESULT CALLBACK HostWindow::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<HostWindow*>(create->lpCreateParams)->hWnd_ = hWnd;
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (!self) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  try {
    return self->HandleMessage(uMsg, wParam, lParam);
  } catch (const std::exception& error) {
    self->transcript_.Problem(std::string("message ") + std::to_string(uMsg) + " failed: " + error.what());
  } catch (...) {
    self->transcript_.Problem("message " + std::to_string(uMsg) + " failed");
  }
  return 0;
}

template <typename Serve>
LRESULT HostWindow::Logged(UINT message, std::uint32_t code, WPARAM wParam, Serve serve) {
  const std::size_t index = state_.requests.Open(message, code);
  const Transcript::Cursor printed = transcript_.End();
  Plugin* sender = message == WM_COPYDATA ? state_.plugins.FindByWindow(reinterpret_cast<HWND>(wParam)) : nullptr;
  RequestRecord served;
  if (sender) served.plugin = sender->number;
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
        return Logged(uMsg, 0, wParam, [&]() -> LRESULT {
          transcript_.Problem("WM_COPYDATA without a record");
          return 0;
        });
      {
        const auto& record = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        LRESULT result = Logged(uMsg, static_cast<std::uint32_t>(record.dwData), wParam,
                                [&] { return server_.OnRecord(reinterpret_cast<HWND>(wParam), record); });
        server_.AfterRequest(uMsg, record.dwData);
        return result;
      }
    case kRunCommand: {
      std::unique_ptr<std::shared_ptr<Work>> work(reinterpret_cast<std::shared_ptr<Work>*>(lParam));
      (*work)->ok = (*work)->job();
      return 0;
    }
    case RequestServer::kDeliverOptions: server_.DeliverOptions(static_cast<std::int32_t>(wParam)); return 0;
    case kClose: DestroyWindow(hWnd_); return 0;
    case WM_CLOSE: return 0;  // only the script ends the host
    case WM_DESTROY:
      hWnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      if (uMsg >= WM_USER && uMsg < WM_APP) {
        LRESULT result = Logged(uMsg, 0, wParam, [&] { return server_.OnPlainRequest(uMsg, wParam, lParam); });
        server_.AfterRequest(uMsg, 0);
        return result;
      }
      return DefWindowProcA(hWnd_, uMsg, wParam, lParam);
  }
}

}  // namespace hostsim
