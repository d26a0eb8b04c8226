/*
 * Checks the arithmetic that turns font metrics into dialog base units, template coordinates into
 * pixels and point sizes into font heights. It uses fixed numbers throughout, so no font or window
 * is needed and the results are the same on each system.
 */
#include <gtest/gtest.h>

#include "dialog_units.h"

using namespace win32::controls;

TEST(DialogUnits, BaseUnitsRoundTheAverageWidthAsTheHomePlatform)
{
    // alphabet is the total width of 52 letters: 338 / 26 is 13, twice the average, and (13 + 1) /
    // 2 gives 7.
    struct Case { int alphabet, height, cx, cy; } cases[] = {
        {312, 13, 6, 13},  // 8 pt MS Sans Serif at 96 dpi: 6 x 13
        {286, 13, 6, 13},  // average 11/2 rounds up
        {260, 12, 5, 12},
        {338, 16, 7, 16},
    };
    for (const auto& c : cases) {
        BaseUnits u = BaseUnitsFromMetrics(c.alphabet, c.height);
        EXPECT_EQ(c.cx, u.cx) << c.alphabet;
        EXPECT_EQ(c.cy, u.cy) << c.alphabet;
    }
}

TEST(DialogUnits, TemplateCoordinatesMapToRoundedPixels)
{
    BaseUnits u{6, 13};
    // x is du * 6 / 4 and y is du * 13 / 8: 4 units give 6 and 6.5, which becomes 7, while -3
    // gives -4.5, which becomes -5.
    struct Case { int du; int x, y; } cases[] = {
        {267, 401, 434},  // 400.5 and 433.875 round to nearest
        {138, 207, 224},
        {4, 6, 7},
        {1, 2, 2},
        {0, 0, 0},
        {-3, -5, -5},  // halves round away from zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.x, DialogXToPixels(c.du, u)) << c.du;
        EXPECT_EQ(c.y, DialogYToPixels(c.du, u)) << c.du;
    }
    RECT r = MapDialogUnits(RECT{90, 15, 195, 115}, u);
    EXPECT_EQ(135, r.left);
    EXPECT_EQ(24, r.top);
    EXPECT_EQ(293, r.right);
    EXPECT_EQ(187, r.bottom);
}

TEST(DialogUnits, PointSizesBecomeNegativeEmHeights)
{
    // Points times 96 / 72: 8 points are 10.67 pixels, so 11. The minus sign asks for the em
    // height instead of the cell height.
    EXPECT_EQ(-11, FontHeightForPoints(8));
    EXPECT_EQ(-12, FontHeightForPoints(9));
    EXPECT_EQ(-13, FontHeightForPoints(10));
}
