// The user's side of the plugin's settings dialog: picking an entry of its
// drop-down list, pressing OK, closing it with the close box, and reading
// what it shows. The simulator plays the user so that a script can store an
// option the way a user would.
#include "Controls.h"
#include "Format.h"
#include "HostCommandRunner.h"

namespace hostsim {
namespace {

struct ChildSearch {
  const char* className;  // lower case, a part of the class name
  const char* text;       // nullptr: any
  HWND found = nullptr;
};

BOOL CALLBACK CheckChild(HWND window, LPARAM context) {
  auto* s = reinterpret_cast<ChildSearch*>(context);
  if (ClassOf(window).find(s->className) == std::string::npos) return TRUE;
  if (s->text && ControlText(window) != s->text) return TRUE;
  s->found = window;
  return FALSE;
}

HWND FindChild(HWND parent, const char* className, const char* text) {
  ChildSearch search{className, text};
  EnumChildWindows(parent, &CheckChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

HWND HostCommandRunner::DialogOrReport(const Command& command, bool mustShow) {
  std::string why;
  std::vector<HWND> forms = FormWindows(command, why);
  if (forms.empty()) {
    transcript_.Failure(command.text + ": " + why);
    return nullptr;
  }
  if (mustShow && !IsWindowVisible(forms.front())) {
    transcript_.Failure(command.text + ": the dialog is not showing");
    return nullptr;
  }
  return forms.front();
}

bool HostCommandRunner::DialogShow(const Command& command) {
  HWND form = DialogOrReport(command, false);
  if (!form) return false;
  std::string state = "dialog hwnd=" + HexHandle(form) + " visible=" + (IsWindowVisible(form) ? "1" : "0");
  if (HWND combo = FindChild(form, "combobox", nullptr))
    state += " selection=" + std::to_string(static_cast<std::int32_t>(SendMessageA(combo, CB_GETCURSEL, 0, 0))) +
             " entries=" + ListEntries(combo, true);
  transcript_.Note(state);
  return true;
}

bool HostCommandRunner::DialogClose(const Command& command) {
  HWND form = DialogOrReport(command, false);
  if (!form) return false;
  transcript_.Note("user closes the dialog with the close box");
  SendMessageA(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

bool HostCommandRunner::DialogSelect(const Command& command) {
  HWND form = DialogOrReport(command, true);
  if (!form) return false;
  HWND combo = FindChild(form, "combobox", nullptr);
  if (!combo) {
    transcript_.Failure(command.text + ": the dialog has no drop-down list");
    return false;
  }
  auto entry = static_cast<WPARAM>(*ParseInteger(command.args[0]));
  LRESULT result = SendMessageA(combo, CB_SETCURSEL, entry, 0);
  // Tell the dialog, as the list does when the user picks with the mouse.
  SendMessageA(form, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  transcript_.Note("user picks entry " + command.args[0] +
                   (result == CB_ERR ? " (no such entry: nothing selected)" : ""));
  return true;
}

bool HostCommandRunner::DialogOk(const Command& command) {
  HWND form = DialogOrReport(command, true);
  if (!form) return false;
  HWND ok = FindChild(form, "button", "OK");
  if (!ok) {
    transcript_.Failure(command.text + ": the dialog has no button \"OK\"");
    return false;
  }
  transcript_.Note("user presses OK");
  SendMessageA(ok, BM_CLICK, 0, 0);
  return true;
}

}  // namespace hostsim
