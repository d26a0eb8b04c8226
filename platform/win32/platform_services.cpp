// What libwin32 gives the other platform libraries: displays, window pixels, frames.
#include "platform_services.h"

#include "host/Host.h"
#include "window.h"

namespace win32 {

// Forwards display queries to the running host's backend, giving a plain failure value when the
// backend lacks the entry, and hands other libraries the pixel buffer a window is drawn in. One
// registration, g_pendingPixels, is shared: a device stores how to finish its last frame there,
// and GetWindowPixels runs it before giving out a buffer. After writing, InvalidateWindowPixels or
// FramePresented tells the host to show the buffer again.
int DisplayCount()
{
    const host::Backend& backend = host::Current();
    return backend.displayCount ? backend.displayCount() : 0;
}

bool GetDisplayName(int display, char* name, size_t nameSize, char* description, size_t descriptionSize)
{
    const host::Backend& backend = host::Current();
    return backend.displayName && backend.displayName(display, name, nameSize, description, descriptionSize);
}

bool GetDesktopMode(int display, DisplayMode* mode)
{
    const host::Backend& backend = host::Current();
    return mode && backend.desktopMode && backend.desktopMode(display, mode);
}

// A null `modes` is accepted only with capacity 0. A host without this entry also gives -1, as bad
// arguments do.
int GetDisplayModes(int display, DisplayMode* modes, int capacity)
{
    const host::Backend& backend = host::Current();
    if (!backend.displayModes || capacity < 0 || (!modes && capacity > 0))
        return -1;
    return backend.displayModes(display, modes, capacity);
}

bool SetDisplayMode(int display, const DisplayMode* mode)
{
    const host::Backend& backend = host::Current();
    return backend.setDisplayMode && backend.setDisplayMode(display, mode);
}

namespace {

struct PendingPixels {
    void (*settle)(void*) = nullptr;
    void* context = nullptr;
};
PendingPixels g_pendingPixels;

}  // namespace

// A null `settle` clears the slot only if `context` still owns it, so a device that withdraws late
// cannot drop another's registration. Registering again with the same context replaces the entry
// without settling it.
void SetPendingPixels(void (*settle)(void* context), void* context)
{
    if (!settle) {
        if (g_pendingPixels.context == context) g_pendingPixels = PendingPixels{};
        return;
    }
    if (g_pendingPixels.settle && g_pendingPixels.context != context) SettlePendingPixels();
    g_pendingPixels = PendingPixels{settle, context};
}

void SettlePendingPixels()
{
    // Cleared first: the device's own copy goes through GetWindowPixels again.
    const PendingPixels pending = g_pendingPixels;
    g_pendingPixels = PendingPixels{};
    if (pending.settle) pending.settle(pending.context);
}

// The area is relative to the top-level window's corner, not the screen. With the top-level window
// at (100,100) and a 200x50 child client area at (130,160), it is {30,60,230,110}.
bool GetWindowPixels(HWND hwnd, bool clientArea, PixelTarget* target, RECT* area)
{
    // Settling runs the device's callback, so it comes before the record and the buffer pointer
    // are read.
    SettlePendingPixels();
    Window* window = FindWindowRecord(hwnd);
    if (!window || !target || !area || !IsVisibleOnScreen(window) || (window->style & WS_MINIMIZE))
        return false;
    Window* top = TopLevelOf(window);
    if (top->pixels.empty())
        return false;
    const POINT topOrigin = WindowOrigin(top);
    const POINT origin = clientArea ? ClientOrigin(window) : WindowOrigin(window);
    const int width = clientArea ? window->client.right - window->client.left : window->rect.right - window->rect.left;
    const int height = clientArea ? window->client.bottom - window->client.top : window->rect.bottom - window->rect.top;
    if (width <= 0 || height <= 0)
        return false;
    target->pixels = top->pixels.data();
    target->width = top->bufferWidth;
    target->height = top->bufferHeight;
    target->pitch = top->bufferWidth;
    area->left = origin.x - topOrigin.x;
    area->top = origin.y - topOrigin.y;
    area->right = area->left + width;
    area->bottom = area->top + height;
    return true;
}

void InvalidateWindowPixels(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd))
        NotifyHostPixels(window);
}

// Records the client size the frame was made for. The host hook is called even when `hwnd` names
// no window.
void FramePresented(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd)) {
        window->clientHoldsFrame = true;
        window->frameClientSize = SIZE{window->client.right - window->client.left,
                                       window->client.bottom - window->client.top};
        NotifyHostPixels(window);
    }
    const host::Backend& backend = host::Current();
    if (backend.framePresented)
        backend.framePresented(hwnd);
}

// Only the top-level window's style counts, so a hidden child is not noticed here. An unknown
// handle counts as hidden.
bool IsWindowMinimizedOrHidden(HWND hwnd)
{
    Window* window = TopLevelOf(FindWindowRecord(hwnd));
    return !window || !(window->style & WS_VISIBLE) || (window->style & WS_MINIMIZE);
}

// The application is in the foreground while any of its thread's windows is active: on
// the home platform a full-screen device is lost when activation leaves the application
// (WM_ACTIVATEAPP), not when one of its own dialogs or message boxes comes forward.
bool IsWindowForeground(HWND hwnd)
{
    Window* window = TopLevelOf(FindWindowRecord(hwnd));
    Window* active = FindWindowRecord(ActiveWindowHandle());
    return window && active && active->threadId == window->threadId;
}

}  // namespace win32
