/*
 * Puts a back buffer on screen in three steps that share one PresentJob. PreparePresent resolves
 * the window's pixels, the rectangles, the visible column range and a table of source columns;
 * CopyPresentRows then needs nothing but the job to convert and scale the rows; FinishPresent
 * blends the cursor over them and invalidates the window. The order matters, because the copy
 * overwrites whatever was drawn before it. A job whose `ready` is false passes through the last
 * two steps untouched. Pixel conversion is built on Decode, instantiated once per format and
 * reached through a switch per row or, in ReadArgb, per pixel.
 */
#include "presenter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats.h"
#include "platform_services.h"
#include "surface.h"

namespace d3d8 {
namespace {

// Widens a channel to 8 bits by repeating its top bits at the bottom, so that zero stays 0 and the
// largest value becomes 255. For 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132. The
// value must already fit in `bits`.
inline uint32_t Expand(uint32_t value, int bits)
{
    switch (bits) {
    case 4: return value * 17;
    case 5: return (value << 3) | (value >> 2);
    case 6: return (value << 2) | (value >> 4);
    default: return value;
    }
}

// The format is a template argument, so the branches vanish from the row loops. A 16-bit format
// without a branch here stops at the static_assert instead of being decoded wrongly. memcpy reads
// the pixel without requiring it to be aligned.
template <D3DFORMAT F>
inline uint32_t Decode(const BYTE* pixel)
{
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
        uint32_t v;
        std::memcpy(&v, pixel, 4);
        return F == D3DFMT_X8R8G8B8 ? v | 0xFF000000u : v;
    } else {
        uint16_t v;
        std::memcpy(&v, pixel, 2);
        if constexpr (F == D3DFMT_R5G6B5) {
            return 0xFF000000u | Expand(v >> 11, 5) << 16 | Expand((v >> 5) & 63, 6) << 8 | Expand(v & 31, 5);
        } else if constexpr (F == D3DFMT_X1R5G5B5 || F == D3DFMT_A1R5G5B5) {
            // X1R5G5B5 ignores bit 15 and is opaque; A1R5G5B5 turns that bit into alpha 0 or 255.
            const uint32_t a = (F == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF000000u : 0u;
            return a | Expand((v >> 10) & 31, 5) << 16 | Expand((v >> 5) & 31, 5) << 8 | Expand(v & 31, 5);
        } else {
            static_assert(F == D3DFMT_A4R4G4B4, "no decoder for this format");
            return Expand(v >> 12, 4) << 24 | Expand((v >> 8) & 15, 4) << 16 | Expand((v >> 4) & 15, 4) << 8 |
                   Expand(v & 15, 4);
        }
    }
}

}  // namespace

// A format outside the list reads as 0, which is transparent black. The caller must pass a pointer
// with the format's full pixel size behind it.
uint32_t ReadArgb(D3DFORMAT format, const BYTE* pixel)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return Decode<D3DFMT_A8R8G8B8>(pixel);
    case D3DFMT_X8R8G8B8: return Decode<D3DFMT_X8R8G8B8>(pixel);
    case D3DFMT_R5G6B5: return Decode<D3DFMT_R5G6B5>(pixel);
    case D3DFMT_X1R5G5B5: return Decode<D3DFMT_X1R5G5B5>(pixel);
    case D3DFMT_A1R5G5B5: return Decode<D3DFMT_A1R5G5B5>(pixel);
    case D3DFMT_A4R4G4B4: return Decode<D3DFMT_A4R4G4B4>(pixel);
    default: return 0;
    }
}

