// Host input turned into window messages, and the window-manager requests of hosts.
#include <algorithm>
#include <cstring>

#include "cursor.h"
#include "host/Host.h"
#include "keyboard.h"
#include "message_queue.h"
#include "platform_services.h"
#include "window.h"

namespace {

using win32::Window;

// The result becomes KF_EXTENDED in the key messages that KeyInput builds.
bool IsExtendedKey(UINT vk)
{
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
    case VK_HOME: case VK_END: case VK_INSERT: case VK_DELETE: case VK_DIVIDE: case VK_RCONTROL: case VK_RMENU:
        return true;
    default:
        return false;
    }
}

// Reads the key state as it stands now, so a caller must record a button change first:
// MouseButtonInput does, so a left press carries MK_LBUTTON and its release does not.
WPARAM MouseKeyFlags()
{
    WPARAM flags = 0;
    if (win32::AsyncKeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (win32::AsyncKeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (win32::AsyncKeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (win32::AsyncKeyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (win32::AsyncKeyDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// A window of another thread: its thread may be asleep in the host's wait.
void WakeOwner(const Window* window)
{
    // A host may leave wake unset; the message is then just queued.
    if (window->threadId != win32::CurrentQueue().threadId && win32::host::Current().wake)
        win32::host::Current().wake();
}

void PostInput(Window* window, UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    window->queue->Post(MSG{window->handle, message, wParam, lParam, DWORD(win32::NowMilliseconds()), screen});
    WakeOwner(window);
}

// Falls back to the active window when none has the focus. Null when there is neither, and
// PostKeyboardInput then drops the input.
Window* KeyboardTarget()
{
    if (Window* focus = win32::FindWindowRecord(win32::FocusWindowHandle()))
        return focus;
    return win32::FindWindowRecord(win32::ActiveWindowHandle());
}

// Into the queue of the thread that has the keyboard now; the window is chosen as it is taken.
void PostKeyboardInput(UINT message, WPARAM wParam, LPARAM lParam, POINT screen)
{
    Window* target = KeyboardTarget();
    if (!target)
        return;
    // The handle stays null here; AddressKeyboardInput fills it in for the thread that takes the
    // message, so a focus change made by earlier messages still counts.
    target->queue->PostKeyboard(MSG{nullptr, message, wParam, lParam, DWORD(win32::NowMilliseconds()), screen});
    WakeOwner(target);
}

// A captured mouse skips hit testing and the disabled check, and everything counts as client area.
// Otherwise the window itself answers WM_NCHITTEST, which runs its procedure.
Window* MouseTarget(POINT screen, LRESULT* hit)
{
    if (Window* capture = win32::FindWindowRecord(win32::CaptureWindowHandle())) {
        *hit = HTCLIENT;
        return capture;
    }
    Window* window = win32::WindowAtPoint(screen);
    if (!window)
        return nullptr;
    const HWND hwnd = window->handle;
    *hit = win32::Send(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // The procedure may have destroyed the window while answering, so it is looked up again by
    // handle; the result can be null.
    window = win32::FindWindowRecord(hwnd);
    // A disabled window's input goes nowhere, as on the home platform.
    if (window && (window->style & WS_DISABLED))
        return nullptr;
    return window;
}

// Client messages carry button flags and client coordinates; non-client ones carry the hit code
// and screen coordinates. With an ncMessage of 0, a hit outside the client area posts nothing.
void PostMouse(Window* window, LRESULT hit, UINT clientMessage, UINT ncMessage, WPARAM extra, POINT screen)
{
    if (hit == HTCLIENT) {
        POINT client = screen;
        ScreenToClient(window->handle, &client);
        PostInput(window, clientMessage, MouseKeyFlags() | extra, MAKELPARAM(client.x, client.y), screen);
    } else if (ncMessage) {
        PostInput(window, ncMessage, WPARAM(hit), MAKELPARAM(screen.x, screen.y), screen);
    }
}

}  // namespace

namespace win32 {

// Without a focus window in this thread, the thread's active window gets the input, and plain key
// messages become their WM_SYSKEY forms; WM_CHAR and WM_MOUSEWHEEL keep theirs. Returns false,
// with the message untouched, when neither window belongs to the thread.
bool AddressKeyboardInput(MSG* msg, DWORD threadId)
{
    Window* focus = FindWindowRecord(FocusWindowHandle());
    if (focus && focus->threadId == threadId) {
        msg->hwnd = focus->handle;
        return true;
    }
    Window* active = FindWindowRecord(ActiveWindowHandle());
    if (!active || active->threadId != threadId)
        return false;
    msg->hwnd = active->handle;
    if (msg->message == WM_KEYDOWN)
        msg->message = WM_SYSKEYDOWN;
    else if (msg->message == WM_KEYUP)
        msg->message = WM_SYSKEYUP;
    return true;
}

}  // namespace win32

namespace win32::host {

namespace {
bool s_altAlone = false;  // Alt is down and no other key went down since
}  // namespace

void KeyInput(UINT virtualKey, bool down)
{
    virtualKey &= 0xFF;
    const bool isAlt = virtualKey == VK_MENU || virtualKey == VK_LMENU || virtualKey == VK_RMENU;
    // Has to be read before SetAsyncKey below overwrites it: it tells an auto-repeat from a first
    // press.
    const bool wasDown = AsyncKeyDown(virtualKey);
    // A first Alt press sets the flag, its repeats keep it, and any other key going down clears
    // it. Alt, then F, then Alt released therefore does not count as Alt alone.
    if (down)
        s_altAlone = isAlt && (wasDown ? s_altAlone : true);
    SetAsyncKey(virtualKey, down);
    // On Alt's own release the state is already up, so the key itself is tested too and the
    // release still goes out as WM_SYSKEYUP.
    const bool alt = AsyncKeyDown(VK_MENU) || virtualKey == VK_MENU;
    const bool control = AsyncKeyDown(VK_CONTROL);
    // Control held together with Alt gives plain key messages; F10 is a system key even without
    // Alt.
    const bool system = virtualKey == VK_MENU || virtualKey == VK_F10 || (alt && !control);
    const UINT message = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    DWORD high = IsExtendedKey(virtualKey) ? KF_EXTENDED : 0;
    if (alt && system && virtualKey != VK_F10)
        high |= KF_ALTDOWN;
    if (wasDown)
        high |= KF_REPEAT;
    if (!down)
        high |= KF_UP | KF_REPEAT;
    // Alt released with no key pressed since it went down: marked in a reserved bit, so the
    // window that takes the message later knows to open its menu bar.
    if (!down && isAlt && s_altAlone)
        high |= win32::kAltAloneFlag;
    // The low word is a repeat count of 1 and the flags go in the high word. A first press of the
    // left arrow gives 0x01000001, its release 0xC1000001.
    const LPARAM lParam = LPARAM(DWORD(1 | (high << 16)));
    POINT cursor{};
    GetCursorPos(&cursor);
    PostKeyboardInput(message, virtualKey, lParam, cursor);
}

// FinishFocusLoss calls this before it deactivates the window, while KeyboardTarget can still find
// a queue for the releases.
void ReleaseHeldKeys()
{
    s_altAlone = false;  // Alt released this way opens no menu
    for (UINT vk = VK_BACK; vk < 256; ++vk)  // the codes below are the mouse buttons
        if (AsyncKeyDown(vk))
            KeyInput(vk, false);
}

void CharInput(char character)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cast through unsigned char keeps codes above 0x7F from being sign-extended: 0xE4 stays
    // 0xE4.
    PostKeyboardInput(WM_CHAR, WPARAM(static_cast<unsigned char>(character)), 1, cursor);
}

void MouseMoveInput(int screenX, int screenY)
{
    const POINT screen = MoveCursorFromInput(screenX, screenY);
    LRESULT hit = HTNOWHERE;
    Window* target = MouseTarget(screen, &hit);
    if (!target)
        return;
    const HWND hwnd = target->handle;
    // With the mouse captured, the cursor shape is left as it is.
    if (!CaptureWindowHandle())
        Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(WORD(hit), WM_MOUSEMOVE));
    // The WM_SETCURSOR handler may have destroyed the window.
    if ((target = FindWindowRecord(hwnd)) != nullptr)
        PostMouse(target, hit, WM_MOUSEMOVE, WM_NCMOUSEMOVE, 0, screen);
}

void MouseButtonInput(int button, bool down, int screenX, int screenY)
{
    static constexpr UINT kKeys[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr UINT kNcDown[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
    static constexpr UINT kNcUp[3] = {WM_NCLBUTTONUP, WM_NCRBUTTONUP, WM_NCMBUTTONUP};
    if (button < 0 || button > 2)
        return;
    const POINT screen = MoveCursorFromInput(screenX, screenY);
    // Recorded before a target is sought, so the button state stays right even when no window
    // takes the click, and MouseKeyFlags sees the change.
    SetAsyncKey(kKeys[button], down);
    LRESULT hit = HTNOWHERE;
    Window* target = MouseTarget(screen, &hit);
    if (!target)
        return;
    const HWND hwnd = target->handle;
    if (down) {
        Window* top = TopLevelOf(target);
        if (top && ActiveWindowHandle() != top->handle) {
            const LRESULT answer = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                                        MAKELPARAM(WORD(hit), kDown[button]));
            if ((top = FindWindowRecord(top->handle)) != nullptr && answer != MA_NOACTIVATE &&
                answer != MA_NOACTIVATEANDEAT)
                ActivateWindow(top, WA_CLICKACTIVE);
            // The program wants this press swallowed, whether or not the window was activated.
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
                return;
        }
        // WM_MOUSEACTIVATE and the activation run program code, which may have destroyed the
        // clicked window.
        if ((target = FindWindowRecord(hwnd)) == nullptr)
            return;
    }
    PostMouse(target, hit, down ? kDown[button] : kUp[button], down ? kNcDown[button] : kNcUp[button], 0, screen);
}

// The signed delta travels in the high word of wParam: -120 is stored as 0xFF88. The position
// stays in screen coordinates.
void MouseWheelInput(int delta, int screenX, int screenY)
{
    const POINT screen = MoveCursorFromInput(screenX, screenY);
    // The wheel turns the window with the keyboard, as the keys do when it is taken.
    PostKeyboardInput(WM_MOUSEWHEEL, MAKEWPARAM(WORD(MouseKeyFlags()), WORD(short(delta))),
                      MAKELPARAM(screen.x, screen.y), screen);
}

HWND ActiveTopLevel() { return ActiveWindowHandle(); }

// The size is written before the buffer is checked, so a call with null pixels returns false but
// still tells how much room is needed. A child's handle yields the pixels of its top-level window.
bool CopyWindowPixels(HWND hwnd, uint32_t* pixels, int capacity, int* width, int* height)
{
    SettlePendingPixels();
    Window* window = TopLevelOf(FindWindowRecord(hwnd));
    if (!window || !width || !height || window->pixels.empty())
        return false;
    *width = window->bufferWidth;
    *height = window->bufferHeight;
    const size_t count = size_t(window->bufferWidth) * size_t(window->bufferHeight);
    if (!pixels || capacity < 0 || size_t(capacity) < count)
        return false;
    // Forces the top byte of the copy to 0xFF, whatever the window's buffer holds there.
    for (size_t i = 0; i < count; ++i)
        pixels[i] = window->pixels[i] | 0xFF000000u;
    return true;
}

void PostCommand(HWND hwnd, UINT id)
{
    if (Window* window = FindWindowRecord(hwnd))
        PostInput(window, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0, POINT{});
}

// Posted as a system command, so nothing closes here: the window's procedure decides when its
// thread takes the message.
void RequestClose(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd))
        PostInput(window, WM_SYSCOMMAND, SC_CLOSE, 0, POINT{});
}

void RequestMinimize(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd))
        PostInput(window, WM_SYSCOMMAND, SC_MINIMIZE, 0, POINT{});
}

void RequestRestore(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd))
        PostInput(window, WM_SYSCOMMAND, SC_RESTORE, 0, POINT{});
}

void RequestActivate(HWND hwnd, bool active)
{
    Window* window = FindWindowRecord(hwnd);
    if (!window)
        return;
    // Unlike the posted requests above, this acts at once. A loss reported for a window that is no
    // longer the active one is ignored, so it cannot undo a newer activation.
    if (active)
        ActivateFromHost(window);
    else if (ActiveWindowHandle() == TopLevelOf(window)->handle)
        DeactivateAll();
}

// Sent, not posted, so the program has handled it before the first UpdateSizeMove. The window may
// be gone on return, which is why GeometryChanged looks it up again.
void BeginSizeMove(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd))
        Send(window, WM_ENTERSIZEMOVE, 0, 0);
}

void UpdateSizeMove(HWND hwnd, const RECT& screenRect)
{
    if (!FindWindowRecord(hwnd))
        return;
    // The rectangle is the whole window's, frame included; the z-order and activation stay as they
    // are, since the host reports geometry alone.
    SetWindowPos(hwnd, nullptr, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                 screenRect.bottom - screenRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void EndSizeMove(HWND hwnd)
{
    if (Window* window = FindWindowRecord(hwnd))
        Send(window, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace win32::host
