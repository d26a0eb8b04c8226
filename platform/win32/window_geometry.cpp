// Window rectangles, the frame of each style, SetWindowPos/ShowWindow, coordinate mapping.
#include <algorithm>
#include <cstring>

#include "diagnostics.h"
#include "host/Host.h"
#include "menu.h"
#include "platform_services.h"
#include "window.h"

namespace {

// Classic metrics of the home platform.
constexpr int kSizingFrame = 4;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr int kCaption = 19;
constexpr int kSmallCaption = 15;
constexpr int kMenuBar = 19;
constexpr int kClientEdge = 2;
// Parking place of minimised windows, far off any screen: ShowWindow moves them here at
// kMinimizedSize.
constexpr POINT kMinimizedOrigin{-32000, -32000};
constexpr SIZE kMinimizedSize{160, 24};

// The thickest matching style wins, so the order of the tests matters. WS_CAPTION contains the
// WS_DLGFRAME bit, so a captioned window gets 3 pixels, or 4 if it is also sizable.
int FrameWidth(DWORD style, DWORD exStyle)
{
    if (style & WS_THICKFRAME)
        return kSizingFrame;
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        return kFixedFrame;
    if (style & WS_BORDER)
        return kBorder;
    return 0;
}

// Owned windows stay in front of their owner wherever the owner goes, as on the home platform.
void KeepOwnedInFront(win32::Window* owner)
{
    // The z-order list is handed out as const; the cast lets this code reorder the shared list in
    // place.
    auto& tops = const_cast<std::vector<win32::Window*>&>(win32::TopLevelWindows());
    std::vector<win32::Window*> owned;
    for (win32::Window* window : tops)
        if (window->owner == owner->handle && window != owner)
            owned.push_back(window);
    if (owned.empty())
        return;
    // The owned windows are taken out together and put back just before their owner, keeping their
    // order among themselves. With B and D owned by O, the list A, O, B, D becomes A, B, D, O.
    tops.erase(std::remove_if(tops.begin(), tops.end(),
                              [&](win32::Window* w) { return std::find(owned.begin(), owned.end(), w) != owned.end(); }),
               tops.end());
    tops.insert(std::find(tops.begin(), tops.end(), owner), owned.begin(), owned.end());
}

void PlaceInZOrder(win32::Window* window, HWND insertAfter);

// The window must be placed first, because its owned windows are then gathered around its new
// position. Child windows have no owner relation and skip that step.
void ZOrder(win32::Window* window, HWND insertAfter)
{
    PlaceInZOrder(window, insertAfter);
    if (!window->parent)
        KeepOwnedInFront(window);
}

void PlaceInZOrder(win32::Window* window, HWND insertAfter)
{
    auto& siblings = window->parent ? window->parent->children : const_cast<std::vector<win32::Window*>&>(
                                                                     win32::TopLevelWindows());
    // Removing the window first keeps it from being listed twice, and lets the same code insert a
    // window that was not in the list yet.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    if (insertAfter == HWND_BOTTOM) {
        siblings.push_back(window);
        return;
    }
    // All three values mean the front of this list. Being topmost is not shown by the position but
    // by the WS_EX_TOPMOST bit, which SetWindowPos sets and WindowAtPoint reads.
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        siblings.insert(siblings.begin(), window);
        return;
    }
    // Moving C after A turns A, B, C into A, C, B. A stale handle, or a window that is not a
    // sibling, is not found and the window goes to the front.
    win32::Window* after = win32::FindWindowRecord(insertAfter);
    auto it = std::find(siblings.begin(), siblings.end(), after);
    siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, window);
}

win32::Window* NextToActivate(win32::Window* leaving)
{
    // A usable owner comes before z-order, so closing a dialog leads back to the window it belongs
    // to. Otherwise the frontmost visible, enabled, not minimised window is taken, leaving out
    // popup menus and windows being destroyed.
    if (win32::Window* owner = win32::FindWindowRecord(leaving->owner))
        if ((owner->style & WS_VISIBLE) && !(owner->style & (WS_MINIMIZE | WS_DISABLED)))
            return owner;
    for (win32::Window* window : win32::TopLevelWindows())
        if (window != leaving && (window->style & WS_VISIBLE) && !(window->style & (WS_MINIMIZE | WS_DISABLED)) &&
            !window->destroying && std::strcmp(window->cls->name.c_str(), win32::kMenuClass) != 0)
            return window;
    return nullptr;
}

