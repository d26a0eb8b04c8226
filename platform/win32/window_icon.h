// Which icon a window shows: at the left of its caption, and to the desktop (task bar,
// window switcher). Icons set with WM_SETICON come first, then the class's, then the
// default application icon; a dialog frame shows only an icon set on the window itself.
#pragma once

#include "window.h"

namespace win32 {

// The icon drawn 16 x 16 at the caption's left; NULL when the caption shows none.
HICON CaptionIcon(const Window* window);
// The icon the desktop shows for a top-level window (the larger one first); a dialog
// without one shows its owner's.
HICON DesktopIcon(const Window* window);

}  // namespace win32
