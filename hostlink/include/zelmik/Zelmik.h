// Zelmik: the connector through which a plugin talks to the Zelmik desktop
// manager (the host). This is the one header a plugin includes: with the
// events of ZelmikEvents.h, which it brings along, it is the whole interface
// a plugin needs. The connector builds every request and reads every answer
// itself; the protocol's numbers are in Protocol.h, should you want them.
//
// Quick start
//
//   class MyPlugin : public zelmik::ZelmikEvents {
//     zelmik::Zelmik::Ptr host_ = zelmik::Zelmik::Create(this);
//    public:
//     bool Start() { return host_->Connect(L"MyPlugin"); }
//     const zelmik::Zelmik& Host() const { return *host_; }
//     void Load() override {
//       host_->RegisterIntegerOption(1, L"Desktop");
//       host_->LoadSettings();  // values arrive as IntegerOptionValue
//     }
//     void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override { ... }
//     void Shutdown() override { host_->Leave(); zelmik::EndModalLoops(); }
//   };
//
//   int WINAPI WinMain(...) {
//     MyPlugin plugin;
//     if (!plugin.Start()) return 1;                 // no host, or it refused us
//     return zelmik::RunMessageLoop(plugin.Host());  // zelmik/MessageLoop.h
//   }
//
// No call needs a check afterwards: should the host shut the plugin down
// while one of your requests waits (Shutdown then runs nested inside it), the
// Leave in your Shutdown handler makes every later call a harmless no-op.
//
// Create the connector on the thread that runs your message loop and call it
// only from there: the host's notifications arrive as messages to the
// connector's own window (hWnd()), and are turned into the events of
// ZelmikEvents while that thread dispatches messages.
//
// How it works
//
//   Connect(Name) finds the host's main-menu window, subclasses the
//   connector's window so that host messages reach HandleMessage, registers
//   Name with the host (which answers with a plugin number, PluginID()), then
//   creates the reply block: a 1024-byte named file mapping, also called Name,
//   through which the host returns text. Pick a Name of your own: it is both
//   your registration and the name of that mapping.
//
//   Every request afterwards is a blocking SendMessageA to the host window,
//   without a time limit: a host that hangs hangs the plugin. While a request
//   waits, the host's messages to the connector are still delivered on this
//   thread, so events can run nested inside a request (the option values
//   that answer LoadSettings usually do). Your handlers may call any
//   operation from there, Connect and Disconnect included.
//
// States
//
//   State() says where the connector is; every operation reads it.
//
//   State         PluginID()              HostWnd()            window subclassed   reply block
//   Idle          0                       0, or an earlier     no                  none
//                                         Connect's host
//   HostNotFound  0, or an earlier        0                    only when an        none
//                 refusal's answer                             earlier refusal
//                                                              left it so
//   Refused       the host's answer,      the host             yes                 none
//                 0 or negative (after
//                 an empty name, as it
//                 was)
//   Connected     the host's number, > 0  the host             yes                 mapped, or none
//                                                                                  when mapping failed
//   Leaving       as before the Leave     as before            until the leave     until the leave
//                                                              is done             is done
//
//   Idle: created, or after Disconnect. HostNotFound: the last Connect found
//   no host window. Refused: the last Connect found the host and subclassed
//   the window, but holds no registration: the host answered 0 or a
//   negative number, or Connect threw for an empty name; a handler that
//   runs while Connect waits for the host's answer sees this state too.
//   Connected: the host accepted the plugin; the only state in which
//   requests go out (IsConnected()). Leaving: Leave (or releasing the
//   connector) was called inside one of its own operations; it is inert
//   until the outermost of them has returned, and then disconnects and is
//   Idle.
//
//   Connect leads from every state to Connected, Refused or HostNotFound
//   (from Connected and from a Leaving that still holds a number, through a
//   disconnect first), or wherever a handler that runs during it leaves the
//   connector; without a window of its own it stays where it is.
//   Disconnect and DisconnectWithin lead from every state to Idle at once.
//   Leave leads to Idle at once when no operation runs, and otherwise to
//   Leaving.
//
// While not connected
//
//   In every state but Connected, every operation that needs the host sends
//   nothing and returns 0 (CurrentDesktop, DesktopCount), false (Portable),
//   an empty string (GetDesktopName, LanguageFile) or no value
//   (GetSwitchingException). The one exception is SetDesktopWallpaper, which
//   is still sent after the host refused the registration (PluginID()
//   negative), unless a Leave is pending. Only Connect reports success: the
//   host's answers to the setting, registering and switching requests are
//   not looked at, so nothing tells you whether it acted on them.
//
// Errors
//
//   The operations throw only where a value does not fit:
//    - Connect: std::out_of_range for an empty name. It is found out late,
//      after a connected connector has left the host and after the host has
//      been found and the connector's window subclassed; nothing has been
//      sent to register. Those changes stay: call Disconnect to undo them
//      (see Connect);
//    - CurrentDesktop, DesktopCount: std::overflow_error when the host's
//      answer does not fit in 16 bits;
//    - SwitchDesktop: std::overflow_error when PluginID() is above 32767
//      (nothing is sent then).
//   CurrentDesktop, DesktopCount and SwitchDesktop leave the connector's
//   state unchanged when they throw. HandleMessage may throw as well (see
//   there), but when a host message arrives through the window nothing
//   escapes: the message is answered 0. That also holds for an exception that
//   leaves one of your event handlers: it goes no further than the window
//   procedure, so handle your own errors inside the handler.
//
// Lifetime
//
//   Leave() ends the plugin's registration and keeps the object: from that
//   moment IsConnected() is false and every operation does nothing and gives
//   its "not connected" value, so the rest of a running handler (a Shutdown
//   handler that saves, a Load handler whose request was interrupted by the
//   host's Shutdown) needs no check. The host hears MSG_DISCONNECT once the
//   connector's outermost running operation has returned; when that is the
//   handling of a host message, the host gets its answer first. Called when no
//   operation runs, Leave disconnects at once. Connect may be called again
//   afterwards.
//
//   Disconnect(Flags) leaves at once, even from inside a request: use it
//   where waiting is not possible. DisconnectWithin(milliseconds) does the
//   same with a limit on the host's answer, for the end of the session: the
//   process may be ended as soon as WM_ENDSESSION returns, and a host that
//   hangs, or is busy with its own end of the session, must not keep it
//   there.
//
//   Create returns a Ptr. Destroying the connector (resetting the Ptr, or
//   letting it go) leaves as Leave does and then frees it; it raises no
//   further event to you. Prefer Leave while you still hold the Ptr: a
//   pointer that becomes null under a caller is a crash waiting to happen,
//   and RunMessageLoop (MessageLoop.h), which reads the connector after
//   every message, must not have it destroyed under it.
//   Destroy it on its own thread: destroyed from another one, it is reported
//   and left exactly as it was, connected and raising its events, since only
//   its own thread may touch it (see Threads).
//
// Diagnostics
//
//   Two mistakes are reported rather than passed over in silence: an
//   exception that leaves one of your event handlers (the host's message is
//   still answered 0), and an operation called from a thread other than the
//   connector's (it does nothing and gives its "not connected" value). The
//   report is one line that starts with "Zelmik: ", written through
//   OutputDebugStringA: no file, nothing on screen; a debugger shows it, and so
//   does zelmik-check.sh. SetDiagnostics replaces that with your own sink, or
//   with none.
//
// Threads
//
//   A connector belongs to the thread that created it and has no locks; a
//   call from another thread is refused and reported (see Diagnostics). Any
//   number of connectors may live in one process, each with its own window.

