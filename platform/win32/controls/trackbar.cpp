// The trackbar window class "msctls_trackbar32".
#include "control_classes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "commctrl.h"
#include "control_common.h"
#include "trackbar_model.h"

namespace win32::controls {

namespace {

// The same timer id serves both delays: the first repeat waits 400 ms, later ones follow every 100
// ms.
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 100;

// What one trackbar remembers between messages. dragOffset counts only during a thumb drag,
// pageCode and mouse only during paging.
struct Trackbar {
    TrackbarModel model;
    enum class Tracking { None, Thumb, Page } tracking = Tracking::None;
    int dragOffset = 0;  // mouse minus thumb centre along the axis, when the drag began
    int pageCode = TB_PAGEUP;
    POINT mouse = {};  // last mouse position while paging
};

StateMap<Trackbar> s_trackbars;

// Computed afresh from client size and style at each call. Nothing is cached, so a resize needs
// just a repaint.
TrackbarLayout Layout(HWND hwnd)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    return TrackbarLayout::Compute(client.right - client.left, client.bottom - client.top, Style(hwnd));
}

// Reports to the parent as a scroll message whose lParam is the control. The position travels only
// with the two thumb codes and is cut to 16 bits: 70000 arrives as 4464, so a parent with a larger
// range has to ask with TBM_GETPOS.
void Notify(HWND hwnd, const Trackbar& tb, int code)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    bool vertical = (Style(hwnd) & TBS_VERT) != 0;
    WORD pos = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
                   ? static_cast<WORD>(tb.model.Pos())
                   : 0;
    SendMessageA(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                 reinterpret_cast<LPARAM>(hwnd));
}

void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, TRUE);
}

// Moves by a scroll code and tells the parent, as keys and channel clicks do.
void Scroll(HWND hwnd, Trackbar& tb, int code)
{
    // The model changes before the parent is told, so a TBM_GETPOS sent from its handler returns
    // the new position. At the end of the range nothing is redrawn, but the parent is still
    // notified.
    LONG before = tb.model.Pos();
    tb.model.SetPos(tb.model.Target(code));
    if (tb.model.Pos() != before)
        Redraw(hwnd);
    Notify(hwnd, tb, code);
}

// ---- painting ---------------------------------------------------------------------------

enum class Shade { Outside, Face, Highlight, Shadow, DarkShadow };

// Which thumb pixels are inside its shape: a rectangle (TBS_BOTH) or a rectangle with a
// point towards the tick side (bottom/right by default, top/left with TBS_TOP/TBS_LEFT).
std::vector<bool> ThumbMask(int w, int h, DWORD style)
{
    std::vector<bool> mask(static_cast<size_t>(w * h), true);
    if (style & TBS_BOTH)
        return mask;
    bool vertical = (style & TBS_VERT) != 0;
    bool towardsStart = (style & TBS_TOP) != 0;  // TBS_TOP == TBS_LEFT
    // Works in axes of the thumb, u along the track and v across it, so that one test serves both
    // orientations.
    int along = vertical ? h : w;
    int across = vertical ? w : h;
    int depth = along / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int u = vertical ? y : x;
            int v = vertical ? x : y;
            // Mirrors the cross axis, which turns the point to the top or left side.
            if (towardsStart)
                v = across - 1 - v;
            // k counts the rows into the point, and each one loses k pixels at both ends. A thumb
            // 11 wide and 21 high has depth 5: rows up to 15 are full, row 16 keeps columns 1 to
            // 9, and row 20 keeps column 5 alone.
            int k = v - (across - 1 - depth);
            if (k > 0 && (u < k || u > along - 1 - k))
                mask[static_cast<size_t>(y * w + x)] = false;
        }
    }
    return mask;
}

