// Modal menu tracking: popups (TrackPopupMenuEx, drop-downs of the menu bar) as topmost
// windows of their own class, driven by mouse and keyboard messages taken in a local loop.
#include <algorithm>
#include <cctype>

#include "menu.h"
#include "non_client.h"
#include "window.h"

namespace {

using win32::Menu;
using win32::MenuItem;
using win32::Window;

// Sizes in pixels, shared by LayOut and PaintPopup. The check margin is kept on both sides of an
// item, the key gap only where some item has key text.
constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 8;
constexpr int kCheckMargin = 18;
constexpr int kKeyGap = 24;

// One open popup. items runs parallel to the menu's own items, index by index, as LayOut last
// measured them; highlighted is -1 when nothing is lit.
struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    int highlighted = -1;
    RECT screen{};              // where the popup window is
    std::vector<RECT> items;    // client coordinates
};

// State of one tracking session. levels holds the chain of open popups, outermost first; keys act
// on the last. In bar mode it may be empty while barItem is still lit.
struct Tracking {
    HWND owner = nullptr;
    UINT flags = 0;
    bool bar = false;
    int barItem = -1;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    WPARAM closingKey = 0;  // Alt or F10 went down in the loop and nothing since: its release ends it
};

// Points to the local in Track while a menu is open and is null otherwise. The helpers below use
// it unchecked, so they may run only within Track.
Tracking* g_tracking = nullptr;

// The right and bottom edges are outside, so a point on the border of two items belongs to just
// one.
bool Contains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

bool Selectable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Finds nothing for a window still being created, since its handle is stored afterwards, nor for
// one being closed. The pointer is good only until levels changes.
Level* LevelOfWindow(HWND hwnd)
{
    if (!g_tracking)
        return nullptr;
    for (Level& level : g_tracking->levels)
        if (level.window == hwnd)
            return &level;
    return nullptr;
}

