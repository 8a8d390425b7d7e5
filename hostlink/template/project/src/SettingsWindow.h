// The settings window that Configure shows. It is made once, hidden, with the
// plugin, and only hidden again when the user is done: Show returns at once.
// Never show a modal box from an event: it runs a message loop of its own
// until the user closes it, and the host, which waits for the event's answer,
// hangs as long.
//
// OK hands back only what the user changed: an option that the host changes
// while the window is open is shown at once, unless the user has changed that
// control already, and is never overwritten with the value the window was
// opened with.
//
// One per process: its window procedure finds it through this process's own
// variable, not through the window's user data, which any program can write.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "Options.h"
#include "zelmik/Handles.h"

// What the user changed, option by option; an option left alone has no value.
struct OptionChanges {
  std::optional<bool> enabled;
  std::optional<std::wstring> note;
};

class SettingsWindow {
 public:
  using Changed = std::function<void(const OptionChanges&)>;

  explicit SettingsWindow(Changed onOk);
  ~SettingsWindow();
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Shows the window with these values, or, when it is open already, brings it
  // to the front as the user left it.
  void Show(const Options& current);
  // The host has sent a new value: the open window shows it wherever the
  // user has not changed the control.
  void HostChanged(const Options& current);
  // The window, for the message loop's dialog keys; null if Windows refused it.
  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id);
  void OnDpiChanged(UINT dpi, const RECT& suggested);
  void BringToFront();
  void Centre();
  HWND AddControl(const wchar_t* type, const wchar_t* text, DWORD style, int id);
  void Layout();
  int Scale(int pixelsAt96) const { return MulDiv(pixelsAt96, static_cast<int>(dpi_), 96); }
  Options Shown() const;
  void Display(const Options& values);

  static inline SettingsWindow* instance_ = nullptr;
  Changed onOk_;
  UINT dpi_ = 96;
  zelmik::UniqueObject<HFONT, &DeleteObject> font_;
  HWND window_ = nullptr;
  HWND enabled_ = nullptr;
  HWND noteLabel_ = nullptr;
  HWND note_ = nullptr;
  HWND ok_ = nullptr;
  HWND cancel_ = nullptr;
  Options opened_;  // what the controls showed before the user touched them
  bool placed_ = false;
};
