#pragma once

#include <windows.h>

namespace win32 {

// Moves the cursor as input does (clipped), without telling the host.
POINT MoveCursorFromInput(int x, int y);

}  // namespace win32
