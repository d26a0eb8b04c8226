/*
 * Checks the trackbar's arithmetic without creating a window. TrackbarModel holds the range,
 * position, line and page sizes, and answers where a scroll code would lead; TrackbarLayout turns
 * a size and style into pixels and maps between pixels and the model's positions. The tests first
 * pin the model's clamping and page rules, then its behaviour at the limits of LONG, and last the
 * layout at ordinary and tiny sizes.
 */
#include <gtest/gtest.h>

#include <climits>

#include "commctrl.h"
#include "trackbar_model.h"

using win32::controls::TrackbarLayout;
using win32::controls::TrackbarModel;

namespace {

constexpr LONG kMaxPos = 8388607;  // the dialog library's scale, 2^23 - 1

TrackbarModel FullScale()
{
    TrackbarModel m;
    m.SetRangeMin(1);
    m.SetRangeMax(kMaxPos);
    return m;
}

}  // namespace

TEST(TrackbarModel, FullScaleKeepsExactPositionsAndClampsOutside)
{
    TrackbarModel m = FullScale();
    struct Case { LONG set; LONG stored; } cases[] = {
        {1, 1}, {2, 2}, {4194303, 4194303}, {8388606, 8388606}, {kMaxPos, kMaxPos},
        {0, 1}, {-5, 1}, {kMaxPos + 1, kMaxPos}, {INT_MAX, kMaxPos}, {INT_MIN, 1},
    };
    for (const Case& c : cases) {
        // SetPos returns the position it stored after clamping, not the one asked for: 0 comes
        // back as 1.
        EXPECT_EQ(c.stored, m.SetPos(c.set)) << "set " << c.set;
        EXPECT_EQ(c.stored, m.Pos()) << "set " << c.set;
    }
    EXPECT_EQ(1, m.Min());
    EXPECT_EQ(kMaxPos, m.Max());
}

TEST(TrackbarModel, RangeChangesClampPositionAndDrivePageUntilItIsSet)
{
    TrackbarModel m;
    EXPECT_EQ(0, m.Min());
    EXPECT_EQ(100, m.Max());
    EXPECT_EQ(20, m.PageSize());
    EXPECT_EQ(1, m.LineSize());

    m.SetPos(90);
    m.SetRangeMax(50);
    EXPECT_EQ(50, m.Pos());
    // Until a page size is set, it is a fifth of the range: 100 / 5 = 20 at first, and 50 / 5 = 10
    // now.
    EXPECT_EQ(10, m.PageSize());
    m.SetRangeMin(60);  // min above max: the position follows the minimum
    EXPECT_EQ(60, m.Pos());

    EXPECT_EQ(1, m.PageSize()) << "an empty or inverted range still pages by one";
    // The setters return the previous value, here the derived page of 1, and 0 is accepted as an
    // explicit size.
    EXPECT_EQ(1, m.SetPageSize(0));
    m.SetRange(0, 1000);
    // A derived page would be 1000 / 5 = 200 here.
    EXPECT_EQ(0, m.PageSize()) << "an explicit page size survives a range change";
    EXPECT_EQ(1, m.SetLineSize(4095));
    EXPECT_EQ(4095, m.LineSize());
}

TEST(TrackbarModel, ScrollCodesMoveByLineAndPageAndStopAtTheEnds)
{
    TrackbarModel m = FullScale();
    m.SetLineSize(8388);
    m.SetPageSize(83880);
    // A step that would leave the range stops at its end: 5 - 8388 is negative and gives 1.
    // TB_THUMBTRACK has no step of its own, so its target is the current position.
    struct Case { LONG from; int code; LONG to; } cases[] = {
        {4194303, TB_LINEUP, 4194303 - 8388},
        {4194303, TB_LINEDOWN, 4194303 + 8388},
        {4194303, TB_PAGEUP, 4194303 - 83880},
        {4194303, TB_PAGEDOWN, 4194303 + 83880},
        {5, TB_LINEUP, 1},
        {5, TB_PAGEUP, 1},
        {kMaxPos - 5, TB_LINEDOWN, kMaxPos},
        {kMaxPos - 5, TB_PAGEDOWN, kMaxPos},
        {4194303, TB_TOP, 1},
        {4194303, TB_BOTTOM, kMaxPos},
        {4194303, TB_THUMBTRACK, 4194303},
    };
    for (const Case& c : cases) {
        m.SetPos(c.from);
        EXPECT_EQ(c.to, m.Target(c.code)) << "from " << c.from << " code " << c.code;
        EXPECT_EQ(c.from, m.Pos()) << "Target must not move the thumb";
    }
}

