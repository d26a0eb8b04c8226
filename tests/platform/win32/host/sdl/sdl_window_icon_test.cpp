// Window icons for the desktop: an HICON read back as ARGB pixels, for colour and
// monochrome icons, and refusals of what is not an icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/sdl/sdl_host.h"

namespace {

using win32::host::sdl::IconToArgb;
using win32::host::sdl::SetWindowIconFrom;

// MakeIcon deletes both bitmaps, so a set of handles serves one icon and must not be used after
// that call. For a monochrome icon the mask is twice the icon's height.
struct Bitmaps {
    HBITMAP mask;
    HBITMAP color;  // NULL for a monochrome icon
};

// 1-bit rows are word-aligned for CreateBitmap.
HBITMAP MaskBitmap(int width, int height, const std::vector<bool>& bits)
{
    // Rounds the width up to whole 16-bit words: 3 pixels give (18 / 16) * 2 = 2 bytes, 17 pixels
    // give 4.
    const size_t rowBytes = ((size_t(width) + 15) / 16) * 2;
    // Starting from zeroes, the loop only has to set bits. The leftmost pixel is the highest bit
    // of its byte, so x = 1 sets 0x40.
    std::vector<BYTE> packed(rowBytes * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[size_t(y) * width + x])
                packed[y * rowBytes + x / 8] |= BYTE(0x80 >> (x % 8));
    return CreateBitmap(width, height, 1, 1, packed.data());
}

HICON MakeIcon(const Bitmaps& bitmaps)
{
    ICONINFO info{TRUE, 0, 0, bitmaps.mask, bitmaps.color};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so the originals still belong to the caller and would
    // leak if they were not deleted here.
    DeleteObject(bitmaps.mask);
    if (bitmaps.color)
        DeleteObject(bitmaps.color);
    return icon;
}

TEST(SdlWindowIcon, IconsBecomeOpaqueColoursWhereTheMaskIsClearAndTransparentElsewhere)
{
    // A 3 x 2 colour icon: the middle of the top row transparent.
    const std::vector<uint32_t> colours = {0x00FF0000, 0, 0x0000FF00, 0x000000FF, 0x00123456, 0x00FFFFFF};
    // The source colours all have a zero top byte, so the 0xFF alpha expected below can only come
    // from the clear mask bits.
    const HICON colourIcon = MakeIcon({MaskBitmap(3, 2, {false, true, false, false, false, false}),
                                       CreateBitmap(3, 2, 1, 32, colours.data())});
    // A 4 x 1 monochrome icon: AND row over XOR row giving black, white, transparent, inverting.
    const HICON monoIcon = MakeIcon({MaskBitmap(4, 2, {false, false, true, true, false, true, false, true}), nullptr});
    struct Case {
        const char* what;
        HICON icon;
        int width, height;
        std::vector<uint32_t> argb;
    };
    // The monochrome mask's columns pair an AND bit with an XOR bit: 0/0 is black, 0/1 white, 1/0
    // transparent and 1/1 inverting. ARGB cannot express inverting, so that pixel is expected as 0
    // too.
    const Case cases[] = {
        {"colour", colourIcon, 3, 2, {0xFFFF0000, 0, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0xFFFFFFFF}},
        {"monochrome (inverting pixels left out)", monoIcon, 4, 1, {0xFF000000, 0xFFFFFFFF, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.icon, nullptr);
        std::vector<uint32_t> argb;
        int width = 0, height = 0;
        ASSERT_TRUE(IconToArgb(c.icon, &argb, &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(argb, c.argb);
    }
    DestroyIcon(colourIcon);
    DestroyIcon(monoIcon);
}

TEST(SdlWindowIcon, TheDefaultApplicationIconReadsBackAtItsSize)
{
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    ASSERT_TRUE(IconToArgb(LoadIconA(nullptr, IDI_APPLICATION), &argb, &width, &height));
    EXPECT_EQ(width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(height, GetSystemMetrics(SM_CYICON));
    ASSERT_EQ(argb.size(), size_t(width) * size_t(height));
    size_t opaque = 0, transparent = 0;
    for (uint32_t pixel : argb) {
        // Each comparison adds 0 or 1. A pixel with zero alpha but leftover colour counts in
        // neither sum, so the total below would fall short.
        opaque += (pixel >> 24) == 0xFF;
        transparent += pixel == 0;
    }
    EXPECT_EQ(opaque + transparent, argb.size());  // alpha is all or nothing
    EXPECT_GT(opaque, argb.size() / 4);
}

TEST(SdlWindowIcon, WhatIsNotAnIconIsRefused)
{
    // Recognisable starting values, so that a refused call which still writes to its outputs shows
    // up.
    std::vector<uint32_t> argb{1, 2, 3};
    int width = 7, height = 7;
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    // A handle that was a real icon until DestroyIcon, to cover stale handles besides null and a
    // handle of another kind.
    const HICON destroyed = MakeIcon({MaskBitmap(2, 2, {false, false, false, false}), CreateBitmap(2, 2, 1, 32, nullptr)});
    ASSERT_TRUE(DestroyIcon(destroyed));
    for (HICON icon : {HICON(nullptr), reinterpret_cast<HICON>(bitmap), destroyed}) {
        EXPECT_FALSE(IconToArgb(icon, &argb, &width, &height));
        EXPECT_EQ(width, 7);  // outputs untouched
        EXPECT_EQ(argb.size(), 3u);
    }
    // The icon is valid here, so the missing pixel output is the only reason to refuse; the next
    // call does the same with a null first argument.
    EXPECT_FALSE(IconToArgb(LoadIconA(nullptr, IDI_APPLICATION), nullptr, &width, &height));
    EXPECT_FALSE(SetWindowIconFrom(nullptr, LoadIconA(nullptr, IDI_APPLICATION)));
    DeleteObject(bitmap);
}

}  // namespace