void ActivateAnother(win32::Window* leaving)
{
    // Nothing happens unless the leaving window is the active one, so callers may call this for
    // any window that gets hidden.
    if (win32::ActiveWindowHandle() != leaving->handle)
        return;
    if (win32::Window* next = NextToActivate(leaving))
        win32::ActivateWindow(next, WA_ACTIVE);
    else
        win32::DeactivateAll();
}

}  // namespace

namespace win32 {

RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu)
{
    // A sizable window with caption and menu bar gets left 4, top 4 + 19 + 19 = 42, right 4 and
    // bottom 4.
    const int frame = FrameWidth(style, exStyle);
    RECT insets{frame, frame, frame, frame};
    // WS_CAPTION is two bits, so both must be compared; a plain bit test would also accept a
    // window with only WS_BORDER.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    if (hasMenu)
        insets.top += kMenuBar;
    // The edges lie inside the frame, caption and menu bar, so they add to all four sides. Both
    // styles together give 3 pixels.
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += kClientEdge;
    if (exStyle & WS_EX_STATICEDGE)
        edge += kBorder;
    insets.left += edge;
    insets.top += edge;
    insets.right += edge;
    insets.bottom += edge;
    return insets;
}

bool HasMenuBar(const Window* window) { return IsTopLevel(window) && window->menu && !(window->style & WS_CHILD); }

RECT MenuBarRect(const Window* window)
{
    if (!HasMenuBar(window))
        return RECT{};
    // Asking for the insets without a menu makes their top the place where the bar begins. The
    // client edge is taken off again because it lies below the bar: with a sizing frame, caption
    // and client edge the inset is 25, so the bar covers rows 23 to 41.
    const RECT insets = NonClientInsets(window->style, window->exStyle, false);
    const int width = window->rect.right - window->rect.left;
    const int edge = (window->exStyle & WS_EX_CLIENTEDGE) ? kClientEdge : 0;
    const int top = insets.top - edge;
    return RECT{insets.left - edge, top, width - (insets.right - edge), top + kMenuBar};
}

RECT CaptionRect(const Window* window)
{
    if ((window->style & WS_CAPTION) != WS_CAPTION)
        return RECT{};
    const int frame = FrameWidth(window->style, window->exStyle);
    const int width = window->rect.right - window->rect.left;
    const int height = (window->exStyle & WS_EX_TOOLWINDOW) ? kSmallCaption : kCaption;
    return RECT{frame, frame, width - frame, frame + height - 1};  // the last row is the line below
}

void RecalculateClient(Window* window)
{
    // A minimised window has no client area, whatever its styles say; the style bit must therefore
    // be set before this is called.
    if (window->style & WS_MINIMIZE) {
        window->client = RECT{0, 0, 0, 0};
        return;
    }
    const RECT insets = NonClientInsets(window->style, window->exStyle, HasMenuBar(window));
    const int width = window->rect.right - window->rect.left;
    const int height = window->rect.bottom - window->rect.top;
    RECT client{insets.left, insets.top, width - insets.right, height - insets.bottom};
    // A window smaller than its frame gets an empty client area, never a negative one. With a top
    // inset of 42, a bottom inset of 4 and a height of 40, the bottom would be 36 and is raised to
    // 42.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    window->client = client;
}

void ResizeBuffer(Window* window)
{
    // Child windows draw into the buffer of their top-level window and have none of their own.
    if (!IsTopLevel(window))
        return;
    const int width = std::clamp(int(window->rect.right - window->rect.left), 0, 16384);
    const int height = std::clamp(int(window->rect.bottom - window->rect.top), 0, 16384);
    // An unchanged size keeps the pixels, so a plain move loses no drawing.
    if (width == window->bufferWidth && height == window->bufferHeight)
        return;
    SettlePendingPixels();  // no frame is still being copied into the old buffer
    window->bufferWidth = width;
    window->bufferHeight = height;
    // The old contents are dropped and the buffer starts white, so the caller has to see to a
    // repaint; SetWindowPos does so for visible windows whose size changed.
    window->pixels.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
}

