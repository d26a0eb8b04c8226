// Bitmaps: DIB sections, device-dependent bitmaps, reading them back, copying between DCs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "objects.h"
#include "report.h"
#include "surface.h"

using namespace gdi;

namespace {

// Creates bitmaps, reads them out as 32-bit DIB rows, copies pixels between DCs and gets or sets
// single ones. A pixel takes one uint32_t even in a monochrome bitmap, where it is 0 or 0xFFFFFF.
// The creators let Allocate size a Bitmap, fill it in and pass it to Publish, which trades
// ownership for a handle. BitBlt, GetPixel and SetPixel find the DC, resolve it to a Target, turn
// logical coordinates into surface ones with X and Y, and stay within the target's clip before
// they touch a pixel.
bool IsPlain32BitHeader(const BITMAPINFOHEADER& h) {
    if (h.biBitCount != 32 || h.biPlanes != 1) return false;
    return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
}

// Accepts just the masks that describe the same layout as BI_RGB, so both compressions share one
// storage format and no pixel needs converting.
bool StandardBitfields(const BITMAPINFO* info) {
    // The masks follow the header as three DWORDs.
    DWORD masks[3];
    std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize, sizeof masks);
    return masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
}

// Ownership passes to Register here; a bitmap abandoned before this point is freed by its
// unique_ptr.
HBITMAP Publish(std::unique_ptr<Bitmap> bitmap) {
    return static_cast<HBITMAP>(Register(std::move(bitmap)));
}

}  // namespace

// Gives the program direct access to the pixels: the address put in `*bits` is the bitmap's own
// storage. It is cleared first, so the early returns leave it null.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD) {
    if (bits) *bits = nullptr;
    // The size check comes before any other header field is read.
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
    if (hdc && !Find<DC>(hdc)) return nullptr;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (section) {
        ReportUnsupported("CreateDIBSection: file-mapping sections");
        return nullptr;
    }
    if (!IsPlain32BitHeader(h) || (h.biCompression == BI_BITFIELDS && !StandardBitfields(info))) {
        ReportUnsupported("CreateDIBSection: formats other than 32-bit BI_RGB");
        return nullptr;
    }
    // INT32_MIN has no positive counterpart in 32 bits, so the negation below would overflow.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return nullptr;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;

    auto bitmap = std::make_unique<Bitmap>();
    if (!Allocate(*bitmap, h.biWidth, height, 32)) return nullptr;
    bitmap->dibSection = true;
    bitmap->header = h;
    // Only the BITMAPINFOHEADER part is kept, so the size must say so even when the caller passed
    // a longer header.
    bitmap->header.biSize = sizeof(BITMAPINFOHEADER);
    // At four bytes a pixel rows need no padding: 100 x 50 gives 20000.
    bitmap->header.biSizeImage = static_cast<DWORD>(size_t(h.biWidth) * height * 4);
    bitmap->bits = bitmap->storage.get();
    if (h.biHeight > 0) {  // bottom-up: the first row in memory is the bottom one
        // With width 4 and height 3, the top row starts at element 8 and the pitch of -4 leads
        // back to 4 and then 0.
        bitmap->top = bitmap->storage.get() + ptrdiff_t(height - 1) * h.biWidth;
        bitmap->pitch = -h.biWidth;
    }
    // Taken before the move, after which `bitmap` is empty.
    void* view = bitmap->bits;
    HBITMAP handle = Publish(std::move(bitmap));
    if (handle && bits) *bits = view;
    return handle;
}

// Source rows come top first. With null `bits` the pixels stay as Allocate left them.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return nullptr;
    if (bitsPerPixel != 1 && bitsPerPixel != 32) {
        ReportUnsupported("CreateBitmap: depths other than 1 and 32 bits");
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    if (!Allocate(*bitmap, width, height, static_cast<int>(bitsPerPixel))) return nullptr;
    if (bits) {
        const BYTE* src = static_cast<const BYTE*>(bits);
        // Rows are word-aligned, as GetObjectA reports them.
        size_t rowBytes = ((size_t(width) * bitsPerPixel + 15) / 16) * 2;
        // A 1-bit row of 17 pixels advances `src` by (17 + 15) / 16 * 2 = 4 bytes.
        for (int y = 0; y < height; ++y, src += rowBytes) {
            uint32_t* row = bitmap->Row(y);
            if (bitsPerPixel == 1) {
                // The leftmost pixel is the high bit of its byte: x = 10 tests 0x20 in byte 1.
                for (int x = 0; x < width; ++x)
                    row[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
            } else {
                for (int x = 0; x < width; ++x) {
                    uint32_t p;
                    // memcpy reads the pixel without requiring `src` to be aligned.
                    std::memcpy(&p, src + size_t(x) * 4, 4);
                    row[x] = p & 0xFFFFFF;
                }
            }
        }
    }
    return Publish(std::move(bitmap));
}

// Window and screen DCs give 32 bits; only a memory DC with a 1-bit bitmap selected gives a
// monochrome one.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return nullptr;
    // As on the home platform, a memory DC still holding its 1 x 1 bitmap is monochrome.
    bool mono = dc->type == DC::Type::Memory && dc->bitmap && dc->bitmap->bitsPerPixel == 1;
    auto bitmap = std::make_unique<Bitmap>();
    if (!Allocate(*bitmap, width, height, mono ? 1 : 32)) return nullptr;
    return Publish(std::move(bitmap));
}

