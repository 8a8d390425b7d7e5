// The connector's own window: a hidden message-only window that the host
// sends its notifications to. Message-only, so that no broadcast reaches it.
#pragma once

#include <windows.h>

namespace zelmik {

class ConnectorWindow {
 public:
  // Creates the window on the calling thread. Creation can fail (a CBT hook
  // may veto it, the desktop heap may be full): Handle() is then null, and
  // the connector refuses to register without a window the host could reach.
  ConnectorWindow();
  ~ConnectorWindow();
  ConnectorWindow(const ConnectorWindow&) = delete;
  ConnectorWindow& operator=(const ConnectorWindow&) = delete;

  HWND Handle() const { return hWnd_; }

 private:
  HWND hWnd_ = nullptr;
};

}  // namespace zelmik
