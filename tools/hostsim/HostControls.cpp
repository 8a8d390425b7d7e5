// The user at any control of a plugin's window: typing into an edit, picking
// an entry of a combo box or list box, checking a box, clicking a button, and
// reading what a control shows. Each acts as the user's own input does,
// telling the control's window what the control tells it then, so that a
// script drives any plugin's settings window.
#include "Controls.h"
#include "Format.h"
#include "HostCommandRunner.h"
#include "zelmik/AnsiText.h"

namespace hostsim {
namespace {

std::string Describe(const ControlName& name) {
  std::string out;
  auto add = [&out](const std::string& part) {
    if (!out.empty()) out += ' ';
    out += part;
  };
  if (name.id) add("id=" + std::to_string(*name.id));
  if (name.className) add("class=" + Quote(*name.className));
  if (name.text) add("text=" + Quote(*name.text));
  return out;
}

// What the control tells its window, as a WM_COMMAND with its ID.
void NotifyParent(HWND control, WORD code) {
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

bool MultipleSelection(HWND list) {
  return (GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

}  // namespace

HWND HostCommandRunner::ControlOrReport(const Command& command, bool mustAct) {
  HWND form = DialogOrReport(command, mustAct);
  if (!form) return nullptr;
  const std::vector<HWND> found = FindControls(form, command.control);
  if (found.size() != 1) {
    std::string why = found.empty() ? "no control " + Describe(command.control) + " in the window"
                                    : std::to_string(found.size()) + " controls are " + Describe(command.control) +
                                          ": name one by its ID (id=N); the first: " + DescribeControl(found[0]);
    transcript_.Failure(command.text + ": " + why);
    return nullptr;
  }
  if (mustAct && !IsWindowEnabled(found[0])) {
    transcript_.Failure(command.text + ": the control is disabled: " + DescribeControl(found[0]));
    return nullptr;
  }
  return found[0];
}

bool HostCommandRunner::SetText(const Command& command) {
  HWND edit = ControlOrReport(command, true);
  if (!edit) return false;
  const std::string kind = ClassOf(edit);
  if (kind != "edit" && kind.find("richedit") == std::string::npos) {
    transcript_.Failure(command.text + ": not an edit control: " + DescribeControl(edit));
    return false;
  }
  const std::string& text = command.args[0];
  std::wstring wide = zelmik::AnsiToWide({reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  transcript_.Note("user types " + Quote(text) + " over the text of control id=" + std::to_string(GetDlgCtrlID(edit)));
  // Typing over a selection of everything: the edit tells its window
  // (EN_UPDATE, EN_CHANGE) and marks itself changed, as for the user's keys.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
  return true;
}

bool HostCommandRunner::Pick(const Command& command) {
  HWND list = ControlOrReport(command, true);
  if (!list) return false;
  const std::string kind = ClassOf(list);
  const bool combo = kind.find("combobox") != std::string::npos;
  if (!combo && kind != "listbox") {
    transcript_.Failure(command.text + ": not a combo box or list box: " + DescribeControl(list));
    return false;
  }
  const auto entry = static_cast<std::int32_t>(*ParseInteger(command.args[0]));
  const auto entries = static_cast<std::int32_t>(SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  if (entry < 0 || entry >= entries) {
    transcript_.Failure(command.text + ": no entry " + std::to_string(entry) + ": the list has " +
                        std::to_string(entries) + " (entries count from 0)");
    return false;
  }
  transcript_.Note("user picks entry " + std::to_string(entry) +
                   " of control id=" + std::to_string(GetDlgCtrlID(list)));
  if (combo) {
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
    NotifyParent(list, CBN_SELCHANGE);
    return true;
  }
  if (MultipleSelection(list)) SendMessageW(list, LB_SETSEL, TRUE, entry);
  else SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  // A list box tells its window of the user's choice only when asked to.
  if (GetWindowLongA(list, GWL_STYLE) & LBS_NOTIFY) NotifyParent(list, LBN_SELCHANGE);
  return true;
}

bool HostCommandRunner::Check(const Command& command) {
  HWND box = ControlOrReport(command, true);
  if (!box) return false;
  if (!IsCheckBox(box)) {
    transcript_.Failure(command.text + ": not a check box: " + DescribeControl(box));
    return false;
  }
  const LRESULT want = command.args.empty() ? BST_CHECKED : *ParseInteger(command.args[0]);
  transcript_.Note("user clicks control id=" + std::to_string(GetDlgCtrlID(box)) + " until it shows " +
                   std::to_string(want));
  // A three-state box goes round its three states; a box that its window
  // does not change stays as it is.
  for (int clicks = 0; clicks < 3 && SendMessageW(box, BM_GETCHECK, 0, 0) != want; ++clicks)
    SendMessageW(box, BM_CLICK, 0, 0);
  const LRESULT have = SendMessageW(box, BM_GETCHECK, 0, 0);
  if (have == want) return true;
  transcript_.Failure(command.text + ": after three clicks the box shows " + std::to_string(have));
  return false;
}

bool HostCommandRunner::Click(const Command& command) {
  HWND button = ControlOrReport(command, true);
  if (!button) return false;
  if (ClassOf(button) != "button") {
    transcript_.Failure(command.text + ": not a button: " + DescribeControl(button));
    return false;
  }
  transcript_.Note("user clicks " + Quote(ControlText(button)) +
                   " (control id=" + std::to_string(GetDlgCtrlID(button)) + ")");
  SendMessageW(button, BM_CLICK, 0, 0);
  return true;
}

bool HostCommandRunner::ControlShow(const Command& command) {
  HWND control = ControlOrReport(command, false);
  if (!control) return false;
  transcript_.Note("control " + DescribeControl(control));
  return true;
}

bool HostCommandRunner::ExpectControl(const Command& command) {
  HWND control = ControlOrReport(command, false);
  if (!control) return false;
  const std::string state = DescribeControl(control);
  if (MatchesPattern(command.pattern, state)) {
    transcript_.Note("control " + state);
    return true;
  }
  transcript_.Failure(command.text + ": the control shows " + state);
  return false;
}

}  // namespace hostsim
