// The message numbers that the storm never sends with random values, and
// why. Everything else from 0 to 0xFFFF goes to each of the plugin's three
// windows (its connector window, its form and its application window).
#pragma once

#include <windows.h>

#include <cstdint>

namespace storm {

enum class Why {
  // Tears a window down or ends the process by design: sent at the end, in
  // order, or not at all.
  EndsByDesign,
  // Starts a modal loop in the system's default handling (moving, sizing,
  // menu tracking), runs a program, or closes a window through the system.
  SystemAction,
  // Carries a pointer that the system itself follows: Wine packs it in the
  // sending process, unpacks it in the plugin's or writes an answer back
  // through it. Garbage there tests Wine, not the plugin.
  SystemPointer,
  // Wine answers it for an ANSI window by asking the window again for the
  // text itself (LB_GETTEXT, CB_GETLBTEXT) into a buffer sized by the first
  // answer; for a window that is no list, that ends the plugin's process
  // silently after a while of storm. A test of Wine's conversion.
  WineConversion,
};

struct Exclusion {
  std::uint32_t message;
  Why why;
  const char* name;
};

inline constexpr Exclusion kExcluded[] = {
    {0x0001, Why::SystemPointer, "WM_CREATE"},
    {0x0002, Why::EndsByDesign, "WM_DESTROY"},
    {0x000C, Why::SystemPointer, "WM_SETTEXT"},
    {0x000D, Why::SystemPointer, "WM_GETTEXT"},
    {0x0010, Why::EndsByDesign, "WM_CLOSE"},
    {0x0011, Why::EndsByDesign, "WM_QUERYENDSESSION"},
    {0x0016, Why::EndsByDesign, "WM_ENDSESSION"},
    {0x001A, Why::SystemPointer, "WM_SETTINGCHANGE"},
    {0x001B, Why::SystemPointer, "WM_DEVMODECHANGE"},
    {0x0024, Why::SystemPointer, "WM_GETMINMAXINFO"},
    {0x002B, Why::SystemPointer, "WM_DRAWITEM"},
    {0x002C, Why::SystemPointer, "WM_MEASUREITEM"},
    {0x002D, Why::SystemPointer, "WM_DELETEITEM"},
    {0x0039, Why::SystemPointer, "WM_COMPAREITEM"},
    {0x0046, Why::SystemPointer, "WM_WINDOWPOSCHANGING"},
    {0x0047, Why::SystemPointer, "WM_WINDOWPOSCHANGED"},
    {0x004A, Why::SystemPointer, "WM_COPYDATA (sent separately, with real records)"},
    {0x004E, Why::SystemPointer, "WM_NOTIFY"},
    {0x0053, Why::SystemPointer, "WM_HELP"},
    {0x007B, Why::SystemAction, "WM_CONTEXTMENU"},
    {0x007C, Why::SystemPointer, "WM_STYLECHANGING"},
    {0x007D, Why::SystemPointer, "WM_STYLECHANGED"},
    {0x0081, Why::SystemPointer, "WM_NCCREATE"},
    {0x0082, Why::EndsByDesign, "WM_NCDESTROY"},
    {0x0083, Why::SystemPointer, "WM_NCCALCSIZE"},
    {0x0087, Why::SystemPointer, "WM_GETDLGCODE"},
    {0x00A1, Why::SystemAction, "WM_NCLBUTTONDOWN"},
    {0x00A3, Why::SystemAction, "WM_NCLBUTTONDBLCLK"},
    {0x00A4, Why::SystemAction, "WM_NCRBUTTONDOWN"},
    {0x00A5, Why::SystemAction, "WM_NCRBUTTONUP"},
    {0x00B0, Why::SystemPointer, "EM_GETSEL"},
    {0x00B2, Why::SystemPointer, "EM_GETRECT"},
    {0x00B3, Why::SystemPointer, "EM_SETRECT"},
    {0x00B4, Why::SystemPointer, "EM_SETRECTNP"},
    {0x00C2, Why::SystemPointer, "EM_REPLACESEL"},
    {0x00C4, Why::SystemPointer, "EM_GETLINE"},
    {0x00CB, Why::SystemPointer, "EM_SETTABSTOPS"},
    {0x00E3, Why::SystemPointer, "SBM_GETRANGE"},
    {0x00E9, Why::SystemPointer, "SBM_SETSCROLLINFO"},
    {0x00EA, Why::SystemPointer, "SBM_GETSCROLLINFO"},
    {0x00EB, Why::SystemPointer, "SBM_GETSCROLLBARINFO"},
    {0x0104, Why::SystemAction, "WM_SYSKEYDOWN"},
    {0x0105, Why::SystemAction, "WM_SYSKEYUP"},
    {0x0106, Why::SystemAction, "WM_SYSCHAR"},
    {0x0112, Why::SystemAction, "WM_SYSCOMMAND (SC_CLOSE goes to the form separately; SC_KEYMENU once, at the end)"},
    {0x0140, Why::SystemPointer, "CB_GETEDITSEL"},
    {0x0143, Why::SystemPointer, "CB_ADDSTRING"},
    {0x0145, Why::SystemPointer, "CB_DIR"},
    {0x0148, Why::SystemPointer, "CB_GETLBTEXT"},
    {0x0149, Why::WineConversion, "CB_GETLBTEXTLEN"},
    {0x014A, Why::SystemPointer, "CB_INSERTSTRING"},
    {0x014C, Why::SystemPointer, "CB_FINDSTRING"},
    {0x014D, Why::SystemPointer, "CB_SELECTSTRING"},
    {0x0152, Why::SystemPointer, "CB_GETDROPPEDCONTROLRECT"},
    {0x0158, Why::SystemPointer, "CB_FINDSTRINGEXACT"},
    {0x0164, Why::SystemPointer, "CB_GETCOMBOBOXINFO"},
    {0x0180, Why::SystemPointer, "LB_ADDSTRING"},
    {0x0181, Why::SystemPointer, "LB_INSERTSTRING"},
    {0x0189, Why::SystemPointer, "LB_GETTEXT"},
    {0x018A, Why::WineConversion, "LB_GETTEXTLEN"},
    {0x018C, Why::SystemPointer, "LB_SELECTSTRING"},
    {0x018D, Why::SystemPointer, "LB_DIR"},
    {0x018F, Why::SystemPointer, "LB_FINDSTRING"},
    {0x0191, Why::SystemPointer, "LB_GETSELITEMS"},
    {0x0192, Why::SystemPointer, "LB_SETTABSTOPS"},
    {0x0196, Why::SystemPointer, "LB_ADDFILE"},
    {0x0198, Why::SystemPointer, "LB_GETITEMRECT"},
    {0x01A2, Why::SystemPointer, "LB_FINDSTRINGEXACT"},
    {0x0205, Why::SystemAction, "WM_RBUTTONUP (becomes WM_CONTEXTMENU)"},
    {0x0213, Why::SystemPointer, "WM_NEXTMENU"},
    {0x0214, Why::SystemPointer, "WM_SIZING"},
    {0x0216, Why::SystemPointer, "WM_MOVING"},
    {0x0219, Why::SystemPointer, "WM_DEVICECHANGE"},
    {0x0220, Why::SystemPointer, "WM_MDICREATE"},
    {0x0229, Why::SystemPointer, "WM_MDIGETACTIVE"},
    {0x0283, Why::SystemPointer, "WM_IME_CONTROL"},
    {0x0288, Why::SystemPointer, "WM_IME_REQUEST"},
    {0x02E0, Why::SystemPointer, "WM_DPICHANGED"},
    {0x02E4, Why::SystemPointer, "WM_GETDPISCALEDSIZE"},
    {0x0309, Why::SystemPointer, "WM_PAINTCLIPBOARD"},
    {0x030B, Why::SystemPointer, "WM_SIZECLIPBOARD"},
    {0x030C, Why::SystemPointer, "WM_ASKCBFORMATNAME"},
    {0x0313, Why::SystemAction, "WM_POPUPSYSTEMMENU"},
    {0x033F, Why::SystemPointer, "WM_GETTITLEBARINFOEX"},
    {1904, Why::EndsByDesign, "NTF_SHUTDOWN (sent once, at the end)"},
};

inline bool IsExcluded(std::uint32_t message) {
  for (const auto& e : kExcluded)
    if (e.message == message) return true;
  return false;
}

}  // namespace storm
