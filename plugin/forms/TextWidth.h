// How wide a control's text is when it is drawn on one line, so that a
// control can be made wide enough to show all of it.
#pragma once

#include <windows.h>

namespace forms {

// The pixels that the control's text needs, drawn on one line in `font` (the
// control's own, or the one it will have at another DPI) as a static control
// draws it, to be seen whole: at least the glyphs' advances as the control's
// own device context measures them, and at least the ink that drawing the
// text really leaves plus one blank column after it. (A last glyph may
// overhang its advance, font smoothing shades the pixel after it, and a
// renderer may place glyphs wider than it measures them, as Wine's does at
// some sizes.) 0 for no text.
int WholeTextWidth(HWND control, HGDIOBJ font);

}  // namespace forms
