// Activation, keyboard focus and mouse capture. One GUI thread in practice, so these are
// process-wide, as the home platform's are per input queue.
#include <algorithm>

#include "diagnostics.h"
#include "host/Host.h"
#include "window.h"

namespace {

// Tracks which window is active, has the focus and holds the capture, and sends the messages that
// go with each change. The state is kept as handles and looked up again on reading, so a destroyed
// window reads as none. Each change is stored before its messages go out, because handlers may
// call back in here and must see the new state. After a send, window pointers are looked up again
// before further use, as the handler may have destroyed the window.
HWND g_active = nullptr;
HWND g_focus = nullptr;
HWND g_capture = nullptr;
bool g_hostActivating = false;  // the host passes on an activation it saw, not the program's

// Climbs the parent chain; a window counts as being in itself, and an unknown handle is in
// nothing.
bool IsIn(HWND hwnd, const win32::Window* root)
{
    for (win32::Window* window = win32::FindWindowRecord(hwnd); window; window = window->parent)
        if (window == root)
            return true;
    return false;
}

}  // namespace

namespace win32 {

HWND ActiveWindowHandle() { return FindWindowRecord(g_active) ? g_active : nullptr; }
HWND FocusWindowHandle() { return FindWindowRecord(g_focus) ? g_focus : nullptr; }
HWND CaptureWindowHandle() { return FindWindowRecord(g_capture) ? g_capture : nullptr; }

bool FocusIsIn(const Window* window) { return g_focus && IsIn(g_focus, window); }

// Clears what refers to the window or, for capture and focus, to one of its descendants. Its
// parent link must still be intact, because the focus goes there.
void ForgetWindowState(Window* window)
{
    if (g_capture && IsIn(g_capture, window)) {
        const HWND old = g_capture;
        // Cleared before the message, so a handler that asks for the capture finds none.
        g_capture = nullptr;
        Send(FindWindowRecord(old), WM_CAPTURECHANGED, 0, 0);
    }
    if (g_focus && IsIn(g_focus, window)) {
        // Focus moves to the parent of a child, or nowhere, as the window goes.
        g_focus = window->parent ? window->parent->handle : nullptr;
    }
    // Compares only the window itself, because only top-level windows become active.
    if (g_active == window->handle)
        g_active = nullptr;
}

// The flag tells ActivateWindow not to report the activation back to the host that caused it.
void ActivateFromHost(Window* window)
{
    g_hostActivating = true;
    ActivateWindow(window, WA_ACTIVE);
    g_hostActivating = false;
}

// Used when no window is to stay active. The active handle is cleared first, so handlers already
// see that state.
void DeactivateAll()
{
    Window* old = FindWindowRecord(g_active);
    g_active = nullptr;
    if (!old)
        return;
    if (FocusIsIn(old))
        SetFocus(nullptr);
    const HWND oldHandle = old->handle;
    Send(old, WM_NCACTIVATE, FALSE, 0);
    if ((old = FindWindowRecord(oldHandle)) != nullptr)
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0), 0);
    if ((old = FindWindowRecord(oldHandle)) != nullptr)
        Send(old, WM_ACTIVATEAPP, FALSE, 0);
}

// Activates the top-level window above the given one and does nothing if that is already active.
// The old window is told first, then the new one.
void ActivateWindow(Window* window, WPARAM how)
{
    const bool announce = !g_hostActivating;
    // Read once and cleared at once, so that nested activations from message handlers are
    // announced to the host.
    g_hostActivating = false;  // activations made while it answers are the program's
    window = TopLevelOf(window);
    if (!window || window->handle == g_active)
        return;
    const HWND hwnd = window->handle;
    Window* old = FindWindowRecord(g_active);
    const HWND oldHandle = old ? old->handle : nullptr;
    g_active = hwnd;
    ApplyZOrder(window, HWND_TOP);
    // Before any message: keys typed from now on must reach this window's host window.
    if (announce && host::Current().windowActivated)
        host::Current().windowActivated(hwnd);
    if (old) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        if ((old = FindWindowRecord(oldHandle)) != nullptr)
            Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0),
                 reinterpret_cast<LPARAM>(hwnd));
    } else {
        // The application as a whole becomes active only when none of its windows was active
        // before.
        Send(window, WM_ACTIVATEAPP, TRUE, 0);
    }
    // The handler may have destroyed this window or activated another, and the remaining messages
    // would then be false. The same test follows the next send.
    if ((window = FindWindowRecord(hwnd)) == nullptr || g_active != hwnd)
        return;
    Send(window, WM_NCACTIVATE, TRUE, 0);
    if ((window = FindWindowRecord(hwnd)) == nullptr || g_active != hwnd)
        return;
    // The high word of wParam tells whether the window is minimised, lParam which window lost the
    // activation.
    Send(window, WM_ACTIVATE, MAKEWPARAM(how, (window->style & WS_MINIMIZE) ? 1 : 0), reinterpret_cast<LPARAM>(oldHandle));
    if ((window = FindWindowRecord(hwnd)) != nullptr)
        window->framePending = true;
}

}  // namespace win32

using win32::Window;

// Returns the previous focus window. Null is allowed and takes the focus away; a disabled window
// is refused with null and nothing changes.
HWND WINAPI SetFocus(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (hwnd && !window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (window && (window->style & WS_DISABLED))
        return nullptr;
    const HWND previous = win32::FocusWindowHandle();
    if (previous == hwnd)
        return previous;
    // The focus has to lie in the active window, so the top-level window is activated first. Its
    // handlers may already set the focus to hwnd, and then nothing is left to do.
    if (window && win32::ActiveWindowHandle() != win32::TopLevelOf(window)->handle) {
        win32::ActivateWindow(window, WA_ACTIVE);
        if (win32::FocusWindowHandle() == hwnd)
            return previous;
    }
    g_focus = hwnd;
    if (Window* old = win32::FindWindowRecord(previous))
        win32::Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The loser's handler may have moved the focus on or destroyed this window; WM_SETFOCUS would
    // then be wrong.
    if ((window = win32::FindWindowRecord(hwnd)) != nullptr && g_focus == hwnd)
        win32::Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND WINAPI GetFocus() { return win32::FocusWindowHandle(); }

HWND WINAPI SetActiveWindow(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    const HWND previous = win32::ActiveWindowHandle();
    win32::ActivateWindow(window, WA_ACTIVE);
    return previous;
}

HWND WINAPI GetActiveWindow() { return win32::ActiveWindowHandle(); }

// Does the same as SetActiveWindow but reports success instead of the previous window.
BOOL WINAPI SetForegroundWindow(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    win32::ActivateWindow(window, WA_ACTIVE);
    return TRUE;
}

HWND WINAPI GetForegroundWindow() { return win32::ActiveWindowHandle(); }

HWND WINAPI SetCapture(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    const HWND previous = win32::CaptureWindowHandle();
    g_capture = hwnd;
    // The old holder learns who took over through lParam. Setting the capture again for the same
    // window sends nothing.
    if (previous && previous != hwnd)
        win32::Send(win32::FindWindowRecord(previous), WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL WINAPI ReleaseCapture()
{
    // Taken before the capture is cleared, so that its holder can be told afterwards. Without a
    // holder the call still succeeds.
    const HWND previous = win32::CaptureWindowHandle();
    g_capture = nullptr;
    if (previous)
        win32::Send(win32::FindWindowRecord(previous), WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() { return win32::CaptureWindowHandle(); }
