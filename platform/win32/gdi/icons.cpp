// Icons and cursors: creation, inspection, drawing and resource loading.
#include "icons.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <win32res.h>

#include "report.h"
#include "surface.h"

using namespace gdi;

namespace gdi {

// Builds the two-colour form: one 1-bit bitmap of double height, AND mask above XOR mask, and no
// colour bitmap. Other code here recognises the form by the null color and halves the mask's
// height.
std::unique_ptr<Icon> MakeMonochrome(const MonochromeArt& art, bool isIcon, DWORD hotX, DWORD hotY) {
    auto icon = std::make_unique<Icon>();
    icon->mask = std::make_unique<Bitmap>();
    if (!Allocate(*icon->mask, art.width, art.height * 2, 1)) return nullptr;
    for (int y = 0; y < art.height; ++y) {
        for (int x = 0; x < art.width; ++x) {
            // Drawing computes (screen AND and) XOR xor. So '.' keeps the screen, 'x' inverts it,
            // 'o' gives white, and any other character gives black.
            char c = art.pixels[y * art.width + x];
            bool andBit = c == '.' || c == 'x';
            bool xorBit = c == 'o' || c == 'x';
            icon->mask->Row(y)[x] = andBit ? 0xFFFFFF : 0;
            icon->mask->Row(art.height + y)[x] = xorBit ? 0xFFFFFF : 0;
        }
    }
    icon->isIcon = isIcon;
    icon->hotX = hotX;
    icon->hotY = hotY;
    return icon;
}

// Builds the colour form, where the mask has the same height as the image and carries just the AND
// part.
std::unique_ptr<Icon> MakeColor(int width, int height, const uint32_t* rgb, const bool* transparent) {
    auto icon = std::make_unique<Icon>();
    icon->mask = std::make_unique<Bitmap>();
    icon->color = std::make_unique<Bitmap>();
    if (!Allocate(*icon->mask, width, height, 1) || !Allocate(*icon->color, width, height, 32)) return nullptr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t i = size_t(y) * width + x;
            icon->mask->Row(y)[x] = transparent[i] ? 0xFFFFFF : 0;
            // Transparent pixels must be 0 here, because drawing XORs them onto the kept screen
            // and any other value would tint it.
            icon->color->Row(y)[x] = transparent[i] ? 0 : (rgb[i] & 0xFFFFFF);
        }
    }
    icon->hotX = static_cast<DWORD>(width / 2);
    icon->hotY = static_cast<DWORD>(height / 2);
    return icon;
}

// Marks the icon as stock before it gets a handle, so that DestroyShape leaves it alone. Null
// passes through, which lets callers hand over the result of a failed build directly.
HICON PublishShared(std::unique_ptr<Icon> icon) {
    if (!icon) return nullptr;
    icon->stock = true;
    return static_cast<HICON>(Register(std::move(icon)));
}

}  // namespace gdi

namespace {

std::unique_ptr<Bitmap> CopyBitmap(const Bitmap& source, bool monochrome) {
    auto copy = std::make_unique<Bitmap>();
    if (!Allocate(*copy, source.width, source.height, monochrome ? 1 : 32)) return nullptr;
    // Serves only for its Convert, which brings each pixel to the depth of the copy.
    Target convert;
    convert.monochrome = monochrome;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) copy->Row(y)[x] = convert.Convert(source.Row(y)[x]);
    return copy;
}

// Each call registers a new bitmap, independent of the icon it came from. One-bit sources stay at
// one bit; the rest become 32-bit.
HBITMAP PublishCopy(const Bitmap* source) {
    if (!source) return nullptr;
    auto copy = CopyBitmap(*source, source->bitsPerPixel == 1);
    return copy ? static_cast<HBITMAP>(Register(std::move(copy))) : nullptr;
}

