// Where a DC's drawing lands: a rectangle of 32-bit pixels, the DC's origin in it and the
// clipping rectangle. Every write goes through these helpers, which clip, so nothing is
// written outside a bitmap or a window's area.
#pragma once

#include "objects.h"

namespace gdi {

struct Target {
    uint32_t* top = nullptr;  // null: drawing goes nowhere
    ptrdiff_t pitch = 0;      // pixels per row, negative for bottom-up storage
    RECT clip{0, 0, 0, 0};    // in target pixels, inside the pixel rectangle
    POINT origin{0, 0};       // target position of logical (0, 0)
    bool monochrome = false;

    bool Drawable() const { return top && clip.left < clip.right && clip.top < clip.bottom; }
    uint32_t* At(int x, int y) const { return top + pitch * y + x; }
    uint32_t Convert(uint32_t pixel) const;
    // Logical coordinates to target pixels.
    RECT ToTarget(const RECT& logical) const;
    int X(int x) const { return Limit(x) + origin.x; }
    int Y(int y) const { return Limit(y) + origin.y; }
    // Logical coordinates are held to +-2^22, so adding origins never overflows and
    // a line to a far point stays a bounded loop.
    static int Limit(int v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v; }
    static constexpr int kLimit = 1 << 22;
};

// The target of a DC as it is now; false for a DC that cannot have one.
bool Resolve(const DC& dc, Target* target);

RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);
RECT Normalized(const RECT& r);

// Target-pixel helpers; each clips to target.clip (and to `limit` where given).
void FillBox(const Target& t, RECT box, uint32_t pixel);
void PutPixel(const Target& t, int x, int y, uint32_t pixel);
void InvertPixel(const Target& t, int x, int y);
// Blends `pixel` over what is there with coverage 0..255.
void BlendPixel(const Target& t, int x, int y, uint32_t pixel, unsigned coverage);

// Colours a DC resolves: brush and pen colours with DC_BRUSH/DC_PEN taken into account.
uint32_t BrushPixel(const DC& dc, const Brush& brush);
uint32_t PenPixel(const DC& dc, const Pen& pen);

}  // namespace gdi
