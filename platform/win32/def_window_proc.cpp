// DefWindowProcA: what a window does with the messages its procedure passes on.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "diagnostics.h"
#include "keyboard.h"
#include "menu.h"
#include "non_client.h"
#include "window.h"

namespace {

using win32::Window;

// A popup counts only when it has a sizing frame; a window that is neither popup nor child counts
// with or without one. Only windows that pass here are held to tracking limits.
bool IsFramedTopLevel(const Window* window)
{
    return win32::IsTopLevel(window) &&
           ((window->style & WS_THICKFRAME) || !(window->style & (WS_POPUP | WS_CHILD)));
}

// Edits the proposed position in place while WM_WINDOWPOSCHANGING is being handled, so the
// corrected size is what the sender reads back. A procedure that keeps that message to itself gets
// no clamping from here.
void ClampToTrackingSize(Window* window, WINDOWPOS* pos)
{
    if ((pos->flags & SWP_NOSIZE) || (window->style & WS_MINIMIZE) || !IsFramedTopLevel(window))
        return;
    const HWND hwnd = window->handle;
    MINMAXINFO info = win32::DefaultMinMaxInfo(window);
    // The window's own procedure may change the limits, and may also destroy the window. That is
    // why the handle was saved first and is looked up again before `window` is read.
    win32::Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (!win32::FindWindowRecord(hwnd))
        return;
    // std::clamp needs its lower bound not above the upper one, so a maximum below the minimum is
    // raised to it: minimum 300 with maximum 200 gives 300 for every request.
    const int maxX = std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x);
    const int maxY = std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y);
    if (window->style & WS_MAXIMIZE)
        return;  // a maximised window takes ptMaxSize, set by ShowWindow
    pos->cx = std::clamp(pos->cx, int(info.ptMinTrackSize.x), maxX);
    pos->cy = std::clamp(pos->cy, int(info.ptMinTrackSize.y), maxY);
}

