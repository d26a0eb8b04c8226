// Single-line edit fields: typed text, caret keys, selection, limits and notifications.
#include <cstring>
#include <string>

#include "ControlTestBase.h"

using namespace controls_test;

namespace {

// Each test starts with the focus in kEdit and an empty note list, so what it counts comes from
// its own typing and messages.
class EditTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        m_edit = Item(kEdit);
        ASSERT_NE(nullptr, m_edit);
        SetFocus(m_edit);
        Pump(m_dialog);
        // Cleared after the pump, because taking the focus sends the dialog an EN_SETFOCUS that
        // would otherwise stay among the notes.
        Rec().notes.clear();
    }
    std::string Text() const
    {
        char buffer[256] = {};
        GetWindowTextA(m_edit, buffer, sizeof buffer);
        return buffer;
    }
    // Both ends come back through the pointers as full DWORDs, since the message's return value
    // has only 16 bits for each. With nothing selected the two are equal and give the caret.
    std::pair<DWORD, DWORD> Sel() const
    {
        DWORD start = 0, end = 0;
        SendMessageA(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    HWND m_edit = NULL;
};

}  // namespace

TEST_F(EditTest, TypedTextRoundTripsAndEachChangeNotifies)
{
    TypeText(m_dialog, "12.5");
    EXPECT_EQ("12.5", Text());
    // One EN_CHANGE for each of the four characters, not one for the whole string.
    EXPECT_EQ(4u, Rec().Commands(kEdit, EN_CHANGE).size());
    EXPECT_EQ(m_edit, Rec().Commands(kEdit, EN_CHANGE)[0].Control());
    EXPECT_EQ(4, GetWindowTextLengthA(m_edit));
    EXPECT_EQ(std::make_pair(4u, 4u), Sel());

    PressKey(m_dialog, VK_BACK);  // WM_CHAR '\b' from the key's translation
    EXPECT_EQ("12.", Text());
    PressKey(m_dialog, VK_HOME);
    TypeText(m_dialog, "-");
    EXPECT_EQ("-12.", Text());
    // Typing "-" at the start left the caret at 1, so Delete takes the '1' after it and "-12."
    // becomes "-2.".
    PressKey(m_dialog, VK_DELETE);
    EXPECT_EQ("-2.", Text());
    PressKey(m_dialog, VK_END);
    // End puts the caret at 3 and Left at 2, just before the dot, so the '5' goes between '2' and
    // '.'.
    PressKey(m_dialog, VK_LEFT);
    TypeText(m_dialog, "5");
    EXPECT_EQ("-25.", Text());
    EXPECT_TRUE(SendMessageA(m_edit, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(Rec().Commands(IDOK, BN_CLICKED).empty());
}

TEST_F(EditTest, ShiftSelectsAndTypingReplacesTheSelection)
{
    SetWindowTextA(m_edit, "1.000000");
    EXPECT_EQ(std::make_pair(0u, 0u), Sel()) << "WM_SETTEXT puts the caret at the start";
    // Text set by the program clears the modify flag; only editing by the user raises it, as the
    // typing test checks.
    EXPECT_FALSE(SendMessageA(m_edit, EM_GETMODIFY, 0, 0));
    PressKey(m_dialog, VK_RIGHT);
    PressKeyWithShift(m_dialog, VK_END);
    // Right moves the caret to 1 and Shift+End extends from there to the length, 8. The '5' then
    // replaces those seven characters, leaving "15".
    EXPECT_EQ(std::make_pair(1u, 8u), Sel());
    TypeText(m_dialog, "5");
    EXPECT_EQ("15", Text());

    // 0 and -1 select everything, and EM_GETSEL reports the real end, 2, rather than the -1.
    SendMessageA(m_edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(std::make_pair(0u, 2u), Sel());
    TypeText(m_dialog, "2");
    EXPECT_EQ("2", Text());

    SendMessageA(m_edit, EM_SETSEL, 0, -1);
    // With a selection, Backspace removes all of it and not just one character.
    PressKey(m_dialog, VK_BACK);
    EXPECT_EQ("", Text());
}

TEST_F(EditTest, MouseSetsTheCaretAndDragSelects)
{
    SetWindowTextA(m_edit, "0123456789");
    RECT r = {};
    GetClientRect(m_edit, &r);
    // ES_RIGHT: the text ends at the right edge, so the far left lies before the text.
    SendMessageA(m_edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, r.bottom / 2));
    // The press fixed the anchor at 0. Moving with the button down carries the other end past the
    // last digit, which gives 0 to 10.
    SendMessageA(m_edit, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right - 1, r.bottom / 2));
    SendMessageA(m_edit, WM_LBUTTONUP, 0, MAKELPARAM(r.right - 1, r.bottom / 2));
    EXPECT_EQ(std::make_pair(0u, 10u), Sel());
    TypeText(m_dialog, "x");
    EXPECT_EQ("x", Text());
}

TEST_F(EditTest, LimitsAndShortBuffersNeverOverflow)
{
    SendMessageA(m_edit, EM_LIMITTEXT, 5, 0);
    TypeText(m_dialog, "1234567");
    EXPECT_EQ("12345", Text());
    EXPECT_FALSE(Rec().Commands(kEdit, EN_MAXTEXT).empty());

    char small[4];
    memset(small, 'Z', sizeof small);
    // The size counts the terminator: of 3 bytes, two hold "12" and the third the zero, so
    // small[3] keeps its 'Z'.
    EXPECT_EQ(2, GetWindowTextA(m_edit, small, 3));
    EXPECT_STREQ("12", small);
    EXPECT_EQ('Z', small[3]) << "nothing written past the given size";
    // With no room even for a terminator, nothing is copied and the count is 0.
    EXPECT_EQ(0, SendMessageA(m_edit, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)));

    SendMessageA(m_edit, EM_SETREADONLY, TRUE, 0);
    TypeText(m_dialog, "9");
    PressKey(m_dialog, VK_BACK);
    EXPECT_EQ("12345", Text()) << "a read-only field refuses typing";
}

TEST_F(EditTest, WithoutAutoScrollTypingStopsAtTheFieldsWidth)
{
    struct Case { DWORD style; bool keepsAll; } cases[] = {
        {ES_LEFT, false},
        {ES_LEFT | ES_AUTOHSCROLL, true},
        {ES_RIGHT, false},
    };
    const std::string typed = "12345678901234567890";
    for (const Case& c : cases) {
        // A 40 pixel field is too narrow for the 20 digits, so only the style decides whether they
        // are all kept.
        HWND narrow = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | c.style, 5, 5, 40, 20,
                                      m_dialog, reinterpret_cast<HMENU>(500), GetModuleHandleA(NULL), NULL);
        ASSERT_NE(nullptr, narrow);
        SendMessageA(narrow, WM_SETFONT, SendMessageA(m_dialog, WM_GETFONT, 0, 0), FALSE);
        SetFocus(narrow);
        TypeText(m_dialog, typed.c_str());
        char text[64] = {};
        GetWindowTextA(narrow, text, sizeof text);
        if (c.keepsAll) {
            EXPECT_EQ(typed, text);
        } else {
            EXPECT_GT(strlen(text), 2u) << "some characters fit";
            EXPECT_LT(strlen(text), typed.size()) << "the rest is refused";
            // The text must be a prefix of what was typed: later characters are refused, and
            // earlier ones are not pushed out to make room.
            EXPECT_EQ(0, typed.compare(0, strlen(text), text));
        }
        DestroyWindow(narrow);
    }
}
