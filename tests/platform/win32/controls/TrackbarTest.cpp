// Trackbars driven through messages, keys and the mouse, as the slider binding uses them.
#include "ControlTestBase.h"

using namespace controls_test;

namespace {

constexpr LPARAM kMaxPos = 8388607;

// Both trackbars start each test alike: range 1 to 8388607, position 4194303, and a page of ten
// lines (10 * 8388 = 83880). Tests that need another position or page set it themselves.
class TrackbarTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        for (int id : {kVertTrackbar, kHorzTrackbar}) {
            HWND tb = Item(id);
            ASSERT_NE(nullptr, tb);
            // The binding's set-up: full scale, line 4095, page 10 steps.
            SendMessageA(tb, TBM_SETRANGEMIN, FALSE, 1);
            SendMessageA(tb, TBM_SETRANGEMAX, FALSE, kMaxPos);
            SendMessageA(tb, TBM_SETLINESIZE, 0, 8388);
            SendMessageA(tb, TBM_SETPAGESIZE, 0, 83880);
            SendMessageA(tb, TBM_SETPOS, TRUE, 4194303);
        }
        Rec().notes.clear();
    }
    LRESULT Pos(int id) const { return SendMessageA(Item(id), TBM_GETPOS, 0, 0); }
    // Gives the scroll codes of one message in the order they were noted, so that a test can
    // compare the whole sequence and also catch an extra or missing notification.
    std::vector<int> Codes(UINT message) const
    {
        std::vector<int> codes;
        for (const Note& n : Rec().Of(message))
            codes.push_back(n.Low());
        return codes;
    }
    // The rectangle is in the trackbar's client coordinates, so points taken from it can go
    // straight into the mouse messages.
    RECT Thumb(int id) const
    {
        RECT r = {};
        SendMessageA(Item(id), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
};

}  // namespace

TEST_F(TrackbarTest, FullScaleRangeKeepsExactPositionsThroughMessages)
{
    HWND tb = Item(kVertTrackbar);
    EXPECT_EQ(1, SendMessageA(tb, TBM_GETRANGEMIN, 0, 0));
    EXPECT_EQ(kMaxPos, SendMessageA(tb, TBM_GETRANGEMAX, 0, 0));
    EXPECT_EQ(8388, SendMessageA(tb, TBM_GETLINESIZE, 0, 0));
    EXPECT_EQ(83880, SendMessageA(tb, TBM_GETPAGESIZE, 0, 0));
    for (LPARAM pos : {LPARAM{1}, LPARAM{2}, LPARAM{1677721}, LPARAM{4194303}, LPARAM{8388606}, kMaxPos}) {
        SendMessageA(tb, TBM_SETPOS, TRUE, pos);
        EXPECT_EQ(pos, Pos(kVertTrackbar));
        // wParam only says whether to redraw; the position has to be stored either way.
        SendMessageA(tb, TBM_SETPOS, FALSE, pos);
        EXPECT_EQ(pos, Pos(kVertTrackbar)) << "without redraw";
    }
    SendMessageA(tb, TBM_SETPOS, TRUE, 0);
    EXPECT_EQ(1, Pos(kVertTrackbar)) << "a position below the range becomes the minimum";
    SendMessageA(tb, TBM_SETPOS, TRUE, kMaxPos + 100);
    EXPECT_EQ(kMaxPos, Pos(kVertTrackbar));
    // Silence here lets a program set the thumb from its own value without getting that change
    // back as if the user had made it.
    EXPECT_TRUE(Rec().notes.empty()) << "TBM_SETPOS does not notify";
}