POINT WindowOrigin(const Window* window)
{
    if (!window->parent)
        return POINT{window->rect.left, window->rect.top};
    // WindowOrigin and ClientOrigin call each other up the parent chain until a top-level window
    // ends it. A child at 10, 10 in a parent at 100, 50 whose client area starts at 4, 23 is at
    // 114, 83 on screen.
    const POINT parentClient = ClientOrigin(window->parent);
    return POINT{parentClient.x + window->rect.left, parentClient.y + window->rect.top};
}

POINT ClientOrigin(const Window* window)
{
    const POINT origin = WindowOrigin(window);
    return POINT{origin.x + window->client.left, origin.y + window->client.top};
}

MINMAXINFO DefaultMinMaxInfo(const Window* window)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    const int frame = FrameWidth(window->style, window->exStyle);
    MINMAXINFO info{};
    // A maximised window is larger than the screen by its frame on each side, so the frame falls
    // outside. On 1024 x 768 with a 4 pixel frame this is 1032 x 776 at -4, -4.
    info.ptMaxSize = POINT{screenW + 2 * frame, screenH + 2 * frame};
    info.ptMaxPosition = POINT{-frame, -frame};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    return info;
}

void ChangeStyle(Window* window, int index, DWORD value)
{
    // The window procedure may destroy the window during either message, so the handle is kept and
    // the record looked up again after each one.
    const HWND hwnd = window->handle;
    // The procedure receives a pointer to this and may alter styleNew; the altered value is the
    // one stored below.
    STYLESTRUCT change{index == GWL_STYLE ? window->style : window->exStyle, value};
    Send(window, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&change));
    if ((window = FindWindowRecord(hwnd)) == nullptr)
        return;
    const DWORD oldStyle = window->style;
    if (index == GWL_STYLE)
        window->style = change.styleNew;
    else
        window->exStyle = change.styleNew;
    Send(window, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&change));
    if ((window = FindWindowRecord(hwnd)) == nullptr)
        return;
    // The visible bit set or cleared directly shows or hides the window without activation.
    if ((oldStyle ^ window->style) & WS_VISIBLE) {
        // SetWindowPos below already finds the new visible bit and sees no change of visibility,
        // so activation and the parent's repaint have to be handled here.
        if (!(window->style & WS_VISIBLE))
            ActivateAnother(window);
        if (window->parent)
            InvalidateWhole(window->parent);
    }
    // Moves and sizes nothing: SWP_FRAMECHANGED makes SetWindowPos recompute the client area,
    // repaint a visible window and send WM_WINDOWPOSCHANGED.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32

using win32::Window;

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    // A window that is neither child nor popup is overlapped and has a caption even if the style
    // leaves it out. For plain WS_OVERLAPPED, 0, 0, 640, 480 becomes -3, -22, 643, 483.
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CAPTION;
    const RECT insets = win32::NonClientInsets(style, exStyle, menu && !(style & WS_CHILD));
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !rect)
        return win32::Fail(window ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_INVALID_WINDOW_HANDLE), BOOL(FALSE));
    // A child's rectangle is stored in its parent's client coordinates, so the position is worked
    // out through the parents; only the size comes straight from the record.
    const POINT origin = win32::WindowOrigin(window);
    *rect = RECT{origin.x, origin.y, origin.x + (window->rect.right - window->rect.left),
                 origin.y + (window->rect.bottom - window->rect.top)};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect)
{
    // The stored client rectangle is an offset inside the window; callers get only its size, with
    // the corner at 0, 0.
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !rect)
        return win32::Fail(window ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_INVALID_WINDOW_HANDLE), BOOL(FALSE));
    *rect = RECT{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
    return TRUE;
}