void PaintThumb(HDC dc, const RECT& r, DWORD style, bool enabled)
{
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    std::vector<bool> mask = ThumbMask(w, h, style);
    // Positions beyond the rectangle count as outside, so the outermost pixels are found as edges
    // without special cases.
    auto inside = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask[static_cast<size_t>(y * w + x)];
    };
    std::vector<Shade> shade(static_cast<size_t>(w * h), Shade::Outside);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!inside(x, y))
                continue;
            Shade s = Shade::Face;
            // The lower right test comes first: a pixel on both kinds of edge, such as the top
            // right corner, becomes dark.
            if (!inside(x + 1, y) || !inside(x, y + 1))
                s = Shade::DarkShadow;
            else if (!inside(x - 1, y) || !inside(x, y - 1))
                s = Shade::Highlight;
            shade[static_cast<size_t>(y * w + x)] = s;
        }
    // A second, lighter shadow just inside the dark one gives the raised look.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Shade& s = shade[static_cast<size_t>(y * w + x)];
            if (s != Shade::Face)
                continue;
            // Needs its own pass, because the right and lower neighbours get their shade after the
            // pixel itself. It looks for DarkShadow only, so the Shadow pixels it writes do not
            // spread and the band stays one pixel wide.
            bool right = x + 1 < w && shade[static_cast<size_t>(y * w + x + 1)] == Shade::DarkShadow;
            bool below = y + 1 < h && shade[static_cast<size_t>((y + 1) * w + x)] == Shade::DarkShadow;
            if (right || below)
                s = Shade::Shadow;
        }

    COLORREF face = GetSysColor(COLOR_3DFACE);
    // Indexed by Shade, so the order must match the enum. The first entry just fills the place of
    // Outside, which is skipped below. A disabled thumb loses its darkest tone.
    COLORREF colors[] = {0, face, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW),
                         GetSysColor(enabled ? COLOR_3DDKSHADOW : COLOR_3DSHADOW)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Shade s = shade[static_cast<size_t>(y * w + x)];
            if (s != Shade::Outside)
                SetPixel(dc, r.left + x, r.top + y, colors[static_cast<int>(s)]);
        }
}

void PaintTicks(HDC dc, const TrackbarLayout& l, const TrackbarModel& m, DWORD style)
{
    if (style & TBS_NOTICKS)
        return;
    HBRUSH brush = GetSysColorBrush(COLOR_BTNTEXT);
    int half = l.thumbAcross / 2;
    bool before = (style & TBS_BOTH) || (style & TBS_TOP);
    bool after = (style & TBS_BOTH) || !(style & TBS_TOP);
    // Only the two ends of the range get a mark.
    for (LONG pos : {m.Min(), m.Max()}) {
        int a = l.PixelOf(m, pos);
        for (int side = 0; side < 2; ++side) {
            if ((side == 0 && !before) || (side == 1 && !after))
                continue;
            // Marks are three pixels long and start two pixels away from the thumb's breadth. With
            // centreAcross 15 and thumbAcross 20, that breadth runs from 5 to 25 and the marks
            // begin at 0 and 27.
            int c0 = side == 0 ? l.centreAcross - half - 5 : l.centreAcross + half + 2;
            RECT tick = l.vertical ? RECT{c0, a, c0 + 3, a + 1} : RECT{a, c0, a + 1, c0 + 3};
            FillRect(dc, &tick, brush);
        }
    }
}

void Paint(HWND hwnd, Trackbar& tb)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    DWORD style = Style(hwnd);
    bool enabled = IsEnabled(hwnd);
    FillRect(dc, &client, ControlBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_3DFACE));

    TrackbarLayout l = Layout(hwnd);
    RECT channel = l.ChannelRect();
    FillRect(dc, &channel, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    PaintTicks(dc, l, tb.model, style);
    // The thumb is painted after the channel, because it has to cover the part below it.
    if (!(style & TBS_NOTHUMB))
        PaintThumb(dc, l.ThumbRect(tb.model, tb.model.Pos()), style, enabled);
    if (GetFocus() == hwnd)
        DrawFocusRect(dc, &client);
    EndPaint(hwnd, &ps);
}

// ---- mouse ------------------------------------------------------------------------------

void MouseDown(HWND hwnd, Trackbar& tb, int x, int y)
{
    if (!IsEnabled(hwnd))
        return;
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    TrackbarLayout l = Layout(hwnd);
    RECT thumb = l.ThumbRect(tb.model, tb.model.Pos());
    POINT pt = {x, y};
    // Capture keeps moves and the button release coming here when the mouse leaves the control.
    SetCapture(hwnd);
    if (PtInRect(&thumb, pt)) {
        tb.tracking = Trackbar::Tracking::Thumb;
        // Remembers where the thumb was gripped, so it does not jump on the first move. Gripped at
        // 53 with the centre at 50, the offset is 3, and a mouse at 60 later asks for a centre at
        // 57.
        tb.dragOffset = l.Along(x, y) - l.PixelOf(tb.model, tb.model.Pos());
        return;
    }
    tb.tracking = Trackbar::Tracking::Page;
    tb.mouse = pt;
    tb.pageCode = l.Along(x, y) < l.PixelOf(tb.model, tb.model.Pos()) ? TB_PAGEUP : TB_PAGEDOWN;
    // The first page step happens at once; the timer only adds the repeats.
    Scroll(hwnd, tb, tb.pageCode);
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, NULL);
}

