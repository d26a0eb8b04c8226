// The "EDIT" window class: single-line edit fields.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "control_classes.h"
#include "control_common.h"
#include "edit_buffer.h"

namespace win32::controls {

namespace {

// State of one field. The buffer holds the text, selection, caret and limit, with positions
// counted in bytes; the rest is view state. The font is the program's handle, stored as given and
// not deleted here.
struct Edit {
    EditBuffer buffer;
    HFONT font = NULL;
    int scroll = 0;  // pixels of text scrolled out on the left (ES_AUTOHSCROLL)
    // True while the left button is held for a drag selection, until it is released or the capture
    // goes to another window.
    bool selecting = false;
    // Set by user edits and EM_REPLACESEL, cleared by WM_SETTEXT, and open to the program through
    // EM_SETMODIFY.
    bool modified = false;
};

// One entry per window, created at WM_NCCREATE and removed at WM_NCDESTROY.
StateMap<Edit> s_edits;

// ---- measuring --------------------------------------------------------------------------

// Our stand-in has no non-client area for child windows' edges when the window layer gives
// the whole window to the client; then the field draws its own border inside.
int OwnBorder(HWND hwnd)
{
    RECT w = {}, c = {};
    GetWindowRect(hwnd, &w);
    GetClientRect(hwnd, &c);
    // A client rectangle starts at 0,0, so its right and bottom are its size. If that differs from
    // the window's size, the border lies outside the client area and must not be drawn again.
    if (w.right - w.left != c.right || w.bottom - w.top != c.bottom)
        return 0;
    LONG_PTR ex = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (ex & WS_EX_CLIENTEDGE)
        return 2;
    return (Style(hwnd) & WS_BORDER) ? 1 : 0;
}

RECT TextRect(HWND hwnd)
{
    RECT r = {};
    GetClientRect(hwnd, &r);
    // One more pixel separates the text from the border: a sunken edge of 2 gives an inset of 3.
    int inset = OwnBorder(hwnd) + 1;
    InflateRect(&r, -inset, -inset);
    return r;
}

std::string Shown(HWND hwnd, const Edit& e)
{
    if (!(Style(hwnd) & ES_PASSWORD))
        return e.buffer.Text();
    // One asterisk per byte, not per character, so that offsets into the buffer are valid in the
    // masked string as well.
    return std::string(e.buffer.Text().size(), '*');
}

// Holds a DC with the field's font selected for as long as the object lives, then puts the old
// font back and releases the DC. It cannot be copied, since a copy would release the same DC
// twice.
class Measure {
public:
    Measure(HWND hwnd, const Edit& e) : m_hwnd(hwnd), m_dc(GetDC(hwnd))
    {
        if (m_dc)
            m_old = SelectObject(m_dc, ControlFont(e.font));
    }
    ~Measure()
    {
        if (!m_dc)
            return;
        SelectObject(m_dc, m_old);
        ReleaseDC(m_hwnd, m_dc);
    }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // Width of the first `bytes` bytes in pixels. It is 0 for an empty range, without a DC, or
    // when measuring fails.
    int Width(const std::string& s, size_t bytes) const
    {
        SIZE size = {};
        if (!m_dc || bytes == 0 || !GetTextExtentPoint32A(m_dc, s.data(), static_cast<int>(bytes), &size))
            return 0;
        return size.cx;
    }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old = NULL;
};

// Left edge of the text in client coordinates, with alignment and scrolling applied.
int TextOrigin(HWND hwnd, const Edit& e, const Measure& m)
{
    RECT r = TextRect(hwnd);
    std::string shown = Shown(hwnd, e);
    int width = m.Width(shown, shown.size());
    int room = r.right - r.left;
    DWORD align = Style(hwnd) & (ES_CENTER | ES_RIGHT);
    // Alignment applies only while the text is narrower than the field; wider text starts at the
    // left edge and follows the scroll offset. The extra pixel on the right leaves room for the
    // caret behind the last character. Centred text of 40 pixels in a room of 100 starts 30 pixels
    // in.
    if (width < room && align == ES_RIGHT)
        return r.right - width - 1;
    if (width < room && align == ES_CENTER)
        return r.left + (room - width) / 2;
    return r.left - e.scroll;
}

// The byte offset of the character boundary nearest to client x.
size_t OffsetAt(HWND hwnd, const Edit& e, int x)
{
    Measure m(hwnd, e);
    std::string shown = Shown(hwnd, e);
    int origin = TextOrigin(hwnd, e, m);
    size_t best = 0;
    int bestDistance = abs(x - origin);
    for (size_t i = 1; i <= shown.size(); ++i) {
        // Offsets inside a multi-byte character are skipped, so a click cannot put the caret in
        // the middle of one.
        if (EditBuffer::Boundary(shown.data(), shown.size(), i) != i)
            continue;
        int d = abs(x - (origin + m.Width(shown, i)));
        // With the origin at 3 and characters 8 wide, a click at 9 is 6 from offset 0 and 2 from
        // offset 1, so 1 is chosen. On a tie the earlier offset stays.
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void ScrollToCaret(HWND hwnd, Edit& e)
{
    if (!(Style(hwnd) & ES_AUTOHSCROLL)) {
        e.scroll = 0;
        return;
    }
    Measure m(hwnd, e);
    std::string shown = Shown(hwnd, e);
    RECT r = TextRect(hwnd);
    // One pixel is kept back for the caret, and the minimum of 1 covers fields too narrow for any
    // text.
    int room = std::max(1L, static_cast<long>(r.right - r.left - 1));
    int caret = m.Width(shown, e.buffer.Caret());
    int total = m.Width(shown, shown.size());
    // Leaving the visible part scrolls a quarter of the room further than needed, so the text does
    // not shift at each keystroke. With room 100, scroll 0 and the caret at 130, the offset
    // becomes 130 - 100 + 25 = 55 and the caret shows at 75.
    if (caret - e.scroll > room)
        e.scroll = caret - room + room / 4;
    else if (caret < e.scroll)
        e.scroll = std::max(0, caret - room / 4);
    // The limit keeps the end of the text at the right edge, with one pixel for the caret, and
    // closes the gap that deleting text would leave.
    e.scroll = std::clamp(e.scroll, 0, std::max(0, total - room + 1));
    if (total <= room)
        e.scroll = 0;
}

// A field that scrolls accepts any width; otherwise the whole text must fit, with the caret's
// pixel left free.
bool Fits(HWND hwnd, const Edit& e)
{
    if (Style(hwnd) & ES_AUTOHSCROLL)
        return true;
    Measure m(hwnd, e);
    std::string shown = Shown(hwnd, e);
    RECT r = TextRect(hwnd);
    return m.Width(shown, shown.size()) <= r.right - r.left - 1;
}

// ---- editing ----------------------------------------------------------------------------

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, TRUE);
}

// The window layer's copy of the text follows ours, for callers that read it directly.
void SyncWindowText(HWND hwnd, const Edit& e)
{
    // The default procedure is called directly because SetWindowTextA would come back as
    // WM_SETTEXT and reset the field.
    DefWindowProcA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(e.buffer.Text().c_str()));
}

// Common end of each text change. The stored copy, scroll offset and redraw request are brought up
// to date before the parent is told, so a parent that reads the field from its notification sees
// the new text.
void Changed(HWND hwnd, Edit& e, bool byUser)
{
    if (byUser)
        e.modified = true;
    SyncWindowText(hwnd, e);
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
    NotifyParent(hwnd, EN_UPDATE);
    // The parent may destroy the field while handling EN_UPDATE; EN_CHANGE goes out only if the
    // window still has its state.
    if (s_edits.Find(hwnd))
        NotifyParent(hwnd, EN_CHANGE);
}

// Applies one user edit; a field without ES_AUTOHSCROLL refuses text wider than itself.
template <class Op>
void UserEdit(HWND hwnd, Edit& e, Op op)
{
    if (Style(hwnd) & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    // The width can be judged only after the edit, so a full copy is taken first; putting it back
    // restores selection and caret along with the text.
    EditBuffer before = e.buffer;
    // An operation that returns false ends here, without a redraw or a notification.
    if (!op(e.buffer))
        return;
    if (!Fits(hwnd, e)) {
        e.buffer = before;
        MessageBeep(0);
        return;
    }
    Changed(hwnd, e, true);
}

void Type(HWND hwnd, Edit& e, char ch)
{
    DWORD style = Style(hwnd);
    // The digit test comes before any case change, and a refused character beeps and leaves the
    // selection as it was.
    if ((style & ES_NUMBER) && !isdigit(static_cast<unsigned char>(ch))) {
        MessageBeep(0);
        return;
    }
    if (style & ES_UPPERCASE)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    else if (style & ES_LOWERCASE)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    size_t before = e.buffer.Text().size();
    UserEdit(hwnd, e, [&](EditBuffer& b) { return b.ReplaceSelection(&ch, 1); });
    if (e.buffer.Text().size() == before && !e.buffer.HasSelection() && before >= e.buffer.Limit())
        NotifyParent(hwnd, EN_MAXTEXT);
}

void CaretMoved(HWND hwnd, Edit& e)
{
    ScrollToCaret(hwnd, e);
    Redraw(hwnd);
}

// With Shift held, the movement keys extend the selection. True means the key is used up; other
// keys go on to the default procedure.
bool KeyDown(HWND hwnd, Edit& e, WPARAM vk)
{
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
    case VK_LEFT: e.buffer.Left(shift); break;
    case VK_RIGHT: e.buffer.Right(shift); break;
    case VK_HOME: e.buffer.Home(shift); break;
    case VK_END: e.buffer.End(shift); break;
    case VK_DELETE:
        // Delete changes the text, so it takes the checked path through UserEdit and returns
        // before the caret-only update below.
        UserEdit(hwnd, e, [](EditBuffer& b) { return b.Delete(); });
        return true;
    default: return false;
    }
    CaretMoved(hwnd, e);
    return true;
}

void CharMessage(HWND hwnd, Edit& e, WPARAM wParam)
{
    char ch = static_cast<char>(wParam);
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '\b') {
        UserEdit(hwnd, e, [](EditBuffer& b) { return b.Backspace(); });
    } else if (ch == 0x01) {  // Ctrl+A
        e.buffer.SetSel(0, -1);
        // Selecting everything changes no text, so only the view is refreshed and the parent gets
        // no notification.
        CaretMoved(hwnd, e);
    } else if (u >= 0x20 && u != 0x7F) {
        Type(hwnd, e, ch);
    }
}