// Works in two modes. With null `bits` it completes the header and returns the bitmap's height;
// otherwise it copies scan lines and returns how many it wrote.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbitmap, UINT start, UINT lines, LPVOID bits,
                     LPBITMAPINFO info, UINT usage) {
    Bitmap* b = Find<Bitmap>(hbitmap);
    if (!Find<DC>(hdc) || !b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits) {
        if (h.biBitCount == 0) {  // describe the bitmap
            h.biWidth = b->width;
            h.biHeight = b->height;
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(b->bitsPerPixel);
            h.biCompression = BI_RGB;
        }
        if (h.biWidth <= 0 || h.biBitCount == 0) return 0;
        int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        // Rows round up to whole DWORDs: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
        h.biSizeImage = static_cast<DWORD>(((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4 * height);
        return b->height;
    }
    if (!IsPlain32BitHeader(h) || h.biCompression != BI_RGB) {
        ReportUnsupported("GetDIBits: formats other than 32-bit BI_RGB");
        return 0;
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return 0;
    int width = h.biWidth;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bool topDown = h.biHeight < 0;
    if (start >= static_cast<UINT>(height)) return 0;
    // `start` is already known to be below `height`, so the unsigned subtraction cannot wrap.
    UINT count = std::min<UINT>(lines, static_cast<UINT>(height) - start);

    uint32_t* out = static_cast<uint32_t*>(bits);
    int copyWidth = std::min(width, b->width);
    for (UINT j = 0; j < count; ++j) {
        // Scan lines count from the bottom in a bottom-up DIB.
        int dibLine = static_cast<int>(start + j);
        int imageRow = topDown ? dibLine : height - 1 - dibLine;
        // Output is packed from the start of the buffer, whatever `start` is.
        uint32_t* dst = out + size_t(j) * width;
        // Rows and columns the bitmap does not have are filled with black.
        if (imageRow < b->height) {
            const uint32_t* src = b->Row(imageRow);
            for (int x = 0; x < copyWidth; ++x) dst[x] = src[x] & 0xFFFFFF;
            std::fill(dst + copyWidth, dst + width, 0u);
        } else {
            std::fill(dst, dst + width, 0u);
        }
    }
    return static_cast<int>(count);
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
    DC* d = Find<DC>(dest);
    DC* s = Find<DC>(source);
    if (!d || !s) return FALSE;
    if (rop != SRCCOPY) {
        ReportUnsupported("BitBlt: raster operations other than SRCCOPY");
        return FALSE;
    }
    Target dt, st;
    if (!Resolve(*d, &dt) || !Resolve(*s, &st)) return FALSE;
    // Having nothing to draw counts as success, not as an error.
    if (!dt.Drawable() || !st.top || width <= 0 || height <= 0) return TRUE;
    width = Target::Limit(width);
    height = Target::Limit(height);

    // Destination box, then shrink it so the source box stays inside the source.
    RECT box = Intersect(RECT{dt.X(x), dt.Y(y), dt.X(x) + width, dt.Y(y) + height}, dt.clip);
    // The offset leads from a destination pixel to its source pixel: copying from 10 to 0, with
    // both origins at 0, gives offX = 10.
    int offX = st.X(sx) - dt.X(x), offY = st.Y(sy) - dt.Y(y);
    // The source clip in destination terms: with offX = 10, a source of 0 to 100 covers -10 to 90.
    RECT srcBounds{st.clip.left - offX, st.clip.top - offY, st.clip.right - offX, st.clip.bottom - offY};
    box = Intersect(box, srcBounds);
    if (IsEmpty(box)) return TRUE;

    // Mono to colour takes text (0) and background (1) colours; colour to mono maps the
    // source's background colour to white, the rest to black.
    uint32_t fore = ToPixel(d->textColor), back = ToPixel(d->bkColor);
    uint32_t sourceBack = ToPixel(s->bkColor);
    int w = box.right - box.left;
    // Each row is staged here, so a sideways copy within one surface cannot read pixels it has
    // already overwritten.
    std::vector<uint32_t> row(static_cast<size_t>(w));
    // When both DCs share a surface and the source lies higher, rows go bottom to top; going down
    // would overwrite source rows before they are read.
    bool downwards = !(dt.top == st.top && offY < 0);
    for (int i = 0; i < box.bottom - box.top; ++i) {
        int ty = downwards ? box.top + i : box.bottom - 1 - i;
        const uint32_t* src = st.At(box.left + offX, ty + offY);
        std::memcpy(row.data(), src, size_t(w) * 4);
        uint32_t* dst = dt.At(box.left, ty);
        for (int k = 0; k < w; ++k) {
            uint32_t p = row[size_t(k)] & 0xFFFFFF;
            // Two monochrome or two colour surfaces need no mapping and keep the pixel as it is.
            if (st.monochrome && !dt.monochrome) p = p ? back : fore;
            else if (!st.monochrome && dt.monochrome) p = p == sourceBack ? 0xFFFFFF : 0;
            dst[k] = p;
        }
    }
    return TRUE;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    DC* dc = Find<DC>(hdc);
    Target t;
    if (!dc || !Resolve(*dc, &t) || !t.top) return CLR_INVALID;
    int px = t.X(x), py = t.Y(y);
    // Left and top are inside the clip, right and bottom are not.
    if (px < t.clip.left || px >= t.clip.right || py < t.clip.top || py >= t.clip.bottom) return CLR_INVALID;
    return ToColorRef(*t.At(px, py));
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DC* dc = Find<DC>(hdc);
    Target t;
    if (!dc || !Resolve(*dc, &t) || !t.top) return CLR_INVALID;
    int px = t.X(x), py = t.Y(y);
    if (px < t.clip.left || px >= t.clip.right || py < t.clip.top || py >= t.clip.bottom) return CLR_INVALID;
    *t.At(px, py) = t.Convert(ToPixel(color));
    // Reads the pixel back, so the caller learns the colour stored after Convert, which may differ
    // from the one asked for.
    return ToColorRef(*t.At(px, py));
}
