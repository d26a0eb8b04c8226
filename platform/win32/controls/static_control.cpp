// The "STATIC" window class: text labels, sunken value labels, rectangles and frames.
#include "control_classes.h"
#include "control_common.h"

namespace win32::controls {

namespace {

// The font is only borrowed: WM_SETFONT stores the handle, and nothing here deletes it.
struct Static {
    HFONT font = NULL;
};

// State per window, made in WM_NCCREATE and dropped in WM_NCDESTROY.
StateMap<Static> s_statics;

// Translates the static style into DrawText flags. Left, centred and right labels wrap; the simple
// and no-wrap types stay on one line.
UINT TextFormat(DWORD style)
{
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: format |= DT_LEFT | DT_SINGLELINE; break;
    default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred label gives up
    // wrapping.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // SS_WORDELLIPSIS has both ellipsis bits set and serves as the mask here. Testing the end bit
    // alone would also match the word style.
    if ((style & SS_WORDELLIPSIS) == SS_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    return format;
}

bool IsTextType(DWORD type)
{
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

// Frames and etched lines draw only their edges. The inside keeps what was there before, as
// WM_ERASEBKGND does not paint either.
void PaintShape(HDC dc, RECT client, DWORD type)
{
    switch (type) {
    case SS_BLACKRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYRECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillRect(dc, &client, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
    case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); break;
    case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DHILIGHT)); break;
    case SS_ETCHEDHORZ: DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP); break;
    case SS_ETCHEDVERT: DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT); break;
    case SS_ETCHEDFRAME: DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT); break;
    default: ReportUnsupported("STATIC icons, bitmaps, metafiles and owner drawing"); break;
    }
}

void Paint(HWND hwnd, Static& st)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    DWORD style = Style(hwnd);
    DWORD type = style & SS_TYPEMASK;
    HBRUSH brush = ControlBrush(hwnd, dc, WM_CTLCOLORSTATIC, COLOR_3DFACE);
    if (IsTextType(type)) {
        FillRect(dc, &client, brush);
        RECT text = client;
        // Keeps the text clear of the one-pixel sunken edge, which is drawn last over the full
        // client area.
        if (style & SS_SUNKEN)
            InflateRect(&text, -1, -1);
        std::string label = WindowText(hwnd);
        if (!label.empty()) {
            HGDIOBJ old = SelectObject(dc, ControlFont(st.font));
            DrawControlText(dc, label.c_str(), text, TextFormat(style), IsEnabled(hwnd));
            // The previous font goes back before EndPaint, so the device context does not keep
            // hold of a font that belongs to someone else.
            SelectObject(dc, old);
        }
    } else {
        PaintShape(dc, client, type);
    }
    if (style & SS_SUNKEN)
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        s_statics.Create(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Static* st = s_statics.Find(hwnd);
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE. No state exists
    // then, and the default procedure answers.
    if (!st)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: Paint(hwnd, *st); return 0;
    // Claims the background as erased; text labels fill it in Paint, which avoids a flash between
    // the two steps.
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST:
        // Labels let clicks through to what lies below them, unless they notify.
        if (!(Style(hwnd) & SS_NOTIFY))
            return HTTRANSPARENT;
        break;
    case WM_NCMOUSEMOVE: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP:
        if (ForwardTransparentMouse(hwnd, msg, wParam, lParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
        // Without SS_NOTIFY the click is swallowed and the parent hears nothing.
        if (Style(hwnd) & SS_NOTIFY)
            NotifyParent(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (Style(hwnd) & SS_NOTIFY)
            NotifyParent(hwnd, STN_DBLCLK);
        return 0;
    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        // lParam is the caller's redraw flag. With 0 the new font shows at the next repaint.
        if (lParam)
            InvalidateRect(hwnd, NULL, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(st->font);
    case WM_SETTEXT: {
        // The default procedure stores the new text first; the repaint requested afterwards then
        // reads the new label.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, NULL, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(hwnd, NULL, TRUE); return 0;
    case WM_NCDESTROY: {
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        // Removed last, after the default handling of the window's final message. The pointer st
        // must not be used beyond this point.
        s_statics.Remove(hwnd);
        return r;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

WNDPROC StaticWindowProc()
{
    return StaticProc;
}

}  // namespace win32::controls
