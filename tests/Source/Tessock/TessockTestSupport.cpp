/*
 * Drives windows with the messages a user's mouse and keyboard would cause, and records what a
 * window receives. Input is sent rather than posted, so a control has handled it when the helper
 * returns; Pump then runs whatever was left in the queue. A MessageSpy holds only a window handle:
 * its records sit in a map shared with SpyProc, which takes the place of the window's own
 * procedure until the spy or the window ends.
 */
#include "TessockTestSupport.h"

#include <map>

namespace tessock_test {

namespace {

struct SpyState {
    WNDPROC original;
    std::vector<SpiedMessage> messages;
};

// Keyed by window, so a window can carry one spy at a time.
std::map<HWND, SpyState>& Spies()
{
    static std::map<HWND, SpyState> s_spies;
    return s_spies;
}

LRESULT CALLBACK SpyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto it = Spies().find(hwnd);
    if (it == Spies().end())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    it->second.messages.push_back({message, wParam, lParam});
    // Copied out because the entry is erased at WM_NCDESTROY, before the original procedure is
    // called.
    WNDPROC original = it->second.original;
    if (message == WM_NCDESTROY)
        Spies().erase(it);
    return CallWindowProcA(original, hwnd, message, wParam, lParam);
}

const char kOwnerClass[] = "TessockTestOwner";

}  // namespace

HWND CreateOwnerWindow(int x, int y)
{
    static bool s_registered = false;
    if (!s_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = kOwnerClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        // Stays false if registration fails, so the next call tries again.
        s_registered = RegisterClassA(&wc) != 0;
    }
    HWND hwnd = CreateWindowExA(0, kOwnerClass, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 640, 480, NULL,
                                NULL, GetModuleHandleA(NULL), NULL);
    Pump();
    return hwnd;
}

void Pump()
{
    MSG msg;
    // The bound keeps a window that queues new messages without end from hanging the test.
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

MessageSpy::MessageSpy(HWND hwnd) : m_hwnd(hwnd)
{
    SpyState state;
    state.original = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    // The entry must exist before SpyProc is set; without it SpyProc would bypass the original
    // procedure.
    Spies()[hwnd] = state;
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc));
}

MessageSpy::~MessageSpy()
{
    auto it = Spies().find(m_hwnd);
    // No entry means the window was destroyed first and took its records with it.
    if (it == Spies().end())
        return;
    if (IsWindow(m_hwnd))
        SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.original));
    Spies().erase(it);
}

std::vector<SpiedMessage> MessageSpy::Of(UINT message) const
{
    std::vector<SpiedMessage> found;
    for (const SpiedMessage& m : All())
        if (m.message == message)
            found.push_back(m);
    return found;
}

// The reference stays valid only while the entry exists. Once the window is gone the result is the
// empty list, not the messages seen earlier.
const std::vector<SpiedMessage>& MessageSpy::All() const
{
    static const std::vector<SpiedMessage> s_none;
    auto it = Spies().find(m_hwnd);
    return it == Spies().end() ? s_none : it->second.messages;
}

void MessageSpy::Clear()
{
    auto it = Spies().find(m_hwnd);
    if (it != Spies().end())
        it->second.messages.clear();
}

std::string WindowText(HWND hwnd)
{
    char text[1100] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

std::string ItemText(HWND dialog, int id)
{
    return WindowText(GetDlgItem(dialog, id));
}

LRESULT TrackbarPos(HWND trackbar)
{
    return SendMessageA(trackbar, TBM_GETPOS, 0, 0);
}

RECT ThumbRect(HWND trackbar)
{
    RECT r = {};
    SendMessageA(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

void DragThumb(HWND trackbar, DragTo where)
{
    RECT thumb = ThumbRect(trackbar);
    RECT client = {};
    GetClientRect(trackbar, &client);
    int x = (thumb.left + thumb.right) / 2;
    int y = (thumb.top + thumb.bottom) / 2;
    int toX = x;
    int toY = y;
    switch (where) {
    case DragTo::Top: toY = 0; break;  // coordinates travel as 16-bit words
    case DragTo::Bottom: toY = client.bottom + 50; break;
    case DragTo::Left: toX = 0; break;
    case DragTo::Right: toX = client.right + 50; break;
    }
    SendMessageA(trackbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // A stop halfway makes this a drag in two moves; the second ends 50 pixels outside the client
    // area for Right and Bottom.
    SendMessageA(trackbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((x + toX) / 2, (y + toY) / 2));
    SendMessageA(trackbar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, toY));
    SendMessageA(trackbar, WM_LBUTTONUP, 0, MAKELPARAM(toX, toY));
}

void TypeInto(HWND edit, const char* text)
{
    SetFocus(edit);
    // Selecting everything lets the first character replace the old text. An empty string sends no
    // character and so leaves the field as it was.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    for (const char* p = text; *p; ++p)
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

void ClickButton(HWND button)
{
    RECT client = {};
    GetClientRect(button, &client);
    LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(button, WM_LBUTTONUP, 0, at);
    Pump();
}

}  // namespace tessock_test
