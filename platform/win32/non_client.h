// The non-client area: frame, caption with its buttons, the menu bar; painting and hit tests.
#pragma once

#include "window.h"

namespace win32 {

void PaintNonClient(Window* window);
LRESULT HitTest(Window* window, POINT screen);
// Fonts of the frame: the caption's bold face and the menu's.
HFONT CaptionFont();
HFONT MenuFont();
// Menu-bar items in window coordinates (layout of the bar).
std::vector<RECT> MenuBarLayout(Window* window);

}  // namespace win32