// The single path for moving, sizing, showing, hiding and restacking; MoveWindow, ShowWindow and
// ChangeStyle end here. It asks the window first, then changes the record, repaints, tells the
// host, settles activation, and last reports the result to the window.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    WINDOWPOS pos{hwnd, insertAfter, x, y, std::max(cx, 0), std::max(cy, 0), flags};
    // The current values replace the ignored arguments before the message goes out, so the
    // procedure sees the real rectangle and the code below can use pos without looking at these
    // flags.
    if (flags & SWP_NOMOVE) {
        pos.x = window->rect.left;
        pos.y = window->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = window->rect.right - window->rect.left;
        pos.cy = window->rect.bottom - window->rect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        win32::Send(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        // The procedure may have destroyed the window while handling the message.
        if ((window = win32::FindWindowRecord(hwnd)) == nullptr)
            return FALSE;
    }
    // The procedure may have written any size into pos, so it is limited again, to the same bounds
    // ResizeBuffer uses.
    pos.cx = std::clamp(pos.cx, 0, 16384);
    pos.cy = std::clamp(pos.cy, 0, 16384);
    // The state before the change; the repaint, activation and notification tests below all
    // compare against it.
    const RECT oldRect = window->rect;
    const RECT oldClient = window->client;
    const bool wasVisible = window->style & WS_VISIBLE;
    window->rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    // The flags are read from pos from here on, so that changes made by the procedure count.
    if (!(pos.flags & SWP_NOZORDER))
        win32::ApplyZOrder(window, insertAfter);
    if (insertAfter == HWND_TOPMOST && !(pos.flags & SWP_NOZORDER))
        window->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST && !(pos.flags & SWP_NOZORDER))
        window->exStyle &= ~WS_EX_TOPMOST;
    if (pos.flags & SWP_SHOWWINDOW)
        window->style |= WS_VISIBLE;
    if (pos.flags & SWP_HIDEWINDOW)
        window->style &= ~WS_VISIBLE;
    // Must follow the new rectangle and style bits, and come before the tests below, which compare
    // the new client area with the old one.
    win32::RecalculateClient(window);
    win32::ResizeBuffer(window);

    const bool sized = (oldRect.right - oldRect.left) != (window->rect.right - window->rect.left) ||
                       (oldRect.bottom - oldRect.top) != (window->rect.bottom - window->rect.top);
    const bool moved = oldRect.left != window->rect.left || oldRect.top != window->rect.top;
    const bool visible = window->style & WS_VISIBLE;
    // A pure move does not repaint the window itself: the client rectangle is relative to the
    // window's corner and stays equal.
    if (visible && (sized || (pos.flags & SWP_FRAMECHANGED) || !wasVisible || std::memcmp(&oldClient, &window->client, sizeof(RECT)) != 0))
        win32::InvalidateWhole(window);
    // A child that moves, shrinks or disappears uncovers part of its parent, which has to paint
    // there again.
    if (window->parent && (sized || moved || visible != wasVisible))
        win32::InvalidateWhole(window->parent);
    win32::NotifyHostChanged(window);

    if (wasVisible && !visible)
        win32::ActivateNextAfter(window);
    const HWND handle = window->handle;
    if (visible && !(pos.flags & SWP_NOACTIVATE) && win32::IsTopLevel(window) && !(window->style & WS_MINIMIZE) &&
        !(window->exStyle & WS_EX_NOACTIVATE))
        win32::ActivateWindow(window, WA_ACTIVE);
    // Handlers run by the activation may have destroyed the window. The change itself was made, so
    // the call still succeeds.
    if ((window = win32::FindWindowRecord(handle)) == nullptr)
        return TRUE;

    // Read back from the record, since a handler may have moved the window again in the meantime.
    pos.x = window->rect.left;
    pos.y = window->rect.top;
    pos.cx = window->rect.right - window->rect.left;
    pos.cy = window->rect.bottom - window->rect.top;
    const bool clientSized = (oldClient.right - oldClient.left) != (window->client.right - window->client.left) ||
                             (oldClient.bottom - oldClient.top) != (window->client.bottom - window->client.top);
    const bool clientMoved = moved || oldClient.left != window->client.left || oldClient.top != window->client.top;
    // The flags sent tell what really changed, not what was asked: a MoveWindow to the same
    // position with a new size arrives with SWP_NOMOVE added.
    if (!clientSized && !(pos.flags & SWP_FRAMECHANGED && sized))
        pos.flags |= win32::kNoClientSize;
    if (!clientMoved)
        pos.flags |= win32::kNoClientMove;
    if (!sized)
        pos.flags |= SWP_NOSIZE;
    if (!moved)
        pos.flags |= SWP_NOMOVE;
    win32::Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE this also activates a visible top-level window.
