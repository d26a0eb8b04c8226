// DIB sections, device-dependent bitmaps and reading them back.
#include <gtest/gtest.h>

#include <vector>

#include "GdiCanvas.h"

namespace {

// Exercises the bitmap calls by putting known pixels into a bitmap, reading them back and
// comparing them value by value. Header32 builds the uncompressed 32-bit header shared by the
// read-backs and the failing CreateDIBSection calls; a negative height in it asks for top-down
// rows, a positive one for bottom-up. Pixels in memory are 0x00RRGGBB while a COLORREF is
// 0x00BBGGRR, so expected values have red and blue swapped compared with the RGB() arguments.
// GdiCanvas supplies the DC and the section for the tests that draw.
BITMAPINFO Header32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

struct RowOrderCase {
    bool dibTopDown;
    bool readTopDown;
};

// The section's row order and the reader's are chosen separately, so GetDIBits has to flip rows in
// two of the four combinations and keep them in the other two.
class RowOrder : public ::testing::TestWithParam<RowOrderCase> {};

// Row y of the image holds colour 0x10 * (y + 1) in red, column x in blue: every pixel is
// distinct, so a flipped or shifted row shows.
TEST_P(RowOrder, GetDIBitsReadsBackWhatTheSectionHolds) {
    const RowOrderCase c = GetParam();
    GdiCanvas canvas(3, 4, c.dibTopDown);
    ASSERT_TRUE(canvas.Ok());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            RECT r{x, y, x + 1, y + 1};
            HBRUSH brush = CreateSolidBrush(RGB(0x10 * (y + 1), 0, x + 1));
            ASSERT_NE(FillRect(canvas.dc, &r, brush), 0);
            // The brush was passed to FillRect and never selected, so it can be deleted at once.
            DeleteObject(brush);
        }
    // The section's memory follows its own row order.
    uint32_t topRowInMemory = canvas.bits[c.dibTopDown ? 0 : 3 * 3];
    // In a bottom-up section image row 0 is stored last, after three rows of three pixels, hence
    // index 9. Pixel (0, 0) has red 0x10 and blue 1, which gives 0x100001. The mask drops the
    // unused top byte.
    EXPECT_EQ(topRowInMemory & 0xFFFFFF, 0x100001u);

    BITMAPINFO read = Header32(3, c.readTopDown ? -4 : 4);
    // The filler matches none of the expected values, so a pixel that GetDIBits leaves unwritten
    // fails the comparison.
    std::vector<uint32_t> out(12, 0xDEADBEEF);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 4, out.data(), &read, DIB_RGB_COLORS), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            int row = c.readTopDown ? y : 3 - y;
            // Compared without a mask, so the top byte must read as zero. For x 2, y 3 the value
            // is 0x400003, at out[11] when reading top-down and at out[2] when reading bottom-up.
            EXPECT_EQ(out[row * 3 + x], uint32_t((0x10 * (y + 1)) << 16 | (x + 1))) << "x " << x << " y " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, RowOrder,
                         ::testing::Values(RowOrderCase{true, true}, RowOrderCase{true, false},
                                           RowOrderCase{false, true}, RowOrderCase{false, false}));

TEST(Bitmap, GetDIBitsCopiesOnlyTheLinesAskedFor) {
    GdiCanvas canvas(2, 4, false);
    ASSERT_TRUE(canvas.Ok());
    // Both pixels of image row y hold y + 1, so a value names its row: 1 at the top, 4 at the
    // bottom.
    for (int y = 0; y < 4; ++y) canvas.At(0, y) = canvas.At(1, y) = uint32_t(y + 1);
    BITMAPINFO read = Header32(2, 4);  // bottom-up: scan line 0 is the bottom row
    std::vector<uint32_t> out(8, 0xAAAAAAAA);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 1, 2, out.data(), &read, DIB_RGB_COLORS), 2);
    EXPECT_EQ(out[0], 3u);  // scan line 1 = image row 2
    EXPECT_EQ(out[2], 2u);  // scan line 2 = image row 1
    EXPECT_EQ(out[4], 0xAAAAAAAAu) << "wrote past the lines asked for";
    // Lines past the image are clamped.
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 3, 100, out.data(), &read, DIB_RGB_COLORS), 1);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 4, 1, out.data(), &read, DIB_RGB_COLORS), 0);
}

TEST(Bitmap, DescribesItselfThroughGetObjectAndGetDIBits) {
    GdiCanvas canvas(5, 7, true);
    ASSERT_TRUE(canvas.Ok());
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(canvas.bitmap, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 5);
    EXPECT_EQ(ds.dsBm.bmHeight, 7);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmBits, canvas.bits);
    // The section's header keeps the negative height it was created with, while bmHeight above is
    // the plain row count.
    EXPECT_EQ(ds.dsBmih.biHeight, -7);

    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0, GetDIBits only fills in the header. The height comes
    // back positive even though this section is top-down.
    EXPECT_NE(GetDIBits(canvas.dc, canvas.bitmap, 0, 0, nullptr, &query, DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.bmiHeader.biWidth, 5);
    EXPECT_EQ(query.bmiHeader.biHeight, 7);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
}

