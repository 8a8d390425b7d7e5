// The controls of a form: thin owners of a child window, laid out in twips.
// Each child is destroyed with its form's window, and the form lays it out
// again from its twips when the form's DPI changes. They are ANSI windows, as
// the host's text is ANSI: other programs that read them with the ANSI
// messages get the text as it came. Before Create a control has no window:
// its reads answer as an empty control would and its changes do nothing.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "forms/Form.h"
#include "forms/Twips.h"

namespace forms {

class Control {
 public:
  HWND Handle() const { return hWnd_; }

 protected:
  Control() = default;
  void Create(Form& parent, const char* windowClass, std::wstring_view text, DWORD style, int id,
              const TwipsRect& twips, Sizing sizing = Sizing::Twips, int openListEntries = 0);

 private:
  HWND hWnd_ = nullptr;
};

// A static text on one line, never wrapped onto a line that another control
// may hide: where the text is wider than the label's twips, the label and
// its form widen to it (see Form), so that the whole text is always seen.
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
// many whole entries the open list shows (through the height given to the
// plain control, measured at each layout, and through CB_SETMINVISIBLE to
// Common Controls 6, which ignores that height).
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

// An activation context made from a manifest resource of a module (for
// example one that asks for Common Controls 6, so that controls created
// while it is active are themed). Empty when the module has no such
// resource: activating it then does nothing, and controls are plain.
class ActivationContext {
 public:
  ActivationContext() = default;
  ActivationContext(HMODULE module, int manifestId);
  ~ActivationContext();
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;

  explicit operator bool() const { return context_ != INVALID_HANDLE_VALUE; }

  // The context is active on this thread for the life of a Scope.
  class Scope {
   public:
    explicit Scope(const ActivationContext& context);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
  };

 private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
};

}  // namespace forms