TEST_F(TrackbarTest, KeysMoveByLineAndPageAndSendTheirCodeWithTheHandle)
{
    // Down and Right raise the position, Up and Left lower it, whichever way the trackbar lies.
    // One line from 4194303 is 4202691 or 4185915.
    struct Case { UINT vk; int code; LRESULT pos; } cases[] = {
        {VK_DOWN, TB_LINEDOWN, 4194303 + 8388},
        {VK_RIGHT, TB_LINEDOWN, 4194303 + 8388},
        {VK_UP, TB_LINEUP, 4194303 - 8388},
        {VK_LEFT, TB_LINEUP, 4194303 - 8388},
        {VK_NEXT, TB_PAGEDOWN, 4194303 + 83880},
        {VK_PRIOR, TB_PAGEUP, 4194303 - 83880},
        {VK_HOME, TB_TOP, 1},
        {VK_END, TB_BOTTOM, kMaxPos},
    };
    for (int id : {kVertTrackbar, kHorzTrackbar}) {
        UINT scroll = id == kVertTrackbar ? WM_VSCROLL : WM_HSCROLL;
        for (const Case& c : cases) {
            // Put back for each key, since every expected position is counted from 4194303.
            SendMessageA(Item(id), TBM_SETPOS, TRUE, 4194303);
            SetFocus(Item(id));
            // Cleared after the focus has moved, so that only the key's own notes are left.
            Rec().notes.clear();
            PressKey(m_dialog, c.vk);
            EXPECT_EQ(c.pos, Pos(id)) << "trackbar " << id << " key " << c.vk;
            // One press gives exactly two codes: the movement, then TB_ENDTRACK to close it.
            EXPECT_EQ((std::vector<int>{c.code, TB_ENDTRACK}), Codes(scroll)) << "trackbar " << id << " key " << c.vk;
            for (const Note& n : Rec().Of(scroll))
                EXPECT_EQ(Item(id), n.Control());
            EXPECT_TRUE(Rec().Of(scroll == WM_VSCROLL ? WM_HSCROLL : WM_VSCROLL).empty())
                << "a trackbar scrolls along its own axis only";
        }
    }
}

TEST_F(TrackbarTest, DraggingTheThumbTracksThenReportsThePositionAndEnds)
{
    HWND tb = Item(kVertTrackbar);
    SendMessageA(tb, TBM_SETPOS, TRUE, 1);
    RECT thumb = Thumb(kVertTrackbar);
    RECT client = {};
    GetClientRect(tb, &client);
    int x = (thumb.left + thumb.right) / 2;
    int y = (thumb.top + thumb.bottom) / 2;
    // Pressing on the thumb's centre only takes hold of it. The sequence checked below has one
    // TB_THUMBTRACK for each of the two moves and none for the press.
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, client.bottom / 2));
    // Read while the drag is under way, because the next move overwrites it.
    LRESULT middle = Pos(kVertTrackbar);
    SendMessageA(tb, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, client.bottom + 50));
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(x, client.bottom + 50));

    // The margin is a tenth of the range, about 838,861, because one pixel of travel stands for
    // many thousands of positions.
    EXPECT_NEAR(static_cast<double>(middle), kMaxPos / 2.0, kMaxPos * 0.1) << "half way down is half the range";
    EXPECT_EQ(kMaxPos, Pos(kVertTrackbar)) << "past the end is exactly the maximum";
    EXPECT_EQ((std::vector<int>{TB_THUMBTRACK, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}), Codes(WM_VSCROLL));
    for (const Note& n : Rec().Of(WM_VSCROLL))
        EXPECT_EQ(tb, n.Control());
    EXPECT_EQ(GetFocus(), tb) << "a click focuses the trackbar";
}

TEST_F(TrackbarTest, ClickInTheChannelPagesTowardsTheClick)
{
    HWND tb = Item(kHorzTrackbar);
    SendMessageA(tb, TBM_SETPOS, TRUE, 1);
    RECT thumb = Thumb(kHorzTrackbar);
    RECT client = {};
    GetClientRect(tb, &client);
    int y = (thumb.top + thumb.bottom) / 2;
    // At position 1 the thumb is at the left, so this point lies in the channel beyond it. The
    // press pages once, from 1 to 83881, and does not jump to the click.
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 10, y));
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 10, y));
    EXPECT_EQ(1 + 83880, Pos(kHorzTrackbar));
    EXPECT_EQ((std::vector<int>{TB_PAGEDOWN, TB_ENDTRACK}), Codes(WM_HSCROLL));

    Rec().notes.clear();
    SendMessageA(tb, TBM_SETPOS, TRUE, kMaxPos);
    // The thumb is now at the right end, so pixel 2 lies before it and the page goes the other
    // way. The old y still serves, as a horizontal thumb moves only in x.
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, y));
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(2, y));
    EXPECT_EQ(kMaxPos - 83880, Pos(kHorzTrackbar));
    EXPECT_EQ((std::vector<int>{TB_PAGEUP, TB_ENDTRACK}), Codes(WM_HSCROLL));
}

