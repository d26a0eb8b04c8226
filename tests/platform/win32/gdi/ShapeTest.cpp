// Rectangles, frames, lines, 3D edges, focus rectangles and clipping.
#include <gtest/gtest.h>

#include "GdiCanvas.h"

namespace {

// Draws shapes on small canvases and checks them by counting colours, probing single pixels and,
// with UntouchedOutside, making sure nothing leaked past the rectangle. The background must equal
// the default fill of GdiCanvas, because the canvases are created without naming a colour.
// Rectangles are half-open: left and top are drawn, right and bottom are not, and the expected
// counts follow from that. Colours from GetSysColor pass through GdiCanvas::Pixel before a
// comparison, since a COLORREF has red and blue the other way round.
constexpr uint32_t kBackground = 0x123456;

// True when every pixel outside `r` still has the background.
bool UntouchedOutside(GdiCanvas& c, const RECT& r) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Right and bottom are exclusive, as in GDI, so a pixel drawn on either of them counts
            // as outside.
            bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            if (!inside && (c.At(x, y) & 0xFFFFFF) != kBackground) return false;
        }
    return true;
}

TEST(Shape, FillRectFillsExactlyItsRectangle) {
    GdiCanvas canvas(20, 20);
    RECT r{5, 6, 12, 15};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_NE(FillRect(canvas.dc, &r, brush), 0);
    // Columns 5..11 and rows 6..14, so 7 x 9 = 63 pixels.
    EXPECT_EQ(canvas.Count(0xFF0000), 7 * 9);
    EXPECT_TRUE(UntouchedOutside(canvas, r));
    DeleteObject(brush);
}

TEST(Shape, FillRectClipsToTheBitmap) {
    GdiCanvas canvas(8, 8);
    RECT far{-1000000, -1000000, 1000000, 3};
    EXPECT_NE(FillRect(canvas.dc, &far, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    // Clipping leaves all 8 columns and rows 0..2.
    EXPECT_EQ(canvas.Count(0x000000), 8 * 3);
    RECT inverted{6, 6, 2, 2};  // empty: nothing drawn
    // An empty rectangle still counts as success; only the pixels show that nothing was drawn.
    EXPECT_NE(FillRect(canvas.dc, &inverted, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    EXPECT_EQ(canvas.Count(0xFFFFFF), 0);
}

TEST(Shape, SystemColourIndexPlusOneIsABrush) {
    GdiCanvas canvas(4, 4);
    RECT r{0, 0, 4, 4};
    // GDI accepts a system colour index plus one in place of a brush handle. The one is added
    // because index 0 would otherwise be a null handle.
    ASSERT_NE(FillRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 0);
    EXPECT_EQ(canvas.At(2, 2), GdiCanvas::Pixel(GetSysColor(COLOR_BTNFACE)));
    ASSERT_NE(FillRect(canvas.dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT)), 0);
    EXPECT_EQ(canvas.At(2, 2), GdiCanvas::Pixel(GetSysColor(COLOR_HIGHLIGHT)));
    DeleteObject(GetSysColorBrush(COLOR_WINDOW));
    EXPECT_EQ(GetObjectType(GetSysColorBrush(COLOR_WINDOW)), DWORD(OBJ_BRUSH)) << "system brushes are never deleted";
}

TEST(Shape, TheSchemeIsClassicGrey) {
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), RGB(192, 192, 192));
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), RGB(128, 128, 128));
    EXPECT_EQ(GetSysColor(COLOR_3DHIGHLIGHT), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), RGB(0, 0, 0));
    // Indexes below and above the colour table give null.
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    EXPECT_EQ(GetSysColorBrush(1000), nullptr);
}

