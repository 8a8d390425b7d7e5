// The controls of a form: thin owners of a child window, laid out in twips.
// Each child is destroyed with its form's window. They are ANSI windows, as
// the host's text is ANSI: other programs that read them with the ANSI
// messages get the text as it came.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/Twips.h"

namespace forms {

class Form;

class Control {
 public:
  HWND Handle() const { return hWnd_; }
  int Id() const { return id_; }

 protected:
  Control() = default;
  // `heightPixelsExtra` adds pixels below the laid-out height (a drop-down
  // list's open part).
  void Create(Form& parent, const char* windowClass, std::wstring_view text, DWORD style, int id,
              const TwipsRect& twips, int heightPixelsExtra = 0);

 private:
  HWND hWnd_ = nullptr;
  int id_ = 0;
};

// A static text, wrapped at word boundaries within its width.
class Label : public Control {
 public:
  void Create(Form& parent, int id, const TwipsRect& twips, std::wstring_view text);
};

// A push button; it has the tab stop.
class CommandButton : public Control {
 public:
  void Create(Form& parent, int id, const TwipsRect& twips, std::wstring_view text);
};

// A list-only drop-down list, unsorted: entry k is the k-th added (from 0).
// The laid-out height is that of the closed field; `visibleEntries` sets how
// many entries the open list shows.
class DropDownList : public Control {
 public:
  void Create(Form& parent, int id, const TwipsRect& twips, int visibleEntries);
  void Clear();
  void Add(std::wstring_view text);
  int Count() const;
  std::wstring Text(int index) const;
  // -1 when no entry is selected.
  int SelectedIndex() const;
  // -1 selects nothing.
  void Select(int index);
};

}  // namespace forms
