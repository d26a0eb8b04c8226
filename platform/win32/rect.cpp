// Rectangle helpers. Empty means no area: right <= left or bottom <= top.
#include <windows.h>

#include <algorithm>

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL WINAPI CopyRect(LPRECT dest, const RECT* source)
{
    if (!dest || !source)
        return FALSE;
    *dest = *source;
    return TRUE;
}

// A null pointer counts as empty, and so does an inverted rectangle.
BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT point)
{
    // The left and top edges are inside, the right and bottom edges outside: (0,0,10,10) contains
    // (9,9) but not (10,9).
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // Negative amounts shrink the rectangle and can turn it inside out, which IsRectEmpty then
    // reports as empty.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT dest, const RECT* a, const RECT* b)
{
    if (!dest)
        return FALSE;
    // Rectangles that only share an edge do not overlap: (0,0,10,10) and (10,0,20,10) give an
    // empty result. On FALSE dest is cleared, so it may be read either way. Dest may also be one
    // of the inputs, as the result is built before it is stored.
    if (!a || !b || IsRectEmpty(a) || IsRectEmpty(b) || a->left >= b->right || b->left >= a->right ||
        a->top >= b->bottom || b->top >= a->bottom) {
        SetRectEmpty(dest);
        return FALSE;
    }
    *dest = RECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    const bool aEmpty = IsRectEmpty(a), bEmpty = IsRectEmpty(b);
    if (aEmpty && bEmpty) {
        SetRectEmpty(dest);
        return FALSE;
    }
    // An empty input is ignored rather than merged; otherwise (0,0,0,0) would stretch the union to
    // the origin.
    if (aEmpty) {
        *dest = *b;
        return TRUE;
    }
    if (bEmpty) {
        *dest = *a;
        return TRUE;
    }
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL WINAPI SubtractRect(LPRECT dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    RECT result = *a;
    RECT overlap{};
    // Only a cut that leaves a rectangle shrinks it: b spans a fully along one side.
    if (IntersectRect(&overlap, a, b)) {
        // b spans the full height, so a side can be cut off. Taking (60,0,200,100) from
        // (0,0,100,100) leaves (0,0,60,100). A strip through the middle touches neither side and
        // leaves a unchanged.
        if (overlap.top == a->top && overlap.bottom == a->bottom) {
            if (overlap.left == a->left) result.left = overlap.right;
            else if (overlap.right == a->right) result.right = overlap.left;
        } else if (overlap.left == a->left && overlap.right == a->right) {
            if (overlap.top == a->top) result.top = overlap.bottom;
            else if (overlap.bottom == a->bottom) result.bottom = overlap.top;
        }
    }
    *dest = result;
    // When b covers a completely, the first branch moves left up to right, and the empty result is
    // normalised to zeros.
    if (IsRectEmpty(dest)) {
        SetRectEmpty(dest);
        return FALSE;
    }
    return TRUE;
}
