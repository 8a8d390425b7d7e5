// How tall a drop-down list's window must be for its open list to show a
// given number of whole entries, as the plain control (without Common
// Controls 6) takes it from the window's height.
#pragma once

#include <windows.h>

namespace forms {

// The height to give a list-only drop-down list (CBS_DROPDOWNLIST, without
// CBS_NOINTEGRALHEIGHT) so that its open list shows `entries` whole entries.
// Windows takes a combo box's height as that of its closed field and its
// open list together, the open list with its border, and shortens the list
// to the whole entries that fit inside that border: a height without the
// border loses one entry. Measured on the control itself, in the font it has
// now: its field, its entry height and its list's border. 0 when the control
// cannot tell them.
int DropDownWindowHeight(HWND comboBox, int entries);

}  // namespace forms