TEST(TrackbarModel, ExtremeRangesDoNotOverflow)
{
    TrackbarModel m;
    // The span, 2^32 - 1, does not fit in a LONG, so plain LONG subtraction would overflow.
    m.SetRange(INT_MIN, INT_MAX);
    EXPECT_EQ(858993459, m.PageSize());  // (2^32 - 1) / 5
    m.SetPageSize(INT_MAX);
    m.SetPos(INT_MAX - 1);
    // INT_MAX - 1 plus a page of INT_MAX must stop at the maximum and not wrap round to a negative
    // position.
    EXPECT_EQ(INT_MAX, m.Target(TB_PAGEDOWN));
    m.SetPos(INT_MIN + 1);
    EXPECT_EQ(INT_MIN, m.Target(TB_PAGEUP));

    TrackbarLayout l = TrackbarLayout::Compute(200, 24, TBS_HORZ | TBS_NOTICKS);
    EXPECT_EQ(l.travelStart, l.PixelOf(m, INT_MIN));
    EXPECT_EQ(l.travelEnd, l.PixelOf(m, INT_MAX));
    EXPECT_EQ(INT_MIN, l.PosOf(m, l.travelStart));
    EXPECT_EQ(INT_MAX, l.PosOf(m, l.travelEnd));
}

TEST(TrackbarLayout, MinimumAtTopOrLeftAndDragReachesBothEndsExactly)
{
    TrackbarModel m = FullScale();
    struct Case { int w, h; DWORD style; } cases[] = {
        {24, 212, TBS_VERT | TBS_NOTICKS | TBS_LEFT},  // the camera dialog's trackbars
        {342, 16, TBS_HORZ | TBS_NOTICKS | TBS_TOP},   // the calculator's trackbars
        {150, 30, TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH},
    };
    for (const Case& c : cases) {
        TrackbarLayout l = TrackbarLayout::Compute(c.w, c.h, c.style);
        RECT atMin = l.ThumbRect(m, 1);
        // 4194304 is the exact middle of the range: (1 + 8388607) / 2.
        RECT atMid = l.ThumbRect(m, 4194304);
        RECT atMax = l.ThumbRect(m, kMaxPos);
        int along0 = l.vertical ? atMin.top : atMin.left;
        int alongMid = l.vertical ? atMid.top : atMid.left;
        // The far edge of the thumb is taken at the maximum and the near edge at the minimum, so
        // that together they show how much of the bar it covers.
        int along1 = l.vertical ? atMax.bottom : atMax.right;
        int size = l.vertical ? c.h : c.w;
        EXPECT_GE(along0, 0) << c.w << "x" << c.h;
        EXPECT_LT(along0, size / 8) << "minimum sits at the start";
        // alongMid is the thumb's near edge, so half the thumb's length is taken off the bar's
        // middle.
        EXPECT_NEAR(alongMid, size / 2 - l.thumbAlong / 2, 2) << "middle sits in the middle";
        EXPECT_GT(along1, size - size / 8) << "maximum sits at the end";
        EXPECT_LE(along1, size);

        // Dragging past either end gives exactly the range's ends; every pixel between
        // maps to a position whose pixel is that pixel (the thumb follows the mouse).
        EXPECT_EQ(1, l.PosOf(m, -100));
        EXPECT_EQ(kMaxPos, l.PosOf(m, size + 100));
        // Only this direction can be exact. Even on the 342 pixel bar more than 24,000 positions
        // share a pixel, so going from position to pixel and back loses detail.
        for (int p = l.travelStart; p <= l.travelEnd; ++p)
            EXPECT_EQ(p, l.PixelOf(m, l.PosOf(m, p))) << "pixel " << p;

        RECT ch = l.ChannelRect();
        RECT thumb = l.ThumbRect(m, 4194304);
        if (l.vertical) {
            // Along the bar the channel reaches at least as far as the thumb does at both ends;
            // across it, the thumb sticks out on both sides.
            EXPECT_LE(ch.top, atMin.top);
            EXPECT_GE(ch.bottom, atMax.bottom);
            EXPECT_LT(thumb.left, ch.left);
            EXPECT_GT(thumb.right, ch.right);
        } else {
            EXPECT_LE(ch.left, atMin.left);
            EXPECT_GE(ch.right, atMax.right);
            EXPECT_LT(thumb.top, ch.top);
            EXPECT_GT(thumb.bottom, ch.bottom);
        }
    }
}

TEST(TrackbarLayout, DegenerateSizesStayUsable)
{
    TrackbarModel m = FullScale();
    for (int size : {0, 1, 5}) {
        TrackbarLayout l = TrackbarLayout::Compute(size, size, TBS_VERT);
        // With little or no room for a thumb the travel may shrink to a point but must not turn
        // inside out, and pixel 3 still has to give a position in the range, the minimum.
        EXPECT_LE(l.travelStart, l.travelEnd);
        EXPECT_EQ(1, l.PosOf(m, 3));
    }
    TrackbarModel empty;
    // A range of one value has a span of 0, which must not end up as a divisor; every position
    // asked for is 7.
    empty.SetRange(7, 7);
    TrackbarLayout l = TrackbarLayout::Compute(100, 20, TBS_HORZ);
    EXPECT_EQ(l.travelStart, l.PixelOf(empty, 7));
    EXPECT_EQ(7, l.PosOf(empty, 60));
}
