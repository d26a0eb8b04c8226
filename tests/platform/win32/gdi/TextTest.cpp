// Text on real faces: resolution, metrics, extents, anti-aliasing, backgrounds,
// alignment, UTF-8, DrawTextA layout, and no allocation once glyphs are cached.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cstring>
#include <string>

#include "AllocationCount.h"
#include "GdiCanvas.h"

namespace {

// Measures and draws text through GDI on memory canvases and checks the results against
// independent numbers. Fontconfig names the font file, FreeType supplies its unhinted metrics, and
// the canvas pixels show where glyphs and backgrounds landed. A test creates a font, selects it
// into the canvas DC, measures or draws, then selects the stock system font before deleting its
// own, because a font must not be deleted while a DC still holds it. Canvases made without a fill
// colour start at 0x123456, so any other value marks a pixel that was drawn.
HFONT Font(const char* face, int height, int weight = FW_NORMAL, DWORD quality = ANTIALIASED_QUALITY) {
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
}

// The size starts at -1, so a failed call that leaves it alone cannot pass for an empty text. The
// length is in bytes: the two-byte UTF-8 degree sign is passed as 2.
SIZE Extent(HDC dc, const char* text) {
    SIZE s{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s));
    return s;
}

// The file fontconfig gives for a family and weight, independently of our GDI.
std::string FontFile(const char* family, int weight) {
    // Both substitutions must come before the match, as they fill in the configured aliases and
    // the defaults it relies on. Fontconfig answers with the nearest font when the family is
    // absent, so a caller that needs one exact face has to check the returned name. An empty
    // string means no file was found.
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    std::string file;
    FcChar8* f = nullptr;
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
    if (m) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

// Unhinted metrics straight from FreeType, at an em of `pixels`.
struct FaceFacts {
    double width = 0;  // of the text's advances
    double cellHeight = 0;
    double ascent = 0;
};

// If the library or the face cannot be opened, the result stays all zero, which the width
// assertions in the calling test reject.
FaceFacts Measure(const std::string& file, int pixels, const char* text) {
    FaceFacts facts;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0) return facts;
    if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
        // A width of 0 means the same as the height, so the em is `pixels` in both directions.
        FT_Set_Pixel_Sizes(face, 0, pixels);
        // linearHoriAdvance is 16.16 fixed point: 851968 / 65536 adds 13.0 pixels. Summing these
        // keeps the fractions that a rounded advance would lose. The cast keeps bytes above 127
        // from becoming negative character codes.
        for (const char* c = text; *c; ++c)
            if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_NO_HINTING) == 0)
                facts.width += face->glyph->linearHoriAdvance / 65536.0;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Converts font units to pixels. For example, an ascent of 1854 units in an em of 2048 at
        // 13 pixels gives 1854 * 13 / 2048, about 11.77.
        double scale = double(pixels) / face->units_per_EM;
        facts.ascent = os2->usWinAscent * scale;
        facts.cellHeight = (os2->usWinAscent + os2->usWinDescent) * scale;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return facts;
}

// The request for Arial has to produce the measurements of Liberation Sans Bold, while
// GetTextFaceA still reports the name that was asked for.
TEST(Text, ArialBold13IsLiberationSansWithItsMetrics) {
    GdiCanvas canvas(8, 8);
    HFONT font = Font("Arial", -13, FW_BOLD);
    ASSERT_NE(font, nullptr);
    SelectObject(canvas.dc, font);
    std::string liberation = FontFile("Liberation Sans", FC_WEIGHT_BOLD);
    ASSERT_NE(liberation.find("LiberationSans-Bold"), std::string::npos) << liberation;
    FaceFacts expected = Measure(liberation, 13, "Wg");
    FaceFacts dejavu = Measure(FontFile("DejaVu Sans", FC_WEIGHT_BOLD), 13, "Wg");
    // Stops the test when FreeType measured nothing; a width of 0 would make the later comparisons
    // meaningless.
    ASSERT_GT(expected.width, 15.0);
    // The tolerance must still tell a wrong face apart.
    ASSERT_GT(dejavu.width - expected.width, 3.0);

    SIZE wg = Extent(canvas.dc, "Wg");
    EXPECT_NEAR(wg.cx, expected.width, 2.0);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
    EXPECT_NEAR(tm.tmHeight, expected.cellHeight, 1.0);
    EXPECT_NEAR(tm.tmAscent, expected.ascent, 1.0);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    // With a cell of 15 pixels, for instance, the internal leading has to be 2 to leave the
    // requested em of 13.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 13) << "a negative height is the em height";
    EXPECT_EQ(wg.cy, tm.tmHeight);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    char face[LF_FACESIZE];
    EXPECT_GT(GetTextFaceA(canvas.dc, sizeof face, face), 0);
    EXPECT_STREQ(face, "Arial");

    // Selecting the regular face also takes the bold one out of the DC. Both fonts are deleted
    // only after the stock font has replaced them.
    HFONT regular = Font("Arial", -13, FW_NORMAL);
    SelectObject(canvas.dc, regular);
    EXPECT_LT(Extent(canvas.dc, "Wg").cx, wg.cx) << "bold is wider";
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteObject(regular);
}

