/*
 * Turns a DC into a Target, which holds a pixel pointer, pitch, clip box and origin, and writes
 * pixels through it. Resolve must run first; the drawing functions then take target coordinates,
 * cut them to the clip and convert the colour to what the surface can hold. A Target with no
 * pixels is valid, and drawing to it does nothing.
 */
#include "surface.h"

#include <algorithm>

#include "../platform_services.h"

namespace gdi {

uint32_t Target::Convert(uint32_t pixel) const {
    if (!monochrome) return pixel & 0xFFFFFF;
    unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // Weighted brightness decides between black and white: pure green gives 255 * 59 / 100 = 150
    // and turns white, pure red gives 76 and turns black.
    return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFF : 0;
}

RECT Target::ToTarget(const RECT& logical) const {
    return RECT{X(logical.left), Y(logical.top), X(logical.right), Y(logical.bottom)};
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Boxes that only touch or lie apart all give the same zero box, never one with its edges
    // reversed.
    if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
    return r;
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

RECT Normalized(const RECT& r) {
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

namespace {

void Finish(const DC& dc, Target* t, const RECT& area, const RECT& bounds) {
    RECT clip = Intersect(area, bounds);
    if (dc.clipped) {
        // The DC's clip is relative to its own area, so it is shifted into the pixel buffer: with
        // area.left = 8, a clip.left of 10 becomes 18. The viewport origin plays no part in it.
        RECT user{dc.clip.left + area.left, dc.clip.top + area.top, dc.clip.right + area.left,
                  dc.clip.bottom + area.top};
        clip = Intersect(clip, user);
    }
    t->clip = clip;
    t->origin = POINT{area.left + dc.viewportOrg.x, area.top + dc.viewportOrg.y};
}

}  // namespace

// False means there is no surface at all, as for a memory DC without a bitmap. A true result can
// still leave top null.
bool Resolve(const DC& dc, Target* t) {
    *t = Target{};
    switch (dc.type) {
    case DC::Type::Memory: {
        const Bitmap* b = dc.bitmap;
        if (!b) return false;
        t->top = b->top;
        t->pitch = b->pitch;
        t->monochrome = b->bitsPerPixel == 1;
        RECT all{0, 0, b->width, b->height};
        Finish(dc, t, all, all);
        return true;
    }
    case DC::Type::Window: {
        win32::PixelTarget pixels{};
        RECT area{};
        if (!win32::GetWindowPixels(dc.hwnd, dc.clientArea, &pixels, &area) || !pixels.pixels) {
            Finish(dc, t, RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0});
            return true;  // hidden: drawing goes nowhere
        }
        t->top = pixels.pixels;
        t->pitch = pixels.pitch;
        Finish(dc, t, area, RECT{0, 0, pixels.width, pixels.height});
        return true;
    }
    case DC::Type::Screen: {
        win32::DisplayMode mode{};
        RECT desk{0, 0, 0, 0};
        if (win32::GetDesktopMode(0, &mode))
            desk = RECT{0, 0, static_cast<LONG>(mode.width), static_cast<LONG>(mode.height)};
        Finish(dc, t, desk, desk);
        return true;  // no pixels: the desktop is not ours to draw on
    }
    }
    return false;
}

void FillBox(const Target& t, RECT box, uint32_t pixel) {
    if (!t.top) return;
    // Clipping comes before any address is computed, so At is not asked for pixels outside the
    // clip.
    box = Intersect(box, t.clip);
    if (IsEmpty(box)) return;
    pixel = t.Convert(pixel);
    for (int y = box.top; y < box.bottom; ++y) std::fill(t.At(box.left, y), t.At(box.right, y), pixel);
}

static bool Inside(const Target& t, int x, int y) {
    return t.top && x >= t.clip.left && x < t.clip.right && y >= t.clip.top && y < t.clip.bottom;
}

void PutPixel(const Target& t, int x, int y, uint32_t pixel) {
    if (Inside(t, x, y)) *t.At(x, y) = t.Convert(pixel);
}

void InvertPixel(const Target& t, int x, int y) {
    // On a monochrome surface this swaps 0 and 0xFFFFFF, so the pixel stays one of the two
    // permitted values.
    if (Inside(t, x, y)) *t.At(x, y) = (*t.At(x, y) ^ 0xFFFFFF) & 0xFFFFFF;
}

void BlendPixel(const Target& t, int x, int y, uint32_t pixel, unsigned coverage) {
    if (coverage == 0 || !Inside(t, x, y)) return;
    uint32_t* p = t.At(x, y);
    // A monochrome surface cannot hold a mixture, so coverage of 128 or more paints the pixel and
    // less leaves it alone.
    if (coverage >= 255 || t.monochrome) {
        if (coverage >= 128) *p = t.Convert(pixel);
        return;
    }
    uint32_t d = *p, out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned s = (pixel >> shift) & 0xFF, o = (d >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: 100 over 0 at coverage 127 is 12700 / 255 = 49.8
        // and gives 50, not 49.
        out |= ((s * coverage + o * (255 - coverage) + 127) / 255) << shift;
    }
    *p = out;
}

uint32_t BrushPixel(const DC& dc, const Brush& brush) {
    // COLORREF has red in the low byte while pixels have it in the high one, so RGB(255, 0, 0),
    // which is 0x0000FF, becomes 0xFF0000.
    return ToPixel(brush.dcBrush ? dc.dcBrushColor : brush.color);
}

uint32_t PenPixel(const DC& dc, const Pen& pen) { return ToPixel(pen.dcPen ? dc.dcPenColor : pen.color); }

}  // namespace gdi
