// Building icon and cursor objects from pixel data.
#pragma once

#include "objects.h"

namespace gdi {

// Monochrome image, one char per pixel, rows top-down:
// '.' transparent, '#' black, 'o' white, 'x' inverts the screen.
struct MonochromeArt {
    int width;
    int height;
    const char* pixels;  // width * height chars
};

// A monochrome icon or cursor: mask of width x 2*height, AND above XOR, no colour bitmap.
std::unique_ptr<Icon> MakeMonochrome(const MonochromeArt& art, bool isIcon, DWORD hotX, DWORD hotY);
// A colour icon from 0x00RRGGBB pixels and a transparency test (AND bit 1 where transparent).
std::unique_ptr<Icon> MakeColor(int width, int height, const uint32_t* rgb, const bool* transparent);
// Registers a shared (never destroyed) icon or cursor.
HICON PublishShared(std::unique_ptr<Icon> icon);

// For an icon LoadIconA made from a module's resource: that resource's image nearest
// 16 x 16 as a shared icon, as the home platform picks a class's small icon. NULL for
// icons made any other way.
HICON SmallResourceIcon(HICON icon);

// The system cursors and icons (NULL instance); null for an unknown id.
HCURSOR SystemCursor(WORD id);
HICON SystemIcon(WORD id);

}  // namespace gdi
