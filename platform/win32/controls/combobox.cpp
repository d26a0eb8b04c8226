// The "COMBOBOX" window class (drop-down lists) and its list window "ComboLBox".
#include <algorithm>
#include <cstring>

#include "combo_items.h"
#include "control_classes.h"
#include "control_common.h"

namespace win32::controls {

namespace {

// State of one combo box, shared by ComboProc and the list window's ComboListProc. The confirmed
// choice lives in items; highlight is only a candidate until CloseUp accepts it.
struct Combo {
    ComboItems items;
    HFONT font = NULL;
    // Must stay above zero, because VisibleRows and RowAt divide by it. MeasureItems replaces this
    // default with the height of the font.
    int itemHeight = 15;
    int dropHeight = 0;  // window height the template asked for: field plus list
    // NULL until the first drop; afterwards the window is kept and only hidden between drops.
    HWND list = NULL;
    bool dropped = false;
    int highlight = -1;  // row under the mouse or the arrow keys while dropped
    int top = 0;         // first row shown in the list
    bool tracking = false;  // the mouse went down to drop the list and is still down
};

// Entries live from WM_NCCREATE to WM_NCDESTROY. A parent may destroy the combo box while handling
// a notification, so code that goes on after NotifyParent looks the window up here again before
// touching its Combo.
StateMap<Combo> s_combos;
// The list windows, each with the combo box it belongs to.
StateMap<HWND> s_lists;

// ---- geometry ---------------------------------------------------------------------------

int FieldHeight(const Combo& c)
{
    // The 6 pixels are what PaintField takes off the height: 2 for the sunken edge and 1 of
    // margin, both at top and bottom.
    return c.itemHeight + 6;
}

int ButtonWidth()
{
    int w = GetSystemMetrics(SM_CXVSCROLL);
    return w > 0 ? w : 16;
}

int VisibleRows(const Combo& c)
{
    // Room left under the field, less the list's 1-pixel frame at top and bottom. With itemHeight
    // 15 and dropHeight 100 the field is 21 high, so (100 - 21 - 2) / 15 gives 5 rows.
    int room = (std::max(c.dropHeight, FieldHeight(c) + c.itemHeight) - FieldHeight(c) - 2) / c.itemHeight;
    // A short list shrinks to its item count, but one row is kept even when the list is empty or
    // the template left no room.
    return std::max(1, std::min(room, std::max(c.items.Count(), 1)));
}

void MeasureItems(HWND hwnd, Combo& c)
{
    HDC dc = GetDC(hwnd);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, ControlFont(c.font));
    TEXTMETRICA tm = {};
    // If the metrics can't be read, the previous height stays in force. Otherwise each row gets 2
    // pixels more than the font: 13 becomes 15.
    if (GetTextMetricsA(dc, &tm) && tm.tmHeight > 0)
        c.itemHeight = tm.tmHeight + 2;
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
}

// The combo box itself is as tall as its selection field; the list hangs below it.
void FitField(HWND hwnd, Combo& c)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    // Resizes only on a real difference and keeps the width; the zero position is ignored because
    // of SWP_NOMOVE.
    if (r.bottom - r.top != FieldHeight(c))
        SetWindowPos(hwnd, NULL, 0, 0, r.right - r.left, FieldHeight(c),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT DroppedRect(HWND hwnd, const Combo& c)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    // Uses the height from the template, not the rows now shown, and never less than the field
    // itself.
    r.bottom = r.top + std::max(c.dropHeight, FieldHeight(c));
    return r;
}

void ClampTop(Combo& c)
{
    int rows = VisibleRows(c);
    // The last page stays full: with 12 items and 5 rows, top can't go past 7. When all items fit,
    // top is 0.
    c.top = std::clamp(c.top, 0, std::max(0, c.items.Count() - rows));
}

void ScrollToHighlight(Combo& c)
{
    int rows = VisibleRows(c);
    // Moves the view by the least amount that shows the highlight. With 5 rows and top 0,
    // highlight 7 gives top 3, so rows 3 to 7 are shown. With no highlight only the clamp below
    // applies.
    if (c.highlight >= 0) {
        if (c.highlight < c.top)
            c.top = c.highlight;
        else if (c.highlight >= c.top + rows)
            c.top = c.highlight - rows + 1;
    }
    ClampTop(c);
}

// Row of the list at a point in the list's client coordinates; -1 outside the rows.
int RowAt(const Combo& c, POINT pt, int listWidth)
{
    int rows = VisibleRows(c);
    // Leaves out the 1-pixel frame that PaintList draws around the rows.
    if (pt.x < 1 || pt.x >= listWidth - 1 || pt.y < 1 || pt.y >= 1 + rows * c.itemHeight)
        return -1;
    // With itemHeight 15 and top 3, y = 20 gives 3 + 19 / 15 = 4. This must match the row
    // rectangles in PaintList, or clicks would land on a different row than the one drawn.
    int row = c.top + (pt.y - 1) / c.itemHeight;
    return row < c.items.Count() ? row : -1;
}

void PlaceList(HWND hwnd, Combo& c)
{
    RECT field = {};
    GetWindowRect(hwnd, &field);
    int width = field.right - field.left;
    int height = VisibleRows(c) * c.itemHeight + 2;
    int y = field.bottom;
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Opens upwards only if the whole list fits there. On a screen 600 high, a field from 570 to
    // 591 with a list of 77 would end at 668, so y becomes 570 - 77 = 493.
    if (screenHeight > 0 && y + height > screenHeight && field.top - height >= 0)
        y = field.top - height;  // no room below: open upwards
    // SWP_NOACTIVATE keeps the activation where it is; losing the focus would make the combo box
    // close the list at once.
    SetWindowPos(c.list, HWND_TOPMOST, field.left, y, width, height, SWP_NOACTIVATE);
}

// ---- notifications ----------------------------------------------------------------------

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, TRUE);
}

