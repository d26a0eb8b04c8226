// The "BUTTON" window class: push buttons, check boxes, radio buttons and group boxes.
#include "control_classes.h"
#include "control_common.h"
#include "dialog_internal.h"

namespace win32::controls {

namespace {

// Implements the button control: its state, its drawing and its answers to input. ButtonProc keeps
// one record per window, made at WM_NCCREATE and removed after WM_NCDESTROY. Mouse and space bar
// both work in two steps: pressing sets pushed and a flag for the input in use, releasing clears
// them and calls Click, which updates the check state and then notifies the parent. Losing the
// focus or the capture cancels a press without a click. Changes of state invalidate the window,
// and the drawing happens in Paint.
struct Button {
    HFONT font = NULL;
    // Stays unchecked for push buttons and group boxes, because SetCheck ignores those types.
    UINT check = BST_UNCHECKED;
    // Follows the pointer during a mouse press, so it can be false while mouseDown is true.
    bool pushed = false;     // drawn pressed
    bool mouseDown = false;  // the left button went down on us and we hold the capture
    // The space bar went down here; only then does its release count as a click.
    bool spaceDown = false;
};

StateMap<Button> s_buttons;

DWORD Type(HWND hwnd)
{
    // The type is a number in the low style bits and not a set of flags, so it is compared with
    // ==.
    return Style(hwnd) & BS_TYPEMASK;
}

bool IsPush(DWORD type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON ||
           type == BS_PUSHBOX || type == BS_OWNERDRAW;
}

bool IsRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsCheck(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, TRUE);
}

// Changes the check state without notifying the parent, for both BM_SETCHECK and clicks.
void SetCheck(HWND hwnd, Button& b, UINT check)
{
    DWORD type = Type(hwnd);
    if (!IsRadio(type) && !IsCheck(type))
        return;
    // Only three-state boxes can be indeterminate. A value of 2 for a plain check box, or anything
    // above 2, becomes checked.
    if (check > BST_INDETERMINATE || (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE))
        check = BST_CHECKED;
    // A checked radio button is its group's tab stop, an unchecked one is not.
    if (IsRadio(type)) {
        // Done before the early return below, so the tab stop is put right even when the check
        // state stays the same.
        DWORD style = Style(hwnd);
        DWORD wanted = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style)
            SetWindowLongA(hwnd, GWL_STYLE, wanted);
    }
    if (b.check == check)
        return;
    b.check = check;
    Redraw(hwnd);
}