TEST(Shape, FrameRectDrawsOnlyTheBorder) {
    GdiCanvas canvas(10, 10);
    RECT r{2, 2, 8, 7};
    ASSERT_NE(FrameRect(canvas.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    // The frame is 6 wide and 5 high: two rows of 6 plus the 3 remaining pixels of each side
    // column, 18 in all.
    EXPECT_EQ(canvas.Count(0x000000), 2 * 6 + 2 * 3);
    EXPECT_EQ(canvas.At(2, 2), 0u);
    EXPECT_EQ(canvas.At(7, 6), 0u);
    EXPECT_EQ(canvas.At(4, 4), kBackground);
    EXPECT_TRUE(UntouchedOutside(canvas, r));
}

TEST(Shape, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    GdiCanvas canvas(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(canvas.dc, pen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, brush);
    ASSERT_TRUE(Rectangle(canvas.dc, 1, 1, 9, 6));
    // The rectangle is 8 x 5 pixels. The outline takes 2 * 8 + 2 * 3 = 22 of them and leaves 6 x 3
    // = 18 for the brush.
    EXPECT_EQ(canvas.Count(0x0000FF), 2 * 8 + 2 * 3);
    EXPECT_EQ(canvas.Count(0x00FF00), 6 * 3);
    EXPECT_TRUE(UntouchedOutside(canvas, RECT{1, 1, 9, 6}));
    // Pen and brush have to leave the DC first, otherwise deleting them would not free them yet.
    SelectObject(canvas.dc, oldPen);
    SelectObject(canvas.dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Shape, LinesLeaveOutTheirLastPoint) {
    GdiCanvas canvas(10, 10);
    MoveToEx(canvas.dc, 1, 2, nullptr);
    ASSERT_TRUE(LineTo(canvas.dc, 7, 2));  // black stock pen
    // Columns 1..6 are drawn; column 7 is the end point and stays background.
    EXPECT_EQ(canvas.Count(0x000000), 6);
    EXPECT_EQ(canvas.At(7, 2), kBackground);
    POINT previous;
    MoveToEx(canvas.dc, 3, 3, &previous);
    // The current position still moves to the end point, although that pixel was not drawn.
    EXPECT_EQ(previous.x, 7);
    EXPECT_EQ(previous.y, 2);
    LineTo(canvas.dc, 3, 100000);  // far past the bitmap: clipped
    // The second line covers rows 3..9 of column 3, seven pixels, and does not touch the first
    // line on row 2.
    EXPECT_EQ(canvas.Count(0x000000), 6 + 7);
}

// The four colours are COLOR_ indexes, not colour values; the test looks them up with GetSysColor.
struct EdgeCase {
    UINT edge;
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

class Edge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Edge, TwoBordersInsideTheRectangleInTheSchemeColours) {
    const EdgeCase c = GetParam();
    GdiCanvas canvas(16, 16);
    RECT r{2, 3, 12, 14};
    // BF_ADJUST rewrites the rectangle it is given, so the original is kept for the checks.
    RECT adjusted = r;
    ASSERT_TRUE(DrawEdge(canvas.dc, &adjusted, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST));
    auto color = [](int index) { return GdiCanvas::Pixel(GetSysColor(index)); };
    EXPECT_EQ(canvas.At(2, 5), color(c.outerTopLeft));       // outer left
    EXPECT_EQ(canvas.At(5, 3), color(c.outerTopLeft));       // outer top
    EXPECT_EQ(canvas.At(11, 5), color(c.outerBottomRight));  // outer right
    EXPECT_EQ(canvas.At(5, 13), color(c.outerBottomRight));  // outer bottom
    // The inner border lies one pixel further in, at columns 3 and 10.
    EXPECT_EQ(canvas.At(3, 6), color(c.innerTopLeft));
    EXPECT_EQ(canvas.At(10, 6), color(c.innerBottomRight));
    EXPECT_EQ(canvas.At(6, 8), color(COLOR_3DFACE)) << "BF_MIDDLE fills the inside";
    EXPECT_TRUE(UntouchedOutside(canvas, r));
    // Two borders of one pixel take two from each side: left 2 + 2, top 3 + 2, right 12 - 2,
    // bottom 14 - 2.
    EXPECT_EQ(adjusted.left, 4);
    EXPECT_EQ(adjusted.top, 5);
    EXPECT_EQ(adjusted.right, 10);
    EXPECT_EQ(adjusted.bottom, 12);
}

// The etched and bump styles use the outer pair of colours swapped for the inner pair, which gives
// a groove or a ridge. Raised and sunken keep the same light direction in both borders.
INSTANTIATE_TEST_SUITE_P(
    Styles, Edge,
    ::testing::Values(EdgeCase{EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
                      EdgeCase{EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
                      EdgeCase{EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
                      EdgeCase{EDGE_BUMP, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}));

TEST(Shape, DrawEdgeDrawsOnlyTheSidesAskedFor) {
    GdiCanvas canvas(10, 10);
    RECT r{0, 0, 10, 10};
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, BDR_SUNKENOUTER, BF_BOTTOM));
    // A single outer border on one side is one row of ten pixels, at row 9.
    EXPECT_EQ(canvas.Count(GdiCanvas::Pixel(GetSysColor(COLOR_3DHIGHLIGHT))), 10);
    EXPECT_TRUE(UntouchedOutside(canvas, RECT{0, 9, 10, 10}));
}

TEST(Shape, FocusRectangleIsADottedXorThatUndoesItself) {
    GdiCanvas canvas(12, 12);
    RECT r{2, 2, 10, 9};
    ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
    int changed = 12 * 12 - canvas.Count(kBackground);
    EXPECT_GT(changed, 8);
    // The solid border of this 8 x 7 rectangle would be 26 pixels, and a dotted one must change
    // fewer.
    EXPECT_LT(changed, 2 * 8 + 2 * 5) << "dotted, not solid";
    EXPECT_EQ(canvas.At(5, 5), kBackground);
    EXPECT_TRUE(UntouchedOutside(canvas, r));
    ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
    // The second XOR over the same pixels restores them, so the whole canvas is background again.
    EXPECT_EQ(canvas.Count(kBackground), 12 * 12);
}

TEST(Shape, ClipRectangleAndViewportOriginApply) {
    GdiCanvas canvas(10, 10);
    EXPECT_EQ(IntersectClipRect(canvas.dc, 2, 2, 5, 6), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(canvas.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 6);
    RECT all{0, 0, 10, 10};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The clip keeps columns 2..4 and rows 2..5, that is 3 x 4 pixels.
    EXPECT_EQ(canvas.Count(0x000000), 3 * 4);
    EXPECT_TRUE(UntouchedOutside(canvas, RECT{2, 2, 5, 6}));

    GdiCanvas moved(10, 10);
    SetViewportOrgEx(moved.dc, 4, 5, nullptr);
    RECT one{0, 0, 1, 1};
    FillRect(moved.dc, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // With the origin at (4, 5), logical (0, 0) lands on that device pixel.
    EXPECT_EQ(moved.At(4, 5), 0u);
    EXPECT_EQ(moved.Count(0x000000), 1);
}

TEST(Shape, ExtremeCoordinatesAreClippedWithoutOverflow) {
    GdiCanvas canvas(6, 6);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The width of this rectangle is 4294967295, which does not fit a signed 32-bit int, so
    // clipping must not compute it in one.
    RECT huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    EXPECT_NE(FillRect(canvas.dc, &huge, black), 0);
    EXPECT_EQ(canvas.Count(0), 36);
    canvas.Fill(kBackground);
    // From here to the BitBlt only the return values are checked, not which pixels change.
    EXPECT_TRUE(DrawEdge(canvas.dc, &huge, EDGE_SUNKEN, BF_RECT | BF_MIDDLE));
    EXPECT_GT(DrawTextA(canvas.dc, "x", 1, &huge, DT_CENTER | DT_VCENTER | DT_SINGLELINE), 0);
    MoveToEx(canvas.dc, INT32_MIN, INT32_MIN, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, INT32_MAX, INT32_MAX));
    EXPECT_TRUE(BitBlt(canvas.dc, INT32_MAX, 0, INT32_MAX, INT32_MAX, canvas.dc, INT32_MIN, 0, SRCCOPY));
    canvas.Fill(kBackground);
    // Logical x 1 plus this origin is 2147483648, one past INT32_MAX. A wrapped sum could land on
    // the wrong side of the bitmap.
    SetViewportOrgEx(canvas.dc, INT32_MAX, INT32_MAX, nullptr);
    RECT one{0, 0, 1, 1};
    EXPECT_NE(FillRect(canvas.dc, &one, black), 0);
    EXPECT_EQ(canvas.Count(kBackground), 36) << "the origin is far outside the bitmap";
}

TEST(Shape, OnlyTheTextMappingModeIsOffered) {
    GdiCanvas canvas(2, 2);
    EXPECT_EQ(SetMapMode(canvas.dc, MM_TEXT), MM_TEXT);
    // The refused mode returns 0 and leaves MM_TEXT in force, so logical units stay equal to
    // pixels.
    EXPECT_EQ(SetMapMode(canvas.dc, MM_ANISOTROPIC), 0);
    EXPECT_EQ(GetMapMode(canvas.dc), MM_TEXT);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(canvas.dc, BITSPIXEL), 32);
}

}  // namespace