TEST(Bitmap, MonochromeBitmapsHaveWordRowsAndReadAsBlackAndWhite) {
    // 10 x 2, rows of two bytes: row 0 = bits 1000000001, row 1 = all zero.
    const BYTE rows[] = {0x80, 0x40, 0x00, 0x00};
    HBITMAP mono = CreateBitmap(10, 2, 1, 1, rows);
    ASSERT_NE(mono, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // Ten one-bit pixels round up to one 16-bit word, so a row takes two bytes, not the four a DIB
    // row would take.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    // Only a DIB section exposes its memory; a bitmap from CreateBitmap has to be read through
    // GetDIBits.
    EXPECT_EQ(bm.bmBits, nullptr);

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO read = Header32(10, -2);
    std::vector<uint32_t> out(20, 0x77);
    ASSERT_EQ(GetDIBits(dc, mono, 0, 2, out.data(), &read, DIB_RGB_COLORS), 2);
    // A set bit reads as white and a clear bit as black. Columns 0 and 9 are the set ones, and
    // out[10] is the first pixel of row 1.
    EXPECT_EQ(out[0], 0xFFFFFFu);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[9], 0xFFFFFFu);
    EXPECT_EQ(out[10], 0u);
    DeleteDC(dc);
    DeleteObject(mono);
}

TEST(Bitmap, CompatibleBitmapOfAFreshMemoryDcIsMonochromeAsOnTheHomePlatform) {
    HDC fresh = CreateCompatibleDC(nullptr);
    // A new memory DC starts with a one-bit bitmap selected, and CreateCompatibleBitmap follows
    // the bitmap in the DC. The canvas has a 32-bit section selected, so its compatible bitmap has
    // 32 bits.
    HBITMAP mono = CreateCompatibleBitmap(fresh, 8, 8);
    GdiCanvas canvas(4, 4);
    HBITMAP color = CreateCompatibleBitmap(canvas.dc, 8, 8);
    BITMAP bm{};
    GetObjectA(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    GetObjectA(color, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(mono);
    DeleteObject(color);
    DeleteDC(fresh);
}

TEST(Bitmap, BitBltCopiesAndClipsToBothBitmaps) {
    // The source is top-down and the destination bottom-up, so the copy must also convert the row
    // order.
    GdiCanvas source(4, 4, true, 0x0000FF);
    GdiCanvas dest(6, 6, false, 0x000000);
    source.At(0, 0) = 0xFF0000;
    // Half of the copy falls outside the destination and part outside the source.
    EXPECT_TRUE(BitBlt(dest.dc, 4, 4, 10, 10, source.dc, 0, 0, SRCCOPY));
    // Only columns and rows 4 and 5 of the destination can receive pixels. The red corner lands on
    // (4, 4) and the other three are blue, four copied pixels in total.
    EXPECT_EQ(dest.At(4, 4), 0xFF0000u);
    EXPECT_EQ(dest.At(5, 5), 0x0000FFu);
    EXPECT_EQ(dest.At(3, 3), 0x000000u);
    EXPECT_EQ(dest.Count(0x0000FF) + dest.Count(0xFF0000), 4);
}

TEST(Bitmap, BadArgumentsFailWithoutTouchingAnything) {
    // Starts as a non-null value so that the clearing is visible; it is never dereferenced.
    void* bits = reinterpret_cast<void*>(1);
    BITMAPINFO info = Header32(0, 10);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr) << "the bits pointer must be cleared on failure";
    struct Case {
        // The two big sizes overflow 32-bit arithmetic: 100000 x 100000 pixels at 4 bytes each is
        // 40,000,000,000 bytes. The last two cases have a usable size and fail on the bit count
        // alone.
        int width, height, bitCount;
    } cases[] = {{10, 0, 32}, {-4, 4, 32}, {100000, 100000, 32}, {70000, -70000, 32}, {8, 8, 24}, {8, 8, 0}};
    for (const Case& c : cases) {
        info = Header32(c.width, c.height);
        info.bmiHeader.biBitCount = static_cast<WORD>(c.bitCount);
        EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.width << " x " << c.height << " at " << c.bitCount;
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(0, 4, 1, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 16, nullptr), nullptr);
    // 2^20 x 2^20 pixels at 4 bytes each is 2^42 bytes, so the size must be computed without
    // wrapping to something small.
    EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 4, 4), nullptr);

    GdiCanvas canvas(2, 2);
    BITMAPINFO read = Header32(2, 2);
    uint32_t out[4];
    EXPECT_EQ(GetDIBits(nullptr, canvas.bitmap, 0, 2, out, &read, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(canvas.dc, nullptr, 0, 2, out, &read, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, out, nullptr, DIB_RGB_COLORS), 0);
    // The header was acceptable until here; only the bit count makes this last call fail.
    read.bmiHeader.biBitCount = 24;
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, out, &read, DIB_RGB_COLORS), 0);
}

}  // namespace
