// The process's hidden application window, titled with the plugin name. The
// host is given it as a switching exception; taskkill without /F sends it
// WM_CLOSE, which becomes the form's close request of reason 3.
#pragma once

#include <functional>

#include "forms/Window.h"

namespace resumora {

inline constexpr char kAppWindowClass[] = "ResumoraApplication";
inline constexpr char kAppWindowTitle[] = "Resumora";

// The application window of this process, looked up by its class and title
// as the host is told of it. Only a window of this process counts: any
// program can make a window of the same class and title, and the host would
// exempt that one from switching. Null when there is none.
HWND FindApplicationWindow();

class AppWindow : public forms::Window {
 public:
  AppWindow();
  // Called when something asks the application to close.
  std::function<void()> OnCloseRequest;
  // Called when Windows ends the session (WM_ENDSESSION with TRUE): the
  // process may be ended as soon as the message returns. This window lives
  // as long as the process, so it hears of it also once the form has gone.
  std::function<void()> OnSessionEnd;

 protected:
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnClose();
  LRESULT OnEndSession(WPARAM ending);
};

}  // namespace resumora