void RedrawList(const Combo& c)
{
    if (c.list && c.dropped)
        InvalidateRect(c.list, NULL, TRUE);
}

// A choice confirmed: the selection is stored first, so the parent reads it with
// CB_GETCURSEL while handling CBN_SELENDOK.
void Choose(HWND hwnd, Combo& c, int index)
{
    // Kept for the comparison below: confirming the item that was already selected sends
    // CBN_SELENDOK but no CBN_SELCHANGE.
    int before = c.items.CurSel();
    c.items.SetCurSel(index);
    Redraw(hwnd);
    NotifyParent(hwnd, CBN_SELENDOK);
    // The lookup comes first because c may be gone once the parent has handled CBN_SELENDOK.
    if (s_combos.Find(hwnd) && c.items.CurSel() != before)
        NotifyParent(hwnd, CBN_SELCHANGE);
}

// The list is a top-level window of its own (it may reach past the dialog), made on the
// first drop so that a combo box that is never opened costs no host window.
bool EnsureList(HWND hwnd, Combo& c)
{
    if (c.list)
        return true;
    // The combo box goes along as the creation parameter, from which ComboListProc learns its
    // owner in WM_NCCREATE. Position and size are provisional; PlaceList sets them on every drop.
    c.list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kComboListClass, "", WS_POPUP, 0, 0, 10, 10,
                             GetAncestor(hwnd, GA_ROOT), NULL, NULL, hwnd);
    return c.list != NULL;
}