#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelmik/ZelmikEvents.h"

namespace zelmik {

class ReplyBlock;
class ConnectorWindow;

// Where a connector is in its life; the table under "States" above says
// what each state means.
enum class ConnectionState { Idle, HostNotFound, Refused, Connected, Leaving };

class Zelmik {
 public:
  struct Deleter {
    void operator()(Zelmik* connector) const;
  };
  using Ptr = std::unique_ptr<Zelmik, Deleter>;

  // Creates a connector and its window on the calling thread, not connected.
  // `owner` receives the events; it may be null (no events), and it must
  // outlive the connector or destroy it (destroying it from inside an event
  // is fine, but not while RunMessageLoop runs on it: that loop reads the
  // connector after every message, so leave with Leave() and destroy it once
  // the loop has returned). Should Windows refuse the window, the connector
  // still exists, with a null hWnd(), and its Connect returns false.
  static Ptr Create(ZelmikEvents* owner = nullptr);

  Zelmik(const Zelmik&) = delete;
  Zelmik& operator=(const Zelmik&) = delete;

  // ---- Joining and leaving ------------------------------------------------

  // Registers the plugin with the host under Name (converted to the ANSI code
  // page). True when the host has accepted it; the plugin is then connected
  // until Disconnect, even if the reply block could not be made (the text
  // requests then give empty strings). A connector that is already connected
  // disconnects first. False, with nothing sent and nothing changed, when the
  // connector has no window of its own (hWnd() null: Windows refused to
  // create it). False when no host window is found: HostWnd() is then 0, and
  // a connector that was connected has already left its old host.
  // False when the host refused: then HostWnd() is the host, PluginID() its
  // answer (0 or negative), and the connector's window stays subclassed until
  // Disconnect or destruction; for an answer of 0, RegistrationError() says
  // whether Windows dropped the request on its way (see there).
  //
  // The name is checked only once the host has been found and the window
  // subclassed: an empty Name throws std::out_of_range with HostWnd() set,
  // the window subclassed and PluginID() as it was (0 when the connector was
  // connected: it has left the host first), nothing sent to register. Call
  // Disconnect after catching it to undo the subclassing.
  //
  // If one of your event handlers calls Disconnect, Leave or Connect, or
  // releases the connector, while this call waits for the host to answer the
  // registration, this call stops there: it tells the host to forget the
  // number it has just given (MSG_DISCONNECT, Flags 0), makes no reply
  // block, returns false, and leaves the connector as the handler left it.
  // Whatever a handler does while the reply block is announced, the result
  // is whether the connector is connected when Connect returns: false after
  // a Leave, a Disconnect or a release there.
  bool Connect(std::wstring_view Name);
  // Leaves the host: removes the subclassing, sends MSG_DISCONNECT with
  // Flags when connected, and releases the reply block. Safe in every state
  // and never fails; afterwards State() is Idle, PluginID() is 0 and
  // HostWnd() keeps its value. MSG_DISCONNECT waits for the host's answer
  // without a limit, as every request does.
  void Disconnect(std::int32_t Flags = 0);
  // Disconnect for the end of the session: the same, at once, but
  // MSG_DISCONNECT waits at most `milliseconds` for the host to take it
  // (SendMessageTimeoutA with SMTO_ABORTIFHUNG, which gives up at once on a
  // host that Windows counts as hung). When Windows ends the session the
  // process may be ended as soon as WM_ENDSESSION returns, and a host that
  // hangs or is busy with its own end of the session must not keep the
  // plugin there: with a window shown, Windows would list the plugin as
  // what keeps the user from signing out. The host may then never hear that
  // the plugin left; it ends with the session all the same. Use it there
  // only: everywhere else the protocol has the host answer every request.
  void DisconnectWithin(DWORD milliseconds, std::int32_t Flags = 0);
  // Leaves the host as Disconnect does, but, when called from inside one of
  // the connector's operations (an event handler, or a request's wait), only
  // once the outermost of them has returned; until then the connector is
  // inert: IsConnected() is false, no event is raised, and every operation
  // does nothing and returns its "not connected" value. See "Lifetime".
  // It leaves a menu or a move that the user has open on this thread as it
  // is; a Shutdown handler closes it with EndModalLoops (MessageLoop.h).
  void Leave();