// Builds an icon from one resource image.
std::unique_ptr<Icon> FromImage(const win32res::IconImage& image) {
    int w = image.width, h = image.height;
    // The limit also bounds the buffers and the offset arithmetic below.
    if (w <= 0 || h <= 0 || w > 256 || h > 256) return nullptr;
    std::vector<uint32_t> rgb(size_t(w) * h);
    std::unique_ptr<bool[]> transparent(new bool[size_t(w) * h]);
    // Ready-made 32-bit pixels take precedence over the masks. Only an alpha of 0 is transparent;
    // a half-covered pixel such as 0x80 is drawn solid.
    if (image.argb) {
        for (size_t i = 0; i < rgb.size(); ++i) {
            rgb[i] = image.argb[i] & 0xFFFFFF;
            transparent[i] = (image.argb[i] >> 24) == 0;
        }
        return MakeColor(w, h, rgb.data(), transparent.get());
    }
    if (!image.andMask || !image.xorMask) return nullptr;
    int bpp = image.xorBitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8) return nullptr;
    if (bpp != 1 && !image.palette) return nullptr;
    // Rows are padded to 32 bits. A width of 48 takes 8 bytes a row in the AND mask and, at 4 bits
    // a pixel, 24 in the XOR mask.
    size_t andStride = ((size_t(w) + 31) / 32) * 4;
    size_t xorStride = ((size_t(w) * bpp + 31) / 32) * 4;
    // The leftmost pixel is the high bit: x = 10 is bit 5 of byte 1.
    auto bit = [](const BYTE* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
    if (bpp == 1) {
        // One-bit images are translated into the characters MakeMonochrome reads, which keeps
        // their inverting pixels: both bits set gives 'x'. The string need only last for the call,
        // as the pixels are copied into the mask.
        std::string art(size_t(w) * h, '.');
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int a = bit(image.andMask + y * andStride, x), o = bit(image.xorMask + y * xorStride, x);
                art[size_t(y) * w + x] = a ? (o ? 'x' : '.') : (o ? 'o' : '#');
            }
        return MakeMonochrome(MonochromeArt{w, h, art.c_str()}, true, DWORD(w / 2), DWORD(h / 2));
    }
    for (int y = 0; y < h; ++y) {
        const BYTE* row = image.xorMask + y * xorStride;
        for (int x = 0; x < w; ++x) {
            // At 4 bits the left pixel of a pair is the high nibble, so x = 5 reads the low nibble
            // of byte 2.
            int index = bpp == 8 ? row[x] : (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            size_t i = size_t(y) * w + x;
            rgb[i] = image.palette[index] & 0xFFFFFF;
            transparent[i] = bit(image.andMask + y * andStride, x) != 0;
        }
    }
    return MakeColor(w, h, rgb.data(), transparent.get());
}

// The image nearest to a size (the standard icon is 32 x 32); a smaller one wins a tie.
const win32res::IconImage* PickImage(const win32res::Icon& icon, int size = 32) {
    const win32res::IconImage* best = nullptr;
    int bestDistance = 0;
    for (const win32res::IconImage& image : icon.images) {
        // Distances are doubled so that an extra 1 can break ties against larger images. For 32, a
        // width of 24 scores 16 and one of 40 scores 17, so 24 wins. Only widths are compared, and
        // of equal scores the first stays.
        int d = (image.width > size ? image.width - size : size - image.width) * 2 + (image.width > size ? 1 : 0);
        if (!best || d < bestDistance) {
            best = &image;
            bestDistance = d;
        }
    }
    return best;
}

// The small image of each icon LoadIconA made, taken from the resource at once: a
// library's table may be gone by the time a caption asks.
std::map<HICON, HICON>& SmallImages() {
    // Keyed by the handle LoadIconA returned. The map is never destroyed, so lookups still work
    // while other statics are torn down.
    static auto* s_small = new std::map<HICON, HICON>;
    return *s_small;
}

constexpr int kSmallIconSize = 16;

// Serves icons and cursors alike. A shared handle reports success although it stays alive; only an
// unknown handle fails.
bool DestroyShape(HICON handle) {
    Icon* icon = Find<Icon>(handle);
    if (!icon) return false;
    if (!icon->stock) Destroy(icon);  // shared ones stay, as on the home platform
    return true;
}

}  // namespace

namespace gdi {

HICON SmallResourceIcon(HICON icon) {
    auto it = SmallImages().find(icon);
    return it == SmallImages().end() ? nullptr : it->second;
}

}  // namespace gdi

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    // Without a module the name must be one of the predefined integer identifiers; a real string
    // gives null.
    if (!instance) return IS_INTRESOURCE(name) ? SystemCursor(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
    ReportUnsupported("LoadCursorA from a module: resource tables hold no cursors");
    return nullptr;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    if (!instance) return IS_INTRESOURCE(name) ? SystemIcon(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
    const win32res::Icon* resource = win32res::FindIcon(instance, name);
    if (!resource) return nullptr;
    // Loaded icons are shared: the same handle for the same resource.
    static auto* s_loaded = new std::map<const win32res::Icon*, HICON>;
    auto it = s_loaded->find(resource);
    if (it != s_loaded->end()) return it->second;
    const win32res::IconImage* image = PickImage(*resource);
    if (!image) return nullptr;
    // A failure here is not remembered, so a later call tries the same resource again.
    HICON icon = PublishShared(FromImage(*image));
    if (icon) {
        s_loaded->emplace(resource, icon);
        const win32res::IconImage* small = PickImage(*resource, kSmallIconSize);
        // When one image suits both sizes, the handle is reused instead of building a second copy.
        // If the small one cannot be built, the main icon is still returned and SmallResourceIcon
        // gives null for it.
        HICON smallIcon = small == image ? icon : PublishShared(FromImage(*small));
        if (smallIcon) SmallImages().emplace(icon, smallIcon);
    }
    return icon;
}

// The icon takes copies of both bitmaps, so the caller keeps ownership of its own and may change
// or delete them afterwards.
HICON WINAPI CreateIconIndirect(PICONINFO info) {
    if (!info) return nullptr;
    Bitmap* mask = Find<Bitmap>(info->hbmMask);
    Bitmap* color = info->hbmColor ? Find<Bitmap>(info->hbmColor) : nullptr;
    // A colour handle that does not resolve is an error. Treating it as absent would read the mask
    // as a double-height pair.
    if (!mask || (info->hbmColor && !color)) return nullptr;
    if (color && (color->width != mask->width || color->height != mask->height)) return nullptr;
    if (!color && mask->height % 2 != 0) return nullptr;  // AND over XOR needs an even height
    auto icon = std::make_unique<Icon>();
    icon->mask = CopyBitmap(*mask, true);
    if (color) icon->color = CopyBitmap(*color, false);
    if (!icon->mask || (color && !icon->color)) return nullptr;
    icon->isIcon = info->fIcon != FALSE;
    // Without a colour bitmap the mask holds two images: one of 32 x 64 describes a 32 x 32 icon,
    // whose centre is at 16, 16.
    int imageHeight = color ? mask->height : mask->height / 2;
    // An icon's hot spot is its centre.
    icon->hotX = icon->isIcon ? DWORD(mask->width / 2) : info->xHotspot;
    icon->hotY = icon->isIcon ? DWORD(imageHeight / 2) : info->yHotspot;
    return static_cast<HICON>(Register(std::move(icon)));
}

BOOL WINAPI GetIconInfo(HICON handle, PICONINFO info) {
    Icon* icon = Find<Icon>(handle);
    if (!icon || !info) return FALSE;
    // The caller receives fresh bitmaps and has to delete them. They are made before info is
    // touched, so on failure any copy is released and the structure stays as it was.
    HBITMAP mask = PublishCopy(icon->mask.get());
    HBITMAP color = icon->color ? PublishCopy(icon->color.get()) : nullptr;
    if (!mask || (icon->color && !color)) {
        DeleteObject(mask);
        DeleteObject(color);
        return FALSE;
    }
    info->fIcon = icon->isIcon ? TRUE : FALSE;
    info->xHotspot = icon->hotX;
    info->yHotspot = icon->hotY;
    info->hbmMask = mask;
    info->hbmColor = color;
    return TRUE;
}

BOOL WINAPI DestroyIcon(HICON icon) { return DestroyShape(icon) ? TRUE : FALSE; }
BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyShape(cursor) ? TRUE : FALSE; }