void Drop(HWND hwnd, Combo& c)
{
    if (c.dropped || !IsEnabled(hwnd) || !EnsureList(hwnd, c))
        return;
    // Sent before anything is measured, so a parent that fills the list while handling it gets a
    // window sized for the new items.
    NotifyParent(hwnd, CBN_DROPDOWN);
    if (!s_combos.Find(hwnd))
        return;
    // The keys that drive the open list arrive at the combo box, so it needs the focus. This comes
    // before dropped is set.
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    c.dropped = true;
    c.highlight = c.items.CurSel();
    // With no selection this is -1, which ScrollToHighlight clamps to 0.
    c.top = c.highlight;
    ScrollToHighlight(c);
    PlaceList(hwnd, c);
    // Shows the list without activating it, so the focus stays on the combo box.
    ShowWindow(c.list, SW_SHOWNA);
    // From here mouse messages come to the combo box in its own coordinates, even over the list;
    // Mouse converts them with ToList.
    SetCapture(hwnd);
    Redraw(hwnd);
}

// Closes the list; `accept` confirms the highlighted row, otherwise the choice is dropped.
void CloseUp(HWND hwnd, Combo& c, bool accept)
{
    if (!c.dropped)
        return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, whose
    // handler would otherwise call CloseUp again and cancel the choice being accepted.
    c.dropped = false;
    c.tracking = false;
    ShowWindow(c.list, SW_HIDE);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    Redraw(hwnd);
    int chosen = c.highlight;
    // Accepting with no row highlighted counts as a cancel. Either way the list is already hidden
    // when the parent hears of it, and CBN_CLOSEUP comes last.
    if (accept && chosen >= 0)
        Choose(hwnd, c, chosen);
    else
        NotifyParent(hwnd, CBN_SELENDCANCEL);
    if (s_combos.Find(hwnd))
        NotifyParent(hwnd, CBN_CLOSEUP);
}

void MoveHighlight(Combo& c, int to)
{
    int n = c.items.Count();
    if (n == 0)
        return;
    // Targets beyond either end stop at the first or last row. The selection isn't touched and no
    // notification is sent.
    c.highlight = std::clamp(to, 0, n - 1);
    ScrollToHighlight(c);
    RedrawList(c);
}

// ---- keys -------------------------------------------------------------------------------

// The row a navigation key leads to from `from` (-1 when the key is not one).
int KeyTarget(const Combo& c, WPARAM vk, int from)
{
    int last = c.items.Count() - 1;
    // One row less than shown, so that a row of the old page stays in view. The max(page, 1) below
    // keeps paging moving when only one row is visible.
    int page = VisibleRows(c) - 1;
    switch (vk) {
    case VK_UP:
    // At row 0 this yields -1, which KeyDown treats as nothing to do.
    case VK_LEFT: return from < 0 ? 0 : from - 1;
    case VK_DOWN:
    case VK_RIGHT: return from + 1;
    case VK_PRIOR: return from - std::max(page, 1);
    // With 5 visible rows page is 4: from row 2 it leads to 6, and with no row yet to row 3, the
    // same as stepping from -1.
    case VK_NEXT: return from < 0 ? std::max(page, 1) - 1 : from + std::max(page, 1);
    case VK_HOME: return 0;
    case VK_END: return last;
    default: return -1;
    }
}

void KeyDown(HWND hwnd, Combo& c, WPARAM vk)
{
    if (vk == VK_F4) {
        if (c.dropped)
            CloseUp(hwnd, c, true);
        else
            Drop(hwnd, c);
        return;
    }
    // Return and Escape act only on an open list. On a closed one they fall through to KeyTarget,
    // which answers -1, and are ignored.
    if (c.dropped) {
        if (vk == VK_RETURN) {
            CloseUp(hwnd, c, true);
            return;
        }
        if (vk == VK_ESCAPE) {
            CloseUp(hwnd, c, false);
            return;
        }
    }
    // An open list moves its highlight and leaves the selection alone until it is accepted; a
    // closed one changes the selection at once and notifies the parent.
    int from = c.dropped ? c.highlight : c.items.CurSel();
    int to = KeyTarget(c, vk, from);
    if (to < 0 || c.items.Count() == 0)
        return;
    // KeyTarget may point past the end, as Down does on the last row; that lands on the last item
    // again and changes nothing.
    to = std::clamp(to, 0, c.items.Count() - 1);
    if (c.dropped)
        MoveHighlight(c, to);
    else if (to != c.items.CurSel())
        Choose(hwnd, c, to);
}