void MouseMove(HWND hwnd, Trackbar& tb, int x, int y)
{
    if (tb.tracking == Trackbar::Tracking::Page) {
        // Paging itself follows the timer. The stored point tells RepeatPage where to stop.
        tb.mouse = POINT{x, y};
        return;
    }
    if (tb.tracking != Trackbar::Tracking::Thumb)
        return;
    TrackbarLayout l = Layout(hwnd);
    LONG pos = l.PosOf(tb.model, l.Along(x, y) - tb.dragOffset);
    // Several pixels can map to one position, and the parent should hear of real changes only.
    if (pos == tb.model.Pos())
        return;
    tb.model.SetPos(pos);
    Redraw(hwnd);
    Notify(hwnd, tb, TB_THUMBTRACK);
}

// Ends a drag or a paging; `notify` is false when capture was taken away.
void EndTracking(HWND hwnd, Trackbar& tb, bool release)
{
    Trackbar::Tracking was = tb.tracking;
    if (was == Trackbar::Tracking::None)
        return;
    // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED straight back
    // into this procedure, and the nested call must find nothing to end, or the parent would be
    // told twice.
    tb.tracking = Trackbar::Tracking::None;
    KillTimer(hwnd, kRepeatTimer);
    // The flag decides only whether capture is let go. The parent receives the closing codes
    // either way.
    if (release && GetCapture() == hwnd)
        ReleaseCapture();
    // A drag ends with its final position and then TB_ENDTRACK; paging sends TB_ENDTRACK alone.
    if (was == Trackbar::Tracking::Thumb)
        Notify(hwnd, tb, TB_THUMBPOSITION);
    Notify(hwnd, tb, TB_ENDTRACK);
}

// Paging repeats while the button is held, until the thumb has reached the mouse.
void RepeatPage(HWND hwnd, Trackbar& tb)
{
    // The parent's handler can end the paging during the first step, for instance by disabling the
    // control, before MouseDown starts the timer. Such a timer stops itself here.
    if (tb.tracking != Trackbar::Tracking::Page) {
        KillTimer(hwnd, kRepeatTimer);
        return;
    }
    // Setting a timer with the same id replaces it, which changes the first long delay to the
    // short one.
    SetTimer(hwnd, kRepeatTimer, kRepeatMs, NULL);
    TrackbarLayout l = Layout(hwnd);
    RECT thumb = l.ThumbRect(tb.model, tb.model.Pos());
    // Pauses without stopping the timer, so paging goes on if the mouse moves further away.
    if (PtInRect(&thumb, tb.mouse))
        return;
    int centre = l.PixelOf(tb.model, tb.model.Pos());
    int code = l.Along(tb.mouse.x, tb.mouse.y) < centre ? TB_PAGEUP : TB_PAGEDOWN;
    // Repeats only in the direction of the first click. A step from 50 to 90 with the mouse at 80
    // would otherwise make the thumb swing back and forth.
    if (code == tb.pageCode)
        Scroll(hwnd, tb, code);
}

// ---- keys -------------------------------------------------------------------------------

int KeyCode(WPARAM vk)
{
    switch (vk) {
    case VK_LEFT:
    case VK_UP: return TB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return TB_LINEDOWN;
    case VK_PRIOR: return TB_PAGEUP;
    case VK_NEXT: return TB_PAGEDOWN;
    case VK_HOME: return TB_TOP;
    case VK_END: return TB_BOTTOM;
    // Scroll codes start at 0, so a negative value can mark a key without a function.
    default: return -1;
    }
}

// ---- messages ---------------------------------------------------------------------------

LRESULT RangeMessage(HWND hwnd, Trackbar& tb, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case TBM_GETPOS: return tb.model.Pos();
    case TBM_GETRANGEMIN: return tb.model.Min();
    case TBM_GETRANGEMAX: return tb.model.Max();
    case TBM_SETPOS: tb.model.SetPos(static_cast<LONG>(lParam)); break;
    case TBM_SETRANGE:
        // Both limits come as unsigned 16-bit words, 0 to 65535. Negative or larger limits need
        // the separate minimum and maximum messages.
        tb.model.SetRange(static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam)));
        break;
    case TBM_SETRANGEMIN: tb.model.SetRangeMin(static_cast<LONG>(lParam)); break;
    case TBM_SETRANGEMAX: tb.model.SetRangeMax(static_cast<LONG>(lParam)); break;
    case TBM_GETPAGESIZE: return tb.model.PageSize();
    case TBM_GETLINESIZE: return tb.model.LineSize();
    case TBM_SETPAGESIZE: return tb.model.SetPageSize(static_cast<LONG>(lParam));
    case TBM_SETLINESIZE: return tb.model.SetLineSize(static_cast<LONG>(lParam));
    default: return 0;
    }
    // For the messages that leave the switch by break, wParam is the redraw flag. The page and
    // line sizes return earlier, as they change nothing visible.
    if (wParam)
        Redraw(hwnd);
    return 0;
}

