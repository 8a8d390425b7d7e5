// frmResumora: the plugin's only form. It carries the one connector to the
// host, holds the desktop to switch to when the session is unlocked, and is
// itself the desktop selection dialog that the host's configure command opens.
//
// Lifetime: main owns the object for the whole message loop. Unloading the
// form, whatever the way out (host shutdown, host process gone, Windows ending
// the session, the Task Manager, a WM_QUIT from outside), unregisters the
// session notifications, restores the window procedure, destroys the window
// and has the connector leave the host, then ends the loop. The host hears
// the leave after its own message has been answered, except when Windows ends
// the session: the process may be ended as soon as WM_ENDSESSION returns, so
// the leave goes out at once, even from inside a request to the host, and
// waits at most kEndOfSessionLeaveMs for the host to take it. The
// form and its connector stay valid until main returns: an unload can start
// inside one of the connector's events, and the connector, once left,
// answers every call as "not connected".
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "forms/Controls.h"
#include "forms/Form.h"
#include "forms/MessageLoop.h"
#include "modResumora.h"
#include "SessionNotifications.h"
#include "zelmik/Zelmik.h"
#include "zelmik/ZelmikEvents.h"

namespace resumora {

inline constexpr char kFormWindowClass[] = "ResumoraForm";
inline constexpr char kFormCaption[] = "Resumora - Zelmik";
inline constexpr wchar_t kPluginName[] = L"Resumora";
inline constexpr std::int32_t kDesktopOptionId = 1;
inline constexpr wchar_t kDesktopOptionName[] = L"Desktop";
inline constexpr std::int32_t kAppWindowExceptionType = 4;
// How long the leave at the end of the session waits for the host.
inline constexpr DWORD kEndOfSessionLeaveMs = 2000;
// Control IDs: none may be IDOK or IDCANCEL, which the dialog manager gives
// a meaning of its own.
inline constexpr int kIdLabel = 101;
inline constexpr int kIdList = 102;
inline constexpr int kIdOK = 103;
// At logon the session services may not even have made their ready event
// when the plugin registers: it is looked for again on the form's window
// timer, every 5 s for 5 minutes (longer than the slowest logon should
// take); after that the plugin runs on without session notifications.
inline constexpr UINT_PTR kSessionServicesTimerId = 1;
inline constexpr UINT kSessionServicesRetryMs = 5000;
inline constexpr unsigned kSessionServicesRetries = 60;

class frmResumora : public forms::Form, public zelmik::ZelmikEvents {
 public:
  // `functions`: the forms layer's Win32 functions (a test plays another
  // Windows with its own).
  frmResumora(forms::MessageLoop& loop, SessionNotifications& sessions, forms::FormFunctions functions = {});
  ~frmResumora() override;

  // Form load: joins the host. When that fails the form unloads at once
  // (the loop then ends) and the result is false; also false when the form
  // was unloaded while it joined.
  bool FormLoad();

  // Windows ends the session, as the application window hears it: the form
  // unloads if it is still loaded, and the connector leaves the host now,
  // also when an earlier unload's leave still waits for a request to return.
  void EndSession();

  // WM_WTSSESSION_CHANGE, from FormWndProc. Always 0.
  std::int32_t SessionChange(std::int32_t wParam);

  // The connector's events that the plugin handles.
  void Load() override;
  void Shutdown() override;
  void Configure() override;
  void IntegerOptionValue(std::int32_t ID, std::int32_t Value) override;

  std::int16_t UnlockDesktop() const { return UnlockDesktop_; }
  // The form's connector, for its whole life; not connected once the form
  // has been unloaded.
  zelmik::Zelmik& Connector() const { return *zelmik_; }
  // The dialog's controls are made by the first Configure; before it they
  // have no window.
  const forms::Label& lblUnlock() const { return lblUnlock_; }
  const forms::DropDownList& cmbUnlock() const { return cmbUnlock_; }
  const forms::CommandButton& cmdOK() const { return cmdOK_; }

 protected:
  void QueryUnload(std::int16_t UnloadMode, bool& Cancel) override;
  void FormUnload(std::int16_t UnloadMode) override;
  void OnCommand(int id, int code, HWND control) override;
  void OnTimer(UINT_PTR id) override;

 private:
  // The font, the controls and the icons, once: most users never open the
  // dialog, so a start does not pay for them.
  void BuildDialog();
  void cmdOK_Click();
  void WatchHostProcess();
  void RegisterSessionNotifications();
  // Waits for the ready event when it can be opened; otherwise, with
  // retries left, looks again at the next tick.
  void LookForSessionServices();
  void StopWaitingForSessionServices();
  void OnSessionServicesReady();
  void UnregisterSessionNotifications();

  forms::MessageLoop& loop_;
  SessionNotifications& sessions_;
  // Made with the controls and kept, as they are.
  std::optional<forms::ActivationContext> themedControls_;
  forms::Label lblUnlock_;
  forms::DropDownList cmbUnlock_;
  forms::CommandButton cmdOK_;
  zelmik::Zelmik::Ptr zelmik_;
  std::optional<modResumora::FormSubclass> subclass_;
  forms::MessageLoop::Watch hostProcess_;
  forms::MessageLoop::Watch sessionServicesReady_;
  // Ticks of the session services' timer still to come; 0: it is not running.
  unsigned sessionServicesTicks_ = 0;
  // Windows asks for one unregistration per registration that succeeded, and
  // a second Load registers again.
  unsigned sessionRegistrations_ = 0;
  std::int16_t UnlockDesktop_ = 0;
};

}  // namespace resumora