// Typing a letter chooses the next item that starts with it.
void CharTyped(HWND hwnd, Combo& c, char ch)
{
    // Skips space and control characters such as Tab and Return, which also arrive as WM_CHAR. The
    // unsigned cast keeps letters above 127 from counting as negative.
    if (static_cast<unsigned char>(ch) <= ' ')
        return;
    char prefix[2] = {ch, 0};
    int from = c.dropped ? c.highlight : c.items.CurSel();
    // The search starts after the current row, so repeating a letter cycles. With "Bar", "Baz",
    // "Cat" and row 0 current, "b" leads to row 1 and a second "b" wraps back to row 0.
    int found = c.items.Find(from, prefix, false);
    if (found < 0)
        return;
    if (c.dropped)
        MoveHighlight(c, found);
    else if (found != c.items.CurSel())
        Choose(hwnd, c, found);
}

// ---- mouse (combo coordinates; the combo holds the capture while dropped) ----------------

POINT ToList(HWND hwnd, const Combo& c, POINT pt)
{
    // Needs an existing list window; Mouse calls it only while the list is dropped.
    MapWindowPoints(hwnd, c.list, &pt, 1);
    return pt;
}

int ListWidth(const Combo& c)
{
    RECT r = {};
    GetClientRect(c.list, &r);
    return r.right;
}

bool InField(HWND hwnd, POINT pt)
{
    RECT r = {};
    GetClientRect(hwnd, &r);
    return PtInRect(&r, pt) != FALSE;
}

bool InList(const Combo& c, POINT listPt)
{
    RECT r = {};
    GetClientRect(c.list, &r);
    return PtInRect(&r, listPt) != FALSE;
}

// Takes points in list coordinates. Mouse converts captured messages first, while ComboListProc
// passes on its own points unchanged.
void ListMouse(HWND hwnd, Combo& c, UINT msg, POINT listPt)
{
    int row = RowAt(c, listPt, ListWidth(c));
    switch (msg) {
    case WM_MOUSEMOVE:
        // Redraws only when the row changes. Leaving the rows keeps the last highlight, so the
        // keys can go on from there.
        if (row >= 0 && row != c.highlight) {
            c.highlight = row;
            RedrawList(c);
        }
        break;
    case WM_LBUTTONDOWN:
        // A press outside the list, wherever it lands while the mouse is captured, closes it
        // without a choice.
        if (!InList(c, listPt)) {
            CloseUp(hwnd, c, false);
        } else if (row < 0) {
            // The strip on the right pages through a long list.
            c.top += listPt.y < (VisibleRows(c) * c.itemHeight) / 2 ? -VisibleRows(c) : VisibleRows(c);
            ClampTop(c);
            RedrawList(c);
        }
        break;
    case WM_LBUTTONUP:
        // The release makes the choice, not the press, so dragging across the rows and letting go
        // picks the last one. A release off the rows leaves the list open.
        if (row >= 0) {
            c.highlight = row;
            CloseUp(hwnd, c, true);
        }
        break;
    default: break;
    }
}

void Mouse(HWND hwnd, Combo& c, UINT msg, LPARAM lParam)
{
    // The signed macros matter here: with the capture held, points left of or above the combo box
    // are negative.
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!c.dropped) {
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
            Drop(hwnd, c);
            c.tracking = true;
        }
        return;
    }
    POINT listPt = ToList(hwnd, c, pt);
    // The field is tested before the list, so the release of the opening click ends here and never
    // reaches ListMouse. A press that is dragged into the list and released on a row chooses that
    // row in one stroke.
    if (InField(hwnd, pt)) {
        if (msg == WM_LBUTTONDOWN)
            CloseUp(hwnd, c, false);  // a second click on the field closes it again
        else if (msg == WM_LBUTTONUP)
            c.tracking = false;       // the list stays open after the click that opened it
        return;
    }
    if (msg == WM_LBUTTONUP && !c.tracking && !InList(c, listPt))
        return;
    ListMouse(hwnd, c, msg, listPt);
    if (msg == WM_LBUTTONUP)
        c.tracking = false;
}

