// The classic grey 3D look, read back from the window's pixels.
#include "ControlTestBase.h"

using namespace controls_test;

namespace {

// Client area colours stored row by row, so (x, y) sits at y * width + x. At does no range check;
// callers must keep inside width and height.
struct Pixels {
    std::vector<COLORREF> colors;
    int width = 0;
    int height = 0;
    COLORREF At(int x, int y) const { return colors[static_cast<size_t>(y * width + x)]; }
    int Count(bool (*test)(COLORREF)) const
    {
        int n = 0;
        for (COLORREF c : colors)
            n += test(c) ? 1 : 0;
        return n;
    }
};

// Repaints the window and copies its client area. UpdateWindow makes the paint happen before it
// returns, so the pixels show the current state, not an earlier one. The row-first loop order is
// what At relies on.
Pixels Read(HWND hwnd)
{
    InvalidateRect(hwnd, NULL, TRUE);
    UpdateWindow(hwnd);
    RECT r = {};
    GetClientRect(hwnd, &r);
    Pixels p;
    p.width = r.right;
    p.height = r.bottom;
    HDC dc = GetDC(hwnd);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.colors.push_back(GetPixel(dc, x, y));
    ReleaseDC(hwnd, dc);
    return p;
}

int Brightness(COLORREF c)
{
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// The cut-off separates black text from the greys of a disabled control: RGB(39, 39, 39) counts,
// RGB(40, 40, 40) does not.
bool NearBlack(COLORREF c) { return Brightness(c) < 40; }
bool White(COLORREF c) { return c == RGB(255, 255, 255); }

using ControlLookTest = ControlTest;

}  // namespace

TEST_F(ControlLookTest, SunkenValueLabelHasAShadowAboveAndAHighlightBelow)
{
    HWND label = Item(kValueLabel);
    SetWindowTextA(label, "3.01 m");
    Pixels p = Read(label);
    // Stops the test before At would index outside an empty or tiny picture.
    ASSERT_GT(p.width, 4);
    // Each edge is sampled at its middle, away from the corners where shadow and highlight meet.
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), p.At(p.width / 2, 0));
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), p.At(0, p.height / 2));
    EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), p.At(p.width / 2, p.height - 1));
    EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), p.At(p.width - 1, p.height / 2));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), p.At(2, 2)) << "the face is the dialog's grey";
    EXPECT_GT(p.Count(NearBlack), 5) << "the text is drawn in black";
}

TEST_F(ControlLookTest, DisabledTextIsEmbossedGreyInsteadOfBlack)
{
    struct Case { int id; } cases[] = {{kValueLabel}, {kCheck}, {IDOK}};
    for (const Case& c : cases) {
        HWND control = Item(c.id);
        // Enabled explicitly first, so the comparison does not depend on the state the template
        // gives the control.
        EnableWindow(control, TRUE);
        Pixels enabled = Read(control);
        EnableWindow(control, FALSE);
        Pixels disabled = Read(control);
        // The margin of five pixels keeps a few dark pixels of the control's border from deciding
        // the result.
        EXPECT_GT(enabled.Count(NearBlack), disabled.Count(NearBlack) + 5) << "control " << c.id;
        EXPECT_GT(disabled.Count(White), 0) << "control " << c.id << ": the embossed highlight";
    }
}

TEST_F(ControlLookTest, PushButtonIsRaisedAndTheDefaultOneHasADarkFrame)
{
    // Both buttons are read at the same top centre point: highlight on the plain one, dark frame
    // on the default one.
    Pixels cancel = Read(Item(IDCANCEL));
    Pixels ok = Read(Item(IDOK));
    EXPECT_EQ(GetSysColor(COLOR_3DHILIGHT), cancel.At(cancel.width / 2, 0)) << "light top edge";
    EXPECT_TRUE(NearBlack(cancel.At(cancel.width / 2, cancel.height - 1))) << "dark bottom edge";
    EXPECT_TRUE(NearBlack(ok.At(ok.width / 2, 0))) << "the default button's frame";
    EXPECT_TRUE(NearBlack(ok.At(0, ok.height / 2)));
}