void PaintPopup(HWND hwnd)
{
    PAINTSTRUCT paint;
    // BeginPaint runs even when no level is found: it validates the window, and without it
    // WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd, &paint);
    Level* level = LevelOfWindow(hwnd);
    Menu* menu = level ? win32::FindMenuRecord(level->menu) : nullptr;
    if (hdc && menu) {
        RECT client;
        GetClientRect(hwnd, &client);
        // A system colour index plus 1, cast to HBRUSH, is the form FillRect accepts in place of a
        // real brush.
        FillRect(hdc, &client, reinterpret_cast<HBRUSH>(intptr_t(COLOR_MENU) + 1));
        DrawEdge(hdc, &client, EDGE_RAISED, BF_RECT);
        HGDIOBJ oldFont = SelectObject(hdc, win32::MenuFont());
        SetBkMode(hdc, TRANSPARENT);
        // Bounded by both lists, as the menu may have gained or lost items since it was laid out.
        for (size_t i = 0; i < menu->items.size() && i < level->items.size(); ++i) {
            const MenuItem& item = menu->items[i];
            RECT cell = level->items[i];
            if (item.flags & MF_SEPARATOR) {
                // A band two pixels high around the middle: a separator from 3 to 11 gets its line
                // from 6 to 8.
                RECT line{cell.left + 1, (cell.top + cell.bottom) / 2 - 1, cell.right - 1, (cell.top + cell.bottom) / 2 + 1};
                DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
                continue;
            }
            const bool highlighted = int(i) == level->highlighted;
            if (highlighted)
                FillRect(hdc, &cell, reinterpret_cast<HBRUSH>(intptr_t(COLOR_HIGHLIGHT) + 1));
            const bool grayed = item.flags & (MF_GRAYED | MF_DISABLED);
            SetTextColor(hdc, GetSysColor(grayed ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            RECT text{cell.left + kCheckMargin, cell.top, cell.right - kCheckMargin, cell.bottom};
            const std::string label = win32::MenuLabel(item.text);
            // Without DT_NOPREFIX the ampersand is not drawn but underlines the mnemonic; the key
            // text below is drawn as it stands.
            DrawTextA(hdc, label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            const std::string keys = win32::MenuKeyText(item.text);
            if (!keys.empty())  // the accelerator text sits right-aligned
                DrawTextA(hdc, keys.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
            if (item.flags & MF_CHECKED) {
                RECT mark{cell.left + 4, cell.top + 4, cell.left + 4 + 8, cell.bottom - 4};
                FillRect(hdc, &mark, reinterpret_cast<HBRUSH>(intptr_t(COLOR_MENUTEXT) + 1));
            }
        }
        // The menu font must not stay selected in the DC when EndPaint gives it back.
        SelectObject(hdc, oldFont);
    }
    if (hdc)
        EndPaint(hwnd, &paint);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: PaintPopup(hwnd); return 0;
    // Reports the background as erased: PaintPopup fills the whole client area itself, and a
    // separate erase would flicker.
    case WM_ERASEBKGND: return 1;
    // A click on the popup must not take activation away from the owner.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// Registers the window class on first use; later calls return at once.
void EnsurePopupClass()
{
    static bool s_registered = false;
    if (s_registered)
        return;
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = win32::kMenuClass;
    RegisterClassA(&wc);
    s_registered = true;
}

// Measures the menu and fills level.items in client coordinates; level.menu must be alive. Items
// start 3 pixels down, below the raised edge.
void LayOut(Level& level, SIZE* size)
{
    Menu* menu = win32::FindMenuRecord(level.menu);
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = hdc ? SelectObject(hdc, win32::MenuFont()) : nullptr;
    int labelWidth = 60, keyWidth = 0, y = 3;
    level.items.clear();
    for (const MenuItem& item : menu->items) {
        // An estimate of 6 pixels a character, which stands if there is no DC to measure with.
        SIZE label{int(item.text.size()) * 6, 13}, keys{0, 0};
        if (hdc && !(item.flags & MF_SEPARATOR)) {
            std::string text = win32::MenuLabel(item.text);
            // Mnemonic marks take no width when drawn, so they are cut before measuring.
            text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
            GetTextExtentPoint32A(hdc, text.c_str(), int(text.size()), &label);
            const std::string key = win32::MenuKeyText(item.text);
            if (!key.empty())
                GetTextExtentPoint32A(hdc, key.c_str(), int(key.size()), &keys);
        }
        labelWidth = std::max(labelWidth, int(label.cx));
        keyWidth = std::max(keyWidth, int(keys.cx));
        const int height = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        // The right edge stays 0 until the widest item is known; the loop after the width sets it.
        level.items.push_back(RECT{3, y, 0, y + height});
        y += height;
    }
    if (hdc) {
        SelectObject(hdc, old);
        ReleaseDC(nullptr, hdc);
    }
    // A label of 80 and key text of 30 make 3 + 18 + 80 + 24 + 30 + 18 + 3 = 176; without any key
    // text it is 122.
    const int width = 3 + kCheckMargin + labelWidth + (keyWidth ? kKeyGap + keyWidth : 0) + kCheckMargin + 3;
    for (RECT& cell : level.items)
        cell.right = width - 3;
    *size = SIZE{width, y + 3};
}

// Opens one more popup at the end of the chain, with x and y in screen coordinates. A dead menu
// opens nothing and leaves levels as it was, which callers test for.
void OpenLevel(HMENU menu, int x, int y)
{
    Tracking& t = *g_tracking;
    if (!win32::FindMenuRecord(menu))
        return;
    // Sent before LayOut so that the owner can still change the items and the popup is measured
    // with the result.
    SendMessageA(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(t.levels.size(), FALSE));
    Level level;
    level.menu = menu;
    SIZE size{};
    LayOut(level, &size);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // The alignment flags shift the popup by its own size, so they can be applied only after
    // LayOut.
    if (t.flags & TPM_RIGHTALIGN) x -= size.cx;
    else if (t.flags & TPM_CENTERALIGN) x -= size.cx / 2;
    if (t.flags & TPM_BOTTOMALIGN) y -= size.cy;
    else if (t.flags & TPM_VCENTERALIGN) y -= size.cy / 2;
    // Pushes the popup back onto the screen: 176 wide at x 700 on a screen of 800 moves to 624.
    // The inner max keeps the upper bound from falling below 0 when the popup is larger than the
    // screen, as clamp needs ordered bounds.
    x = std::clamp(x, 0, std::max(0, screenW - int(size.cx)));
    y = std::clamp(y, 0, std::max(0, screenH - int(size.cy)));
    EnsurePopupClass();
    level.screen = RECT{x, y, x + size.cx, y + size.cy};
    t.levels.push_back(level);
    HWND popup = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, win32::kMenuClass, "", WS_POPUP,
                                 x, y, size.cx, size.cy, t.owner, nullptr, nullptr, nullptr);
    // Stored in the copy inside levels; the local level is no longer the one in use.
    t.levels.back().window = popup;
    if (popup)
        ShowWindow(popup, SW_SHOWNOACTIVATE);
}

// Closes the deepest popup first, down to and including index first; 0 closes all of them.
void CloseLevelsFrom(size_t first)
{
    Tracking& t = *g_tracking;
    while (t.levels.size() > first) {
        HWND popup = t.levels.back().window;
        // Removed from the chain before its window goes, so messages sent during DestroyWindow
        // find no level for it.
        t.levels.pop_back();
        if (popup)
            DestroyWindow(popup);
    }
}

void Highlight(Level& level, int index)
{
    // Mouse moves within one item end here and cause neither a repaint nor another WM_MENUSELECT.
    if (level.highlighted == index)
        return;
    level.highlighted = index;
    InvalidateRect(level.window, nullptr, TRUE);
    Menu* menu = win32::FindMenuRecord(level.menu);
    if (menu && index >= 0 && size_t(index) < menu->items.size()) {
        const MenuItem& item = menu->items[size_t(index)];
        // A popup has no command id, so its position in the menu is sent instead.
        const UINT id = (item.flags & MF_POPUP) ? UINT(index) : item.id;
        SendMessageA(g_tracking->owner, WM_MENUSELECT, MAKEWPARAM(id, item.flags & 0xFFFF),
                     reinterpret_cast<LPARAM>(level.menu));
    }
}

void MoveHighlight(Level& level, int step);

// Opens by keyboard highlight the first item, as on the home platform; by mouse nothing.
void SetBarItem(int item, bool open, bool highlightFirst = false)
{
    Tracking& t = *g_tracking;
    Window* owner = win32::FindWindowRecord(t.owner);
    Menu* bar = owner ? win32::FindMenuRecord(owner->menu) : nullptr;
    if (!owner || !bar || bar->items.empty())
        return;
    const int count = int(bar->items.size());
    // Wraps at both ends, also for negative numbers: with four items, -1 gives 3 and 4 gives 0.
    item = ((item % count) + count) % count;
    // The drop-down of the former item closes before the new one is lit, so the bar never has two
    // open.
    CloseLevelsFrom(0);
    t.barItem = item;
    owner->menuTrackingItem = item;
    owner->framePending = true;
    const MenuItem& entry = bar->items[size_t(item)];
    // A grayed item, or one without a popup, is lit on the bar but opens nothing.
    if (open && (entry.flags & MF_POPUP) && Selectable(entry)) {
        const std::vector<RECT> layout = win32::MenuBarLayout(owner);
        const POINT origin = win32::WindowOrigin(owner);
        const RECT cell = layout[size_t(item)];
        // The layout is relative to the window, so its origin is added; the drop-down hangs from
        // the bottom left corner of the bar item.
        OpenLevel(entry.popup, origin.x + cell.left, origin.y + cell.bottom);
        if (highlightFirst && !t.levels.empty())
            MoveHighlight(t.levels.back(), 1);
    }
}

// Acts on a picked item: a popup opens as the next level, a command ends the loop, and separators
// and grayed items do nothing.
void Choose(const MenuItem& item, size_t levelIndex, int index)
{
    Tracking& t = *g_tracking;
    if (!Selectable(item))
        return;
    if (item.flags & MF_POPUP) {
        const RECT& cell = t.levels[levelIndex].items[size_t(index)];
        // Closes whatever is open beyond this level, so a sibling submenu gives way and levels
        // stays a single chain.
        CloseLevelsFrom(levelIndex + 1);
        OpenLevel(item.popup, t.levels[levelIndex].screen.left + cell.right, t.levels[levelIndex].screen.top + cell.top);
        return;
    }
    // Only recorded here; RunLoop stops at its next check and hands it back. An id of 0 ends the
    // loop too but reads as no choice.
    t.chosen = item.id;
    t.done = true;
}

// The popup has no frame, so taking off its screen corner gives client coordinates. The 3-pixel
// edge belongs to no item and gives -1.
int ItemAt(const Level& level, POINT screen)
{
    const POINT local{screen.x - level.screen.left, screen.y - level.screen.top};
    for (size_t i = 0; i < level.items.size(); ++i)
        if (Contains(level.items[i], local))
            return int(i);
    return -1;
}

// Steps over separators but stops on grayed items, which can be lit though not chosen. With
// nothing lit, a step down starts at the first item and a step up at the last.
void MoveHighlight(Level& level, int step)
{
    Menu* menu = win32::FindMenuRecord(level.menu);
    if (!menu || menu->items.empty())
        return;
    const int count = int(menu->items.size());
    int index = level.highlighted;
    // At most one round, so a menu of nothing but separators ends the search.
    for (int tries = 0; tries < count; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : count - 1) : ((index + step) % count + count) % count;
        if (!(menu->items[size_t(index)].flags & MF_SEPARATOR)) {
            Highlight(level, index);
            return;
        }
    }
}

void OnMouse(const MSG& msg)
{
    Tracking& t = *g_tracking;
    const POINT pt = msg.pt;
    const bool down = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
                      msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN;
    // The right button picks only in the bar or when the caller asked for TPM_RIGHTBUTTON.
    const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP ||
                    ((t.flags & TPM_RIGHTBUTTON || t.bar) && (msg.message == WM_RBUTTONUP || msg.message == WM_NCRBUTTONUP));
    // Deepest first, because a submenu may lie over its parent and must get the point.
    for (size_t i = t.levels.size(); i-- > 0;) {
        Level& level = t.levels[i];
        if (!Contains(level.screen, pt))
            continue;
        const int index = ItemAt(level, pt);
        Highlight(level, index);
        Menu* menu = win32::FindMenuRecord(level.menu);
        // A command is picked on release, a popup item opens on press or release, and a bare move
        // only lights the item.
        if (index >= 0 && menu && (up || (down && (menu->items[size_t(index)].flags & MF_POPUP))))
            Choose(menu->items[size_t(index)], i, index);
        return;
    }
    if (t.bar) {
        Window* owner = win32::FindWindowRecord(t.owner);
        const int item = owner ? win32::MenuBarItemAt(owner, pt) : -1;
        if (item >= 0) {
            // A press opens the item under the pointer. Once a drop-down is open, moving along the
            // bar is enough to switch to another item.
            if (down && item == t.barItem && !t.levels.empty()) {
                t.done = true;  // a second click on the open item closes it
            } else if (down || (item != t.barItem && !t.levels.empty())) {
                SetBarItem(item, true);
            }
            return;
        }
    }
    if (down)
        t.done = true;  // a click outside every menu cancels
}

// False for keys that do not move about the menu: their characters may be mnemonics.
bool OnKey(const MSG& msg)
{
    Tracking& t = *g_tracking;
    // Null in the bar's keyboard mode, when an item is lit but no drop-down is open.
    Level* top = t.levels.empty() ? nullptr : &t.levels.back();
    switch (msg.wParam) {
    // Steps back one stage at a time: a submenu closes to its parent, a drop-down to the bare bar,
    // and only then does tracking end.
    case VK_ESCAPE:
        if (t.levels.size() > 1)
            CloseLevelsFrom(t.levels.size() - 1);
        else if (t.bar && !t.levels.empty())
            CloseLevelsFrom(0);
        else
            t.done = true;
        break;
    // KF_REPEAT is set when the key was already down, so an Alt held since before the menu opened
    // does not count as a new press.
    case VK_MENU:
    case VK_F10:
        // Ended on the release, which the loop takes: passed on, Alt's would open the bar again.
        if (t.bar && !(HIWORD(msg.lParam) & KF_REPEAT))
            t.closingKey = msg.wParam;
        break;
    // With only the bar lit, either arrow opens the drop-down and lights its first item.
    case VK_UP:
    case VK_DOWN:
        if (top)
            MoveHighlight(*top, msg.wParam == VK_DOWN ? 1 : -1);
        else if (t.bar)
            SetBarItem(t.barItem, true, true);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // Moves along the bar and keeps a drop-down open if one was open. Inside a deeper submenu,
        // Left closes that level and Right does nothing.
        if (t.bar && t.levels.size() <= 1)
            SetBarItem(t.barItem + (msg.wParam == VK_RIGHT ? 1 : -1), !t.levels.empty(), true);
        else if (msg.wParam == VK_LEFT && t.levels.size() > 1)
            CloseLevelsFrom(t.levels.size() - 1);
        break;
    case VK_RETURN:
        if (top) {
            Menu* menu = win32::FindMenuRecord(top->menu);
            if (menu && top->highlighted >= 0)
                Choose(menu->items[size_t(top->highlighted)], t.levels.size() - 1, top->highlighted);
        } else if (t.bar) {
            SetBarItem(t.barItem, true, true);
        }
        break;
    default: return false;
    }
    return true;
}

// Picks by mnemonic: in the bar if no popup is open, otherwise only in the deepest popup. The
// first match in item order wins.
void OnChar(const MSG& msg)
{
    Tracking& t = *g_tracking;
    // The mask keeps the value in toupper's range; upper case is what MenuMnemonic returns.
    const char wanted = char(std::toupper(int(msg.wParam & 0xFF)));
    if (t.levels.empty() && t.bar) {
        Window* owner = win32::FindWindowRecord(t.owner);
        Menu* bar = owner ? win32::FindMenuRecord(owner->menu) : nullptr;
        for (size_t i = 0; bar && i < bar->items.size(); ++i)
            if (win32::MenuMnemonic(bar->items[i].text) == wanted) {
                SetBarItem(int(i), true, true);
                return;
            }
        return;
    }
    if (t.levels.empty())
        return;
    Level& top = t.levels.back();
    Menu* menu = win32::FindMenuRecord(top.menu);
    for (size_t i = 0; menu && i < menu->items.size(); ++i)
        if (win32::MenuMnemonic(menu->items[i].text) == wanted) {
            // Lit before it is chosen, so a grayed match is still shown as found although Choose
            // ignores it.
            Highlight(top, int(i));
            Choose(menu->items[i], t.levels.size() - 1, int(i));
            return;
        }
}

// Both ranges are needed, as the bar lies in the non-client area of the owner and the popups are
// all client area.
bool IsMouse(UINT message)
{
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONUP);
}

// Takes every message of the thread until something sets done, the owner is gone or WM_QUIT
// arrives, and returns the chosen id or 0.
UINT RunLoop()
{
    Tracking& t = *g_tracking;
    MSG msg;
    while (!t.done) {
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage(int(msg.wParam));  // leave the quit for the program's own loop
            break;
        }
        // The wheel is left out and falls through to the dispatch at the end.
        if (IsMouse(msg.message) && msg.message != WM_MOUSEWHEEL) {
            OnMouse(msg);
        } else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            // Any other key pressed after Alt or F10 cancels the pending close, so Alt with a
            // letter does not end the menu when Alt is released.
            if (msg.wParam != t.closingKey)
                t.closingKey = 0;
            if (!OnKey(msg))
                TranslateMessage(&msg);  // a letter typed on the keyboard picks by mnemonic
        } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            OnChar(msg);
        } else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) {
            // taken, not passed on: the menu owns the keyboard while it is open
            if (t.closingKey && msg.wParam == t.closingKey)
                t.done = true;
        } else {
            // Everything else goes on as usual, which is how the popups get painted and timers
            // keep running.
            DispatchMessageA(&msg);
        }
        // A handler run by the steps above may have destroyed the owner.
        if (!win32::FindWindowRecord(t.owner))
            break;
    }
    return t.chosen;
}

