// System cursors and icons, icons from a module's resource table, CreateIconIndirect,
// GetIconInfo and DrawIconEx.
#include <gtest/gtest.h>

#include <win32res.h>

#include <vector>

#include "GdiCanvas.h"

namespace {

// A 32 x 32, 16-colour icon: palette index 1 (red) in the left half, transparent right
// half; and a 16 x 16 one in index 2 (green).
constexpr DWORD kPalette[16] = {0x000000, 0xFF0000, 0x00FF00};
// Bit arrays in the layout of icon resources. Mask rows hold one bit per pixel padded to four
// bytes, so the 16-pixel rows take four bytes as well. Colour rows hold four bits per pixel: 16
// bytes for 32 pixels, 8 bytes for 16. The constructor zeroes everything first, so whatever it
// does not set is opaque in the masks and index 0 in the colours.
struct IconBits {
    BYTE andMask32[32 * 4];
    BYTE xor32[32 * 16];
    BYTE andMask16[16 * 4];
    BYTE xor16[16 * 8];
    constexpr IconBits() : andMask32(), xor32(), andMask16(), xor16() {
        for (int y = 0; y < 32; ++y) {
            andMask32[y * 4 + 2] = andMask32[y * 4 + 3] = 0xFF;  // columns 16..31 transparent
            // One byte holds two pixels, so eight bytes of 0x11 cover columns 0..15 with palette
            // index 1.
            for (int x = 0; x < 8; ++x) xor32[y * 16 + x] = 0x11;
        }
        // Index 2 in all 16 columns. andMask16 stays zero, so the small image is fully opaque.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) xor16[y * 8 + x] = 0x22;
    }
};
constexpr IconBits kBits;

// The 16 x 16 image is listed first and has another colour, so a loader that simply took the first
// entry would show green instead of red. The entries point into kBits and kPalette, which must
// live as long as the table.
const win32res::ResourceTable kTestResources = {
    .icons = {{77,
               {{16, 16, nullptr, kBits.andMask16, kBits.xor16, 4, kPalette},
                {32, 32, nullptr, kBits.andMask32, kBits.xor32, 4, kPalette}}}},
};
// The LoadIconA calls on the program's own module find id 77 through this table.
WIN32_RESOURCE_TABLE(kTestResources);

// Reads a bitmap as 32-bit top-down pixels.
std::vector<uint32_t> Read(HBITMAP bitmap, int* width, int* height) {
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height makes GetDIBits deliver the top row first, so pixel (x, y) is at y * width
    // + x.
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(bm.bmWidth) * bm.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, bm.bmHeight, pixels.data(), &info, DIB_RGB_COLORS), bm.bmHeight);
    DeleteDC(dc);
    return pixels;
}

// A monochrome cursor keeps both masks in one bitmap, the AND half above the XOR half. AND 0 with
// XOR 0 is black, AND 0 with XOR 1 is white, AND 1 with XOR 0 is transparent, and AND 1 with XOR 1
// inverts the screen. The accessors assume a width of 32 and do not check the index.
struct Mono {
    ICONINFO info{};
    std::vector<uint32_t> mask;  // 32 x 64: AND rows 0..31, XOR rows 32..63
    int width = 0, height = 0;
    bool And(int x, int y) const { return mask[y * 32 + x] != 0; }
    // The XOR half starts 32 rows down: Xor(1, 3) reads mask[35 * 32 + 1], that is mask[1121].
    bool Xor(int x, int y) const { return mask[(32 + y) * 32 + x] != 0; }
};

// GetIconInfo hands out new bitmaps, so the caller has to delete info.hbmMask when done with the
// result.
Mono ReadCursor(HCURSOR cursor) {
    Mono m;
    EXPECT_TRUE(GetIconInfo(cursor, &m.info));
    m.mask = Read(m.info.hbmMask, &m.width, &m.height);
    return m;
}