  // ---- Desktops -------------------------------------------------------------

  // Asks the host to switch to Desktop (numbered from 1). Flags are the
  // host's. Throws std::overflow_error when PluginID() is above 32767.
  void SwitchDesktop(std::int16_t Desktop, std::int16_t Flags = 0);
  // The current desktop's number and the number of desktops. Throw
  // std::overflow_error when the host's answer does not fit in 16 bits.
  std::int16_t CurrentDesktop();
  std::int16_t DesktopCount();
  // The name of desktop number Desktop, as the host gives it through the
  // reply block: at most 1024 bytes of ANSI text, converted. Empty when the
  // host answers nothing, when there is no reply block, and when a handler
  // disconnected while the request waited.
  std::wstring GetDesktopName(std::int32_t Desktop);
  // Sets the wallpaper of a desktop. Sent also after a refused registration
  // (PluginID() negative), to the window found by that Connect.
  void SetDesktopWallpaper(std::int32_t Desktop, std::wstring_view Wallpaper, std::int32_t Style,
                           std::int32_t Force = 0);

  // ---- Switching exceptions -------------------------------------------------

  // Marks any window (not only the plugin's) with an exception type whose
  // meaning is the host's.
  void SetSwitchingException(HWND hWnd, std::int32_t ExceptionType);
  // The host's answer for hWnd, or no value while not connected.
  std::optional<std::int32_t> GetSwitchingException(HWND hWnd);

