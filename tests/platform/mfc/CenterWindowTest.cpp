// CenterWindow: over the owner, or over the work area, kept inside the work area.
#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

// Creates real popup windows, centres them and compares their screen rectangles with positions
// worked out from the current work area, so the expected values follow the screen in use. One test
// runs through owners inside and across the edges, the other has no owner.
struct Placement {
    RECT owner;         // screen rectangle of the owner, empty for none
    LONG width, height;  // of the centred window
    LONG left, top;      // where it must end
};

TEST(CenterWindow, CentresOverTheOwnerAndStaysInsideTheWorkArea)
{
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    // The first owner lies inside: 100 + 258 and 50 + 213. The second would put the window at
    // work.left - 300, so it moves to the left edge. The third would give right - 50 and bottom -
    // 50, so it is pushed back by its full size.
    const Placement cases[] = {
        {{100, 50, 916, 677}, 300, 200, 100 + (816 - 300) / 2, 50 + (627 - 200) / 2},
        {{work.left - 400, work.top, work.left + 200, work.top + 300}, 400, 100, work.left, work.top + 100},
        {{work.right - 100, work.bottom - 50, work.right + 300, work.bottom + 150}, 300, 200, work.right - 300,
         work.bottom - 200},
    };
    for (const Placement& c : cases) {
        CWnd owner;
        ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_POPUP | WS_VISIBLE, c.owner.left, c.owner.top,
                                   c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, NULL, NULL));
        CWnd wnd;
        // For a WS_POPUP window the parent argument names its owner.
        ASSERT_TRUE(wnd.CreateEx(0, NULL, "centred", WS_POPUP, 0, 0, c.width, c.height, owner.m_hWnd, NULL));
        wnd.CenterWindow();
        RECT r{};
        wnd.GetWindowRect(&r);
        EXPECT_EQ(r.left, c.left) << c.owner.left;
        EXPECT_EQ(r.top, c.top) << c.owner.left;
        EXPECT_EQ(r.right - r.left, c.width) << "the size stays";
        wnd.DestroyWindow();
        owner.DestroyWindow();
    }
}

TEST(CenterWindow, WithoutAVisibleOwnerCentresOnTheWorkArea)
{
    RECT work{};
    ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, "alone", WS_POPUP, 0, 0, 200, 100, NULL, NULL));
    wnd.CenterWindow();
    RECT r{};
    wnd.GetWindowRect(&r);
    EXPECT_EQ(r.left, (work.left + work.right) / 2 - 100);
    EXPECT_EQ(r.top, (work.top + work.bottom) / 2 - 50);
}

}  // namespace
