/*
 * Gives control window procedures their shared painting, parent notification and mouse forwarding.
 * ControlBrush leaves text colours on the device context, where DrawControlText picks them up for
 * enabled text. DrawButtonEdge shrinks its rectangle to the face, so it has to run before the
 * inside is laid out. The functions work on the handle or device context passed in; the only state
 * kept between calls is the set of reported messages, guarded by a mutex.
 */
#include "control_common.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace win32::controls {

void NotifyParent(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    WORD id = static_cast<WORD>(GetDlgCtrlID(control));
    // The id fills the low word and the code the high one: id 1002 with code 1 gives 0x000103EA.
    // The parent handles this before the call returns, so it may already have destroyed the
    // control.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ControlBrush(HWND control, HDC dc, UINT ctlColorMessage, int fallback)
{
    // The colours go in first so that the parent's handler can replace them. The brush returned
    // belongs to the parent or the system, so the caller must not delete it.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(fallback == COLOR_WINDOW ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(fallback));
    HWND parent = GetParent(control);
    HBRUSH brush = NULL;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, ctlColorMessage,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(control)));
    return brush ? brush : GetSysColorBrush(fallback);
}

HFONT ControlFont(HFONT font)
{
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

namespace {

void Ring(HDC dc, RECT* r, int topLeft, int bottomRight)
{
    if (r->right - r->left < 2 || r->bottom - r->top < 2)
        return;
    HBRUSH tl = GetSysColorBrush(topLeft);
    HBRUSH br = GetSysColorBrush(bottomRight);
    // FillRect leaves out the right and bottom edges. For {0,0,10,10} the top strip covers x 0 to
    // 8 and the left one y 0 to 8, so the top-right and bottom-left corners take the bottomRight
    // colour.
    RECT top = {r->left, r->top, r->right - 1, r->top + 1};
    RECT left = {r->left, r->top, r->left + 1, r->bottom - 1};
    RECT bottom = {r->left, r->bottom - 1, r->right, r->bottom};
    RECT right = {r->right - 1, r->top, r->right, r->bottom};
    FillRect(dc, &top, tl);
    FillRect(dc, &left, tl);
    FillRect(dc, &bottom, br);
    FillRect(dc, &right, br);
    InflateRect(r, -1, -1);
}

}  // namespace

void DrawButtonEdge(HDC dc, RECT* rect)
{
    Ring(dc, rect, COLOR_3DHILIGHT, COLOR_3DDKSHADOW);
    Ring(dc, rect, COLOR_3DLIGHT, COLOR_3DSHADOW);
}

void DrawControlText(HDC dc, const char* text, RECT rect, UINT format, bool enabled)
{
    if (!text || !*text)
        return;
    int mode = SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        DrawTextA(dc, text, -1, &rect, format);
    } else {
        // The light copy is drawn first, one pixel down and right, so that the grey text lies over
        // it.
        COLORREF old = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        RECT shifted = {rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
        DrawTextA(dc, text, -1, &shifted, format);
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextA(dc, text, -1, &rect, format);
        SetTextColor(dc, old);
    }
    SetBkMode(dc, mode);
}

namespace {

UINT ClientMouseMessage(UINT ncMessage)
{
    switch (ncMessage) {
    case WM_NCMOUSEMOVE: return WM_MOUSEMOVE;
    case WM_NCLBUTTONDOWN: return WM_LBUTTONDOWN;
    case WM_NCLBUTTONUP: return WM_LBUTTONUP;
    case WM_NCLBUTTONDBLCLK: return WM_LBUTTONDBLCLK;
    case WM_NCRBUTTONDOWN: return WM_RBUTTONDOWN;
    case WM_NCRBUTTONUP: return WM_RBUTTONUP;
    default: return 0;
    }
}

// Non-client messages carry a hit-test code in wParam, so the MK_ flags are rebuilt from the key
// state. The button a message names is forced on for a press and off for a release.
WPARAM MouseKeys(UINT msg)
{
    WPARAM keys = 0;
    if (GetKeyState(VK_LBUTTON) < 0 || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)
        keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0 || msg == WM_RBUTTONDOWN)
        keys |= MK_RBUTTON;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (msg == WM_LBUTTONUP)
        keys &= ~static_cast<WPARAM>(MK_LBUTTON);
    if (msg == WM_RBUTTONUP)
        keys &= ~static_cast<WPARAM>(MK_RBUTTON);
    return keys;
}

}  // namespace

bool ForwardTransparentMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    UINT clientMsg = ClientMouseMessage(msg);
    if (!clientMsg || static_cast<LRESULT>(wParam) != HTTRANSPARENT)
        return false;
    POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    HWND target = GetParent(hwnd);
    for (HWND below = GetWindow(hwnd, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT)) {
        RECT r = {};
        if (!IsWindowVisible(below) || !GetWindowRect(below, &r) || !PtInRect(&r, screen))
            continue;
        // WM_NCHITTEST takes screen coordinates, as the incoming message does, so lParam passes on
        // unchanged. A sibling that is transparent here too is skipped.
        if (SendMessageA(below, WM_NCHITTEST, 0, lParam) == HTTRANSPARENT)
            continue;
        target = below;
        break;
    }
    // A disabled sibling still ends the search: the message counts as handled and does not fall
    // through to the parent.
    if (!target || !IsWindowEnabled(target))
        return true;
    POINT client = screen;
    ScreenToClient(target, &client);
    SendMessageA(target, clientMsg, MouseKeys(clientMsg), MAKELPARAM(client.x, client.y));
    return true;
}

void ReportUnsupported(const char* what)
{
    static std::mutex s_lock;
    static std::set<std::string> s_reported;
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_reported.insert(what).second)
        fprintf(stderr, "win32 controls: %s is not provided by this stand-in\n", what);
}

bool IsEnabled(HWND hwnd)
{
    return IsWindowEnabled(hwnd) != FALSE;
}

std::string WindowText(HWND hwnd)
{
    int length = GetWindowTextLengthA(hwnd);
    if (length <= 0)
        return std::string();
    // GetWindowTextA counts the terminating null in its buffer size, hence the extra character;
    // the resize below drops it.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int got = GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

DWORD Style(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

}  // namespace win32::controls