BOOL WINAPI BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL WINAPI ShowWindow(HWND hwnd, int command)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    // The return value is the earlier visibility, not success: showing a hidden window returns
    // FALSE.
    const BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
    const bool topLevel = win32::IsTopLevel(window);
    UINT flags = SWP_NOZORDER;
    RECT target = window->rect;
    switch (command) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE;
        win32::Send(window, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (!topLevel) {
            win32::ReportUnsupported("minimising child windows");
            return wasVisible;
        }
        if (!(window->style & WS_MINIMIZE)) {
            // Only a normal window's rectangle is remembered. When a maximised window is
            // minimised, restored already holds its normal rectangle and must not be overwritten
            // with the maximised one.
            if (!(window->style & WS_MAXIMIZE))
                window->restored = window->rect;
            window->style = (window->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        }
        target = RECT{kMinimizedOrigin.x, kMinimizedOrigin.y, kMinimizedOrigin.x + kMinimizedSize.cx,
                      kMinimizedOrigin.y + kMinimizedSize.cy};
        flags |= SWP_NOACTIVATE | SWP_FRAMECHANGED;
        // The minimised bit is already set here, so the window no longer counts as usable when
        // another one is chosen.
        if (win32::ActiveWindowHandle() == hwnd)
            win32::ActivateNextAfter(window);
        break;
    case SW_MAXIMIZE: {
        if (!topLevel)
            return wasVisible;
        if (!(window->style & (WS_MINIMIZE | WS_MAXIMIZE)))
            window->restored = window->rect;
        window->style = (window->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        MINMAXINFO info = win32::DefaultMinMaxInfo(window);
        // The procedure may change the proposed size and position, and may also destroy the
        // window.
        win32::Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if ((window = win32::FindWindowRecord(hwnd)) == nullptr)
            return wasVisible;
        target = RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                      info.ptMaxPosition.y + info.ptMaxSize.y};
        flags |= SWP_FRAMECHANGED;
        break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // For a window in its normal state target stays the current rectangle, so it is only
        // shown.
        if (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            target = window->restored;
            flags |= SWP_FRAMECHANGED;
        }
        break;
    case SW_SHOW: break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE: flags |= SWP_NOACTIVATE; break;
    default: return win32::Fail(ERROR_INVALID_PARAMETER, wasVisible);
    }
    // WM_SHOWWINDOW is sent only when visibility really changes, and before the window appears.
    if (!wasVisible) {
        win32::Send(window, WM_SHOWWINDOW, TRUE, 0);
        if (!win32::FindWindowRecord(hwnd))
            return wasVisible;
    }
    if (!topLevel)
        flags |= SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 flags | SWP_SHOWWINDOW);
    return wasVisible;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !placement)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    // Hidden is tested first, so a hidden window reports SW_HIDE even if it is also minimised or
    // maximised.
    placement->showCmd = !(window->style & WS_VISIBLE) ? SW_HIDE
                         : (window->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                         : (window->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL;
    placement->ptMinPosition = kMinimizedOrigin;
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = (window->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? window->restored : window->rect;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !placement)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    const RECT& r = placement->rcNormalPosition;
    // While minimised or maximised only the remembered rectangle changes; the window takes it on
    // when ShowWindow restores it, perhaps by the call below.
    if (window->style & (WS_MINIMIZE | WS_MAXIMIZE))
        window->restored = r;
    else
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, int(placement->showCmd));
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !point)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    const POINT origin = win32::ClientOrigin(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !point)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    const POINT origin = win32::ClientOrigin(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    Window* source = win32::FindWindowRecord(from);
    Window* target = win32::FindWindowRecord(to);
    // A null handle stands for the screen and is allowed; only a non-null handle without a window
    // fails. Null points are accepted when count is 0.
    if ((from && !source) || (to && !target) || (!points && count))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    const POINT a = source ? win32::ClientOrigin(source) : POINT{0, 0};
    const POINT b = target ? win32::ClientOrigin(target) : POINT{0, 0};
    // With the source client area at 104, 73 and the target's at 10, 20, each point moves by 94,
    // 53.
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A shift of 0, 0 also returns 0, so the error is cleared to let callers tell it from failure.
    win32::SetError(0);
    return int(MAKELONG(WORD(dx), WORD(dy)));
}

