#include "forms/DropDownHeight.h"

namespace forms {

int DropDownWindowHeight(HWND comboBox, int entries) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  if (!GetComboBoxInfo(comboBox, &info) || !info.hwndList) return 0;
  // The window of a closed drop-down list is its field alone.
  RECT field{};
  GetWindowRect(comboBox, &field);
  const LRESULT entry = SendMessageA(comboBox, CB_GETITEMHEIGHT, 0, 0);
  if (entry == CB_ERR || entry <= 0) return 0;
  // The list's border from its own styles (WS_BORDER: a pixel above and one
  // below at every DPI), whatever size the closed list has now.
  RECT border{};
  AdjustWindowRectEx(&border, static_cast<DWORD>(GetWindowLongA(info.hwndList, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(info.hwndList, GWL_EXSTYLE)));
  return (field.bottom - field.top) + entries * static_cast<int>(entry) + (border.bottom - border.top);
}

}  // namespace forms
