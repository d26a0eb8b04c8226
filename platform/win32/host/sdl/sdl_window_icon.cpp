// Window icons for the desktop: the window layer's icon as an SDL surface, read back through
// the GDI as the home platform's shell reads an HICON.
#include <memory>

#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

// Limit for each side of the image in pixels, checked before any pixel buffer is allocated.
constexpr int kLargestIcon = 256;

// GetIconInfo hands out new bitmaps that its caller must delete, so this object owns them for its
// lifetime. Copying is disabled because two owners would delete the same handles twice.
struct IconBitmaps {
    ICONINFO info{};
    bool valid = false;
    explicit IconBitmaps(HICON icon) { valid = GetIconInfo(icon, &info) != FALSE; }
    ~IconBitmaps()
    {
        if (!valid)
            return;
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
    IconBitmaps(const IconBitmaps&) = delete;
    IconBitmaps& operator=(const IconBitmaps&) = delete;
};

// Owns the device context that GetDIBits needs for reading the bitmaps; hdc is null if creation
// failed, which IconToArgb checks.
struct MemoryDC {
    HDC hdc = CreateCompatibleDC(nullptr);
    ~MemoryDC()
    {
        if (hdc)
            DeleteDC(hdc);
    }
    MemoryDC() = default;
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
};

// The sizes are written even when the result is false because one of them is not positive, so use
// them only after true.
bool BitmapSize(HBITMAP bitmap, int* width, int* height)
{
    BITMAP info{};
    if (GetObjectA(bitmap, sizeof(info), &info) != int(sizeof(info)))
        return false;
    *width = info.bmWidth;
    *height = info.bmHeight;
    return info.bmWidth > 0 && info.bmHeight > 0;
}

// Rows top-down as 0x00RRGGBB (a 1-bit mask reads as black and white).
bool ReadRows(HDC hdc, HBITMAP bitmap, int width, int height, std::vector<uint32_t>* pixels)
{
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows. With a positive one the image would be upside
    // down, and the two halves of a monochrome mask would change places.
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    pixels->assign(size_t(width) * size_t(height), 0);
    // GetDIBits returns the number of rows it copied, so a partial read counts as failure.
    return GetDIBits(hdc, bitmap, 0, UINT(height), pixels->data(), &header, DIB_RGB_COLORS) == height;
}

}  // namespace

// The outputs are written only after the last check has passed, so a false result leaves the
// caller's values untouched.
bool IconToArgb(HICON icon, std::vector<uint32_t>* argb, int* width, int* height)
{
    if (!icon || !argb || !width || !height)
        return false;
    IconBitmaps bitmaps(icon);
    MemoryDC dc;
    int maskWidth = 0, maskHeight = 0;
    if (!bitmaps.valid || !dc.hdc || !BitmapSize(bitmaps.info.hbmMask, &maskWidth, &maskHeight))
        return false;
    // Without a colour bitmap the mask holds the AND image above the XOR image.
    const bool monochrome = bitmaps.info.hbmColor == nullptr;
    // A 32 by 64 mask without a colour bitmap therefore describes a 32 by 32 icon.
    const int imageHeight = monochrome ? maskHeight / 2 : maskHeight;
    if (imageHeight <= 0 || maskWidth > kLargestIcon || imageHeight > kLargestIcon)
        return false;
    std::vector<uint32_t> mask, color;
    if (!ReadRows(dc.hdc, bitmaps.info.hbmMask, maskWidth, maskHeight, &mask))
        return false;
    if (!monochrome) {
        int colorWidth = 0, colorHeight = 0;
        // Both bitmaps must have the same size because the loop below uses one index for mask and
        // colour.
        if (!BitmapSize(bitmaps.info.hbmColor, &colorWidth, &colorHeight) || colorWidth != maskWidth ||
            colorHeight != maskHeight || !ReadRows(dc.hdc, bitmaps.info.hbmColor, maskWidth, maskHeight, &color))
            return false;
    }
    const size_t count = size_t(maskWidth) * size_t(imageHeight);
    argb->assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const bool transparent = (mask[i] & 0xFFFFFF) != 0;
        // The XOR half starts count pixels into the mask: for a 32 by 32 icon, pixel 0 takes its
        // colour from mask[1024]. The top byte is dropped, so opacity comes from the mask alone.
        const uint32_t image = (monochrome ? mask[count + i] : color[i]) & 0xFFFFFF;
        // Pixels that invert the screen have no counterpart in an ARGB icon: left out.
        if (!transparent)
            (*argb)[i] = 0xFF000000u | image;
    }
    *width = maskWidth;
    *height = imageHeight;
    return true;
}

bool SetWindowIconFrom(SDL_Window* window, HICON icon)
{
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    if (!window || !IconToArgb(icon, &argb, &width, &height))
        return false;
    // The surface uses the vector's memory without copying it, so argb must outlive the surface.
    // The pitch is in bytes: 128 for a width of 32.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32,
                                                              width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        SDL_Log("sdl host: no icon surface: %s", SDL_GetError());
        return false;
    }
    SDL_SetWindowIcon(window, surface);  // SDL copies the pixels
    SDL_FreeSurface(surface);
    return true;
}

}  // namespace win32::host::sdl
