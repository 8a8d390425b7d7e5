/*
 * Reads controls of another process's window purely by sending them messages and turns the answers
 * into ANSI strings. FindControls walks the descendants of a window and keeps those that pass each
 * criterion set in a ControlName. DescribeControl builds one line of state from ClassOf,
 * ControlText and, by the kind of control, check state or list entries. Text read from a control
 * passes through ReadWide, which sizes the buffer, cuts the result at its terminator and converts
 * it. Nothing is cached, so each call shows the control as it is at that moment.
 */
#include "Controls.h"

#include <cctype>

#include "Format.h"
#include "zelmik/AnsiText.h"

namespace hostsim {
namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char matters: tolower is undefined for negative values, which bytes above
  // 0x7F would be where char is signed.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A text of `length` UTF-16 units that `read` fills, given the room it has
// (NUL included); lengths past any control's sense give an empty text.
template <typename Read>
std::string ReadWide(LRESULT length, Read read) {
  // LB_ERR and CB_ERR are -1, so a failed length query ends here as an empty text too.
  if (length <= 0 || length >= 32768) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  read(text.data(), text.size());
  // The announced length is only an upper bound, so the text is cut at its first NUL: for a length
  // of 5 with "abc" delivered, the 6-unit buffer shrinks to 3.
  text.resize(std::wstring(text.c_str()).size());
  return zelmik::WideToAnsi(text);
}

struct Search {
  const ControlName* name;
  std::vector<HWND> found;
};

// Criteria left unset are skipped, so a name with none set fits every descendant. Class names
// compare without regard to case, texts exactly. It returns TRUE even after a match so that the
// enumeration goes on and the caller can see that a name is ambiguous.
BOOL CALLBACK CheckControl(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  const ControlName& name = *search->name;
  if (name.id && GetDlgCtrlID(window) != *name.id) return TRUE;
  if (name.className && ClassOf(window) != Lower(*name.className)) return TRUE;
  if (name.text && ControlText(window) != *name.text) return TRUE;
  search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::string ClassOf(HWND window) {
  // Zero-filled, so a failed GetClassNameA yields an empty name.
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return Lower(name);
}

std::string ControlText(HWND control) {
  return ReadWide(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0),
                  // The plugin's control answers both: its text may have grown, or it
                  // may lie, and Windows copies as much as the room we name.
                  [&](wchar_t* text, std::size_t room) {
                    SendMessageW(control, WM_GETTEXT, room, reinterpret_cast<LPARAM>(text));
                  });
}

std::string ListEntries(HWND list, bool combo) {
  const UINT count = combo ? CB_GETCOUNT : LB_GETCOUNT;
  const UINT textLength = combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN;
  const UINT text = combo ? CB_GETLBTEXT : LB_GETTEXT;
  std::string out;
  const LRESULT entries = SendMessageW(list, count, 0, 0);
  // At most the first 64 entries are listed; an error count of -1 runs the loop not at all.
  for (LRESULT i = 0; i < entries && i < 64; ++i) {
    const auto index = static_cast<WPARAM>(i);
    if (i) out += ',';
    out += Quote(ReadWide(SendMessageW(list, textLength, index, 0), [&](wchar_t* entry, std::size_t) {
      SendMessageW(list, text, index, reinterpret_cast<LPARAM>(entry));
    }));
  }
  return out;
}

bool IsCheckBox(HWND control) {
  if (ClassOf(control) != "button") return false;
  // Button types are numbers within the mask, not separate flags: BS_AUTOCHECKBOX is 3, which
  // contains the bits of both BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). Hence the mask and the
  // comparison of whole values.
  switch (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return true;
    default: return false;
  }
}

std::vector<HWND> FindControls(HWND parent, const ControlName& name) {
  Search search{&name, {}};
  EnumChildWindows(parent, &CheckControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string DescribeControl(HWND control) {
  const std::string className = ClassOf(control);
  char realName[128] = {};
  // Read again because ClassOf lowers the case: the lowered name picks the branch below, the real
  // one is printed.
  GetClassNameA(control, realName, sizeof realName);
  std::string out = "id=" + std::to_string(GetDlgCtrlID(control)) + " class=" + Quote(realName) +
                    " text=" + Quote(ControlText(control)) + " enabled=" + (IsWindowEnabled(control) ? "1" : "0") +
                    " visible=" + (IsWindowVisible(control) ? "1" : "0");
  if (IsCheckBox(control)) {
    out += " checked=" + std::to_string(static_cast<std::int32_t>(SendMessageW(control, BM_GETCHECK, 0, 0)));
  } else if (className.find("combobox") != std::string::npos) {
    // With nothing selected CB_GETCURSEL answers CB_ERR, printed as selection=-1.
    out += " selection=" + std::to_string(static_cast<std::int32_t>(SendMessageW(control, CB_GETCURSEL, 0, 0))) +
           " entries=" + ListEntries(control, true);
  } else if (className == "listbox" && (GetWindowLongA(control, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
    // Several entries may be selected: each selected one, by number.
    std::string selected;
    const LRESULT entries = SendMessageW(control, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < entries && i < 64; ++i)
      if (SendMessageW(control, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
        if (!selected.empty()) selected += ',';
        selected += std::to_string(i);
      }
    out += " selected=" + (selected.empty() ? std::string("none") : selected) +
           " entries=" + ListEntries(control, false);
  } else if (className == "listbox") {
    out += " selection=" + std::to_string(static_cast<std::int32_t>(SendMessageW(control, LB_GETCURSEL, 0, 0))) +
           " entries=" + ListEntries(control, false);
  }
  return out;
}

}  // namespace hostsim