TEST_F(TrackbarTest, VerticalThumbSitsAtTheTopForTheMinimumAndIsDrawnThere)
{
    HWND tb = Item(kVertTrackbar);
    RECT client = {};
    GetClientRect(tb, &client);
    SendMessageA(tb, TBM_SETPOS, TRUE, 1);
    // The thumb's place at each end is kept, so that both spots can be examined again after each
    // later move.
    RECT top = Thumb(kVertTrackbar);
    SendMessageA(tb, TBM_SETPOS, TRUE, kMaxPos);
    RECT bottom = Thumb(kVertTrackbar);
    EXPECT_LT(top.top, client.bottom / 8);
    EXPECT_GT(bottom.bottom, client.bottom - client.bottom / 8);

    // The thumb's dark right edge is painted where the thumb is and nowhere else.
    COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    auto darkAt = [&](const RECT& where) {
        // TBM_SETPOS may only mark the area for painting; this makes the paint happen before the
        // pixel is read.
        UpdateWindow(tb);
        HDC dc = GetDC(tb);
        // A RECT's right side is exclusive, so the last column of the thumb is right - 1.
        COLORREF c = GetPixel(dc, where.right - 1, (where.top + where.bottom) / 2);
        ReleaseDC(tb, dc);
        return c == dark;
    };
    SendMessageA(tb, TBM_SETPOS, TRUE, 1);
    EXPECT_TRUE(darkAt(top));
    // The place the thumb is not at is checked too, as a mark left unerased would otherwise go
    // unnoticed.
    EXPECT_FALSE(darkAt(bottom));
    SendMessageA(tb, TBM_SETPOS, TRUE, kMaxPos);
    EXPECT_FALSE(darkAt(top));
    EXPECT_TRUE(darkAt(bottom));
}

TEST_F(TrackbarTest, HeldButtonRepeatsPagesUntilTheThumbReachesTheMouse)
{
    HWND tb = Item(kHorzTrackbar);
    // A page of a million keeps the run short: from 1 the thumb passes 1000001, 2000001, 3000001
    // and 4000001, with the mouse near 4194304.
    SendMessageA(tb, TBM_SETPAGESIZE, 0, 1000000);
    SendMessageA(tb, TBM_SETPOS, TRUE, 1);
    RECT thumb = Thumb(kHorzTrackbar);
    RECT client = {};
    GetClientRect(tb, &client);
    int y = (thumb.top + thumb.bottom) / 2;
    int x = client.right / 2;  // half way: the thumb gets there after about four pages
    SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // Twenty ticks are far more than the distance needs, so the later ones show that paging stops
    // once the thumb is at the mouse.
    for (int i = 0; i < 20; ++i)
        SendMessageA(tb, WM_TIMER, 1, 0);  // the repeat timer firing while the button is held
    SendMessageA(tb, WM_LBUTTONUP, 0, MAKELPARAM(x, y));

    std::vector<int> codes = Codes(WM_HSCROLL);
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(TB_ENDTRACK, codes.back());
    // With the closing code removed, each one left must be TB_PAGEDOWN. A TB_PAGEUP would mean
    // that the thumb overshot and was swinging back and forth around the mouse.
    codes.pop_back();
    for (int code : codes)
        EXPECT_EQ(TB_PAGEDOWN, code);
    LRESULT pos = Pos(kHorzTrackbar);
    EXPECT_GE(pos, kMaxPos / 2 - 1000000) << "paged up to the mouse";
    EXPECT_LE(pos, kMaxPos / 2 + 1000000) << "and stops within a page past it";
}

TEST_F(TrackbarTest, WheelNotchesMoveByLines)
{
    HWND tb = Item(kVertTrackbar);
    // The distance is a signed 16-bit value in the high word. The cast keeps its bits, -240
    // becoming 65296, so that the sign does not spill over. Turning the wheel down raises the
    // position.
    SendMessageA(tb, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(4194303 + 2 * 8388, Pos(kVertTrackbar));
    SendMessageA(tb, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(4194303 + 8388, Pos(kVertTrackbar));
    // Two notches in one message give two separate line codes, and the wheel sends no TB_ENDTRACK.
    EXPECT_EQ((std::vector<int>{TB_LINEDOWN, TB_LINEDOWN, TB_LINEUP}), Codes(WM_VSCROLL));
}
