// The connector's own window: a hidden message-only window that the host
// sends its notifications to. Message-only, so that no broadcast reaches it.
#pragma once

#include <windows.h>

namespace zelmik {

class ConnectorWindow {
 public:
  ConnectorWindow();
  ~ConnectorWindow();
  ConnectorWindow(const ConnectorWindow&) = delete;
  ConnectorWindow& operator=(const ConnectorWindow&) = delete;

  HWND Handle() const { return hWnd_; }

 private:
  HWND hWnd_ = nullptr;
};

}  // namespace zelmik