// ---- painting ---------------------------------------------------------------------------

void Paint(HWND hwnd, Edit& e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    bool enabled = IsEnabled(hwnd);
    bool readOnly = (Style(hwnd) & ES_READONLY) != 0;
    // A disabled or read-only field asks the parent for label colours instead of edit colours, so
    // it looks like part of the dialog.
    HBRUSH background = (enabled && !readOnly) ? ControlBrush(hwnd, dc, WM_CTLCOLOREDIT, COLOR_WINDOW)
                                               : ControlBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_3DFACE);
    // The whole client area is filled here because WM_ERASEBKGND paints nothing.
    FillRect(dc, &client, background);
    int border = OwnBorder(hwnd);
    if (border == 2)
        DrawEdge(dc, &client, EDGE_SUNKEN, BF_RECT);
    else if (border == 1)
        FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));

    RECT r = TextRect(hwnd);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(e.font));
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    // Centres the line vertically: a text area 20 high and a font of 16 start it 2 pixels down. A
    // font taller than the area starts at the top.
    int y = r.top + std::max(0, (static_cast<int>(r.bottom - r.top) - static_cast<int>(tm.tmHeight)) / 2);
    std::string shown = Shown(hwnd, e);
    int origin;
    {
        // The inner scope releases the measuring DC before painting continues.
        Measure m(hwnd, e);
        origin = TextOrigin(hwnd, e, m);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    ExtTextOutA(dc, origin, y, ETO_CLIPPED, &r, shown.data(), static_cast<UINT>(shown.size()), NULL);

    bool focused = GetFocus() == hwnd;
    // An unfocused field hides its selection unless it has ES_NOHIDESEL.
    if (e.buffer.HasSelection() && (focused || (Style(hwnd) & ES_NOHIDESEL))) {
        SIZE a = {}, b = {};
        GetTextExtentPoint32A(dc, shown.data(), static_cast<int>(e.buffer.SelStart()), &a);
        GetTextExtentPoint32A(dc, shown.data(), static_cast<int>(e.buffer.SelEnd()), &b);
        RECT sel = {origin + a.cx, y, origin + b.cx, y + tm.tmHeight};
        IntersectRect(&sel, &sel, &r);
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // The whole string is drawn again from the same origin, clipped to the selection, so the
        // highlighted characters land exactly on those already drawn.
        ExtTextOutA(dc, origin, y, ETO_CLIPPED | ETO_OPAQUE, &sel, shown.data(),
                    static_cast<UINT>(shown.size()), NULL);
    }
    // The caret is a filled column one pixel wide and part of the painting, so each caret move or
    // focus change needs a redraw to show.
    if (focused) {
        SIZE at = {};
        GetTextExtentPoint32A(dc, shown.data(), static_cast<int>(e.buffer.Caret()), &at);
        RECT caret = {origin + at.cx, y, origin + at.cx + 1, y + tm.tmHeight};
        IntersectRect(&caret, &caret, &r);
        FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- messages ---------------------------------------------------------------------------

LRESULT GetText(const Edit& e, WPARAM max, LPARAM lParam)
{
    char* out = reinterpret_cast<char*>(lParam);
    if (!out || max == 0)
        return 0;
    // The count includes the terminator: with room for 5, "abcdef" is cut to "abcd" and 4 is
    // returned.
    size_t n = std::min(e.buffer.Text().size(), static_cast<size_t>(max) - 1);
    memcpy(out, e.buffer.Text().data(), n);
    out[n] = '\0';
    return static_cast<LRESULT>(n);
}

LRESULT GetSel(const Edit& e, WPARAM wParam, LPARAM lParam)
{
    DWORD start = static_cast<DWORD>(e.buffer.SelStart());
    DWORD end = static_cast<DWORD>(e.buffer.SelEnd());
    if (wParam)
        *reinterpret_cast<DWORD*>(wParam) = start;
    if (lParam)
        *reinterpret_cast<DWORD*>(lParam) = end;
    // The pointers receive the full offsets, but the packed result has 16 bits for each, so larger
    // ones are reported as -1.
    if (start > 0xFFFF || end > 0xFFFF)
        return -1;
    return MAKELRESULT(start, end);
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state is created here, before the messages that need it arrive.
    if (msg == WM_NCCREATE) {
        Edit* e = s_edits.Create(hwnd);
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The request is reported and creation goes on; the field then works as a single line.
        if (cs && (cs->style & ES_MULTILINE))
            ReportUnsupported("multi-line EDIT controls (ES_MULTILINE)");
        // The initial text goes straight into the buffer, so the parent is not notified while the
        // window is being created.
        if (cs)
            e->buffer.SetText(cs->lpszName);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Edit* e = s_edits.Find(hwnd);
    // Covers messages that arrive before WM_NCCREATE or after the state has been removed.
    if (!e)
        return DefWindowProcA(hwnd, msg, wParam, lParam);

    switch (msg) {
    case WM_SETTEXT:
        e->buffer.SetText(reinterpret_cast<const char*>(lParam));
        e->scroll = 0;
        e->modified = false;
        // Text set by the program counts as unmodified, yet the parent still gets EN_UPDATE and
        // EN_CHANGE.
        Changed(hwnd, *e, false);
        return TRUE;
    case WM_GETTEXT: return GetText(*e, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->buffer.Text().size());
    case EM_GETSEL: return GetSel(*e, wParam, lParam);
    case EM_SETSEL:
        // The cast through INT_PTR keeps -1 negative, so the buffer receives the sign the caller
        // meant.
        e->buffer.SetSel(static_cast<long>(static_cast<INT_PTR>(wParam)), static_cast<long>(lParam));
        CaretMoved(hwnd, *e);
        return 0;
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // This path does not go through UserEdit, so neither ES_READONLY nor the field width
        // applies to it. NULL text counts as empty.
        if (e->buffer.ReplaceSelection(text, text ? strlen(text) : 0))
            Changed(hwnd, *e, true);
        return 0;
    }
    case EM_LIMITTEXT: e->buffer.SetLimit(static_cast<size_t>(wParam)); return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->buffer.Limit());
    case EM_GETMODIFY: return e->modified ? TRUE : FALSE;
    case EM_SETMODIFY: e->modified = wParam != 0; return 0;
    case EM_SETREADONLY: {
        DWORD style = Style(hwnd);
        // The style bit is the only record of the read-only state; UserEdit and Paint read it
        // afresh each time.
        SetWindowLongA(hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
        Redraw(hwnd);
        return TRUE;
    }
    case EM_GETLINECOUNT: return 1;
    case EM_LINELENGTH: return static_cast<LRESULT>(e->buffer.Text().size());
    // The only line starts at 0, and -1 asks for the line with the caret, which is the same one.
    // Other line numbers do not exist and give -1.
    case EM_LINEINDEX: return wParam == 0 || static_cast<INT_PTR>(wParam) == -1 ? 0 : -1;
    case EM_SCROLLCARET: CaretMoved(hwnd, *e); return TRUE;
    case EM_CANUNDO: return FALSE;
    case EM_UNDO:
    case EM_SETPASSWORDCHAR:
    case EM_SETMARGINS:
    case EM_SETTABSTOPS:
    case EM_POSFROMCHAR:
    case EM_CHARFROMPOS:
        ReportUnsupported("EDIT undo, margins, tab stops, password characters and positions");
        return 0;

    // Keeps arrows and plain characters for the field, while Tab, Enter and Esc stay with the
    // dialog. DLGC_HASSETSEL makes FocusDialogControl select the whole text.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_CHAR: CharMessage(hwnd, *e, wParam); return 0;
    case WM_KEYDOWN:
        if (KeyDown(hwnd, *e, wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // A double click selects the entire text and starts no drag.
        if (msg == WM_LBUTTONDBLCLK) {
            e->buffer.SetSel(0, -1);
        } else {
            e->buffer.MoveTo(OffsetAt(hwnd, *e, GET_X_LPARAM(lParam)), GetKeyState(VK_SHIFT) < 0);
            e->selecting = true;
            // With the capture, mouse moves and the release arrive even when the pointer has left
            // the field.
            SetCapture(hwnd);
        }
        CaretMoved(hwnd, *e);
        return 0;
    case WM_MOUSEMOVE:
        if (e->selecting) {
            e->buffer.MoveTo(OffsetAt(hwnd, *e, GET_X_LPARAM(lParam)), true);
            CaretMoved(hwnd, *e);
        }
        return 0;
    case WM_LBUTTONUP:
        if (e->selecting) {
            // Cleared before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED back to this procedure.
            e->selecting = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            e->selecting = false;
        return 0;
    case WM_SETFOCUS:
        Redraw(hwnd);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Redraw(hwnd);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETFONT:
        e->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_ENABLE:
    case WM_SIZE:
        // A new size changes the room for the text, so the scroll offset is worked out again
        // before the redraw.
        ScrollToCaret(hwnd, *e);
        Redraw(hwnd);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *e); return 0;
    case WM_NCDESTROY: {
        // The default procedure runs while the state still exists; the entry is removed
        // afterwards, and `e` is invalid from then on.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        s_edits.Remove(hwnd);
        return r;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

WNDPROC EditWindowProc()
{
    return EditProc;
}

}  // namespace win32::controls
