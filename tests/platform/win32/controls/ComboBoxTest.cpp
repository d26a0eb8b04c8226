// Drop-down list combo boxes: the item messages, keyboard and mouse choices, notifications.
#include <cstdio>
#include <cstring>

#include "ControlTestBase.h"

using namespace controls_test;

namespace {

// Starts each test with three items, the first one selected and the focus on the combo box, and
// with no notifications recorded.
class ComboBoxTest : public ControlTest {
protected:
    void SetUp() override
    {
        // Has to come first: the combo box is looked up in the dialog that the base class sets up.
        ControlTest::SetUp();
        m_combo = Item(kCombo);
        ASSERT_NE(nullptr, m_combo);
        // The multisample list of the device dialog: texts with their sample counts.
        const struct { const char* text; LPARAM data; } items[] = {{"none", 0}, {"2 samples", 2}, {"4 samples", 4}};
        for (const auto& it : items) {
            // The index comes from the control rather than from the loop, so the data lands on the
            // right item even if the list orders its texts differently.
            LRESULT i = SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(it.text));
            SendMessageA(m_combo, CB_SETITEMDATA, static_cast<WPARAM>(i), it.data);
        }
        SendMessageA(m_combo, CB_SETCURSEL, 0, 0);
        SetFocus(m_combo);
        Pump(m_dialog);
        // Comes last, so that notifications caused by the setup, such as the focus change, do not
        // count in the tests.
        Rec().notes.clear();
    }
    LRESULT CurSel() const { return SendMessageA(m_combo, CB_GETCURSEL, 0, 0); }
    bool Dropped() const { return SendMessageA(m_combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
    // Counts since SetUp, so the numbers in a test add up from one step to the next.
    size_t Count(WORD code) const { return Rec().Commands(kCombo, code).size(); }

    HWND m_combo = NULL;
};

}  // namespace

TEST_F(ComboBoxTest, ItemMessagesKeepTextsDataAndSelection)
{
    EXPECT_EQ(3, SendMessageA(m_combo, CB_GETCOUNT, 0, 0));
    char text[32] = {};
    // The result is the length without the terminating null: "2 samples" has 9 characters.
    EXPECT_EQ(9, SendMessageA(m_combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)));
    EXPECT_STREQ("2 samples", text);
    EXPECT_EQ(9, SendMessageA(m_combo, CB_GETLBTEXTLEN, 1, 0));
    EXPECT_EQ(4, SendMessageA(m_combo, CB_GETITEMDATA, 2, 0));
    EXPECT_EQ(0, CurSel());
    EXPECT_EQ(4, GetWindowTextA(m_combo, text, sizeof text));
    EXPECT_STREQ("none", text) << "the window text is the selected item";

    // With three items the valid indexes are 0 to 2. 3 is the first one past the end, and -1 turns
    // into the largest unsigned value.
    struct Bad { UINT msg; WPARAM index; } bad[] = {
        {CB_GETITEMDATA, 3}, {CB_GETLBTEXT, 3}, {CB_GETLBTEXTLEN, static_cast<WPARAM>(-1)},
        {CB_SETITEMDATA, 7}, {CB_DELETESTRING, 3},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(CB_ERR, SendMessageA(m_combo, b.msg, b.index, reinterpret_cast<LPARAM>(text)))
            << "message " << b.msg << " index " << b.index;
    EXPECT_EQ(CB_ERR, SendMessageA(m_combo, CB_SETCURSEL, 9, 0));
    EXPECT_EQ(CB_ERR, CurSel()) << "a bad index clears the selection";
    EXPECT_EQ(0, GetWindowTextLengthA(m_combo));
    // A start of -1 searches from the first item. The whole text must match but case does not
    // matter, so "4 SAMPLES" finds item 2.
    EXPECT_EQ(2, SendMessageA(m_combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("4 SAMPLES")));

    SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(0, SendMessageA(m_combo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(CB_ERR, CurSel());
    EXPECT_TRUE(Rec().Of(WM_COMMAND).empty()) << "messages from the program notify nothing";
}

TEST_F(ComboBoxTest, ArrowKeysOnTheClosedListConfirmEachStep)
{
    PressKey(m_dialog, VK_DOWN);
    EXPECT_EQ(1, CurSel());
    ASSERT_EQ(1u, Count(CBN_SELENDOK));
    EXPECT_EQ(1, Rec().selEndOkIndex) << "the selection is set before CBN_SELENDOK";
    // Item 1 is "2 samples", so its data is 2. Index and data are checked together because a
    // handler reads both when the notification arrives.
    EXPECT_EQ(2, Rec().selEndOkData);
    EXPECT_EQ(m_combo, Rec().Commands(kCombo, CBN_SELENDOK)[0].Control());
    EXPECT_EQ(1u, Count(CBN_SELCHANGE));

    // End moves from item 1 to item 2, the last one. The Down that follows cannot move and so must
    // not notify, which keeps the count at 2 until Home makes it 3.
    PressKey(m_dialog, VK_END);
    EXPECT_EQ(2, Rec().selEndOkIndex);
    EXPECT_EQ(4, Rec().selEndOkData);
    PressKey(m_dialog, VK_DOWN);
    EXPECT_EQ(2u, Count(CBN_SELENDOK)) << "nothing past the last item";
    PressKey(m_dialog, VK_HOME);
    EXPECT_EQ(0, CurSel());
    EXPECT_EQ(3u, Count(CBN_SELENDOK));
    EXPECT_TRUE(Rec().Commands(IDOK, BN_CLICKED).empty());
}

TEST_F(ComboBoxTest, KeyboardDropDownConfirmsWithEnterAndDismissesWithEscape)
{
    PressKey(m_dialog, VK_F4);
    ASSERT_TRUE(Dropped());
    EXPECT_EQ(1u, Count(CBN_DROPDOWN));
    PressKey(m_dialog, VK_DOWN);
    PressKey(m_dialog, VK_DOWN);
    // In the open list the arrows move a highlight from row 0 to row 2, while the selection stays
    // until Enter confirms it.
    EXPECT_EQ(0, CurSel()) << "moving in the open list is not yet a choice";
    EXPECT_EQ(0u, Count(CBN_SELENDOK));
    PressKey(m_dialog, VK_RETURN);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(2, CurSel());
    EXPECT_EQ(1u, Count(CBN_SELENDOK));
    EXPECT_EQ(2, Rec().selEndOkIndex);
    EXPECT_EQ(4, Rec().selEndOkData);
    EXPECT_EQ(1u, Count(CBN_CLOSEUP));
    EXPECT_TRUE(Rec().Commands(IDOK, BN_CLICKED).empty()) << "Enter went to the open list, not the dialog";

    // Bit 29 of lParam says that Alt is held; the message is sent directly because PressKey is
    // given no modifier.
    SendMessageA(m_combo, WM_SYSKEYDOWN, VK_DOWN, 0x20000000);  // Alt+Down opens too
    ASSERT_TRUE(Dropped());
    // Moves the highlight off the selected row, so that Escape has something to discard.
    PressKey(m_dialog, VK_UP);
    PressKey(m_dialog, VK_ESCAPE);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(2, CurSel()) << "Escape keeps the old choice";
    EXPECT_EQ(1u, Count(CBN_SELENDCANCEL));
    // Still the one from Enter: dismissing the list sends CBN_SELENDCANCEL instead.
    EXPECT_EQ(1u, Count(CBN_SELENDOK));
    EXPECT_TRUE(Rec().Commands(IDCANCEL, BN_CLICKED).empty()) << "Escape went to the open list";
    EXPECT_TRUE(IsWindowVisible(m_dialog));
}

TEST_F(ComboBoxTest, MouseChoosesARowOfTheDroppedList)
{
    RECT field = {};
    GetClientRect(m_combo, &field);
    Click(m_combo, field.right / 2, field.bottom / 2);
    ASSERT_TRUE(Dropped()) << "a click on the field opens the list and it stays open";

    // Row 1 of the list, which hangs below the field, in the combo box's coordinates.
    int itemHeight = static_cast<int>(SendMessageA(m_combo, CB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 0);
    RECT window = {};
    GetWindowRect(m_combo, &window);
    // One and a half row heights reach the middle of the second row: with a height of 16 the point
    // lies 1 + 16 + 8 = 25 pixels below the window's bottom edge.
    POINT row = {window.left + 20, window.bottom + 1 + itemHeight + itemHeight / 2};
    ScreenToClient(m_combo, &row);
    // Sent to the combo box although the point lies outside it, so the open list has to be found
    // from the position.
    Click(m_combo, row.x, row.y);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(1, CurSel());
    EXPECT_EQ(1, Rec().selEndOkIndex);
    EXPECT_EQ(2, Rec().selEndOkData);

    Click(m_combo, field.right / 2, field.bottom / 2);
    ASSERT_TRUE(Dropped());
    POINT outside = {window.left - 50, window.top - 50};
    ScreenToClient(m_combo, &outside);
    // The point lies above and to the left of the combo box, clear of both the field and the list
    // below it.
    Click(m_combo, outside.x, outside.y);
    EXPECT_FALSE(Dropped()) << "a click elsewhere dismisses the list";
    EXPECT_EQ(1, CurSel());
    EXPECT_EQ(1u, Count(CBN_SELENDCANCEL));
}

TEST_F(ComboBoxTest, RefillingWhileDroppedKeepsTheListUsable)
{
    PressKey(m_dialog, VK_F4);
    ASSERT_TRUE(Dropped());
    // What the device dialog does on every notification: empty and fill the list again.
    SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);
    // Two rows replace the three from SetUp while the list is open, so the highlight must follow
    // the new contents. Row 0 is selected, Down goes to row 1 and Enter confirms it.
    SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("HAL"));
    SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("REF"));
    SendMessageA(m_combo, CB_SETCURSEL, 0, 0);
    PressKey(m_dialog, VK_DOWN);
    PressKey(m_dialog, VK_RETURN);
    EXPECT_EQ(1, CurSel());
    EXPECT_EQ(1, Rec().selEndOkIndex);
}

TEST_F(ComboBoxTest, LongListsScrollToKeepTheHighlightedRowShown)
{
    SendMessageA(m_combo, CB_RESETCONTENT, 0, 0);
    // Forty rows, numbered 0 to 39, are meant to be more than the open list can show at once.
    for (int i = 0; i < 40; ++i) {
        char text[16];
        snprintf(text, sizeof text, "mode %d", i);
        SendMessageA(m_combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(m_combo, CB_SETCURSEL, 0, 0);
    PressKey(m_dialog, VK_F4);
    ASSERT_TRUE(Dropped());
    // With row 0 selected, the list opens unscrolled; this is the starting point for the
    // comparison after End.
    EXPECT_EQ(0, SendMessageA(m_combo, CB_GETTOPINDEX, 0, 0));
    PressKey(m_dialog, VK_END);
    LRESULT top = SendMessageA(m_combo, CB_GETTOPINDEX, 0, 0);
    EXPECT_GT(top, 0) << "the last row is scrolled into view";
    EXPECT_LE(top, 39);
    PressKey(m_dialog, VK_PRIOR);
    PressKey(m_dialog, VK_RETURN);
    // How many rows make a page is left open, so the test asks only for a row strictly between the
    // first and the last.
    LRESULT chosen = CurSel();
    EXPECT_LT(chosen, 39) << "Page Up moved up by a page";
    EXPECT_GT(chosen, 0);
    // The notification must have seen the same row that is selected in the end.
    EXPECT_EQ(chosen, Rec().selEndOkIndex);
}
