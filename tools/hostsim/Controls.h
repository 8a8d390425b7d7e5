// Reading and finding the controls of a plugin's window from the host's
// process, as a user's view of it: their text, check state, list entries.
// Everything is asked of the control itself with messages (a window of
// another process keeps no text of its own that GetWindowText could read),
// in UTF-16, and printed in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Script.h"

namespace hostsim {

// The window's class name, lower case.
std::string ClassOf(HWND window);
// The control's text, as WM_GETTEXT gives it.
std::string ControlText(HWND control);
// The control's entries, quoted and separated by commas; for a combo box
// (`combo`) or a list box.
std::string ListEntries(HWND list, bool combo);
// True for a button whose style makes it a check box or a radio button.
bool IsCheckBox(HWND control);
// Every descendant of `parent` that `name` fits, in the order Windows lists them.
std::vector<HWND> FindControls(HWND parent, const ControlName& name);
// "id=101 class=\"Edit\" text=\"...\" enabled=1 visible=1", then
// " checked=N" for a check box, " selection=K entries=..." for a list.
std::string DescribeControl(HWND control);

}  // namespace hostsim