TEST(Cursor, TheArrowIsAMonochromeMaskPairWithItsTipAtTheHotSpot) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    Mono m = ReadCursor(arrow);
    EXPECT_FALSE(m.info.fIcon);
    EXPECT_EQ(m.info.hbmColor, nullptr);
    EXPECT_EQ(m.width, 32);
    EXPECT_EQ(m.height, 64);
    EXPECT_EQ(m.info.xHotspot, 0u);
    EXPECT_EQ(m.info.yHotspot, 0u);
    // Tip and outline black, inside white.
    EXPECT_FALSE(m.And(0, 0));
    EXPECT_FALSE(m.Xor(0, 0));
    EXPECT_FALSE(m.And(1, 3));
    EXPECT_TRUE(m.Xor(1, 3));
    // Outside the arrow: AND 1 and XOR 0, i.e. transparent, never inverting.
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A generous outline of the arrow: at most 12 columns, 20 rows, and nothing right of
            // the diagonal. Pixels inside it may still be transparent, so only those outside are
            // required to be.
            bool insideShape = x < 12 && y < 20 && x <= y;
            if (!insideShape) {
                EXPECT_TRUE(m.And(x, y)) << x << "," << y;
            }
            // Checked inside the outline too, because a pixel with both bits set would invert what
            // is below it.
            if (m.And(x, y)) {
                EXPECT_FALSE(m.Xor(x, y)) << x << "," << y;
            }
            opaque += !m.And(x, y);
        }
    EXPECT_GT(opaque, 60);
    EXPECT_TRUE(m.And(1, 0)) << "right of the tip";
    EXPECT_TRUE(m.And(0, 19)) << "below the arrow";
    DeleteObject(m.info.hbmMask);
}

TEST(Cursor, EverySystemCursorIsASharedMonochrome32x32Image) {
    for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON, IDC_SIZENWSE,
                      IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO, IDC_HAND, IDC_APPSTARTING,
                      IDC_HELP}) {
        // The ids are small integers cast to pointers. Streaming one as a string would read from
        // that address, so messages print the number.
        auto number = reinterpret_cast<ULONG_PTR>(id);
        HCURSOR cursor = LoadCursorA(nullptr, id);
        ASSERT_NE(cursor, nullptr) << number;
        EXPECT_EQ(LoadCursorA(nullptr, id), cursor) << "system cursors are shared";
        Mono m = ReadCursor(cursor);
        EXPECT_EQ(m.info.hbmColor, nullptr);
        EXPECT_EQ(m.width, 32);
        EXPECT_EQ(m.height, 64);
        EXPECT_LT(m.info.xHotspot, 32u);
        EXPECT_LT(m.info.yHotspot, 32u);
        // Each of the 1024 pixels falls into exactly one of the three counts.
        int black = 0, white = 0, clear = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                if (m.And(x, y)) ++clear;
                else if (m.Xor(x, y)) ++white;
                else ++black;
            }
        EXPECT_GT(black, 10) << number;
        EXPECT_GT(white, 10) << number << ": a white outline keeps it visible on black";
        EXPECT_GT(clear, 500) << number;
        DeleteObject(m.info.hbmMask);
        // The call reports success, yet the next load must still return the same handle.
        EXPECT_TRUE(DestroyCursor(cursor));
        EXPECT_EQ(LoadCursorA(nullptr, id), cursor) << "destroying a shared cursor leaves it alive";
    }
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(12345)), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, nullptr), nullptr);
}

TEST(Icon, SystemIconsAreColour32x32) {
    for (LPCSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO}) {
        HICON icon = LoadIconA(nullptr, id);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_TRUE(info.fIcon);
        ASSERT_NE(info.hbmColor, nullptr);
        int w, h;
        std::vector<uint32_t> color = Read(info.hbmColor, &w, &h);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
        std::vector<uint32_t> mask = Read(info.hbmMask, &w, &h);
        EXPECT_EQ(h, 32) << "a colour icon's mask is its own height";
        int opaque = 0;
        // A zero in the mask marks a pixel that the icon paints.
        for (uint32_t a : mask) opaque += a == 0;
        EXPECT_GT(opaque, 200);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    EXPECT_EQ(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(4242)), nullptr);
}