// Stretches the image to the requested size by nearest-pixel sampling and combines it with the
// target pixel by pixel, inside the clip.
BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH flickerFree,
                       UINT flags) {
    DC* dc = Find<DC>(hdc);
    Icon* icon = Find<Icon>(handle);
    Target t;
    if (!dc || !icon || !Resolve(*dc, &t) || width < 0 || height < 0) return FALSE;
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so this rejects a call that asks for neither.
    if ((flags & DI_NORMAL) == 0) return FALSE;
    const Bitmap& mask = *icon->mask;
    int imageW = mask.width, imageH = icon->color ? mask.height : mask.height / 2;
    // A size of 0 means 32 with DI_DEFAULTSIZE, otherwise the icon's own size. Each dimension is
    // decided separately.
    if (width == 0) width = (flags & DI_DEFAULTSIZE) ? 32 : imageW;
    if (height == 0) height = (flags & DI_DEFAULTSIZE) ? 32 : imageH;
    width = Target::Limit(width);
    height = Target::Limit(height);
    // The brush paints the whole box first, so the transparent parts of the icon show it instead
    // of the earlier screen content.
    if (flickerFree) {
        if (Brush* brush = FindBrush(flickerFree))
            FillBox(t, RECT{t.X(x), t.Y(y), t.X(x) + width, t.Y(y) + height}, BrushPixel(*dc, *brush));
    }
    if (!t.Drawable()) return TRUE;
    // Only visible pixels are visited. As px and py stay inside the unclipped box too, the sampled
    // positions below stay inside the image.
    RECT box = Intersect(RECT{t.X(x), t.Y(y), t.X(x) + width, t.Y(y) + height}, t.clip);
    for (int py = box.top; py < box.bottom; ++py) {
        // Scales by proportion: with 32 image rows drawn 16 high, row 5 of the box takes image row
        // 10. The product is formed in 64 bits because a large box could overflow an int.
        int sy = int(int64_t(py - t.Y(y)) * imageH / height);
        for (int px = box.left; px < box.right; ++px) {
            int sx = int(int64_t(px - t.X(x)) * imageW / width);
            uint32_t andPixel = mask.Row(sy)[sx] ? 0xFFFFFF : 0;
            // The two-colour form has its XOR image in the lower half of the mask, imageH rows
            // further down.
            uint32_t image = icon->color ? icon->color->Row(sy)[sx] : mask.Row(imageH + sy)[sx];
            uint32_t* p = t.At(px, py);
            uint32_t out = *p;
            // With both parts, a white mask and black image keep the pixel, a black mask replaces
            // it with the image, and white in both inverts it. The mask alone can only darken, and
            // the image alone overwrites.
            if ((flags & DI_NORMAL) == DI_NORMAL) out = (out & andPixel) ^ image;
            else if (flags & DI_MASK) out &= andPixel;
            else out = image;
            *p = t.Convert(out);
        }
    }
    return TRUE;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // Sizes of 0 together with DI_DEFAULTSIZE give 32 x 32, whatever size the icon's image has.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
