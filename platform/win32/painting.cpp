// Update regions, WM_PAINT and the DCs of windows. The update area is kept as one
// rectangle (the union of what was invalidated), which is what the painting code needs.
#include <algorithm>

#include "diagnostics.h"
#include "platform_services.h"
#include "window.h"

namespace {

using win32::Window;

RECT ClientBounds(const Window* window)
{
    return RECT{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
}

// Merges a client rectangle, or the whole client area for null, into the window's update
// rectangle. The request is clipped to the client area first; one that misses it changes nothing,
// not even the erase flag.
void AddUpdate(Window* window, const RECT* rect, bool erase)
{
    RECT area = ClientBounds(window);
    if (rect) {
        RECT wanted = *rect;
        if (!IntersectRect(&area, &wanted, &area))
            return;
    }
    // An empty client area is let through while the frame is pending, so that the erase request is
    // still recorded.
    if (IsRectEmpty(&area) && !window->framePending)
        return;
    // The union may cover more than was asked: (0,0,10,10) and (90,90,100,100) become
    // (0,0,100,100).
    if (window->updatePending)
        UnionRect(&window->update, &window->update, &area);
    else
        window->update = area;
    window->updatePending = !IsRectEmpty(&window->update);
    window->erasePending = window->erasePending || erase;
}

}  // namespace

namespace win32 {

// The frame flag must be set before AddUpdate, which tests it when the client area is empty.
void InvalidateWhole(Window* window)
{
    window->framePending = true;
    AddUpdate(window, nullptr, true);
    InvalidateDescendants(window);
}

void InvalidateDescendants(Window* window)
{
    for (Window* child : window->children) {
        // A hidden child is skipped together with everything below it.
        if (!(child->style & WS_VISIBLE))
            continue;
        child->framePending = true;
        AddUpdate(child, nullptr, true);
        InvalidateDescendants(child);
    }
}

}  // namespace win32

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !paint)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    *paint = PAINTSTRUCT{};
    if (window->framePending) {
        // Cleared before sending, so a frame request made during WM_NCPAINT stays pending for the
        // next paint.
        window->framePending = false;
        win32::Send(window, WM_NCPAINT, 1, 0);
        // The handler may have destroyed the window, so the record is looked up again before
        // further use.
        if ((window = win32::FindWindowRecord(hwnd)) == nullptr)
            return nullptr;
    }
    // The pending state is copied and cleared before the background is erased. Whatever is
    // invalidated from here on starts a new update instead of being lost at the end of this one.
    const RECT area = window->updatePending ? window->update : RECT{0, 0, 0, 0};
    const bool erase = window->erasePending;
    window->updatePending = false;
    window->erasePending = false;
    window->update = RECT{};
    HDC hdc = win32::CreateWindowDC(hwnd, true);
    if (!hdc)
        return nullptr;
    // Drawing is confined to the update area; with nothing pending that area is empty.
    win32::RestrictWindowDC(hdc, &area);
    paint->hdc = hdc;
    paint->rcPaint = area;
    paint->fErase = TRUE;
    if (erase && !IsRectEmpty(&area)) {
        // A nonzero answer means the handler erased the background, so the painter need not do it.
        paint->fErase = win32::Send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    }
    return hdc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!paint)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    // The DC is freed even if the window was destroyed while painting.
    if (paint->hdc)
        win32::DestroyWindowDC(paint->hdc);
    if (window) {
        // What the window painted may have covered its children: they paint again after it.
        if (!IsRectEmpty(&paint->rcPaint))
            win32::InvalidateDescendants(window);
        win32::NotifyHostPixels(window);
    }
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd)
{
    if (hwnd && !win32::FindWindowRecord(hwnd))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    return win32::CreateWindowDC(hwnd, true);
}

HDC WINAPI GetWindowDC(HWND hwnd)
{
    if (hwnd && !win32::FindWindowRecord(hwnd))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HDC(nullptr));
    return win32::CreateWindowDC(hwnd, false);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc)
{
    // The owner has to be read before the DC is destroyed. For a screen DC it is NULL and the
    // caller's hwnd is used instead.
    const HWND owner = win32::WindowOfDC(hdc);
    if (!win32::DestroyWindowDC(hdc))
        return 0;
    if (Window* window = win32::FindWindowRecord(owner ? owner : hwnd))
        win32::NotifyHostPixels(window);
    return 1;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // A null window means every top-level window; the rectangle and the erase flag are then
    // ignored.
    if (!hwnd) {
        for (Window* window : win32::TopLevelWindows())
            win32::InvalidateWhole(window);
        return TRUE;
    }
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    AddUpdate(window, rect, erase);
    // Children without their own clipping are painted over by the parent: repaint them too.
    if (!(window->style & WS_CLIPCHILDREN))
        win32::InvalidateDescendants(window);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    RECT covered{};
    // No rectangle, or one covering the whole update area, ends the update. A pending frame is
    // left pending.
    if (!rect || (IntersectRect(&covered, rect, &window->update) && EqualRect(&covered, &window->update))) {
        window->updatePending = false;
        window->erasePending = false;
        window->update = RECT{};
    } else if (rect) {
        RECT rest{};
        // Since one rectangle is kept, only a cut along a full side shrinks it. Validating
        // (0,0,60,100) out of (0,0,100,100) leaves (60,0,100,100); validating (0,0,50,50) changes
        // nothing.
        if (SubtractRect(&rest, &window->update, rect))
            window->update = rest;
    }
    return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    if (rect)
        *rect = window->updatePending ? window->update : RECT{};
    if (erase && window->updatePending && window->erasePending) {
        HDC hdc = win32::CreateWindowDC(hwnd, true);
        // Cleared first so that BeginPaint does not erase a second time. The update area itself
        // stays pending.
        window->erasePending = false;
        win32::Send(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        win32::DestroyWindowDC(hdc);
    }
    return window->updatePending ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    // WM_PAINT is sent directly, so painting is finished before the children are visited.
    if (win32::IsVisibleOnScreen(window) && (window->updatePending || window->framePending))
        win32::Send(window, WM_PAINT, 0, 0);
    // Children follow their parent.
    std::vector<HWND> children;
    // Handles are collected rather than record pointers, because a child's handler may destroy its
    // siblings. This happens after the parent's paint, so children that EndPaint invalidated are
    // painted in this same call.
    if ((window = win32::FindWindowRecord(hwnd)) != nullptr)
        for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
            children.push_back((*it)->handle);
    for (HWND child : children)
        if (win32::FindWindowRecord(child))
            UpdateWindow(child);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    if (region)
        win32::ReportUnsupported("RedrawWindow with a region (the update rectangle is used)");
    // The flags are applied in a fixed order: invalidate, validate, then paint at once, so the
    // final step sees the combined result. RDW_ERASENOW runs the full UpdateWindow as well.
    if (flags & RDW_INVALIDATE) {
        AddUpdate(window, update, flags & RDW_ERASE);
        if (flags & RDW_FRAME)
            window->framePending = true;
        if (flags & RDW_ALLCHILDREN)
            win32::InvalidateDescendants(window);
    }
    if (flags & RDW_VALIDATE)
        ValidateRect(hwnd, update);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hwnd);
    return TRUE;
}