TEST(Icon, LoadIconTakesThe32x32ImageOfTheModulesResource) {
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), reinterpret_cast<LPCSTR>(77));
    ASSERT_NE(icon, nullptr);
    // A second load of the same resource gives the same handle, while id 78 is not in the table
    // and gives null.
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), reinterpret_cast<LPCSTR>(77)), icon);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), reinterpret_cast<LPCSTR>(78)), nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    int w, h;
    std::vector<uint32_t> color = Read(info.hbmColor, &w, &h);
    // Both reads store into w and h, so the size checks that follow see the mask's size.
    std::vector<uint32_t> mask = Read(info.hbmMask, &w, &h);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 32);
    // Column 3, row 5 lies in the left half: red from palette index 1, with a mask bit of 0.
    EXPECT_EQ(color[5 * 32 + 3], 0xFF0000u);
    EXPECT_EQ(mask[5 * 32 + 3], 0u);
    EXPECT_NE(mask[5 * 32 + 20], 0u) << "the right half is transparent";
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    GdiCanvas canvas(40, 40, true, 0x0000FF);
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, so it covers 4..35 in
    // both directions and fits the canvas.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 4, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.At(4 + 3, 4 + 5), 0xFF0000u);
    EXPECT_EQ(canvas.At(4 + 20, 4 + 5), 0x0000FFu) << "transparent pixels keep the background";
    // Only the 16 opaque columns are painted, over 32 rows.
    EXPECT_EQ(canvas.Count(0xFF0000), 16 * 32);
}

TEST(Icon, CreateIconIndirectCopiesItsBitmapsAndGetIconInfoGivesNewCopies) {
    // The mask is a 32-bit canvas here: white stands for transparent, and the 4 x 4 square set to
    // 0 below is the opaque part.
    GdiCanvas mask(8, 8, true, 0xFFFFFF);
    GdiCanvas color(8, 8, true, 0x000000);
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) mask.At(x, y) = 0, color.At(x, y) = 0x00FF00;
    // The hot spot passed in is (0, 0). For an icon it is ignored, and half of 8 comes back.
    ICONINFO in{TRUE, 0, 0, mask.bitmap, color.bitmap};
    HICON icon = CreateIconIndirect(&in);
    ASSERT_NE(icon, nullptr);
    mask.Fill(0);  // later changes to the caller's bitmaps do not reach the icon
    ICONINFO out{};
    ASSERT_TRUE(GetIconInfo(icon, &out));
    EXPECT_NE(out.hbmMask, mask.bitmap);
    EXPECT_NE(out.hbmColor, color.bitmap);
    EXPECT_EQ(out.xHotspot, 4u) << "an icon's hot spot is its centre";
    int w, h;
    std::vector<uint32_t> m = Read(out.hbmMask, &w, &h);
    EXPECT_NE(m[0], 0u);
    EXPECT_EQ(m[3 * 8 + 3], 0u);
    EXPECT_TRUE(DeleteObject(out.hbmMask));
    EXPECT_TRUE(DeleteObject(out.hbmColor));

    GdiCanvas target(10, 10, true, 0xFF00FF);
    ASSERT_TRUE(DrawIconEx(target.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // The opaque square covers 4 x 4 pixels; the other 84 keep the background.
    EXPECT_EQ(target.Count(0x00FF00), 16);
    EXPECT_EQ(target.Count(0xFF00FF), 100 - 16);

    EXPECT_TRUE(DestroyIcon(icon));
    // An icon made by CreateIconIndirect is not shared, so the first destroy ends it and every
    // later use of the handle must fail.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(GetIconInfo(icon, &out));
    EXPECT_FALSE(DrawIconEx(target.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(Icon, CreateIconIndirectRejectsBadBitmaps) {
    HBITMAP odd = CreateBitmap(8, 7, 1, 1, nullptr);
    HBITMAP small = CreateBitmap(4, 4, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    ICONINFO noMask{FALSE, 0, 0, nullptr, nullptr};
    // Without a colour bitmap the mask must hold an AND and an XOR half of equal height, and seven
    // rows cannot be split in two.
    ICONINFO oddMono{FALSE, 0, 0, odd, nullptr};
    // The mask is 8 x 8 and the colour bitmap 4 x 4; the two have to match.
    ICONINFO sizes{TRUE, 0, 0, mask, small};
    ICONINFO deadColor{TRUE, 0, 0, mask, reinterpret_cast<HBITMAP>(0x5555)};
    for (ICONINFO* info : {&noMask, &oddMono, &sizes, &deadColor}) EXPECT_EQ(CreateIconIndirect(info), nullptr);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    ICONINFO out;
    EXPECT_FALSE(GetIconInfo(nullptr, &out));
    // The cursor is valid here, so the null output pointer alone causes the failure.
    EXPECT_FALSE(GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), nullptr));
    DeleteObject(odd);
    DeleteObject(small);
    DeleteObject(mask);
}

}  // namespace
