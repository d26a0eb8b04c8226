// The mouse cursor: position, shape, display count and confinement.
#include <algorithm>

#include "cursor.h"
#include "diagnostics.h"
#include "host/Host.h"

namespace {

// These variables are plain process-wide state without a lock. The position is stored already
// confined.
POINT g_position{0, 0};
HCURSOR g_cursor = nullptr;
int g_displayCount = 0;  // a mouse is present, so the count starts at 0 (visible)
bool g_clipped = false;
RECT g_clip{};

POINT Confine(int x, int y)
{
    RECT bounds{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (g_clipped)
        bounds = g_clip;
    // Right and bottom are exclusive, so a 1920 wide screen allows x up to 1919. The inner max
    // keeps the bounds ordered when the rectangle is empty.
    x = std::clamp(x, int(bounds.left), std::max(int(bounds.left), int(bounds.right) - 1));
    y = std::clamp(y, int(bounds.top), std::max(int(bounds.top), int(bounds.bottom) - 1));
    return POINT{x, y};
}

}  // namespace

namespace win32 {

POINT MoveCursorFromInput(int x, int y)
{
    g_position = Confine(x, y);
    return g_position;
}

}  // namespace win32

HCURSOR WINAPI SetCursor(HCURSOR cursor)
{
    const HCURSOR previous = g_cursor;
    g_cursor = cursor;
    return previous;
}

HCURSOR WINAPI GetCursor() { return g_cursor; }

int WINAPI ShowCursor(BOOL show)
{
    // Calls nest: after two hides the count is -2, and the cursor shows again only once two shows
    // bring it back to 0.
    g_displayCount += show ? 1 : -1;
    const win32::host::Backend& backend = win32::host::Current();
    if (backend.showCursor)
        backend.showCursor(g_displayCount >= 0);
    return g_displayCount;
}

BOOL WINAPI ClipCursor(const RECT* rect)
{
    const win32::host::Backend& backend = win32::host::Current();
    if (!rect) {
        g_clipped = false;
    } else {
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT clip{};
        // A rectangle wholly off the screen becomes a single pixel at its own top left corner,
        // which pins the cursor there.
        if (!IntersectRect(&clip, rect, &screen))
            clip = RECT{rect->left, rect->top, rect->left + 1, rect->top + 1};
        g_clip = clip;
        g_clipped = true;
        // The stored position moves into the new area at once, so GetCursorPos is right before the
        // next mouse input.
        g_position = Confine(g_position.x, g_position.y);
    }
    // A null pointer tells the host that confinement has ended.
    if (backend.clipCursor)
        backend.clipCursor(g_clipped ? &g_clip : nullptr);
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect)
{
    if (!rect)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    *rect = g_clipped ? g_clip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point)
{
    if (!point)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    *point = g_position;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y)
{
    g_position = Confine(x, y);
    const win32::host::Backend& backend = win32::host::Current();
    if (backend.setCursorPos)
        backend.setCursorPos(g_position.x, g_position.y);
    return TRUE;
}