// Turns one position change into WM_MOVE and then WM_SIZE, each skipped when its flag says that
// the client area did not move or did not change size.
void WindowPosChanged(Window* window, const WINDOWPOS* pos)
{
    const HWND hwnd = window->handle;
    if (!(pos->flags & win32::kNoClientMove)) {
        // With a parent, the origin is the window's rect plus the client offset: rect.left 10 and
        // client.left 2 report x = 12.
        const POINT origin = window->parent ? POINT{window->rect.left + window->client.left,
                                                    window->rect.top + window->client.top}
                                            : win32::ClientOrigin(window);
        win32::Send(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        // The WM_MOVE handler may have destroyed the window, so the record is fetched again before
        // its style and client size are read.
        if ((window = win32::FindWindowRecord(hwnd)) == nullptr)
            return;
    }
    if (!(pos->flags & win32::kNoClientSize)) {
        // The minimised bit is tested first, so a window carrying both bits reports
        // SIZE_MINIMIZED.
        const UINT kind = (window->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                          : (window->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                          : SIZE_RESTORED;
        const int width = window->client.right - window->client.left;
        const int height = window->client.bottom - window->client.top;
        win32::Send(window, WM_SIZE, kind, MAKELPARAM(width, height));
    }
}

// The modal loop of an interactive move or resize started with the mouse: the window
// follows the pointer until the button is released (Escape puts it back).
void SizeMoveLoop(HWND hwnd, WPARAM command, POINT start)
{
    // Each mouse move is worked out from this starting rectangle and the total pointer distance,
    // not from the last step. Clamped steps therefore add no drift, and Escape has a rectangle to
    // go back to.
    RECT original{};
    GetWindowRect(hwnd, &original);
    // For a move the low bits hold HTCAPTION (2), which also makes `right` true below. That does
    // no harm because `moving` is tested before the edges.
    const int edge = int(command & 0x000F);  // SC_SIZE + 1..8: left, right, top, topleft, ...
    const bool moving = (command & 0xFFF0) == SC_MOVE;
    const bool left = edge == 1 || edge == 4 || edge == 7;
    const bool right = edge == 2 || edge == 5 || edge == 8;
    const bool top = edge == 3 || edge == 4 || edge == 5;
    const bool bottom = edge == 6 || edge == 7 || edge == 8;
    MINMAXINFO limits{};
    // The limits are asked for once, before the drag starts, and hold until it ends.
    if (Window* window = win32::FindWindowRecord(hwnd)) {
        limits = win32::DefaultMinMaxInfo(window);
        win32::Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    }
    // The dragged edge stops at the tracking limits; the opposite edge stays put.
    auto clampEdge = [](LONG& moved, LONG fixed, LONG least, LONG most, bool movedIsLow) {
        // Works on the size, then puts the moved edge back from the fixed one. Dragging the left
        // edge to 450 with the right at 500 and a least width of 112 gives size 50, clamped to
        // 112, so left becomes 388.
        const LONG size = movedIsLow ? fixed - moved : moved - fixed;
        const LONG clamped = std::clamp(size, least, std::max(least, most));
        moved = movedIsLow ? fixed - clamped : fixed + clamped;
    };
    // Capture keeps mouse messages coming when the pointer leaves the window. It is also the stop
    // signal: the loop ends as soon as another window takes the capture or something releases it,
    // as WM_CANCELMODE does.
    SetCapture(hwnd);
    MSG msg{};
    while (GetCapture() == hwnd && IsWindow(hwnd)) {
        // Zero means WM_QUIT was taken from the queue. It is posted again with the same exit code
        // so that the program's outer loop sees it too.
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        // msg.pt is in screen coordinates, like `start`, so client and non-client moves need no
        // conversion.
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
            const int dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
            RECT rect = original;
            if (moving) {
                OffsetRect(&rect, dx, dy);
            } else {
                const MINMAXINFO& m = limits;
                if (left) {
                    rect.left = original.left + dx;
                    clampEdge(rect.left, rect.right, m.ptMinTrackSize.x, m.ptMaxTrackSize.x, true);
                }
                if (right) {
                    rect.right = original.right + dx;
                    clampEdge(rect.right, rect.left, m.ptMinTrackSize.x, m.ptMaxTrackSize.x, false);
                }
                if (top) {
                    rect.top = original.top + dy;
                    clampEdge(rect.top, rect.bottom, m.ptMinTrackSize.y, m.ptMaxTrackSize.y, true);
                }
                if (bottom) {
                    rect.bottom = original.bottom + dy;
                    clampEdge(rect.bottom, rect.top, m.ptMinTrackSize.y, m.ptMaxTrackSize.y, false);
                }
            }
            // A move passes SWP_NOSIZE, which also makes ClampToTrackingSize leave the request
            // alone.
            SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
        } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
            // The last rectangle stays in force. The release is consumed here and not dispatched
            // to the window.
            break;
        } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
            SetWindowPos(hwnd, nullptr, original.left, original.top, original.right - original.left,
                         original.bottom - original.top, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        } else if (msg.message != WM_KEYUP && msg.message != WM_CHAR) {
            // Painting, timers and the rest go on during the drag. Key releases and characters are
            // dropped.
            DispatchMessageA(&msg);
        }
    }
    // If the loop ended because another window took the capture, that capture must not be released
    // here.
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

// The low four bits of wParam carry extra data, such as a hit code or an edge number, and are
// masked off before the command is compared: SC_MOVE + HTCAPTION is 0xF012 and matches SC_MOVE,
// 0xF010.
LRESULT SysCommand(Window* window, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = window->handle;
    switch (wParam & 0xFFF0) {
    // Goes through WM_CLOSE so that the program can ask or refuse; the window is destroyed only if
    // the message reaches the default handling.
    case SC_CLOSE: return SendMessageA(hwnd, WM_CLOSE, 0, 0);
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOVE:
    case SC_SIZE:
        if ((wParam & 0xFFF0) == SC_SIZE && !(window->style & WS_THICKFRAME))
            return 0;
        if (window->style & (WS_MINIMIZE | WS_MAXIMIZE))
            return 0;
        // Opens the bracket that WM_EXITSIZEMOVE closes. The mouse button must still be down
        // before the loop is entered, since the loop waits for a release that would otherwise
        // already have passed.
        win32::Send(window, WM_ENTERSIZEMOVE, 0, 0);
        // Started with the mouse (a drag on the frame): follow it. From a menu or a host
        // whose window manager drags the window, only the bracket is sent.
        if (lParam && win32::FindWindowRecord(hwnd) && win32::AsyncKeyDown(VK_LBUTTON))
            SizeMoveLoop(hwnd, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The loop or a handler may have destroyed the window, in which case there is nobody left
        // to tell.
        if ((window = win32::FindWindowRecord(hwnd)) != nullptr)
            win32::Send(window, WM_EXITSIZEMOVE, 0, 0);
        return 0;
    case SC_MOUSEMENU: {
        const int item = win32::MenuBarItemAt(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (item >= 0)
            win32::TrackMenuBar(hwnd, item, true, false);
        return 0;
    }
    case SC_KEYMENU: {
        if (!win32::HasMenuBar(window))
            return 0;
        if (lParam == ' ') {
            win32::ReportUnsupported("the system menu (Alt+Space)");
            return 0;
        }
        // Zero is what Alt alone or F10 sends; a typed character arrives as its code from
        // WM_SYSCHAR.
        if (lParam == 0) {
            win32::TrackMenuBar(hwnd, -1, false, true);
            return 0;
        }
        win32::Menu* menu = win32::FindMenuRecord(window->menu);
        // Upper-cased so that Alt+f and Alt+F both look for 'F'. The first item with that mnemonic
        // wins.
        const char wanted = char(std::toupper(int(lParam & 0xFF)));
        for (size_t i = 0; menu && i < menu->items.size(); ++i)
            if (win32::MenuMnemonic(menu->items[i].text) == wanted) {
                win32::TrackMenuBar(hwnd, int(i), true, true);
                return 0;
            }
        MessageBeep(0);
        return 0;
    }
    default: return 0;  // SC_MONITORPOWER, SC_SCREENSAVE, SC_TASKLIST ...: nothing to do here
    }
}

// Translates a press on the frame into WM_SYSCOMMAND and sends it to the window's procedure
// instead of calling SysCommand directly, so the program can intercept it. lParam travels along
// and becomes the starting point of a drag.
LRESULT NonClientButtonDown(Window* window, WPARAM hit, LPARAM lParam)
{
    const HWND hwnd = window->handle;
    switch (hit) {
    case HTMENU: return SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTMENU, lParam);
    case HTCAPTION: return SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
    case HTCLOSE: return SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
    // A window with one of the two boxes shows both; the one its style lacks is greyed
    // and does nothing.
    case HTMINBUTTON:
        if (!(window->style & WS_MINIMIZEBOX))
            return 0;
        return SendMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
    case HTMAXBUTTON:
        if (!(window->style & WS_MAXIMIZEBOX))
            return 0;
        return SendMessageA(hwnd, WM_SYSCOMMAND, (window->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
    default:
        // The hit codes from HTLEFT (10) to HTBOTTOMRIGHT (17) become edges 1 to 8, the numbering
        // SizeMoveLoop decodes: HTBOTTOMRIGHT gives 17 - 10 + 1 = 8, right and bottom.
        if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            return SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE + (hit - HTLEFT + 1), lParam);
        return 0;
    }
}

LRESULT SetCursorFor(Window* window, WPARAM wParam, LPARAM lParam)
{
    if (window->parent) {
        // A parent may set the cursor for its children.
        if (win32::Send(window->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
    }
    // Hit codes are signed 16-bit values: without the cast HTERROR (-2) would read as 65534.
    switch (short(LOWORD(lParam))) {
    case HTCLIENT:
        if (window->cls->cursor) {
            SetCursor(window->cls->cursor);
            return TRUE;
        }
        // A class without a cursor leaves the current one alone, so a program can set its own.
        return FALSE;
    case HTLEFT: case HTRIGHT: SetCursor(LoadCursorA(nullptr, IDC_SIZEWE)); return TRUE;
    case HTTOP: case HTBOTTOM: SetCursor(LoadCursorA(nullptr, IDC_SIZENS)); return TRUE;
    case HTTOPLEFT: case HTBOTTOMRIGHT: SetCursor(LoadCursorA(nullptr, IDC_SIZENWSE)); return TRUE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: SetCursor(LoadCursorA(nullptr, IDC_SIZENESW)); return TRUE;
    default: SetCursor(LoadCursorA(nullptr, IDC_ARROW)); return FALSE;
    }
}

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource ordinal packed into the pointer, which must not be read as a
        // string.
        if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
            window->text = create->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        window->framePending = true;
        win32::NotifyHostChanged(window);
        return TRUE;
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminator: a buffer of 5 takes "Hell" from "Hello" and the answer is
        // 4.
        const size_t length = std::min(window->text.size(), size_t(wParam) - 1);
        std::memcpy(buffer, window->text.data(), length);
        buffer[length] = '\0';
        return LRESULT(length);
    }
    case WM_GETTEXTLENGTH: return LRESULT(window->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(hwnd, &paint))
            EndPaint(hwnd, &paint);
        else if ((window = win32::FindWindowRecord(hwnd)) != nullptr)
            ValidateRect(hwnd, nullptr);  // no DC to paint with: do not ask again
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = window->cls->background;
        // Zero tells the sender that the background was not erased.
        if (!brush || !wParam)
            return 0;
        RECT client;
        GetClientRect(hwnd, &client);
        // A frame of the same size stays (a modal loop presents none); after a resize
        // the old frame no longer fits, so the background shows until the next one.
        if (window->clientHoldsFrame && window->frameClientSize.cx == client.right &&
            window->frameClientSize.cy == client.bottom)
            return 1;
        window->clientHoldsFrame = false;
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_NCPAINT: win32::PaintNonClient(window); return 0;
    case WM_NCACTIVATE: window->framePending = true; return TRUE;
    case WM_NCCALCSIZE: return 0;
    case WM_NCHITTEST: return win32::HitTest(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_WINDOWPOSCHANGING: ClampToTrackingSize(window, reinterpret_cast<WINDOWPOS*>(lParam)); return 0;
    case WM_WINDOWPOSCHANGED: WindowPosChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam)); return 0;
    case WM_SETCURSOR: return SetCursorFor(window, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if (window->parent) {
            // The question climbs the parent chain, and the first non-zero answer decides.
            const LRESULT answer = win32::Send(window->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (answer)
                return answer;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // The high word is set when the window is minimised. A focus already inside the window,
        // say on a child control, is left where it is.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && !win32::FocusIsIn(window))
            SetFocus(hwnd);
        return 0;
    case WM_RBUTTONUP: {
        POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_RBUTTONUP carries client coordinates, WM_CONTEXTMENU screen coordinates.
        ClientToScreen(hwnd, &screen);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
        return 0;
    }
    case WM_CONTEXTMENU:
        // wParam stays the same on the way up, so a parent can tell which window was clicked.
        if (window->parent)
            return win32::Send(window->parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN: return NonClientButtonDown(window, wParam, lParam);
    case WM_SYSCOMMAND: return SysCommand(window, wParam, lParam);
    case WM_SYSKEYDOWN:
        // Posted, not sent, so the close runs after this key message has been handled. It goes to
        // the top-level window, so Alt+F4 pressed in a child closes the whole window.
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN))
            PostMessageA(win32::TopLevelOf(window)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        // Alt alone (pressed and released with nothing between) or F10 opens the menu bar.
        if ((wParam == VK_MENU && (HIWORD(lParam) & win32::kAltAloneFlag)) || wParam == VK_F10) {
            SendMessageA(win32::TopLevelOf(window)->handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Without Alt it is a key typed while no window had the focus: no menu mnemonic.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || !(HIWORD(lParam) & KF_ALTDOWN))
            return 0;
        SendMessageA(win32::TopLevelOf(window)->handle, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        // The brush belongs to the system; whoever receives it must not delete it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_GETICON:
        if (wParam == ICON_SMALL2)  // the small one, else the big one the caption scales down
            return reinterpret_cast<LRESULT>(window->smallIcon ? window->smallIcon : window->bigIcon);
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG     ? window->bigIcon
                                         : wParam == ICON_SMALL ? window->smallIcon
                                                                : nullptr);
    case WM_SETICON: {
        if (wParam != ICON_BIG && wParam != ICON_SMALL)
            return 0;
        // The icon handles are only stored and swapped, never destroyed here; the previous one
        // goes back to the caller.
        HICON& slot = wParam == ICON_BIG ? window->bigIcon : window->smallIcon;
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        if (slot != previous) {
            window->framePending = true;  // the caption shows the new icon
            win32::NotifyHostChanged(window);
        }
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
    case WM_POWERBROADCAST:
        return TRUE;
    case WM_CANCELMODE:
        EndMenu();
        // Only this window's own capture is released, which also ends a running SizeMoveLoop.
        if (win32::CaptureWindowHandle() == hwnd)
            ReleaseCapture();
        return 0;
    default: return 0;
    }
}