namespace {

bool Contains(const RECT& rect, POINT point)
{
    // Right and bottom are outside: a rectangle from 0 to 10 contains 9 but not 10, and an empty
    // one contains nothing.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

RECT ScreenRect(const Window* window)
{
    const POINT origin = win32::WindowOrigin(window);
    return RECT{origin.x, origin.y, origin.x + (window->rect.right - window->rect.left),
                origin.y + (window->rect.bottom - window->rect.top)};
}

Window* DeepestChildAt(Window* window, POINT screen)
{
    // Children are kept topmost first, so the first hit is the one in front. The search goes down
    // only through windows containing the point, so a child's part beyond its parent is not found.
    for (Window* child : window->children) {
        if ((child->style & WS_VISIBLE) && Contains(ScreenRect(child), screen))
            return DeepestChildAt(child, screen);
    }
    return window;
}

}  // namespace

namespace win32 {

void ApplyZOrder(Window* window, HWND insertAfter) { ZOrder(window, insertAfter); }
void ActivateNextAfter(Window* window) { ActivateAnother(window); }

Window* WindowAtPoint(POINT screen)
{
    // Topmost windows first, then the others, each in z-order.
    for (int pass = 0; pass < 2; ++pass) {
        for (Window* window : TopLevelWindows()) {
            const bool topmost = window->exStyle & WS_EX_TOPMOST;
            // The first pass takes windows with WS_EX_TOPMOST, the second the rest, so a topmost
            // window wins even when it stands later in the list.
            if ((pass == 0) != topmost || !(window->style & WS_VISIBLE) || (window->style & WS_MINIMIZE))
                continue;
            if (Contains(ScreenRect(window), screen))
                return DeepestChildAt(window, screen);
        }
    }
    return nullptr;
}

}  // namespace win32

HWND WINAPI WindowFromPoint(POINT point)
{
    Window* window = win32::WindowAtPoint(point);
    return window ? window->handle : nullptr;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point)
{
    Window* window = win32::FindWindowRecord(parent);
    if (!window)
        return nullptr;
    // The point is in the parent's client coordinates, as are the children's rectangles, so no
    // conversion is needed. Only direct children are tested, hidden ones included.
    const RECT client{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
    if (!Contains(client, point))
        return nullptr;
    for (Window* child : window->children)
        if (Contains(child->rect, point))
            return child->handle;
    // Inside the client area but over no child gives the parent itself; outside it the result is
    // null.
    return parent;
}

namespace {
// A mere token for the one monitor: it is compared in GetMonitorInfoA and never dereferenced.
const HMONITOR kPrimaryMonitor = reinterpret_cast<HMONITOR>(uintptr_t(0x1000));
}

HMONITOR WINAPI MonitorFromWindow(HWND, DWORD) { return kPrimaryMonitor; }
HMONITOR WINAPI MonitorFromPoint(POINT, DWORD) { return kPrimaryMonitor; }

BOOL WINAPI GetMonitorInfoA(HMONITOR monitor, LPMONITORINFO info)
{
    // The caller must fill in cbSize beforehand. A larger structure is accepted, but only the
    // basic fields are written.
    if (monitor != kPrimaryMonitor || !info || info->cbSize < sizeof(MONITORINFO))
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    info->rcMonitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // No space is set aside for a task bar, so the work area is the whole screen, the same answer
    // SPI_GETWORKAREA gives.
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT, PVOID pvParam, UINT)
{
    if (action == SPI_GETWORKAREA && pvParam) {
        *static_cast<RECT*>(pvParam) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return TRUE;
    }
    win32::ReportUnsupported("SystemParametersInfoA with this action");
    return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
}