namespace {

// Clamps a rectangle to [0, width) x [0, height); false when nothing is left.
bool ClampRect(RECT* r, LONG width, LONG height)
{
    r->left = std::max<LONG>(r->left, 0);
    r->top = std::max<LONG>(r->top, 0);
    r->right = std::min<LONG>(r->right, width);
    r->bottom = std::min<LONG>(r->bottom, height);
    // A rectangle wholly outside ends up inverted: left 700 with width 640 has its right edge cut
    // to 640, so the test fails.
    return r->left < r->right && r->top < r->bottom;
}

// Source over destination, rounded per channel. With s = 255, d = 0 and a = 128 the result is
// (32640 + 127) / 255 = 128. The weights add up to 255, so a channel cannot spill into its
// neighbour.
uint32_t Blend(uint32_t dst, uint32_t src)
{
    const uint32_t a = src >> 24;
    if (a == 0xFF) return src | 0xFF000000u;
    if (a == 0) return dst;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (src >> shift) & 0xFF;
        const uint32_t d = (dst >> shift) & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

void DrawCursor(const win32::PixelTarget& target, const RECT& client, const RECT& dest, const RECT& source,
                const CursorImage& cursor)
{
    // Both source sizes are divisors below; PreparePresent has already refused empty rectangles.
    const LONG srcW = source.right - source.left, srcH = source.bottom - source.top;
    const LONG dstW = dest.right - dest.left, dstH = dest.bottom - dest.top;
    // The cursor keeps its own size; only its position follows the scaling.
    const LONG originX = client.left + dest.left + (cursor.x - source.left) * dstW / srcW - static_cast<LONG>(cursor.hotSpotX);
    const LONG originY = client.top + dest.top + (cursor.y - source.top) * dstH / srcH - static_cast<LONG>(cursor.hotSpotY);
    for (UINT cy = 0; cy < cursor.height; ++cy) {
        const LONG y = originY + static_cast<LONG>(cy);
        // Tests against the target as well as the client area keep the index below inside the
        // pixel buffer.
        if (y < client.top || y >= client.bottom || y < 0 || y >= target.height) continue;
        for (UINT cx = 0; cx < cursor.width; ++cx) {
            const LONG x = originX + static_cast<LONG>(cx);
            if (x < client.left || x >= client.right || x < 0 || x >= target.width) continue;
            uint32_t& pixel = target.pixels[static_cast<size_t>(y) * target.pitch + x];
            pixel = Blend(pixel, cursor.pixels[static_cast<size_t>(cy) * cursor.width + cx]);
        }
    }
}

template <D3DFORMAT F>
void CopyRowAs(const BYTE* row, const UINT* columns, uint32_t* out, LONG count)
{
    constexpr UINT bpp = F == D3DFMT_X8R8G8B8 || F == D3DFMT_A8R8G8B8 ? 4 : 2;
    // `columns` holds pixel indices counted from the start of the row, hence the multiplication by
    // the pixel size. The top byte is cleared, as in the direct copy.
    for (LONG i = 0; i < count; ++i) out[i] = Decode<F>(row + static_cast<size_t>(columns[i]) * bpp) & 0x00FFFFFFu;
}

// One switch per row, so the per-pixel conversion is specialised for the format.
void CopyRow(D3DFORMAT format, const BYTE* row, const UINT* columns, uint32_t* out, LONG count)
{
    switch (format) {
    case D3DFMT_X8R8G8B8: CopyRowAs<D3DFMT_X8R8G8B8>(row, columns, out, count); break;
    case D3DFMT_A8R8G8B8: CopyRowAs<D3DFMT_A8R8G8B8>(row, columns, out, count); break;
    case D3DFMT_R5G6B5: CopyRowAs<D3DFMT_R5G6B5>(row, columns, out, count); break;
    case D3DFMT_X1R5G5B5: CopyRowAs<D3DFMT_X1R5G5B5>(row, columns, out, count); break;
    case D3DFMT_A1R5G5B5: CopyRowAs<D3DFMT_A1R5G5B5>(row, columns, out, count); break;
    case D3DFMT_A4R4G4B4: CopyRowAs<D3DFMT_A4R4G4B4>(row, columns, out, count); break;
    default:
        // A format without a decoder shows as black and leaves no stale pixels behind.
        for (LONG i = 0; i < count; ++i) out[i] = 0;
        break;
    }
}

}  // namespace

// Fills the job for the other two steps. `ready` is cleared first and set last, so each early
// return leaves a job that they ignore. The job borrows the back buffer's memory through `bits`
// and makes no copy.
bool PreparePresent(const Surface& backBuffer, HWND window, const RECT* source, const RECT* dest, PresentJob* job)
{
    PresentJob& j = *job;
    j.window = window;
    j.ready = false;
    if (!win32::GetWindowPixels(window, true, &j.target, &j.client) || !j.target.pixels) return false;
    const LONG clientW = j.client.right - j.client.left, clientH = j.client.bottom - j.client.top;
    if (clientW <= 0 || clientH <= 0) return false;

    j.src = {0, 0, static_cast<LONG>(backBuffer.Width()), static_cast<LONG>(backBuffer.Height())};
    if (source) j.src = *source;
    // The source is clamped before scaling, so what remains of it is stretched over the whole
    // destination. The destination is not clamped, since that would change the scale; its hidden
    // parts are skipped instead.
    if (!ClampRect(&j.src, static_cast<LONG>(backBuffer.Width()), static_cast<LONG>(backBuffer.Height()))) return false;
    j.dst = {0, 0, clientW, clientH};
    if (dest) j.dst = *dest;
    if (j.dst.left >= j.dst.right || j.dst.top >= j.dst.bottom) return false;

    const LONG srcW = j.src.right - j.src.left, dstW = j.dst.right - j.dst.left;
    j.format = backBuffer.Format();
    j.bits = backBuffer.Bits();
    j.pitch = backBuffer.Pitch();

    // Columns outside the client area or the buffer are skipped, not wrapped.
    j.firstX = std::max<LONG>({0, -j.dst.left, -(j.client.left + j.dst.left)});
    // Both limits count from the destination's left edge. With dst.left = -10, a client 640 wide
    // at column 0 of a wide enough target and dstW = 700, the range is 10 to min(700, 650) = 650.
    j.endX = std::min<LONG>({dstW, clientW - j.dst.left, j.target.width - j.client.left - j.dst.left});
    if (j.firstX >= j.endX) return false;
    // An unscaled 32-bit back buffer copies rows straight, with no column map to build.
    j.direct = srcW == dstW && (j.format == D3DFMT_X8R8G8B8 || j.format == D3DFMT_A8R8G8B8);
    // The table holds visible columns only, so entry 0 belongs to firstX.
    j.sourceColumn.resize(j.direct ? 0 : static_cast<size_t>(j.endX - j.firstX));
    for (LONG dx = j.firstX; dx < j.endX && !j.direct; ++dx) {
        // Scaling starts from dx in the full destination, so clipping does not shift the picture:
        // at 640 to 1280, dx = 3 reads column 1. The product is 64-bit to avoid overflow, and dx <
        // dstW keeps the result inside the source.
        j.sourceColumn[static_cast<size_t>(dx - j.firstX)] =
            static_cast<UINT>(j.src.left + static_cast<LONG>(static_cast<int64_t>(dx) * srcW / dstW));
    }
    j.ready = true;
    return true;
}

// Rows are clipped one by one here, whereas columns were clipped once in PreparePresent.
void CopyPresentRows(const PresentJob& j)
{
    if (!j.ready) return;
    const LONG clientH = j.client.bottom - j.client.top;
    const LONG srcH = j.src.bottom - j.src.top, dstH = j.dst.bottom - j.dst.top;
    for (LONG dy = 0; dy < dstH; ++dy) {
        const LONG y = j.client.top + j.dst.top + dy;
        if (j.dst.top + dy < 0 || j.dst.top + dy >= clientH || y < 0 || y >= j.target.height) continue;
        // Rows are scaled for direct jobs too, because `direct` promises equal widths and says
        // nothing about heights.
        const LONG sy = j.src.top + static_cast<LONG>(static_cast<int64_t>(dy) * srcH / dstH);
        const BYTE* row = j.bits + static_cast<size_t>(sy) * j.pitch;
        // The target's pitch counts pixels, while the back buffer's pitch above counts bytes.
        // `out` stands for destination column 0, which may be clipped, so firstX is added before
        // storing.
        uint32_t* out = j.target.pixels + static_cast<size_t>(y) * j.target.pitch + j.client.left + j.dst.left;
        if (j.direct) {
            // Locals: the job's fields are LONGs, which the pixel stores could alias.
            const uint32_t* in = reinterpret_cast<const uint32_t*>(row) + j.src.left + j.firstX;
            uint32_t* to = out + j.firstX;
            const LONG count = j.endX - j.firstX;
            for (LONG i = 0; i < count; ++i) to[i] = in[i] & 0x00FFFFFFu;
        } else {
            CopyRow(j.format, row, j.sourceColumn.data(), out + j.firstX, j.endX - j.firstX);
        }
    }
}

void FinishPresent(const PresentJob& j, const CursorImage* cursor)
{
    if (!j.ready) return;
    if (cursor && cursor->shown && !cursor->pixels.empty()) {
        RECT clip = {std::max<LONG>(j.client.left, 0), std::max<LONG>(j.client.top, 0),
                     std::min<LONG>(j.client.right, j.target.width), std::min<LONG>(j.client.bottom, j.target.height)};
        DrawCursor(j.target, clip, j.dst, j.src, *cursor);
    }
    // Invalidation follows the cursor so that the window shows both together, and it happens
    // without a cursor as well.
    win32::InvalidateWindowPixels(j.window);
}

// Runs all three steps on the calling thread with a job that lives only for this call.
bool PresentToWindow(const Surface& backBuffer, HWND window, const RECT* source, const RECT* dest,
                     const CursorImage* cursor)
{
    PresentJob job;
    if (!PreparePresent(backBuffer, window, source, dest, &job)) return false;
    CopyPresentRows(job);
    FinishPresent(job, cursor);
    return true;
}

}  // namespace d3d8