LRESULT RectMessage(HWND hwnd, Trackbar& tb, UINT msg, LPARAM lParam)
{
    RECT* out = reinterpret_cast<RECT*>(lParam);
    if (!out)
        return 0;
    TrackbarLayout l = Layout(hwnd);
    *out = msg == TBM_GETTHUMBRECT ? l.ThumbRect(tb.model, tb.model.Pos()) : l.ChannelRect();
    return 0;
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        s_trackbars.Create(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Trackbar* tb = s_trackbars.Find(hwnd);
    if (!tb)
        return DefWindowProcA(hwnd, msg, wParam, lParam);

    switch (msg) {
    case TBM_GETPOS:
    case TBM_GETRANGEMIN:
    case TBM_GETRANGEMAX:
    case TBM_SETPOS:
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
    case TBM_GETPAGESIZE:
    case TBM_GETLINESIZE:
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE:
        return RangeMessage(hwnd, *tb, msg, wParam, lParam);
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
        return RectMessage(hwnd, *tb, msg, lParam);
    case TBM_GETTIC: case TBM_SETTIC: case TBM_CLEARTICS: case TBM_SETSEL:
    case TBM_SETSELSTART: case TBM_SETSELEND: case TBM_GETPTICS: case TBM_GETTICPOS:
    case TBM_GETNUMTICS: case TBM_GETSELSTART: case TBM_GETSELEND: case TBM_CLEARSEL:
    case TBM_SETTICFREQ: case TBM_SETTHUMBLENGTH: case TBM_GETTHUMBLENGTH:
    case TBM_SETTOOLTIPS: case TBM_GETTOOLTIPS: case TBM_SETTIPSIDE: case TBM_SETBUDDY:
    case TBM_GETBUDDY:
        ReportUnsupported("trackbar ticks, selection, tooltips and buddies");
        return 0;

    // Without this a dialog would use the arrow keys to move the focus between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(hwnd, *tb); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        Redraw(hwnd);
        // Losing the focus or being disabled ends a drag or paging in progress; otherwise capture
        // and timer would outlive it.
        if (msg == WM_KILLFOCUS || msg == WM_ENABLE)
            EndTracking(hwnd, *tb, true);
        return 0;

    case WM_LBUTTONDOWN:
        MouseDown(hwnd, *tb, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(hwnd, *tb, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        // Takes the release point as the last move, so that TB_THUMBPOSITION carries the position
        // where the button came up.
        if (tb->tracking == Trackbar::Tracking::Thumb)
            MouseMove(hwnd, *tb, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        EndTracking(hwnd, *tb, true);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture passing to this same window is no loss. For another window it is already gone,
        // so there is nothing to release.
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            EndTracking(hwnd, *tb, false);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer)
            RepeatPage(hwnd, *tb);
        return 0;

    case WM_MOUSEWHEEL: {
        // A wheel notch moves a line, towards the minimum when turned away from the user.
        int delta = static_cast<short>(HIWORD(wParam));
        if (!IsEnabled(hwnd) || delta == 0)
            return 0;
        // A delta of 240 gives two steps. A finely stepped wheel sending 30 would divide to 0 and
        // still moves one line.
        int notches = std::max(1, std::abs(delta) / WHEEL_DELTA);
        for (int i = 0; i < notches; ++i)
            Scroll(hwnd, *tb, delta > 0 ? TB_LINEUP : TB_LINEDOWN);
        return 0;
    }
    case WM_KEYDOWN: {
        int code = KeyCode(wParam);
        // Other keys, and all keys while disabled, go to the default procedure.
        if (code < 0 || !IsEnabled(hwnd))
            break;
        Scroll(hwnd, *tb, code);
        return 0;
    }
    case WM_KEYUP:
        if (KeyCode(wParam) < 0)
            break;
        // Key repeat sends many moves; the release closes the series, as the button release does
        // for the mouse.
        Notify(hwnd, *tb, TB_ENDTRACK);
        return 0;

    case WM_NCDESTROY: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        // Nothing may use tb after this, so the default handling runs first.
        s_trackbars.Remove(hwnd);
        return r;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

WNDPROC TrackbarWindowProc()
{
    return TrackbarProc;
}

}  // namespace win32::controls