  // ---- Options and settings -------------------------------------------------

  // The host stores the plugin's options. Register each under an ID and a
  // Name, set values with SetXxxOption and SaveSettings, and get the stored
  // values back with LoadSettings. Text travels in the ANSI code page;
  // characters it cannot hold are replaced as the system does (usually '?').
  void RegisterIntegerOption(std::int32_t ID, std::wstring_view Name);
  void RegisterStringOption(std::int32_t ID, std::wstring_view Name);
  void SetIntegerOption(std::int32_t ID, std::int32_t Value);
  void SetStringOption(std::int32_t ID, std::wstring_view Value);
  // Asks the host for the stored option values; they arrive as
  // IntegerOptionValue and StringOptionValue events, during this call or later.
  void LoadSettings();
  // Asks the host to store the options set so far.
  void SaveSettings();

  // ---- Other host services ----------------------------------------------------

  // Hotkeys and main-menu items come back as Hotkey(ID) and MenuCommand(ID).
  void RegisterHotkey(std::int32_t ID, std::wstring_view Name);
  // hIcon may be null (no icon). Only the handle's value is sent (its low 32
  // bits): the icon stays yours, and the host draws from it while the item
  // exists, so keep it, undestroyed, as long as the plugin runs.
  void InsertMainMenuItem(std::int32_t ID, std::wstring_view Name, HICON hIcon);
  // The path of the host's language file; read as GetDesktopName.
  std::wstring LanguageFile();
  // True when the host runs in portable mode (its answer is exactly 1).
  bool Portable();

  // ---- Diagnostics ---------------------------------------------------------------

  // Receives each report of a misuse (see "Diagnostics"), without the
  // "Zelmik: " prefix, together with the context given here. By default the
  // line goes to OutputDebugStringA; a null sink reports nothing. Set it
  // right after Create, before any other thread can reach the connector: a
  // report of a call from another thread runs on that thread. The sink must
  // not throw; what it throws is dropped. (A plain function and a context
  // rather than a std::function: a plugin stays a few KB smaller.)
  using Diagnostics = void (*)(void* context, std::string_view line);
  void SetDiagnostics(Diagnostics sink, void* context = nullptr);

  // ---- Plumbing ----------------------------------------------------------------

  // The host's main-menu window, found afresh; 0 when the host is not running.
  // Does not change HostWnd().
  HWND GetZelmikWindow() const;
  // Decodes one message sent to the connector's window and raises its event.
  // The subclassed window procedure calls it; you need not. hWnd is not
  // consulted. Answers 0, or the handler's ReturnValue for NTF_SWITCHREQUEST;
  // with no owner, or while a Leave is pending, answers 0 and reads nothing.
  // Throws std::overflow_error for a switch notification with a half above
  // 32767 and std::invalid_argument for a string option record without its
  // last byte, in both cases before any event; it also lets through whatever
  // an event handler throws. A WM_COPYDATA is read only when wParam is
  // HostWnd(), and never beyond its cbData bytes.
  LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
  // The connector's own window, to which the host sends its notifications: a
  // hidden message-only window (no broadcast reaches it) that lives exactly as
  // long as the connector and ignores close requests sent to it. Null when
  // Windows could not create it; such a connector never connects.
  HWND hWnd() const;

  // ---- State, read-only -------------------------------------------------------

