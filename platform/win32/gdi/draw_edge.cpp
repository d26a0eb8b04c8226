// 3D borders in the system colours.
#include "objects.h"
#include "report.h"
#include "surface.h"

using namespace gdi;

namespace {

// The fields hold system colour indices, not colours; DrawBorder turns them into pixels at the
// moment it draws.
struct EdgeColors {
    int topLeft;
    int bottomRight;
};

// Draws one ring, one pixel thick, and shrinks r to what lies inside it, so that a second ring or
// the middle fill nests without further arithmetic. With BF_RECT, {0, 0, 10, 10} comes back as {1,
// 1, 9, 9}.
void DrawBorder(const Target& t, RECT& r, UINT flags, EdgeColors c) {
    uint32_t tl = ToPixel(GetSysColor(c.topLeft)), br = ToPixel(GetSysColor(c.bottomRight));
    if (IsEmpty(r)) return;
    // Top and left first, so the bottom-left and top-right corners take the dark side.
    if (flags & BF_TOP) FillBox(t, RECT{r.left, r.top, r.right, r.top + 1}, tl);
    if (flags & BF_LEFT) FillBox(t, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    if (flags & BF_BOTTOM) FillBox(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) FillBox(t, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    // The sides move in after the four fills, which need the outer rectangle. A side that was not
    // drawn stays where it is.
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
    // A rectangle one pixel wide with both sides drawn ends as left 1, right 0. Pulling right back
    // to 1 makes it empty instead of inverted.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
}

// BF_MONO is tested before BF_FLAT, so it wins when both are set. An outer edge that is not raised
// falls through to the sunken pair.
EdgeColors OuterColors(UINT edge, UINT flags) {
    if (flags & BF_MONO) return {COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (flags & BF_FLAT) return {COLOR_3DSHADOW, COLOR_3DSHADOW};
    if (edge & BDR_RAISEDOUTER) return {COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    return {COLOR_3DSHADOW, COLOR_3DHIGHLIGHT};
}

EdgeColors InnerColors(UINT edge, UINT flags) {
    if (flags & BF_MONO) return {COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT) return {COLOR_3DFACE, COLOR_3DFACE};
    if (edge & BDR_RAISEDINNER) return {COLOR_3DHIGHLIGHT, COLOR_3DSHADOW};
    return {COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

}  // namespace

BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    DC* dc = Find<DC>(hdc);
    Target t;
    if (!dc || !rect || !Resolve(*dc, &t)) return FALSE;
    if (flags & BF_DIAGONAL) {
        ReportUnsupported("DrawEdge: BF_DIAGONAL");
        return FALSE;
    }
    // Drawing works on a copy in target coordinates; the caller's rectangle changes only under
    // BF_ADJUST, where the origin is subtracted again.
    RECT r = t.ToTarget(*rect);
    // The outer ring has to come first, because the inner one starts from the rectangle it leaves
    // behind.
    if (edge & BDR_OUTER) DrawBorder(t, r, flags, OuterColors(edge, flags));
    if (edge & BDR_INNER) DrawBorder(t, r, flags, InnerColors(edge, flags));
    if (flags & BF_MIDDLE) FillBox(t, r, ToPixel(GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE)));
    if (flags & BF_ADJUST)
        *rect = RECT{r.left - t.origin.x, r.top - t.origin.y, r.right - t.origin.x, r.bottom - t.origin.y};
    return TRUE;
}