// ---- painting ---------------------------------------------------------------------------

void PaintArrow(HDC dc, RECT button, bool enabled)
{
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    int cx = (button.left + button.right) / 2;
    int cy = (button.top + button.bottom) / 2 - 1;
    for (int row = 0; row < 4; ++row) {
        // Each line is 2 pixels narrower than the one above: widths 7, 5, 3 and 1, forming a
        // triangle that points down.
        RECT line = {cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1};
        FillRect(dc, &line, ink);
    }
}

void PaintField(HWND hwnd, Combo& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    bool enabled = IsEnabled(hwnd);
    HBRUSH background = ControlBrush(hwnd, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
    RECT inner = client;
    // BF_ADJUST shrinks inner to the area within the edge; button and text below are laid out from
    // it.
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &inner, enabled ? background : GetSysColorBrush(COLOR_3DFACE));

    RECT button = {inner.right - ButtonWidth(), inner.top, inner.right, inner.bottom};
    FillRect(dc, &button, GetSysColorBrush(COLOR_3DFACE));
    if (c.dropped) {
        FrameRect(dc, &button, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
        // A copy, because the edge is drawn through a pointer and PaintArrow still needs the full
        // button rectangle.
        RECT edge = button;
        DrawButtonEdge(dc, &edge);
    }
    PaintArrow(dc, button, enabled);

    RECT text = {inner.left + 1, inner.top + 1, button.left - 1, inner.bottom - 1};
    // While the list is open the highlight is shown there, so the field drops its own focus look.
    bool focused = GetFocus() == hwnd && !c.dropped;
    if (focused && enabled) {
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    const ComboItems::Item* item = c.items.At(c.items.CurSel());
    HGDIOBJ old = SelectObject(dc, ControlFont(c.font));
    if (item) {
        RECT t = text;
        t.left += 2;
        DrawControlText(dc, item->text.c_str(), t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT, enabled);
    }
    // The previous font goes back before EndPaint releases the device context.
    SelectObject(dc, old);
    if (focused)
        DrawFocusRect(dc, &text);
    EndPaint(hwnd, &ps);
}

void PaintList(HWND list, Combo& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(list, &ps);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(list, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    int rows = VisibleRows(c);
    bool scrolls = c.items.Count() > rows;
    // Room for the strip is taken from the rows only when there are more items than rows.
    int right = client.right - 1 - (scrolls ? ButtonWidth() : 0);
    HGDIOBJ old = SelectObject(dc, ControlFont(c.font));
    // Lets the highlight fill below show behind the text.
    SetBkMode(dc, TRANSPARENT);
    for (int r = 0; r < rows; ++r) {
        const ComboItems::Item* item = c.items.At(c.top + r);
        // Ends early when the list runs out of items, including the single blank row of an empty
        // list.
        if (!item)
            break;
        RECT row = {1, 1 + r * c.itemHeight, right, 1 + (r + 1) * c.itemHeight};
        bool lit = c.top + r == c.highlight;
        if (lit)
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t = row;
        t.left += 2;
        DrawTextA(dc, item->text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    if (scrolls) {
        // A plain indicator of where the shown rows lie in the whole list.
        RECT strip = {right, 1, client.right - 1, client.bottom - 1};
        FillRect(dc, &strip, GetSysColorBrush(COLOR_SCROLLBAR));
        int h = strip.bottom - strip.top;
        int n = c.items.Count();
        // The thumb is the shown share of the list, scaled to the strip. With h = 75, 20 items, 5
        // rows and top 10 it runs from 75 * 10 / 20 = 37 to 75 * 15 / 20 = 56. Since scrolls is
        // set only when Count() exceeds rows, n is never 0 here.
        RECT thumb = {strip.left, strip.top + h * c.top / n, strip.right,
                      strip.top + h * (c.top + rows) / n};
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_3DFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
    SelectObject(dc, old);
    EndPaint(list, &ps);
}

// ---- messages ---------------------------------------------------------------------------

LRESULT TextOf(const Combo& c, int index, char* out)
{
    const ComboItems::Item* item = c.items.At(index);
    if (!item)
        return CB_ERR;
    // Copies the terminating zero too, so the caller's buffer needs one byte more than the length
    // CB_GETLBTEXTLEN reports.
    if (out)
        memcpy(out, item->text.c_str(), item->text.size() + 1);
    return static_cast<LRESULT>(item->text.size());
}

void ItemsChanged(HWND hwnd, Combo& c)
{
    if (c.dropped) {
        // Keeps the highlight on an existing row: if the last of 5 items goes, 4 becomes 3, and an
        // emptied list gives -1.
        c.highlight = std::min(c.highlight, c.items.Count() - 1);
        ClampTop(c);
        // The number of visible rows may have changed, so the open window is sized and placed
        // again.
        PlaceList(hwnd, c);
        RedrawList(c);
    }
    Redraw(hwnd);
}

LRESULT ListMessage(HWND hwnd, Combo& c, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    // Keeps a wParam of -1 negative, which means append for CB_INSERTSTRING and search from the
    // top for the find messages.
    int index = static_cast<int>(static_cast<INT_PTR>(wParam));
    LRESULT r = CB_ERR;
    // Cases that change the items break out to ItemsChanged below; queries and selection messages
    // return directly.
    switch (msg) {
    case CB_ADDSTRING: r = c.items.Add(text, (Style(hwnd) & CBS_SORT) != 0); break;
    case CB_INSERTSTRING: r = c.items.Insert(index, text); break;
    case CB_DELETESTRING: r = c.items.Delete(index); break;
    case CB_RESETCONTENT: c.items.Reset(); c.highlight = -1; c.top = 0; r = CB_OKAY; break;
    case CB_GETCOUNT: return c.items.Count();
    case CB_GETCURSEL: return c.items.CurSel() >= 0 ? c.items.CurSel() : CB_ERR;
    // Selecting by message only stores and redraws; unlike Choose it sends the parent no
    // notification.
    case CB_SETCURSEL:
        r = c.items.SetCurSel(index);
        if (c.dropped)
            MoveHighlight(c, c.items.CurSel());
        Redraw(hwnd);
        return r >= 0 ? r : CB_ERR;
    case CB_GETLBTEXT: return TextOf(c, index, reinterpret_cast<char*>(lParam));
    case CB_GETLBTEXTLEN: return TextOf(c, index, nullptr);
    case CB_GETITEMDATA: return c.items.At(index) ? c.items.At(index)->data : CB_ERR;
    case CB_SETITEMDATA: return c.items.SetData(index, lParam) ? CB_OKAY : CB_ERR;
    case CB_FINDSTRING: r = c.items.Find(index, text, false); return r >= 0 ? r : CB_ERR;
    case CB_FINDSTRINGEXACT: r = c.items.Find(index, text, true); return r >= 0 ? r : CB_ERR;
    case CB_SELECTSTRING:
        // Without a match the current selection is left as it was.
        r = c.items.Find(index, text, false);
        if (r < 0)
            return CB_ERR;
        c.items.SetCurSel(static_cast<int>(r));
        Redraw(hwnd);
        return r;
    default: return CB_ERR;
    }
    ItemsChanged(hwnd, c);
    return r >= 0 ? r : CB_ERR;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        Combo* c = s_combos.Create(hwnd);
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Must be saved now, since FitField shrinks the window to the field during WM_CREATE and
        // the template's height would be lost.
        if (cs)
            c->dropHeight = cs->cy;
        // The two low style bits hold the combo box kind. Other kinds are reported, but creation
        // goes on and they behave as a drop-down list.
        if (cs && (cs->style & 3) != CBS_DROPDOWNLIST)
            ReportUnsupported("COMBOBOX with an edit field (CBS_SIMPLE, CBS_DROPDOWN)");
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Combo* c = s_combos.Find(hwnd);
    if (!c)
        return DefWindowProcA(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_CREATE: {
        // Measured first, because FitField takes its height from itemHeight. WM_SETFONT follows
        // the same order.
        MeasureItems(hwnd, *c);
        FitField(hwnd, *c);
        return 0;
    }
    case CB_ADDSTRING: case CB_INSERTSTRING: case CB_DELETESTRING: case CB_RESETCONTENT:
    case CB_GETCOUNT: case CB_GETCURSEL: case CB_SETCURSEL: case CB_GETLBTEXT: case CB_GETLBTEXTLEN:
    case CB_GETITEMDATA: case CB_SETITEMDATA: case CB_FINDSTRING: case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING:
        return ListMessage(hwnd, *c, msg, wParam, lParam);
    case CB_SHOWDROPDOWN:
        if (wParam)
            Drop(hwnd, *c);
        else
            CloseUp(hwnd, *c, false);
        return TRUE;
    case CB_GETDROPPEDSTATE: return c->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = DroppedRect(hwnd, *c);
        return CB_OKAY;
    case CB_GETITEMHEIGHT: return c->itemHeight;
    case CB_SETITEMHEIGHT:
        // Keeps itemHeight between 1 and 255, so zero can't reach the divisions.
        if (lParam <= 0 || lParam > 255)
            return CB_ERR;
        if (static_cast<INT_PTR>(wParam) == -1)
            return CB_OKAY;  // the field keeps its own height
        c->itemHeight = static_cast<int>(lParam);
        ItemsChanged(hwnd, *c);
        return CB_OKAY;
    case CB_GETTOPINDEX: return c->top;
    case CB_SETTOPINDEX:
        if (!c->items.At(static_cast<int>(wParam)))
            return CB_ERR;
        c->top = static_cast<int>(wParam);
        ClampTop(*c);
        RedrawList(*c);
        return CB_OKAY;
    case CB_GETEDITSEL: case CB_LIMITTEXT: case CB_SETEDITSEL: case CB_DIR:
    case CB_SETEXTENDEDUI: case CB_GETEXTENDEDUI: case CB_GETDROPPEDWIDTH: case CB_SETDROPPEDWIDTH:
    case CB_INITSTORAGE:
        ReportUnsupported("COMBOBOX edit-field, directory and extended-UI messages");
        return CB_ERR;

    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        if (!out || wParam == 0)
            return 0;
        const ComboItems::Item* item = c->items.At(c->items.CurSel());
        // Leaves room for the terminating zero: "Medium" read into a buffer of 4 gives "Med" and
        // returns 3. With no selection the result is an empty string.
        size_t n = item ? std::min(item->text.size(), static_cast<size_t>(wParam) - 1) : 0;
        if (n)
            memcpy(out, item->text.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        const ComboItems::Item* item = c->items.At(c->items.CurSel());
        return item ? static_cast<LRESULT>(item->text.size()) : 0;
    }
    case WM_SETTEXT: {
        // There is no edit field to hold free text, so setting the text means selecting the item
        // that equals it, ignoring case. If none does, the selection stays.
        int found = c->items.Find(-1, reinterpret_cast<const char*>(lParam), true);
        if (found < 0)
            return CB_ERR;
        c->items.SetCurSel(found);
        Redraw(hwnd);
        return TRUE;
    }
    case WM_SETFONT:
        c->font = reinterpret_cast<HFONT>(wParam);
        MeasureItems(hwnd, *c);
        FitField(hwnd, *c);
        if (lParam)
            Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);

    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        // Claims Return and Escape while the list is open; otherwise the dialog would take them
        // for its default and cancel buttons.
        if (c->dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_KEYDOWN: KeyDown(hwnd, *c, wParam); return 0;
    case WM_SYSKEYDOWN:
        // Alt with an arrow key toggles the list, exactly as F4 does.
        if (wParam == VK_DOWN || wParam == VK_UP) {
            KeyDown(hwnd, *c, VK_F4);
            return 0;
        }
        break;
    case WM_CHAR: CharTyped(hwnd, *c, static_cast<char>(wParam)); return 0;
    case WM_MOUSEWHEEL:
        if (c->dropped) {
            // Scrolls the view by 3 rows per message and leaves the highlight alone. On a closed
            // list the wheel acts as an arrow key and changes the selection.
            c->top += static_cast<short>(HIWORD(wParam)) > 0 ? -3 : 3;
            ClampTop(*c);
            RedrawList(*c);
        } else {
            KeyDown(hwnd, *c, static_cast<short>(HIWORD(wParam)) > 0 ? VK_UP : VK_DOWN);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        Mouse(hwnd, *c, msg, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels the drop; the combo box itself and its own
        // list don't count.
        if (c->dropped && reinterpret_cast<HWND>(lParam) != hwnd && reinterpret_cast<HWND>(lParam) != c->list)
            CloseUp(hwnd, *c, false);
        return 0;
    case WM_SETFOCUS:
        Redraw(hwnd);
        NotifyParent(hwnd, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Does nothing if the list is already closed. The redraw that follows removes the focus
        // look from the field.
        CloseUp(hwnd, *c, false);
        Redraw(hwnd);
        if (s_combos.Find(hwnd))
            NotifyParent(hwnd, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (!wParam)
            CloseUp(hwnd, *c, false);
        Redraw(hwnd);
        return 0;
    // PaintField covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintField(hwnd, *c); return 0;
    case WM_DESTROY:
        if (c->list) {
            HWND list = c->list;
            // The handle and the flag are cleared before the list goes, so messages sent during
            // its destruction find no open list to act on.
            c->list = NULL;
            c->dropped = false;
            DestroyWindow(list);
        }
        break;
    case WM_NCDESTROY: {
        // The state is removed after the default handling, and c must not be used from then on.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        s_combos.Remove(hwnd);
        return r;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The list window only paints; the combo box keeps the state and, while the list is open,
// the mouse capture. Clicks that still reach the list (no capture) are handed over.
LRESULT CALLBACK ComboListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        *s_lists.Create(list) = cs ? static_cast<HWND>(cs->lpCreateParams) : NULL;
        return DefWindowProcA(list, msg, wParam, lParam);
    }
    HWND* owner = s_lists.Find(list);
    HWND combo = owner ? *owner : NULL;
    // Looked up for each message: c is null when no owner was stored or the combo box has already
    // dropped its state, and the cases below check for that.
    Combo* c = combo ? s_combos.Find(combo) : nullptr;
    switch (msg) {
    case WM_NCDESTROY: {
        LRESULT r = DefWindowProcA(list, msg, wParam, lParam);
        s_lists.Remove(list);
        return r;
    }
    // A click on the list must not activate it, because the combo box would lose the focus and
    // close the list before the release could choose a row.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT:
        if (c) {
            PaintList(list, *c);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        // Once the list is closed, late mouse messages get only the default handling.
        if (c && c->dropped) {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ListMouse(combo, *c, msg, pt);
            return 0;
        }
        break;
    default: break;
    }
    return DefWindowProcA(list, msg, wParam, lParam);
}

}  // namespace

// The procedures sit in the unnamed namespace, so other source files can reach them only through
// this accessor and the next.
WNDPROC ComboBoxWindowProc()
{
    return ComboProc;
}

WNDPROC ComboListWindowProc()
{
    return ComboListProc;
}

}  // namespace win32::controls
