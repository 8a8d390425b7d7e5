// The user's side of the plugin's settings dialog: picking an entry of its
// drop-down list, pressing OK, closing it with the close box, and reading
// what it shows. The simulator plays the user so that a script can store an
// option the way a user would.
#include <cctype>

#include "Format.h"
#include "HostCommandRunner.h"
#include "zelmik/AnsiText.h"

namespace hostsim {
namespace {

bool ClassIs(HWND window, const char* wanted) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  std::string have(name), want(wanted);
  for (auto& c : have) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return have.find(want) != std::string::npos;
}

struct ChildSearch {
  const char* className;
  const char* text;  // nullptr: any
  HWND found = nullptr;
};

BOOL CALLBACK CheckChild(HWND window, LPARAM context) {
  auto* s = reinterpret_cast<ChildSearch*>(context);
  if (!ClassIs(window, s->className)) return TRUE;
  if (s->text) {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    if (std::string(text) != s->text) return TRUE;
  }
  s->found = window;
  return FALSE;
}

HWND FindChild(HWND parent, const char* className, const char* text) {
  ChildSearch search{className, text};
  EnumChildWindows(parent, &CheckChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The list's entries, read as UTF-16 (the list may be a Unicode window, and
// the ANSI form of these messages does not always survive the trip between
// processes) and printed in the ANSI code page.
std::string ListEntries(HWND combo) {
  std::string out;
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count && i < 64; ++i) {
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring text(length > 0 && length < 1024 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
    if (length > 0 && length < 1024)
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::wstring(text.c_str()).size());
    if (i) out += ',';
    out += Quote(zelmik::WideToAnsi(text));
  }
  return out;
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
             " entries=" + ListEntries(combo);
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
