// Push buttons, check boxes and automatic radio buttons.
#include "ControlTestBase.h"

using namespace controls_test;

using ButtonTest = ControlTest;

TEST_F(ButtonTest, AutoRadioButtonsOfOneGroupExcludeEachOther)
{
    // The check box is set beforehand as a witness: its state has to survive all the radio button
    // clicks below.
    SendMessageA(Item(kCheck), BM_SETCHECK, BST_CHECKED, 0);
    // Each row names the button to click and the state both should have afterwards. The third row
    // clicks a button that is already checked, which must stay checked.
    struct Step { int click; UINT one, two; } steps[] = {
        {kRadioOne, BST_CHECKED, BST_UNCHECKED},
        {kRadioTwo, BST_UNCHECKED, BST_CHECKED},
        {kRadioTwo, BST_UNCHECKED, BST_CHECKED},
        {kRadioOne, BST_CHECKED, BST_UNCHECKED},
    };
    for (const Step& s : steps) {
        SendMessageA(Item(s.click), BM_CLICK, 0, 0);
        EXPECT_EQ(s.one, IsDlgButtonChecked(m_dialog, kRadioOne)) << "after clicking " << s.click;
        EXPECT_EQ(s.two, IsDlgButtonChecked(m_dialog, kRadioTwo)) << "after clicking " << s.click;
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, kCheck)) << "another group is left alone";
    }
    // Each button is clicked twice in the steps, so the repeated click on the checked button
    // notifies as well, while being unchecked by the other one does not.
    EXPECT_EQ(2u, Rec().Commands(kRadioOne, BN_CLICKED).size());
    EXPECT_EQ(2u, Rec().Commands(kRadioTwo, BN_CLICKED).size());
    for (const Note& n : Rec().Commands(kRadioTwo, BN_CLICKED))
        EXPECT_EQ(Item(kRadioTwo), n.Control());

    // The mouse does the same as BM_CLICK.
    RECT r = {};
    GetClientRect(Item(kRadioTwo), &r);
    // Click takes client coordinates, so the middle of the client rectangle hits the button
    // wherever it lies in the dialog.
    Click(Item(kRadioTwo), r.right / 2, r.bottom / 2);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, kRadioTwo));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(m_dialog, kRadioOne));
    EXPECT_EQ(Item(kRadioTwo), GetFocus()) << "a click focuses the button";
}

TEST_F(ButtonTest, CheckBoxTogglesByMouseAndSpaceButNotWhenReleasedOutside)
{
    HWND check = Item(kCheck);
    RECT r = {};
    GetClientRect(check, &r);
    Click(check, 5, r.bottom / 2);
    EXPECT_EQ(BST_CHECKED, SendMessageA(check, BM_GETCHECK, 0, 0));
    Click(check, 5, r.bottom / 2);
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(check, BM_GETCHECK, 0, 0));

    // Press, move and release are sent one by one so that the pointer can leave in between; 40
    // pixels past the right edge is outside the box.
    SendMessageA(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED);
    SendMessageA(check, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right + 40, 5));
    SendMessageA(check, WM_LBUTTONUP, 0, MAKELPARAM(r.right + 40, 5));
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(check, BM_GETCHECK, 0, 0)) << "released outside: no click";
    EXPECT_FALSE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED);

    SetFocus(check);
    PressKey(m_dialog, VK_SPACE);
    EXPECT_EQ(BST_CHECKED, SendMessageA(check, BM_GETCHECK, 0, 0));
    // Two mouse clicks and one Space make three; the press that was released outside adds none.
    EXPECT_EQ(3u, Rec().Commands(kCheck, BN_CLICKED).size());

    EXPECT_TRUE(CheckDlgButton(m_dialog, kCheck, BST_UNCHECKED));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(m_dialog, kCheck));
    EXPECT_EQ(3u, Rec().Commands(kCheck, BN_CLICKED).size()) << "setting the check does not notify";
    // No control has the id 4711: setting fails, and asking gives 0, the same value as unchecked.
    EXPECT_FALSE(CheckDlgButton(m_dialog, 4711, BST_CHECKED));
    EXPECT_EQ(0u, IsDlgButtonChecked(m_dialog, 4711));
}

TEST_F(ButtonTest, PushButtonsNotifyOnClickAndSpaceDisabledOnesDoNot)
{
    RECT r = {};
    GetClientRect(Item(IDOK), &r);
    Click(Item(IDOK), r.right / 2, r.bottom / 2);
    ASSERT_EQ(1u, Rec().Commands(IDOK, BN_CLICKED).size());
    EXPECT_EQ(Item(IDOK), Rec().Commands(IDOK, BN_CLICKED)[0].Control());
    // The click before gave the OK button the focus, which is why Space presses it here.
    PressKey(m_dialog, VK_SPACE);
    EXPECT_EQ(2u, Rec().Commands(IDOK, BN_CLICKED).size());
    EXPECT_EQ(BST_UNCHECKED, SendMessageA(Item(IDOK), BM_GETCHECK, 0, 0)) << "push buttons have no check";

    HWND disabled = Item(kDisabledButton);
    Click(disabled, 5, 5);
    SendMessageA(disabled, BM_CLICK, 0, 0);
    EXPECT_TRUE(Rec().Commands(kDisabledButton, BN_CLICKED).empty());
    EnableWindow(disabled, TRUE);
    // The same message was ignored just before, so enabling the button is what makes it notify.
    SendMessageA(disabled, BM_CLICK, 0, 0);
    EXPECT_EQ(1u, Rec().Commands(kDisabledButton, BN_CLICKED).size());
}

TEST_F(ButtonTest, StaticsKeepTheirTextAndLetClicksThrough)
{
    HWND label = Item(kValueLabel);
    EXPECT_TRUE(SetWindowTextA(label, "-12.00 m"));
    char text[16] = {};
    // The returned length leaves out the terminating null: "-12.00 m" has 8 characters.
    EXPECT_EQ(8, GetWindowTextA(label, text, sizeof text));
    EXPECT_STREQ("-12.00 m", text);
    // HTTRANSPARENT tells the system to look for another window below the point, so a label or
    // group box does not swallow the mouse.
    EXPECT_EQ(HTTRANSPARENT, SendMessageA(label, WM_NCHITTEST, 0, 0));
    EXPECT_EQ(HTTRANSPARENT, SendMessageA(Item(kGroupBox), WM_NCHITTEST, 0, 0))
        << "a group box lies over its buttons";
    EXPECT_NE(HTTRANSPARENT, SendMessageA(Item(kRadioOne), WM_NCHITTEST, 0, 0));
}

TEST_F(ButtonTest, ClicksOnAGroupBoxReachTheButtonBelowIt)
{
    // Where the window layer hands a transparent group box the click, it passes it on.
    RECT radio = {};
    GetWindowRect(Item(kRadioOne), &radio);
    // Non-client mouse messages carry screen coordinates, so the radio button's middle is taken
    // from its window rectangle and not converted.
    LPARAM at = MAKELPARAM((radio.left + radio.right) / 2, (radio.top + radio.bottom) / 2);
    HWND group = Item(kGroupBox);
    SendMessageA(group, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTTRANSPARENT), at);
    SendMessageA(group, WM_NCLBUTTONUP, static_cast<WPARAM>(HTTRANSPARENT), at);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, kRadioOne));
    // Press and release together make one click; passing both on must not notify twice.
    EXPECT_EQ(1u, Rec().Commands(kRadioOne, BN_CLICKED).size());
}