// A positive height asks for the whole cell, ascent plus descent, so tmHeight must match it
// exactly. The em is then smaller than the request, which shows as a positive internal leading.
TEST(Text, PositiveHeightsAreCellHeights) {
    GdiCanvas canvas(4, 4);
    for (int height : {11, 15, 16, 24, 40}) {
        HFONT font = Font("Arial", height);
        ASSERT_NE(font, nullptr);
        SelectObject(canvas.dc, font);
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
        EXPECT_EQ(tm.tmHeight, height);
        EXPECT_GT(tm.tmInternalLeading, 0) << height;
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

TEST(Text, DialogFacesResolveToASansFace) {
    GdiCanvas canvas(4, 4);
    const char* sample = "Sample dialog text 0123";
    // Each face is measured at the same size with the same sample, so differing widths mean
    // differing glyphs. The lambda returns a value, which rules out ASSERT_ macros inside it.
    auto widthOf = [&](const char* face) {
        HFONT font = Font(face, -11);
        EXPECT_NE(font, nullptr) << face;
        SelectObject(canvas.dc, font);
        LONG cx = Extent(canvas.dc, sample).cx;
        SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
        return cx;
    };
    LONG liberation = widthOf("Liberation Sans"), dejavu = widthOf("DejaVu Sans");
    // If the two reference faces had equal widths, a matching width below would not say which face
    // was used.
    ASSERT_NE(liberation, dejavu);
    for (const char* face : {"MS Shell Dlg", "MS Sans Serif"}) {
        LONG cx = widthOf(face);
        EXPECT_TRUE(cx == liberation || cx == dejavu) << face << " measured " << cx;
    }
}

// White blended over black leaves the coverage itself in each channel, so equal channels show that
// one coverage value was applied to the whole pixel rather than one per colour.
TEST(Text, AntialiasedWhiteOnBlackGivesGreyCoverageInEveryChannel) {
    GdiCanvas canvas(64, 24, true, 0);
    HFONT font = Font("Arial", -13, FW_BOLD, ANTIALIASED_QUALITY);
    SelectObject(canvas.dc, font);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    SetBkColor(canvas.dc, RGB(0, 0, 0));
    SetTextAlign(canvas.dc, TA_TOP);
    RECT cell{0, 0, 64, 24};
    ASSERT_TRUE(ExtTextOutA(canvas.dc, 2, 2, ETO_OPAQUE, &cell, "Wg@", 3, nullptr));
    int grey = 0, full = 0;
    for (int i = 0; i < 64 * 24; ++i) {
        uint32_t p = canvas.bits[i];
        uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        ASSERT_TRUE(r == g && g == b) << "pixel " << i << " is not grey: " << std::hex << p;
        // Each comparison adds 0 or 1: partly covered pixels count as grey, completely covered
        // ones as full.
        grey += b > 0 && b < 255;
        full += b == 255;
    }
    EXPECT_GT(grey, 10);
    EXPECT_GT(full, 10);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);

    GdiCanvas sharp(64, 24, true, 0);
    HFONT mono = Font("Arial", -13, FW_BOLD, NONANTIALIASED_QUALITY);
    SelectObject(sharp.dc, mono);
    SetTextColor(sharp.dc, RGB(255, 255, 255));
    SetBkColor(sharp.dc, RGB(0, 0, 0));
    ASSERT_TRUE(ExtTextOutA(sharp.dc, 2, 2, ETO_OPAQUE, &cell, "Wg@", 3, nullptr));
    EXPECT_GT(sharp.Count(0xFFFFFF), 10);
    // Black and white together must account for all 1536 pixels, which leaves no room for an
    // intermediate value.
    EXPECT_EQ(sharp.Count(0xFFFFFF) + sharp.Count(0), 64 * 24) << "non-antialiased text has no grey";
    SelectObject(sharp.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(mono);
}

TEST(Text, EtoOpaqueFillsTheRectangleAndEtoClippedKeepsInkInside) {
    constexpr uint32_t kBack = 0x123456;
    GdiCanvas canvas(60, 30);
    HFONT font = Font("Arial", -13);
    SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);  // ETO_OPAQUE fills whatever the mode
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    RECT r{4, 4, 40, 24};
    ASSERT_TRUE(ExtTextOutA(canvas.dc, 6, 6, ETO_OPAQUE, &r, "Ag", 2, nullptr));
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x) {
            // Right and bottom edges are exclusive, so the filled area is 36 by 20, or 720 pixels.
            bool in = x >= 4 && x < 40 && y >= 4 && y < 24;
            if (in) {
                // Blue background and white glyphs both differ from kBack, so text over the fill
                // does not lower the count.
                inside += canvas.At(x, y) != kBack;
            } else {
                EXPECT_EQ(canvas.At(x, y), kBack) << x << "," << y;
            }
        }
    EXPECT_EQ(inside, 36 * 20);
    EXPECT_GT(canvas.Count(0xFFFFFF), 0) << "the text was drawn too";

    GdiCanvas clipped(60, 30);
    SelectObject(clipped.dc, font);
    SetBkMode(clipped.dc, TRANSPARENT);
    SetTextColor(clipped.dc, RGB(255, 255, 255));
    // Four W glyphs run well past 10 pixels. The background is transparent and ETO_OPAQUE is
    // absent, so only glyph pixels can mark the canvas.
    RECT narrow{0, 0, 10, 30};
    ASSERT_TRUE(ExtTextOutA(clipped.dc, 0, 0, ETO_CLIPPED, &narrow, "WWWW", 4, nullptr));
    RECT ink = clipped.Ink(kBack);
    EXPECT_GT(ink.right, 0);
    // Ink's right edge is exclusive: 10 means the last drawn column is 9.
    EXPECT_LE(ink.right, 10);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(clipped.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

struct AlignCase {
    UINT align;
    // The half-width case is written as -2, and the shift is rounded down to whole pixels.
    int dx;  // expected cell left relative to x, in units of the width: 0, -1 or -1/2
    int vertical;  // 0 top, 1 bottom, 2 baseline
};

class Align : public ::testing::TestWithParam<AlignCase> {};

// With an opaque background the painted cell shows where the text went.
TEST_P(Align, TheCellLandsWhereTheAlignmentSays) {
    const AlignCase c = GetParam();
    GdiCanvas canvas(80, 60);
    HFONT font = Font("Arial", -16);
    SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(255, 0, 0));
    // Text and background share one colour, so the glyphs merge with their cell and Ink returns
    // the cell's exact bounds.
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetTextAlign(canvas.dc, c.align);
    SIZE s = Extent(canvas.dc, "Hig");
    TEXTMETRICA tm;
    GetTextMetricsA(canvas.dc, &tm);
    ASSERT_TRUE(TextOutA(canvas.dc, 40, 30, "Hig", 3));
    // With a width of 25, left alignment starts at 40, right alignment at 15 and centring at 40 -
    // 12 = 28.
    int left = c.dx == 0 ? 40 : c.dx == -1 ? 40 - s.cx : 40 - s.cx / 2;
    // With a height of 18 and an ascent of 14, the cell's top is 30 for TA_TOP, 12 for TA_BOTTOM
    // and 16 for TA_BASELINE.
    int top = c.vertical == 0 ? 30 : c.vertical == 1 ? 30 - tm.tmHeight : 30 - tm.tmAscent;
    RECT ink = canvas.Ink(0x123456);
    EXPECT_EQ(ink.left, left);
    EXPECT_EQ(ink.right, left + s.cx);
    EXPECT_EQ(ink.top, top);
    EXPECT_EQ(ink.bottom, top + tm.tmHeight);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Modes, Align,
                         ::testing::Values(AlignCase{TA_LEFT | TA_TOP, 0, 0}, AlignCase{TA_RIGHT | TA_TOP, -1, 0},
                                           AlignCase{TA_CENTER | TA_TOP, -2, 0}, AlignCase{TA_LEFT | TA_BOTTOM, 0, 1},
                                           AlignCase{TA_LEFT | TA_BASELINE, 0, 2}));

TEST(Text, MultiByteUtf8IsOneCharacter) {
    GdiCanvas canvas(40, 30);
    HFONT font = Font("Arial", -16);
    SelectObject(canvas.dc, font);
    LONG degree = Extent(canvas.dc, "\xC2\xB0").cx;
    EXPECT_GT(degree, 0);
    EXPECT_EQ(degree, Extent(canvas.dc, "\xB0").cx) << "a lone Latin-1 byte is the same character";
    EXPECT_LT(degree, Extent(canvas.dc, "\xC2").cx + Extent(canvas.dc, "\xB0").cx) << "measured as two characters";
    // Mixing ASCII with the two-byte sequence must add exactly one character's advance.
    EXPECT_EQ(Extent(canvas.dc, "45\xC2\xB0").cx, Extent(canvas.dc, "45").cx + degree);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOutA(canvas.dc, 2, 2, "\xC2\xB0", 2));
    RECT ink = canvas.Ink(0x123456);
    EXPECT_GT(ink.right - ink.left, 1);
    TEXTMETRICA tm;
    GetTextMetricsA(canvas.dc, &tm);
    // The baseline is at 2 + tmAscent. With an ascent of 15 it is row 17, and the ink has to end
    // before row 13.
    EXPECT_LT(ink.bottom, 2 + tm.tmAscent - 4) << "the degree sign sits high, it is not a missing-glyph box";
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Gives each DrawTextA test a fresh canvas with 13-pixel Arial selected. The metrics are read
// after the selection, because tm_.tmHeight is the line height the tests calculate with.
class TextBox : public ::testing::Test {
protected:
    void SetUp() override {
        font_ = Font("Arial", -13);
        ASSERT_NE(font_, nullptr);
        SelectObject(canvas_.dc, font_);
        GetTextMetricsA(canvas_.dc, &tm_);
    }
    void TearDown() override {
        SelectObject(canvas_.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font_);
    }
    // DT_CALCRECT resizes the rectangle without drawing. It starts with no height, so the
    // resulting height comes from the text alone. The returned height goes into height_, which
    // each call overwrites. The default width is ample for the short texts; a narrower one matters
    // for wrapping.
    RECT Calc(const char* text, UINT format, LONG width = 1000) {
        RECT r{10, 20, 10 + width, 20};
        height_ = DrawTextA(canvas_.dc, text, -1, &r, format | DT_CALCRECT);
        return r;
    }
    GdiCanvas canvas_{120, 60};
    HFONT font_ = nullptr;
    TEXTMETRICA tm_{};
    int height_ = 0;
};

TEST_F(TextBox, CalcRectMeasuresLinesAndPrefixes) {
    // A single ampersand disappears from the measured text, a doubled one counts as one, and
    // DT_NOPREFIX keeps it literally. With several lines the widest sets the width, "\r\n" is one
    // break, and empty text still occupies one line.
    struct Case {
        const char* text;
        UINT format;
        const char* measuredAs;  // single line whose extent is the width
        int lines;
    } cases[] = {
        {"Hello", DT_SINGLELINE, "Hello", 1},
        {"&File", DT_SINGLELINE, "File", 1},
        {"&File", DT_SINGLELINE | DT_NOPREFIX, "&File", 1},
        {"A&&B", DT_SINGLELINE, "A&B", 1},
        {"One\nTwo\r\nThree", 0, "Three", 3},
        {"", 0, "", 1},
    };
    for (const Case& c : cases) {
        RECT r = Calc(c.text, c.format);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.right - r.left, Extent(canvas_.dc, c.measuredAs).cx) << c.text;
        EXPECT_EQ(r.bottom - r.top, c.lines * tm_.tmHeight) << c.text;
        EXPECT_EQ(height_, c.lines * tm_.tmHeight) << c.text;
    }
}