// Unchecks the other automatic radio buttons of the group `hwnd` belongs to.
void UncheckGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The others are changed by message, so each one updates its own record, tab stop and drawing.
    // Radio buttons that are not automatic are left to the program.
    for (HWND other : GroupMembers(parent, hwnd)) {
        if (other == hwnd)
            continue;
        if ((Style(other) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Carries out a completed press, whether from mouse, keyboard or BM_CLICK.
void Click(HWND hwnd, Button& b)
{
    switch (Type(hwnd)) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, b, b.check ? BST_UNCHECKED : BST_CHECKED); break;
    // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
    case BS_AUTO3STATE: SetCheck(hwnd, b, (b.check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(hwnd, b, BST_CHECKED);
        UncheckGroup(hwnd);
        break;
    // Other types keep their state, and the parent decides what the click means.
    default: break;
    }
    // Comes last, so the parent reads the new state. Its handler may also destroy the button,
    // after which b is no longer valid.
    NotifyParent(hwnd, BN_CLICKED);
}

// Redraws only on a real change, so repeated key-down or mouse-move messages cause no flicker.
void SetPushed(HWND hwnd, Button& b, bool pushed)
{
    if (b.pushed == pushed)
        return;
    b.pushed = pushed;
    Redraw(hwnd);
}

// ---- painting ---------------------------------------------------------------------------

void PaintPush(HDC dc, HWND hwnd, const Button& b, RECT r, const std::string& text)
{
    bool isDefault = Type(hwnd) == BS_DEFPUSHBUTTON;
    bool focused = GetFocus() == hwnd;
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    // The default button gets a dark outer frame, and the rest is drawn one pixel further in.
    if (isDefault) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
        InflateRect(&r, -1, -1);
    }
    // A pressed button has a flat frame instead of the raised edge, and its text moves one pixel
    // right and down.
    if (b.pushed) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
        RECT edge = r;
        DrawButtonEdge(dc, &edge);
    }
    RECT textRect = r;
    if (b.pushed)
        OffsetRect(&textRect, 1, 1);
    DrawControlText(dc, text.c_str(), textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, IsEnabled(hwnd));
    if (focused) {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

constexpr int kBoxSize = 13;

void PaintCheckMark(HDC dc, const RECT& box, bool enabled)
{
    COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    // The classic 7-pixel tick, three pixels thick: down for three columns, then up.
    for (int i = 0; i < 7; ++i) {
        // Relative to the top of the box the columns start at 5, 6, 7 and then 6, 5, 4, 3. With
        // three pixels each, the tick spans rows 3 to 9 and columns 3 to 9 of the 13-pixel box.
        int y = box.top + (i <= 2 ? 5 + i : 7 - (i - 2));
        for (int t = 0; t < 3; ++t)
            SetPixel(dc, box.left + 3 + i, y + t, ink);
    }
}

void PaintCheckBox(HDC dc, HWND hwnd, const Button& b, RECT box)
{
    bool enabled = IsEnabled(hwnd);
    RECT inner = box;
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // A grey inside shows that the box is pressed or disabled.
    FillRect(dc, &inner, GetSysColorBrush(b.pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW));
    // Indeterminate uses the same tick in grey. The outer box is passed, because the tick's
    // offsets count from there.
    if (b.check == BST_CHECKED || b.check == BST_INDETERMINATE)
        PaintCheckMark(dc, box, enabled && b.check == BST_CHECKED);
}

void PaintRadio(HDC dc, HWND hwnd, const Button& b, RECT box)
{
    bool enabled = IsEnabled(hwnd);
    COLORREF fill = GetSysColor(b.pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
    COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    COLORREF light = GetSysColor(COLOR_3DLIGHT);
    COLORREF hilite = GetSysColor(COLOR_3DHILIGHT);
    COLORREF dot = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    const int n = 12;
    // The centre falls between pixels, at 5.5 for 12 pixels, which keeps the circle symmetric.
    const double c = (n - 1) / 2.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double dx = x - c, dy = y - c;
            // Squared distances are compared, so no root is needed. The radii 6.3, 5.3 and 4.3
            // bound the outer ring, the inner ring and the inside; 2.3 bounds the dot.
            double d2 = dx * dx + dy * dy;
            if (d2 > 6.3 * 6.3)
                continue;
            // Splits the rings along the diagonal: dark towards the upper left and light towards
            // the lower right, which looks sunken.
            bool upperLeft = dx + dy < 0;
            COLORREF color = fill;
            if (d2 > 5.3 * 5.3)
                color = upperLeft ? shadow : hilite;
            else if (d2 > 4.3 * 4.3)
                color = upperLeft ? dark : light;
            else if (b.check && d2 <= 2.3 * 2.3)
                color = dot;
            // Pixel (0,5) has 30.25 + 0.25 = 30.5, more than 28.09, and lies in the outer ring.
            // Pixel (4,4) has 4.5, below 5.29, and belongs to the dot.
            SetPixel(dc, box.left + x, box.top + y, color);
        }
}

void PaintCheckOrRadio(HDC dc, HWND hwnd, const Button& b, RECT r, const std::string& text)
{
    DWORD style = Style(hwnd);
    bool leftText = (style & BS_LEFTTEXT) != 0;
    int mid = (r.top + r.bottom) / 2;
    // The box is centred vertically: in a height of 20 the middle is 10, and the box runs from 4
    // to 17.
    RECT box = leftText ? RECT{r.right - kBoxSize, mid - kBoxSize / 2, r.right, mid - kBoxSize / 2 + kBoxSize}
                        : RECT{r.left, mid - kBoxSize / 2, r.left + kBoxSize, mid - kBoxSize / 2 + kBoxSize};
    if (IsRadio(Type(hwnd)))
        PaintRadio(dc, hwnd, b, box);
    else
        PaintCheckBox(dc, hwnd, b, box);

    // The text gets what the box leaves, with a gap of 4 pixels.
    RECT textRect = leftText ? RECT{r.left, r.top, box.left - 4, r.bottom} : RECT{box.right + 4, r.top, r.right, r.bottom};
    UINT format = DT_VCENTER | DT_SINGLELINE | (leftText ? DT_RIGHT : DT_LEFT);
    DrawControlText(dc, text.c_str(), textRect, format, IsEnabled(hwnd));
    // The focus rectangle surrounds the text, so a button without text shows none.
    if (GetFocus() == hwnd && !text.empty()) {
        RECT measured = textRect;
        DrawTextA(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
        int h = measured.bottom - measured.top;
        RECT focus = {measured.left - 1, mid - h / 2 - 1, measured.right + 1, mid - h / 2 + h + 1};
        // Moves the rectangle so that it ends at the right edge of the text area, where
        // right-aligned text is drawn.
        if (leftText)
            OffsetRect(&focus, textRect.right - measured.right, 0);
        DrawFocusRect(dc, &focus);
    }
}

void PaintGroupBox(HDC dc, HWND hwnd, RECT r, const std::string& text, HBRUSH background)
{
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    RECT frame = r;
    // Lowers the frame by half a text line, so that its top edge runs through the middle of the
    // label.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (text.empty())
        return;
    RECT label = {r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
    RECT measured = label;
    DrawTextA(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
    // Wipes the frame behind the label, two pixels wider on each side, before the text is drawn
    // over it.
    RECT gap = {label.left - 2, label.top, measured.right + 2, label.bottom};
    FillRect(dc, &gap, background);
    DrawControlText(dc, text.c_str(), label, DT_SINGLELINE | DT_LEFT, IsEnabled(hwnd));
}

void Paint(HWND hwnd, Button& b)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    DWORD type = Type(hwnd);
    std::string text = WindowText(hwnd);
    // The previous font goes back into the device context before EndPaint.
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(b.font));
    HBRUSH background = ControlBrush(hwnd, dc, WM_CTLCOLORBTN, COLOR_3DFACE);
    if (type == BS_GROUPBOX) {
        // The inside stays as it is: controls in the group lie on top of it.
        PaintGroupBox(dc, hwnd, client, text, background);
    } else if (type == BS_OWNERDRAW) {
        ReportUnsupported("owner-drawn buttons");
        FillRect(dc, &client, background);
    } else if (IsPush(type) || (Style(hwnd) & BS_PUSHLIKE)) {
        PaintPush(dc, hwnd, b, client, text);
    } else {
        FillRect(dc, &client, background);
        PaintCheckOrRadio(dc, hwnd, b, client, text);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- input ------------------------------------------------------------------------------

bool Inside(HWND hwnd, LPARAM lParam)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    // While the mouse is captured the position can lie outside the client area, even at negative
    // coordinates, hence the signed macros.
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&client, pt) != FALSE;
}

// Tells the dialog code how to treat the control. The default push button is tested before IsPush,
// which would match it too; a group box reports itself as static.
LRESULT DialogCode(HWND hwnd)
{
    DWORD type = Type(hwnd);
    if (type == BS_GROUPBOX)
        return DLGC_STATIC;
    if (type == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (IsPush(type))
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadio(type))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    return DLGC_BUTTON;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        s_buttons.Create(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Button* b = s_buttons.Find(hwnd);
    // Messages that arrive before the record exists or after it is removed get default processing.
    if (!b)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    bool groupBox = Type(hwnd) == BS_GROUPBOX;

    switch (msg) {
    case BM_GETCHECK: return b->check;
    case BM_SETCHECK: SetCheck(hwnd, *b, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE:
        return b->check | (b->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(hwnd, *b, wParam != 0); return 0;
    case BM_SETSTYLE: {
        DWORD style = Style(hwnd);
        // Replaces only the type bits and keeps the rest of the style, such as visibility and tab
        // stop.
        SetWindowLongA(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK));
        if (lParam)
            Redraw(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (IsEnabled(hwnd) && !groupBox)
            Click(hwnd, *b);
        return 0;

    case WM_GETDLGCODE: return DialogCode(hwnd);
    case WM_NCHITTEST:
        // Lets the mouse reach whatever lies beneath the group box.
        if (groupBox)
            return HTTRANSPARENT;
        break;
    case WM_NCMOUSEMOVE: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP:
        if (groupBox && ForwardTransparentMouse(hwnd, msg, wParam, lParam))
            return 0;
        break;
    // Claims the erasing as done, because Paint fills what it needs and a group box must not wipe
    // its inside.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *b); return 0;
    case WM_SETFONT:
        b->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            Redraw(hwnd);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(b->font);
    case WM_SETTEXT: {
        // The default processing stores the text first, so the redraw shows the new one.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        Redraw(hwnd);
        return r;
    }
    case WM_ENABLE: Redraw(hwnd); return 0;
    case WM_SETFOCUS:
        if (HWND dialog = DialogOfControl(hwnd))
            UpdateDefaultButton(dialog, hwnd);
        Redraw(hwnd);
        return 0;
    case WM_KILLFOCUS:
        if (HWND dialog = DialogOfControl(hwnd))
            UpdateDefaultButton(dialog, reinterpret_cast<HWND>(wParam));
        // A press in progress is dropped without a click when the focus goes elsewhere.
        if (b->spaceDown || b->mouseDown) {
            b->spaceDown = false;
            if (b->mouseDown && GetCapture() == hwnd)
                ReleaseCapture();
            b->mouseDown = false;
            SetPushed(hwnd, *b, false);
        }
        Redraw(hwnd);
        return 0;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (groupBox || !IsEnabled(hwnd))
            return 0;
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // With the capture, the release arrives here even if the pointer has left the button by
        // then.
        SetCapture(hwnd);
        b->mouseDown = true;
        SetPushed(hwnd, *b, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lifts it and dragging back presses it again, so the user sees
        // whether a release would click.
        if (b->mouseDown)
            SetPushed(hwnd, *b, Inside(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (!b->mouseDown)
            return 0;
        bool inside = Inside(hwnd, lParam);
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED,
        // which would otherwise treat this as a cancelled press.
        b->mouseDown = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        SetPushed(hwnd, *b, false);
        // Last, since the click may lead the parent to destroy the button.
        if (inside)
            Click(hwnd, *b);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the release will not arrive here: the press is
        // cancelled.
        if (b->mouseDown && reinterpret_cast<HWND>(lParam) != hwnd) {
            b->mouseDown = false;
            SetPushed(hwnd, *b, false);
        }
        return 0;

    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !groupBox && IsEnabled(hwnd)) {
            b->spaceDown = true;
            SetPushed(hwnd, *b, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        // Without the flag, a space pressed in another control and released here would click this
        // button.
        if (wParam == VK_SPACE && b->spaceDown) {
            b->spaceDown = false;
            SetPushed(hwnd, *b, false);
            Click(hwnd, *b);
            return 0;
        }
        break;
    case WM_CHAR:
        // The space was already handled as a key press, so its character goes no further.
        if (wParam == ' ')
            return 0;
        break;

    case WM_NCDESTROY: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        // After the default processing the record goes, and b must not be used any more.
        s_buttons.Remove(hwnd);
        return r;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

WNDPROC ButtonWindowProc()
{
    return ButtonProc;
}

}  // namespace win32::controls
