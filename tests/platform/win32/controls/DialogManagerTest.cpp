// Dialogs from templates: pixel rectangles, modal and modeless life, keyboard navigation.
#include <string>

#include "DialogFixture.h"
#include "TestDialogs.h"

using namespace controls_test;

namespace {

HINSTANCE Module()
{
    return GetModuleHandleA(NULL);
}

// The dialog font's base units, measured here with the GDI as the home platform defines
// them: a quarter of the average width of the 52 letters, an eighth of the height.
SIZE MeasureShellDlgUnits()
{
    // A height of -11 asks for an 11 pixel em, which is 8 points at 96 dpi.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Shell Dlg");
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE letters = {};
    TEXTMETRICA tm = {};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
    GetTextMetricsA(dc, &tm);
    // A font must not be deleted while selected into a device context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    // Dividing by 26 gives twice the average width, and adding one before halving rounds it: a
    // total of 286 gives 11, then 6. The result holds the full units; callers divide by 4 and 8.
    return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

RECT ClientRectOf(HWND dialog, HWND control)
{
    RECT r = {};
    GetWindowRect(control, &r);
    // A RECT is laid out as two POINTs, so both corners are converted from screen to client
    // coordinates in one call.
    MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// SetUp creates only the owner. Each test opens the dialog itself, so it can change the recorder's
// answers before WM_INITDIALOG arrives.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rec() = Recorder{};
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
    }
    void TearDown() override
    {
        // Only modeless dialogs are stored here; a test that runs a modal one leaves the handle
        // null.
        if (m_dialog && IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        DestroyWindow(m_owner);
        Pump(NULL);
    }
    HWND OpenModeless()
    {
        m_dialog = CreateDialogParamA(Module(), MAKEINTRESOURCEA(kAllControlsDialog), m_owner, RecordingProc, 0);
        return m_dialog;
    }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

    HWND m_owner = NULL;
    HWND m_dialog = NULL;
};

}  // namespace

TEST_F(DialogTest, TemplateControlsGetThePixelRectanglesOfTheFontsBaseUnits)
{
    SIZE units = MeasureShellDlgUnits();
    // A range rather than fixed numbers, because the face behind "MS Shell Dlg" depends on the
    // system. It also catches a failed measurement, which would make later comparisons
    // meaningless.
    ASSERT_GE(units.cx, 5) << "an 8 pt sans face averages 5 to 7 pixels";
    ASSERT_LE(units.cx, 7);
    ASSERT_GE(units.cy, 12);
    ASSERT_LE(units.cy, 16);
    ASSERT_NE(nullptr, OpenModeless());

    RECT client = {};
    GetClientRect(m_dialog, &client);
    // The template size covers the client area, not the frame. With units of 6 by 13, 267 by 138
    // becomes 401 by 224, as MulDiv rounds 400.5 up.
    EXPECT_EQ(MulDiv(267, units.cx, 4), client.right);
    EXPECT_EQ(MulDiv(138, units.cy, 8), client.bottom);

    // Expected values come from the template the dialog was built from, so a changed layout needs
    // no change here.
    for (const win32res::DialogItem& item : AllControlsTemplate().items) {
        HWND control = Item(item.id);
        ASSERT_NE(nullptr, control) << "control " << item.id;
        RECT r = ClientRectOf(m_dialog, control);
        EXPECT_EQ(MulDiv(item.x, units.cx, 4), r.left) << "control " << item.id;
        EXPECT_EQ(MulDiv(item.y, units.cy, 8), r.top) << "control " << item.id;
        // Width is converted on its own, not as the difference of two converted edges, which could
        // differ by a pixel through rounding.
        EXPECT_EQ(MulDiv(item.cx, units.cx, 4), r.right - r.left) << "control " << item.id;
        if (item.id == kCombo) {
            // A drop-down list is as tall as its field; the template height is the list's.
            EXPECT_LT(r.bottom - r.top, MulDiv(item.cy, units.cy, 8));
            EXPECT_GE(r.bottom - r.top, units.cy);
            RECT dropped = {};
            SendMessageA(control, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
            EXPECT_EQ(MulDiv(item.cy, units.cy, 8), dropped.bottom - dropped.top);
        } else {
            EXPECT_EQ(MulDiv(item.cy, units.cy, 8), r.bottom - r.top) << "control " << item.id;
        }
    }

    // All four values are coordinates, not sizes: with units of 6 by 13, left 90 becomes 135 and
    // bottom 115 becomes 187.
    RECT mapped = {90, 15, 195, 115};
    ASSERT_TRUE(MapDialogRect(m_dialog, &mapped));
    EXPECT_EQ(MulDiv(90, units.cx, 4), mapped.left);
    EXPECT_EQ(MulDiv(115, units.cy, 8), mapped.bottom);
    RECT bad = {};
    EXPECT_FALSE(MapDialogRect(m_owner, &bad)) << "not a dialog";
}

TEST_F(DialogTest, ItemFunctionsFindControlsByIdAndFailCleanly)
{
    ASSERT_NE(nullptr, OpenModeless());
    HWND edit = Item(kEdit);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(kEdit, GetDlgCtrlID(edit));
    EXPECT_EQ(m_dialog, GetParent(edit));
    EXPECT_EQ(nullptr, GetDlgItem(m_dialog, 4711));

    EXPECT_TRUE(SetDlgItemTextA(m_dialog, kValueLabel, "3.01 m"));
    // Starts non-empty, so the later check for an empty string proves that the failing call wrote
    // to the buffer.
    char text[32] = "x";
    EXPECT_EQ(6u, GetDlgItemTextA(m_dialog, kValueLabel, text, sizeof text));
    EXPECT_STREQ("3.01 m", text);
    EXPECT_EQ(0u, GetDlgItemTextA(m_dialog, 4711, text, sizeof text));
    EXPECT_STREQ("", text) << "a missing item empties the buffer";
    EXPECT_FALSE(SetDlgItemTextA(m_dialog, 4711, "x"));

    // Surrounding blanks are accepted. A minus sign without isSigned, trailing letters, empty text
    // and a number beyond 32 bits each give 0 with the flag FALSE.
    struct IntCase { const char* text; BOOL isSigned; BOOL ok; UINT value; } ints[] = {
        {"42", FALSE, TRUE, 42}, {" -7 ", TRUE, TRUE, static_cast<UINT>(-7)}, {"-7", FALSE, FALSE, 0},
        {"12a", TRUE, FALSE, 0}, {"", TRUE, FALSE, 0}, {"99999999999", TRUE, FALSE, 0},
    };
    for (const IntCase& c : ints) {
        SetDlgItemTextA(m_dialog, kEdit, c.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails both kinds of
        // case.
        BOOL ok = -1;
        EXPECT_EQ(c.value, GetDlgItemInt(m_dialog, kEdit, &ok, c.isSigned)) << "'" << c.text << "'";
        EXPECT_EQ(c.ok, ok) << "'" << c.text << "'";
    }
    EXPECT_TRUE(SetDlgItemInt(m_dialog, kEdit, static_cast<UINT>(-12), TRUE));
    GetDlgItemTextA(m_dialog, kEdit, text, sizeof text);
    EXPECT_STREQ("-12", text);

    // CB_ADDSTRING answers with the new item's index, hence 0 and then 1.
    EXPECT_EQ(0, SendDlgItemMessageA(m_dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")));
    EXPECT_EQ(1, SendDlgItemMessageA(m_dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("y")));
    EXPECT_EQ(2, SendDlgItemMessageA(m_dialog, kCombo, CB_GETCOUNT, 0, 0));
    // A missing control answers 0, just like an empty list; the count of 2 above shows that a real
    // answer differs.
    EXPECT_EQ(0, SendDlgItemMessageA(m_dialog, 4711, CB_GETCOUNT, 0, 0)) << "no such item";
}

TEST_F(DialogTest, ModelessDialogShowsFocusesFirstTabStopAndEndDialogOnlyHides)
{
    ASSERT_NE(nullptr, OpenModeless());
    EXPECT_TRUE(IsWindowVisible(m_dialog));
    // Returning TRUE from WM_INITDIALOG lets the dialog manager place the focus, and the combo box
    // is the first tab stop.
    EXPECT_EQ(Item(kCombo), GetFocus()) << "WM_INITDIALOG returned TRUE";

    SetDlgItemTextA(m_dialog, kEdit, "kept");
    EXPECT_TRUE(EndDialog(m_dialog, IDOK));
    EXPECT_TRUE(IsWindow(m_dialog));
    EXPECT_FALSE(IsWindowVisible(m_dialog));
    // Showing the window again is enough to reuse it, because ending a modeless dialog destroys
    // nothing.
    ShowWindow(m_dialog, SW_SHOW);
    char text[16] = {};
    GetDlgItemTextA(m_dialog, kEdit, text, sizeof text);
    EXPECT_STREQ("kept", text) << "window and controls survive EndDialog";

    EXPECT_FALSE(EndDialog(m_owner, 1)) << "not a dialog";
}

TEST_F(DialogTest, InitDialogReturningFalseLeavesTheFocusAlone)
{
    // Must be set before the dialog opens, since WM_INITDIALOG is sent during creation.
    Rec().initResult = FALSE;
    SetFocus(m_owner);
    ASSERT_NE(nullptr, OpenModeless());
    HWND focus = GetFocus();
    EXPECT_NE(Item(kCombo), focus);
    // The focus may be null or stay with another window; it just must not be inside the dialog.
    EXPECT_FALSE(focus && IsChild(m_dialog, focus));
}

TEST_F(DialogTest, CloseBoxAndEscapeSendCancelEnterSendsTheDefaultButton)
{
    // Several keys follow one another here, so the first cancel must not end the dialog.
    Rec().endOnCommand = false;
    ASSERT_NE(nullptr, OpenModeless());

    // The close command becomes a WM_COMMAND with IDCANCEL that also carries the Cancel button's
    // handle, as a real click would.
    SendMessageA(m_dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_EQ(1u, Rec().Commands(IDCANCEL, BN_CLICKED).size());
    EXPECT_EQ(Item(IDCANCEL), Rec().Commands(IDCANCEL, BN_CLICKED)[0].Control());

    SetFocus(Item(kEdit));
    PressKey(m_dialog, VK_ESCAPE);
    // Notes accumulate through the test, so the Cancel count climbs: 1 from the close box, 2 after
    // Escape, 3 after Enter on the button, 4 after the default changes.
    EXPECT_EQ(2u, Rec().Commands(IDCANCEL, BN_CLICKED).size());

    PressKey(m_dialog, VK_RETURN);
    ASSERT_EQ(1u, Rec().Commands(IDOK, BN_CLICKED).size()) << "Enter in an edit field presses the default";
    EXPECT_EQ(Item(IDOK), Rec().Commands(IDOK, BN_CLICKED)[0].Control());

    SetFocus(Item(IDCANCEL));
    PressKey(m_dialog, VK_RETURN);
    EXPECT_EQ(3u, Rec().Commands(IDCANCEL, BN_CLICKED).size()) << "Enter on a push button presses it";
    EXPECT_EQ(1u, Rec().Commands(IDOK, BN_CLICKED).size());
    EXPECT_TRUE(SendMessageA(Item(IDCANCEL), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
        << "the focused push button shows as the default";
    // Only one button may show as the default, so OK gives up the style while Cancel has the
    // focus.
    EXPECT_FALSE(SendMessageA(Item(IDOK), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);

    SendMessageA(m_dialog, DM_SETDEFID, IDCANCEL, 0);
    // The reply packs the button's id in the low word and the DC_HASDEFID marker in the high word.
    EXPECT_EQ(MAKELRESULT(IDCANCEL, DC_HASDEFID), SendMessageA(m_dialog, DM_GETDEFID, 0, 0));
    // The focus leaves the push button first; there Enter would press Cancel whatever the default
    // id is.
    SetFocus(Item(kEdit));
    PressKey(m_dialog, VK_RETURN);
    EXPECT_EQ(4u, Rec().Commands(IDCANCEL, BN_CLICKED).size()) << "Enter follows DM_SETDEFID";
}

TEST_F(DialogTest, TabAndShiftTabVisitEnabledTabStopsInTemplateOrder)
{
    ASSERT_NE(nullptr, OpenModeless());
    // Only the first radio button is listed, because a group counts as one tab stop. The combo box
    // appears again at the end to check the wrap, so nine entries mean eight presses.
    const int order[] = {kCombo, kRadioOne, kCheck, kEdit, kVertTrackbar, kHorzTrackbar, IDOK, IDCANCEL, kCombo};
    ASSERT_EQ(Item(kCombo), GetFocus());
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i) {
        PressKey(m_dialog, VK_TAB);
        EXPECT_EQ(Item(order[i]), GetFocus()) << "after tab " << i << " expected control " << order[i];
    }
    PressKeyWithShift(m_dialog, VK_TAB);
    EXPECT_EQ(Item(IDCANCEL), GetFocus()) << "Shift+Tab goes back, wrapping";

    // A checked radio button becomes its group's tab stop.
    CheckRadioButton(m_dialog, kRadioOne, kRadioTwo, kRadioTwo);
    // The radio buttons come right after the combo box, so one Tab shows which of them stands for
    // the group.
    SetFocus(Item(kCombo));
    PressKey(m_dialog, VK_TAB);
    EXPECT_EQ(Item(kRadioTwo), GetFocus());

    // Without a starting control the search yields the first tab stop; without a dialog it yields
    // null.
    EXPECT_EQ(Item(kCombo), GetNextDlgTabItem(m_dialog, NULL, FALSE));
    EXPECT_EQ(nullptr, GetNextDlgTabItem(NULL, NULL, FALSE));
}

TEST_F(DialogTest, TabIntoAnEditFieldSelectsItsText)
{
    ASSERT_NE(nullptr, OpenModeless());
    SetDlgItemTextA(m_dialog, kEdit, "1.5");
    // The check box is the tab stop just before the edit field, so one Tab enters it.
    SetFocus(Item(kCheck));
    PressKey(m_dialog, VK_TAB);
    ASSERT_EQ(Item(kEdit), GetFocus());
    // 9 cannot be a position in a three-character text, so the message must have written both
    // values. 0 to 3 then means everything is selected.
    DWORD start = 9, end = 9;
    SendMessageA(Item(kEdit), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(3u, end);
}

TEST_F(DialogTest, ArrowKeysMoveInsideARadioGroupAndChooseTheButton)
{
    ASSERT_NE(nullptr, OpenModeless());
    CheckRadioButton(m_dialog, kRadioOne, kRadioTwo, kRadioOne);
    SetFocus(Item(kRadioOne));
    // One arrow key does three things: it moves the focus, checks the new button while clearing
    // the old one, and notifies the dialog as a click would.
    PressKey(m_dialog, VK_DOWN);
    EXPECT_EQ(Item(kRadioTwo), GetFocus());
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, kRadioTwo));
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(m_dialog, kRadioOne));
    EXPECT_EQ(1u, Rec().Commands(kRadioTwo, BN_CLICKED).size());
    PressKey(m_dialog, VK_DOWN);
    EXPECT_EQ(Item(kRadioOne), GetFocus()) << "the group wraps; the check box starts a new group";
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, kRadioOne));
}

TEST_F(DialogTest, MnemonicOfALabelFocusesTheNextControl)
{
    ASSERT_NE(nullptr, OpenModeless());
    SetFocus(Item(IDOK));
    // Bit 29 of lParam says that Alt is held. The message is posted so that Pump passes it through
    // IsDialogMessageA, where mnemonics are handled.
    PostMessageA(Item(IDOK), WM_SYSCHAR, 'l', 0x20000000);
    Pump(m_dialog);
    EXPECT_EQ(Item(kCombo), GetFocus()) << "&Label: hands the focus to the combo box after it";
    PostMessageA(GetFocus(), WM_SYSCHAR, 't', 0x20000000);
    Pump(m_dialog);
    // On a radio button the mnemonic also chooses it, unlike on a label, which only passes the
    // focus on.
    EXPECT_EQ(Item(kRadioTwo), GetFocus());
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, kRadioTwo));
}

namespace {

// Carries the chosen action into ModalProc and its observations back out. The defaults of
// ownerEnabledInside and paintsBeforeTheAnswer are values the tests reject, so a command that
// never arrives is noticed.
struct ModalRun {
    HWND owner = NULL;
    BOOL ownerEnabledInside = TRUE;
    HWND dialog = NULL;
    WPARAM initFocus = 0;
    LPARAM initParam = 0;
    RECT placed = {};
    int paints = 0;
    int paintsBeforeTheAnswer = -1;
    enum class Action { EndWith4242, PressEscape, CloseBox, Quit, Destroy } action = Action::EndWith4242;
};
// ModalProc uses this without a null check, so it must point to a live run for as long as the
// dialog exists. The creation parameter cannot carry it, as that value is itself being tested.
ModalRun* s_run = nullptr;

// Plays the user. On WM_INITDIALOG it notes what it was given and posts one action; the command
// that results records the dialog's state and then ends or destroys it.
INT_PTR CALLBACK ModalProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        s_run->dialog = dialog;
        s_run->initFocus = wParam;
        s_run->initParam = lParam;
        GetWindowRect(dialog, &s_run->placed);
        // The actions are posted, not carried out here, so they are handled by the modal loop once
        // it runs rather than during creation.
        switch (s_run->action) {
        case ModalRun::Action::EndWith4242: PostMessageA(dialog, WM_COMMAND, IDOK, 0); break;
        case ModalRun::Action::PressEscape: PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 1); break;
        case ModalRun::Action::CloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case ModalRun::Action::Quit: PostQuitMessage(7); break;
        case ModalRun::Action::Destroy: PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); break;
        }
        return TRUE;
    case WM_PAINT:
        ++s_run->paints;
        // Counts only; FALSE leaves the actual painting to the default handling.
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;  // the controls' focus notifications
        // Taken before the dialog ends, while the owner should still be disabled.
        s_run->paintsBeforeTheAnswer = s_run->paints;
        s_run->ownerEnabledInside = IsWindowEnabled(s_run->owner);
        if (s_run->action == ModalRun::Action::Destroy)
            DestroyWindow(dialog);  // a mistake the dialog manager must survive
        else
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 4242 : LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

TEST_F(DialogTest, ModalDialogReturnsTheEndDialogValueAndReenablesItsOwner)
{
    // Escape and the close box both arrive as IDCANCEL, which ModalProc passes on unchanged; OK is
    // turned into 4242, a value no button id supplies. Destroying the window sets no result, so
    // the call returns -1.
    struct Case { ModalRun::Action action; INT_PTR result; } cases[] = {
        {ModalRun::Action::EndWith4242, 4242},
        {ModalRun::Action::PressEscape, IDCANCEL},
        {ModalRun::Action::CloseBox, IDCANCEL},
        {ModalRun::Action::Destroy, -1},
    };
    for (const Case& c : cases) {
        ModalRun run;
        run.owner = m_owner;
        run.action = c.action;
        // Set before the call, because DialogBoxIndirectParamA returns only when the dialog has
        // ended and every message arrives in between.
        s_run = &run;
        INT_PTR result = DialogBoxIndirectParamA(Module(), &ModalTemplate(), m_owner, ModalProc, 1234);
        s_run = nullptr;
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(1234, run.initParam) << "WM_INITDIALOG carries the creation parameter";
        EXPECT_EQ(GetDlgItem(run.dialog, kCombo), reinterpret_cast<HWND>(run.initFocus)) << "and the first tab stop";
        int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
        // Halving odd sizes can shift the centre, so one pixel of difference is allowed.
        EXPECT_NEAR(screenW / 2, (run.placed.left + run.placed.right) / 2, 1) << "DS_CENTER";
        EXPECT_NEAR(screenH / 2, (run.placed.top + run.placed.bottom) / 2, 1) << "DS_CENTER";
        EXPECT_FALSE(run.ownerEnabledInside) << "the owner is disabled while the dialog runs";
        EXPECT_GT(run.paintsBeforeTheAnswer, 0) << "the dialog paints before its loop takes the posted answer";
        // Checked for each way of ending, as an owner left disabled would no longer take input.
        EXPECT_TRUE(IsWindowEnabled(m_owner));
        EXPECT_FALSE(IsWindow(run.dialog)) << "the modal dialog is destroyed when it ends";
    }
}

TEST_F(DialogTest, ModalDialogEndsOnQuitAndPassesTheQuitOn)
{
    ModalRun run;
    run.owner = m_owner;
    run.action = ModalRun::Action::Quit;
    s_run = &run;
    DialogBoxIndirectParamA(Module(), &ModalTemplate(), m_owner, ModalProc, 0);
    s_run = nullptr;
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    MSG msg = {};
    // The modal loop has already taken WM_QUIT once to end itself, and the outer loop still needs
    // it. Removing it here also keeps it out of TearDown's pump.
    ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT is posted again";
    EXPECT_EQ(7u, msg.wParam);
}

TEST_F(DialogTest, MissingTemplatesFailWithoutTouchingTheOwner)
{
    // The modal call reports a missing template as -1, the modeless ones as a null window.
    EXPECT_EQ(-1, DialogBoxParamA(Module(), MAKEINTRESOURCEA(999), m_owner, RecordingProc, 0));
    EXPECT_TRUE(IsWindowEnabled(m_owner));
    EXPECT_EQ(nullptr, CreateDialogParamA(Module(), MAKEINTRESOURCEA(999), m_owner, RecordingProc, 0));
    EXPECT_EQ(nullptr, CreateDialogIndirectParamA(Module(), nullptr, m_owner, RecordingProc, 0));
}

TEST(CommonControls, InitRegistersTheTrackbarAndRefusesWhatIsNotThere)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&icc));
    WNDCLASSA wc = {};
    EXPECT_TRUE(GetClassInfoA(NULL, TRACKBAR_CLASSA, &wc));
    // The size member is how the function recognises the structure, so a wrong one is refused even
    // though the requested class exists.
    INITCOMMONCONTROLSEX badSize = {3, ICC_BAR_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&badSize));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    INITCOMMONCONTROLSEX listView = {sizeof icc, ICC_LISTVIEW_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&listView)) << "no list view in this stand-in";
}