TEST_F(TextBox, WordBreakWrapsAtSpaces) {
    // One pixel more than two words need, so the third word has to move to a second line.
    LONG width = Extent(canvas_.dc, "alpha beta").cx + 1;
    RECT r = Calc("alpha beta gamma", DT_WORDBREAK, width);
    EXPECT_EQ(r.bottom - r.top, 2 * tm_.tmHeight);
    EXPECT_LE(r.right - r.left, width);
    r = Calc("alpha beta gamma", 0, width);
    EXPECT_EQ(r.bottom - r.top, tm_.tmHeight) << "no DT_WORDBREAK, no wrapping";
}

TEST_F(TextBox, CentresRightAlignsAndClips) {
    SetBkMode(canvas_.dc, OPAQUE);
    SetBkColor(canvas_.dc, RGB(0, 255, 0));
    SIZE s = Extent(canvas_.dc, "Mid");
    RECT box{10, 10, 110, 50};
    // The return value runs from the top of the box to the bottom of the text, not just the text
    // height. For a 15-pixel line it is (40 - 15) / 2 + 15 = 27.
    EXPECT_EQ(DrawTextA(canvas_.dc, "Mid", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE),
              (40 - tm_.tmHeight) / 2 + tm_.tmHeight);
    RECT ink = canvas_.Ink(0x123456);
    EXPECT_EQ(ink.left, 10 + (100 - s.cx) / 2);
    EXPECT_EQ(ink.top, 10 + (40 - tm_.tmHeight) / 2);

    // Ink covers everything that differs from the fill, so the canvas is reset before each drawing
    // to remove the previous one.
    canvas_.Fill(0x123456);
    DrawTextA(canvas_.dc, "Mid", -1, &box, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    ink = canvas_.Ink(0x123456);
    EXPECT_EQ(ink.right, 110);
    EXPECT_EQ(ink.bottom, 50);

    canvas_.Fill(0x123456);
    // The box is 10 pixels wide, less than the text. DrawTextA clips to it by default and
    // DT_NOCLIP lets the text run on.
    RECT small{10, 10, 20, 50};
    DrawTextA(canvas_.dc, "Wide text", -1, &small, DT_SINGLELINE);
    EXPECT_LE(canvas_.Ink(0x123456).right, 20);
    canvas_.Fill(0x123456);
    DrawTextA(canvas_.dc, "Wide text", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(canvas_.Ink(0x123456).right, 20);
}

TEST_F(TextBox, PrefixUnderlinesItsCharacterOnly) {
    SetBkMode(canvas_.dc, TRANSPARENT);
    SetTextColor(canvas_.dc, RGB(0, 0, 0));
    RECT box{10, 10, 110, 50};
    DrawTextA(canvas_.dc, "File", -1, &box, DT_SINGLELINE);
    // The count without a prefix is the reference: a hidden prefix must match it and a visible one
    // must exceed it.
    int plain = canvas_.Count(0);
    canvas_.Fill(0x123456);
    DrawTextA(canvas_.dc, "&File", -1, &box, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(canvas_.Count(0), plain) << "a hidden prefix draws nothing";
    canvas_.Fill(0x123456);
    DrawTextA(canvas_.dc, "&File", -1, &box, DT_SINGLELINE);
    EXPECT_GT(canvas_.Count(0), plain);
    // The underline sits below the baseline, under the F only.
    LONG f = Extent(canvas_.dc, "F").cx;
    int below = 0;
    // "File" has no descenders, so black pixels in these rows belong to the underline. With an
    // ascent of 12 and a height of 15, rows 23 and 24 are scanned.
    for (int y = 10 + tm_.tmAscent + 1; y < 10 + tm_.tmHeight; ++y)
        for (int x = 0; x < 120; ++x)
            if (canvas_.At(x, y) == 0) {
                ++below;
                EXPECT_LT(x, 10 + f) << "underline past the prefixed character";
            }
    EXPECT_GT(below, 0);
}

TEST(Text, CachedTextDrawsWithoutAllocating) {
    GdiCanvas canvas(800, 20, true, 0);
    HFONT font = Font("Arial", -13, FW_BOLD);
    SelectObject(canvas.dc, font);
    std::string line;
    // Cycles through the 90 characters from '!' to 'z', then repeats the first ten. The range
    // includes '&', so DrawTextA gets DT_NOPREFIX to draw it as a glyph.
    for (int i = 0; i < 100; ++i) line += static_cast<char>('!' + i % 90);
    RECT r{0, 0, 800, 20};
    SIZE s;
    auto draw = [&] {
        ExtTextOutA(canvas.dc, 0, 0, ETO_OPAQUE, &r, line.data(), 100, nullptr);
        GetTextExtentPoint32A(canvas.dc, line.data(), 100, &s);
        DrawTextA(canvas.dc, line.data(), 100, &r, DT_SINGLELINE | DT_NOPREFIX);
    };
    draw();  // rasterises and caches the glyphs
    // The counter is cleared after the warm-up, and counting is switched off before the assertions
    // so that only the drawing and measuring calls are counted.
    allocation_count::allocations = 0;
    allocation_count::counting = true;
    draw();
    draw();
    allocation_count::counting = false;
    EXPECT_EQ(allocation_count::allocations, 0);
    EXPECT_GT(canvas.Count(0), 0);
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

}  // namespace
