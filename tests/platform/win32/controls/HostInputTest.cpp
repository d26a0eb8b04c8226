// Mouse and keys as the display host delivers them: routed by the window layer (hit
// testing, capture, focus) to the controls, then through the dialog's message loop.
#include "ControlTestBase.h"
#include "host/Host.h"

using namespace controls_test;

namespace {

// The result is in screen coordinates, which is how the tests pass points to the host's mouse
// functions.
POINT CentreOf(HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Each helper feeds the host one step of input and then pumps the dialog, so that the controls
// have handled it before the next step or check.
class HostInputTest : public ControlTest {
protected:
    void Press(POINT at)
    {
        // The pointer is moved first, so that it is already over the target when the button goes
        // down.
        win32::host::MouseMoveInput(at.x, at.y);
        win32::host::MouseButtonInput(0, true, at.x, at.y);
        Pump(m_dialog);
    }
    void Release(POINT at)
    {
        win32::host::MouseButtonInput(0, false, at.x, at.y);
        Pump(m_dialog);
    }
    void MoveTo(POINT at)
    {
        win32::host::MouseMoveInput(at.x, at.y);
        Pump(m_dialog);
    }
    void ClickAt(POINT at)
    {
        Press(at);
        Release(at);
    }
    void Key(UINT vk)
    {
        win32::host::KeyInput(vk, true);
        // Pumped between down and up, so that whatever the key-down changes, such as the focus on
        // Tab, is in place before the key-up is routed.
        Pump(m_dialog);
        win32::host::KeyInput(vk, false);
        Pump(m_dialog);
    }
};

}  // namespace

TEST_F(HostInputTest, ComboInsideAGroupBoxDropsAndTakesAClickedRow)
{
    HWND combo = Item(kCombo);
    for (const char* t : {"HAL", "REF"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    // A value unlike any index, so that the check on selEndOkData cannot pass by mistaking the row
    // number for its data.
    SendMessageA(combo, CB_SETITEMDATA, 1, 77);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);

    ClickAt(CentreOf(combo));  // the group box around it lets the click through
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT field = {};
    GetWindowRect(combo, &field);
    int itemHeight = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    // Aims at the middle of row 1: one pixel for the list's border, one whole row, then half a
    // row. With 13 pixel rows that is 20 below the field.
    ClickAt(POINT{field.left + 10, field.bottom + 1 + itemHeight + itemHeight / 2});
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(1, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    EXPECT_EQ(1, Rec().selEndOkIndex);
    EXPECT_EQ(77, Rec().selEndOkData);
}

TEST_F(HostInputTest, DraggingAVerticalThumbToTheBottomReachesTheMaximum)
{
    HWND tb = Item(kVertTrackbar);
    SendMessageA(tb, TBM_SETRANGEMIN, FALSE, 1);
    SendMessageA(tb, TBM_SETRANGEMAX, FALSE, 8388607);
    SendMessageA(tb, TBM_SETPOS, TRUE, 1);
    RECT thumb = {};
    SendMessageA(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    POINT grab = {(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    // TBM_GETTHUMBRECT answers in the trackbar's client coordinates, while the host takes screen
    // ones.
    ClientToScreen(tb, &grab);
    RECT bar = {};
    GetWindowRect(tb, &bar);

    Press(grab);
    MoveTo(POINT{grab.x + 30, bar.bottom + 40});  // the capture keeps the drag going outside
    Release(POINT{grab.x + 30, bar.bottom + 40});
    EXPECT_EQ(8388607, SendMessageA(tb, TBM_GETPOS, 0, 0));
    std::vector<Note> scrolls = Rec().Of(WM_VSCROLL);
    // The shortest full drag is one track, the final position and the end. The check also keeps
    // the size() - 2 index below in range.
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(TB_THUMBTRACK, scrolls.front().Low());
    EXPECT_EQ(TB_THUMBPOSITION, scrolls[scrolls.size() - 2].Low());
    EXPECT_EQ(TB_ENDTRACK, scrolls.back().Low());
    for (const Note& n : scrolls)
        EXPECT_EQ(tb, n.Control());
}

TEST_F(HostInputTest, TypedKeysReachTheFocusedFieldAndTabMovesOn)
{
    ClickAt(CentreOf(Item(kEdit)));
    // Stops here if the click did not move the focus, as everything typed below goes wherever the
    // focus is.
    ASSERT_EQ(Item(kEdit), GetFocus());
    for (char c : std::string("2.5")) {
        win32::host::CharInput(c);
        Pump(m_dialog);
    }
    char text[16] = {};
    GetWindowTextA(Item(kEdit), text, sizeof text);
    EXPECT_STREQ("2.5", text);
    Key(VK_TAB);
    // The value label stands between the two in the template but has no WS_TABSTOP, so Tab passes
    // over it.
    EXPECT_EQ(Item(kVertTrackbar), GetFocus());
    Key(VK_END);
    EXPECT_EQ(TB_BOTTOM, Rec().Of(WM_VSCROLL).front().Low());
}
