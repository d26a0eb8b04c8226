// Rectangles, frames, lines and the focus rectangle.
#include <cstdlib>

#include "objects.h"
#include "report.h"
#include "surface.h"

using namespace gdi;

namespace {

// Succeeds with a null t->top when the DC has nowhere to draw, such as a hidden window, so callers
// then report success without drawing. On failure *dc may be null.
bool Prepare(HDC hdc, DC** dc, Target* t) {
    *dc = Find<DC>(hdc);
    return *dc && Resolve(**dc, t);
}

// Whether pixel `step` of a styled line is drawn.
bool StyleOn(int style, int step) {
    switch (style) {
    case PS_DASH: return step % 24 < 18;
    case PS_DOT: return step % 6 < 3;
    // In a period of 30 steps, 0 to 17 form the dash, 18 to 23 a gap, 24 to 26 the dot and 27 to
    // 29 a gap.
    case PS_DASHDOT: return step % 30 < 18 || (step % 30 >= 24 && step % 30 < 27);
    case PS_DASHDOTDOT: return step % 36 < 18 || (step % 36 >= 24 && step % 36 < 27) || (step % 36 >= 30 && step % 36 < 33);
    default: return true;
    }
}

// Stamps a width x width square centred on (x, y).
void Stamp(const Target& t, int x, int y, int width, uint32_t pixel) {
    if (width <= 1) {
        PutPixel(t, x, y, pixel);
        return;
    }
    // Width 3 gives lo = -1 and covers x - 1 to x + 1; an even width leans left and up, so width 4
    // covers x - 2 to x + 1.
    int lo = -(width / 2);
    FillBox(t, RECT{x + lo, y + lo, x + lo + width, y + lo + width}, pixel);
}

// Bresenham from (x0, y0) to (x1, y1) in target pixels, the last point excluded.
void Line(const Target& t, int x0, int y0, int x1, int y1, const Pen& pen, uint32_t pixel) {
    if (pen.style == PS_NULL || !t.top) return;
    // Dashed and dotted styles are drawn one pixel wide whatever the pen's width.
    int width = pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME ? pen.width : 1;
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // From (0, 0) to (3, 1), dx = 3, dy = -1 and err starts at 2. The loop draws (0, 0), (1, 0)
    // and (2, 1), then reaches (3, 1) and stops before drawing it.
    int err = dx + dy;
    for (int step = 0; x0 != x1 || y0 != y1; ++step) {
        if (StyleOn(pen.style, step)) Stamp(t, x0, y0, width, pixel);
        // Taken once per step, because the first branch changes err and the second must still test
        // the old value.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Frame(const Target& t, const RECT& r, int thickness, uint32_t pixel) {
    if (IsEmpty(r)) return;
    FillBox(t, RECT{r.left, r.top, r.right, r.top + thickness}, pixel);
    FillBox(t, RECT{r.left, r.bottom - thickness, r.right, r.bottom}, pixel);
    // The sides run only between the top and bottom strips: in a box 10 high with thickness 1 they
    // cover rows 1 to 8.
    FillBox(t, RECT{r.left, r.top + thickness, r.left + thickness, r.bottom - thickness}, pixel);
    FillBox(t, RECT{r.right - thickness, r.top + thickness, r.right, r.bottom - thickness}, pixel);
}

}  // namespace

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    DC* dc;
    Target t;
    Brush* brush = FindBrush(hbrush);
    if (!rect || !brush || !Prepare(hdc, &dc, &t)) return 0;
    // A hollow brush paints nothing but still counts as success, unlike a brush that cannot be
    // found.
    if (!brush->hollow) FillBox(t, t.ToTarget(*rect), BrushPixel(*dc, *brush));
    return 1;
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH hbrush) {
    DC* dc;
    Target t;
    Brush* brush = FindBrush(hbrush);
    if (!rect || !brush || !Prepare(hdc, &dc, &t)) return 0;
    if (!brush->hollow) Frame(t, t.ToTarget(*rect), 1, BrushPixel(*dc, *brush));
    return 1;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DC* dc;
    Target t;
    if (!Prepare(hdc, &dc, &t)) return FALSE;
    // Corners may come in any order, so they are sorted first; the right and bottom edges are then
    // exclusive, hence the - 1 in the lines below.
    RECT r = t.ToTarget(Normalized(RECT{left, top, right, bottom}));
    int thickness = 0;
    if (dc->pen && dc->pen->style != PS_NULL) {
        // Wide pens are drawn inside the rectangle.
        thickness = dc->pen->width;
        // A styled pen wider than one pixel also gets a solid frame, since Line would draw it only
        // one pixel wide.
        if (dc->pen->style == PS_SOLID || dc->pen->style == PS_INSIDEFRAME || thickness > 1) {
            Frame(t, r, thickness, PenPixel(*dc, *dc->pen));
        } else {
            uint32_t pixel = PenPixel(*dc, *dc->pen);
            // The four lines run clockwise, and each leaves out its last point, which the next one
            // draws as its first. No corner is missed, and the pattern restarts on each side.
            Line(t, r.left, r.top, r.right - 1, r.top, *dc->pen, pixel);
            Line(t, r.right - 1, r.top, r.right - 1, r.bottom - 1, *dc->pen, pixel);
            Line(t, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, *dc->pen, pixel);
            Line(t, r.left, r.bottom - 1, r.left, r.top, *dc->pen, pixel);
        }
    }
    // The fill starts inside the frame: a 10 x 10 box with a pen of width 2 is filled from 2 to 7
    // each way. With no pen, thickness is 0 and the brush covers it all.
    if (dc->brush && !dc->brush->hollow)
        FillBox(t, RECT{r.left + thickness, r.top + thickness, r.right - thickness, r.bottom - thickness},
                BrushPixel(*dc, *dc->brush));
    return TRUE;
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->position;
    // Kept in logical coordinates and converted only when LineTo draws, so a viewport change in
    // between applies to both ends.
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    DC* dc;
    Target t;
    if (!Prepare(hdc, &dc, &t)) return FALSE;
    if (dc->pen)
        Line(t, t.X(dc->position.x), t.Y(dc->position.y), t.X(x), t.Y(y), *dc->pen, PenPixel(*dc, *dc->pen));
    // Moves on even when there is no pen. In a chain of calls, the end point one line leaves out
    // is the start of the next.
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    DC* dc;
    Target t;
    if (!rect || !Prepare(hdc, &dc, &t)) return FALSE;
    RECT r = t.ToTarget(*rect);
    if (IsEmpty(r)) return TRUE;
    // A dotted XOR frame: drawing it twice restores the pixels.
    for (int x = r.left; x < r.right; ++x) {
        if (((x + r.top) & 1) == 0) InvertPixel(t, x, r.top);
        // In a box one pixel high, top and bottom are the same row, and inverting it twice would
        // erase the dots.
        if (r.bottom - 1 > r.top && ((x + r.bottom - 1) & 1) == 0) InvertPixel(t, x, r.bottom - 1);
    }
    // Starts below the top row and ends above the bottom one, because the horizontal loop has
    // already handled the corners.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        if (((r.left + y) & 1) == 0) InvertPixel(t, r.left, y);
        if (r.right - 1 > r.left && ((r.right - 1 + y) & 1) == 0) InvertPixel(t, r.right - 1, y);
    }
    return TRUE;
}