// Runs one session from start to end for both kinds of menu: tell the owner, open the first item
// or popup, loop, close and tell the owner again. Returns the chosen command or 0.
UINT Track(HWND owner, UINT flags, bool bar, int barItem, bool openPopup, bool keyboard, HMENU popup, int x, int y)
{
    if (g_tracking)
        return 0;  // one menu at a time
    Tracking tracking;
    tracking.owner = owner;
    tracking.flags = flags;
    tracking.bar = bar;
    g_tracking = &tracking;
    // TRUE stands for a popup menu and FALSE for the bar, here and in WM_EXITMENULOOP.
    SendMessageA(owner, WM_ENTERMENULOOP, bar ? FALSE : TRUE, 0);
    if (bar) {
        if (Window* window = win32::FindWindowRecord(owner))
            SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(window->menu), 0);
        // WM_INITMENU went out first, so the owner could update the bar before an item is lit.
        // Item -1 starts at the first one.
        SetBarItem(barItem < 0 ? 0 : barItem, openPopup, keyboard);
    } else {
        OpenLevel(popup, x, y);
    }
    // A popup that could not be opened skips the loop, which would otherwise wait for input with
    // no menu on screen. The bar loops even with nothing open.
    const UINT chosen = (bar || !tracking.levels.empty()) ? RunLoop() : 0;
    // Must come while g_tracking is still set, as CloseLevelsFrom reads the levels through it.
    CloseLevelsFrom(0);
    // Looked up again, because the owner may have been destroyed during the loop. Index -1 means
    // that no bar item is lit.
    if (Window* window = win32::FindWindowRecord(owner)) {
        window->menuTrackingItem = -1;
        window->framePending = true;
    }
    // Cleared before WM_EXITMENULOOP, so a handler of that message can already open another menu.
    g_tracking = nullptr;
    if (win32::FindWindowRecord(owner))
        SendMessageA(owner, WM_EXITMENULOOP, bar ? FALSE : TRUE, 0);
    return chosen;
}

}  // namespace

namespace win32 {

UINT TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    return Track(owner, flags, false, -1, false, false, menu, x, y);
}

// Passes no flags, so drop-downs align left and top. The command is posted, not sent, and so is
// handled after tracking has ended; a cancelled menu posts nothing.
void TrackMenuBar(HWND hwnd, int item, bool openPopup, bool keyboard)
{
    const UINT chosen = Track(hwnd, 0, true, item, openPopup, keyboard, nullptr, 0, 0);
    if (chosen)
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
}

}  // namespace win32

// Only raises the flag; RunLoop leaves after the message in hand and Track does the closing.
// Unless an item was already chosen, the result is 0 and no command follows.
BOOL WINAPI EndMenu()
{
    if (!g_tracking)
        return FALSE;
    g_tracking->done = true;
    return TRUE;
}