  // Where the connector is (see "States" above).
  ConnectionState State() const;
  // The host window that the last Connect found (0 when none).
  HWND HostWnd() const { return hostWnd_; }
  // The host's answer to the last registration: > 0 connected under this
  // number, 0 not connected, negative refused. While Leaving, the number
  // that the leave will hand back.
  std::int32_t PluginID() const { return pluginId_; }
  // Whether requests go out: State() is Connected.
  bool IsConnected() const { return State() == ConnectionState::Connected; }
  // Whether the reply block is mapped, so that text requests can be answered.
  bool HasReplyBlock() const;
  // Why the last Connect's registration came back 0: the Win32 error that
  // the registration's own SendMessageA gave (GetLastError, read as it
  // returned; whatever an event handler running during the wait did to the
  // thread's last error does not count), or 0 when the host answered
  // something else, when no registration was sent, and when Windows gave no
  // error. ERROR_ACCESS_DENIED means that Windows dropped the request before
  // the host saw it: the host runs at a higher integrity level than this
  // process (typically "Run as administrator"), and User Interface Privilege
  // Isolation keeps WM_COPYDATA and messages from WM_USER up from reaching it.
  // The same error can come from a host whose window went, or whose process
  // ended, during the wait (Wine gives it then): take it for a higher level
  // only while the host's window still exists. Do not open your windows' message
  // filter to get round that: any program could then drive the elevated
  // side. Tell the user to run both alike.
  DWORD RegistrationError() const { return registrationError_; }

 private:
  class OperationScope;
  // The connector's life as one value: the public states, and the moment
  // that none of them shows, a registration waiting for the host's answer
  // (State() calls it Refused). Every operation reads it; a registration
  // that finds it changed after its wait knows that a handler left, joined
  // or let go meanwhile.
  enum class Phase { Idle, HostNotFound, Joining, Refused, Connected, Leaving };
  // What a request needs before it may be sent (see "While not connected").
  enum class Guard {
    Connected,                // State() is Connected
    ConnectedWithReplyBlock,  // and the reply block is mapped
    Registered,               // PluginID() != 0, not Leaving: also after a refusal
  };

  explicit Zelmik(ZelmikEvents* owner);
  ~Zelmik();
  static void Release(Zelmik* connector);
  static void WriteToDebugger(void* context, std::string_view line);

  // Hands one line, joined from up to four pieces, to the diagnostics sink.
  void Report(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {}) const noexcept;
  bool OnOwnThread(const char* operation) const;
  bool MaySend(const char* operation, Guard guard);
  // Runs send() as one operation when the guard holds; otherwise returns the
  // operation's "not connected" value, fallback.
  template <class Result, class Send>
  Result Request(const char* operation, Guard guard, Result fallback, Send&& send) {
    if (!MaySend(operation, guard)) return fallback;
    OperationScope scope(*this);
    return send();
  }
  template <class Send>
  void Request(const char* operation, Guard guard, Send&& send) {
    if (!MaySend(operation, guard)) return;
    OperationScope scope(*this);
    send();
  }
  // Disconnect and DisconnectWithin: MSG_DISCONNECT waits at most `limit`
  // milliseconds, or without a limit when there is none.
  void LeaveNow(std::int32_t Flags, std::optional<DWORD> limit);
  // The switch on the host's message; `event` names the handler it calls.
  LRESULT RaiseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam, const char*& event);
  WPARAM PluginParam() const;
  static WPARAM HandleParam(HWND window);

  LRESULT SendPlain(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT SendRecord(std::uint32_t code, const void* payload, std::size_t size);
  template <class Bytes>
  LRESULT SendRecord(std::uint32_t code, const Bytes& payload) {
    return SendRecord(code, payload.data(), payload.size());
  }
  std::wstring TextRequest(std::uint32_t code, const std::vector<std::uint8_t>& record);
  LRESULT HandleCopyData(WPARAM wParam, LPARAM lParam, const char*& event);

  ZelmikEvents* owner_;
  std::unique_ptr<ConnectorWindow> window_;
  const DWORD thread_;  // the only thread that may call the operations
  Diagnostics diagnostics_;
  void* diagnosticsContext_ = nullptr;
  Phase phase_ = Phase::Idle;
  HWND hostWnd_ = nullptr;
  std::int32_t pluginId_ = 0;
  DWORD registrationError_ = ERROR_SUCCESS;  // see RegistrationError
  std::unique_ptr<ReplyBlock> replyBlock_;
  // Counts the reply blocks made: a text request whose wait saw a handler
  // disconnect and join again finds another number, and reads nothing.
  std::uint32_t replyBlocksMade_ = 0;
  int busy_ = 0;           // operations running on this connector, nested
  bool released_ = false;  // the owner let go inside an operation: delete once none runs
};

}  // namespace zelmik
