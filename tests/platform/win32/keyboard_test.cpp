// Keyboard state follows the messages taken from the queue; Alt makes system keys;
// TranslateMessage makes characters; keys go to the window focused when they are taken.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <tuple>
#include <vector>

#include "host/Host.h"
#include "keyboard.h"
#include "window_test_support.h"

namespace {

using win32::host::KeyInput;

// Feeds key input straight into the host layer, takes the resulting messages from the queue, and
// checks the message kind, the key state and the window each one reaches. The fixtures give every
// test a focused window that records what it receives, with the queue drained and the log empty.
// Tests either pump the queue or take messages by hand, the latter where dispatching a lone Alt
// would open a menu. Key state outlives a single test, so each one releases the keys it pressed
// and takes those releases before it ends.
class Keyboard : public ::testing::Test {
protected:
    // Creating and focusing the window makes messages of its own; pumping and then clearing the
    // log leaves only what the test's input causes.
    void SetUp() override
    {
        window = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 100);
        ASSERT_NE(window, nullptr);
        SetFocus(window);
        test::PumpAll();
        test::Log().clear();
    }
    // The last pump takes whatever is still queued, so that it cannot turn up in the next test.
    void TearDown() override
    {
        DestroyWindow(window);
        test::PumpAll();
    }
    // The high bit of a state byte means held and the low bit is the toggle: 0x81 is down, 0x01 is
    // up but toggled on.
    static bool Down(const BYTE* state, int key) { return state[key] & 0x80; }
    HWND window = nullptr;
};

TEST_F(Keyboard, StateChangesWhenTheMessageIsTakenNotWhenTheKeyArrives)
{
    BYTE state[256];
    KeyInput(VK_UP, true);
    EXPECT_TRUE(GetAsyncKeyState(VK_UP) & 0x8000) << "the asynchronous state follows the input";
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_FALSE(Down(state, VK_UP)) << "nothing taken yet";

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    GetKeyboardState(state);
    EXPECT_FALSE(Down(state, VK_UP)) << "peeking does not take";
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(msg.wParam, WPARAM(VK_UP));
    GetKeyboardState(state);
    EXPECT_TRUE(Down(state, VK_UP));
    // GetKeyState returns a signed 16-bit value whose top bit is the held flag, so a held key
    // reads as negative.
    EXPECT_TRUE(GetKeyState(VK_UP) < 0);

    KeyInput(VK_UP, false);
    test::PumpAll();
    GetKeyboardState(state);
    EXPECT_FALSE(Down(state, VK_UP));
    EXPECT_FALSE(GetAsyncKeyState(VK_UP) & 0x8000);
}

TEST_F(Keyboard, PressAndReleaseBothTakenLeaveTheKeyUpAndEachPressTogglesTheLowBit)
{
    // Caps Lock may already be on, so the low bit is compared with its starting value instead of
    // with 0. From 0 it goes to 1 after the first press and back to 0 after the second.
    const SHORT before = GetKeyState(VK_CAPITAL);
    KeyInput(VK_CAPITAL, true);
    KeyInput(VK_CAPITAL, false);
    test::PumpAll();
    EXPECT_FALSE(GetKeyState(VK_CAPITAL) & 0x8000);
    EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, before & 1);
    KeyInput(VK_CAPITAL, true);
    KeyInput(VK_CAPITAL, false);
    test::PumpAll();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, before & 1);
}

// The releases taken from the queue: key, and whether Alt's says it was pressed alone.
std::vector<std::pair<WPARAM, bool>> TakeReleases()
{
    // Presses are taken as well but not returned, so the queue is empty afterwards and a second
    // call reports only newer releases.
    std::vector<std::pair<WPARAM, bool>> releases;
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))  // not dispatched: Alt alone opens menus
        if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
            releases.emplace_back(msg.wParam, (HIWORD(msg.lParam) & win32::kAltAloneFlag) != 0);
    return releases;
}

TEST_F(Keyboard, KeysHeldWhenTheKeyboardLeavesTheProgramAreReleasedAndAltOpensNoMenu)
{
    // Alt pressed last and alone, as when Alt+Tab's Tab goes to the window manager.
    KeyInput(VK_UP, true);
    KeyInput(VK_MENU, true);
    win32::host::ReleaseHeldKeys();
    using Release = std::pair<WPARAM, bool>;
    // The releases come in the reverse order of the presses, Alt before Up. Alt's flag is false,
    // so taking its release does not open the menu.
    EXPECT_EQ(TakeReleases(), (std::vector<Release>{{VK_MENU, false}, {VK_UP, false}}));
    for (int key : {VK_MENU, VK_UP})
        EXPECT_FALSE(GetAsyncKeyState(key) & 0x8000) << key;
    win32::host::ReleaseHeldKeys();
    EXPECT_TRUE(TakeReleases().empty()) << "nothing is down any more";

    // Alt pressed alone later still opens the menu on its release.
    KeyInput(VK_MENU, true);
    KeyInput(VK_MENU, false);
    // The flag is set again, which shows that the forced release above left nothing behind that
    // would keep the menu shut.
    EXPECT_EQ(TakeReleases(), (std::vector<Release>{{VK_MENU, true}}));
}

// The keys in held go down in order before key; expected is the message key must then arrive as,
// and altFlag tells whether its lParam has KF_ALTDOWN. The two are separate: F10 is a system key
// with the flag clear.
struct SystemKeyCase {
    const char* name;
    std::vector<UINT> held;
    UINT key;
    UINT expected;
    bool altFlag;
};

TEST_F(Keyboard, AltCombinationsAndF10ArriveAsSystemKeys)
{
    // Ctrl together with Alt gives ordinary keys, because AltGr is reported as that pair and has
    // to type characters.
    const SystemKeyCase cases[] = {
        {"plain Enter", {}, VK_RETURN, WM_KEYDOWN, false},
        {"Alt+Enter", {VK_MENU}, VK_RETURN, WM_SYSKEYDOWN, true},
        {"Alt+Space", {VK_MENU}, VK_SPACE, WM_SYSKEYDOWN, true},
        {"F10", {}, VK_F10, WM_SYSKEYDOWN, false},
        {"Ctrl+Alt+A (AltGr)", {VK_CONTROL, VK_MENU}, 'A', WM_KEYDOWN, false},
        {"Shift+X", {VK_SHIFT}, 'X', WM_KEYDOWN, false},
    };
    for (const SystemKeyCase& c : cases) {
        for (UINT key : c.held)
            KeyInput(key, true);
        test::Log().clear();
        KeyInput(c.key, true);
        MSG msg{};
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << c.name;
        // Drain the modifiers' own messages first.
        while (msg.wParam != c.key && PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        }
        // The loop above also stops when the queue runs out, so this check tells whether the key
        // itself was reached.
        EXPECT_EQ(msg.wParam, WPARAM(c.key)) << c.name;
        EXPECT_EQ(msg.message, c.expected) << c.name;
        EXPECT_EQ((HIWORD(msg.lParam) & KF_ALTDOWN) != 0, c.altFlag) << c.name;
        KeyInput(c.key, false);
        // Modifiers come up in reverse, Alt before Ctrl in the AltGr row. One left down would
        // change the message kind of the next row's key.
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            KeyInput(*it, false);
        // Take the rest without dispatching, so Alt alone never opens anything.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

// Typing key with held down must make exactly one message of this kind, with character in its
// wParam. When message is 0 it must make none, and character is not looked at.
struct CharCase {
    const char* name;
    std::vector<UINT> held;
    UINT key;
    UINT message;    // WM_CHAR, WM_SYSCHAR, or 0 for none
    WPARAM character;
};

TEST_F(Keyboard, TranslateMessageMakesTheCharacterOfTheKeyAndItsModifiers)
{
    // Ctrl turns a letter into its control code: 'C' is 0x43, and 0x43 & 0x1F is 3.
    const CharCase cases[] = {
        {"a", {}, 'A', WM_CHAR, 'a'},
        {"Shift+a", {VK_SHIFT}, 'A', WM_CHAR, 'A'},
        {"Shift+1", {VK_SHIFT}, '1', WM_CHAR, '!'},
        {"Enter", {}, VK_RETURN, WM_CHAR, '\r'},
        {"Escape", {}, VK_ESCAPE, WM_CHAR, 0x1B},
        {"Ctrl+C", {VK_CONTROL}, 'C', WM_CHAR, 3},
        {"Alt+x", {VK_MENU}, 'X', WM_SYSCHAR, 'x'},
        {"F2 makes none", {}, VK_F2, 0, 0},
        {"an arrow makes none", {}, VK_LEFT, 0, 0},
    };
    for (const CharCase& c : cases) {
        // All presses and releases are queued before any is taken. Shift+a can give 'A' only if
        // the modifiers are judged by the messages taken so far, since by the input Shift is
        // already up again.
        for (UINT key : c.held)
            KeyInput(key, true);
        KeyInput(c.key, true);
        KeyInput(c.key, false);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            KeyInput(*it, false);
        test::Log().clear();
        MSG msg{};
        std::vector<MSG> characters;
        // TranslateMessage puts the character into this same queue, so a later turn of the loop
        // collects it. Collected characters are not translated again.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
                characters.push_back(msg);
            else
                TranslateMessage(&msg);  // not dispatched: Alt alone would open the menu loop
        }
        if (c.message == 0) {
            EXPECT_TRUE(characters.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(characters.size(), 1u) << c.name;
        EXPECT_EQ(characters[0].message, c.message) << c.name;
        EXPECT_EQ(characters[0].wParam, c.character) << c.name;
        EXPECT_EQ(characters[0].hwnd, window) << c.name;
    }
}

// Two children of the window, A (focused) and B: keys are typed while A has the focus and
// the focus changes before the program takes them.
class TypedAhead : public Keyboard {
protected:
    // The base SetUp has to come first, since both children need its window as their parent.
    void SetUp() override
    {
        Keyboard::SetUp();
        a = Child(10);
        b = Child(60);
        ASSERT_TRUE(a && b);
        SetFocus(a);
        test::PumpAll();
        test::Log().clear();
    }
    // The child uses the recording class, so its messages land in the same log as the parent's. It
    // goes away with the parent in TearDown.
    HWND Child(int x)
    {
        return CreateWindowExA(0, test::RecordingClass(), "child", WS_CHILD | WS_VISIBLE, x, 10, 40, 40, window,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    using Arrival = std::tuple<HWND, UINT, WPARAM>;
    // The keyboard and mouse messages windows received, in order.
    static std::vector<Arrival> Input()
    {
        // The key range includes WM_CHAR and WM_SYSCHAR, and the mouse range includes the wheel.
        // Focus and paint messages fall outside both and are left out.
        std::vector<Arrival> input;
        for (const test::LoggedMessage& m : test::Log())
            if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
                input.emplace_back(m.hwnd, m.message, m.wParam);
        return input;
    }
    HWND a = nullptr;
    HWND b = nullptr;
};

// change runs after the input is queued and before it is taken; down, up and character are the
// messages the typed X must then arrive as.
struct FocusChangeCase {
    const char* name;
    std::function<HWND(HWND window, HWND a, HWND b)> change;  // returns the window keys reach
    UINT down, up, character;
};

TEST_F(TypedAhead, KeysGoToTheWindowThatHasTheFocusWhenTheyAreTakenInOrderWithTheMouse)
{
    const FocusChangeCase cases[] = {
        {"the focus moves to B", [](HWND, HWND, HWND b) { SetFocus(b); return b; }, WM_KEYDOWN, WM_KEYUP, WM_CHAR},
        {"the focused window goes: the focus falls to its parent",
         [](HWND window, HWND a, HWND) { DestroyWindow(a); return window; }, WM_KEYDOWN, WM_KEYUP, WM_CHAR},
        {"nothing has the focus: the active window gets system keys",
         [](HWND window, HWND, HWND) { SetFocus(nullptr); return window; }, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR},
    };
    POINT free{150, 80};  // in the window's client area, beside both children
    ClientToScreen(window, &free);
    for (const FocusChangeCase& c : cases) {
        // The row that destroys A leaves a dead handle, so the next row needs a new child to
        // focus.
        if (!IsWindow(a))
            a = Child(10);
        SetFocus(a);
        test::PumpAll();
        KeyInput('X', true);
        win32::host::MouseMoveInput(free.x, free.y);
        KeyInput('X', false);
        // Where char is signed this value is negative; the wParam expected below is plain 0xE9,
        // without sign extension.
        win32::host::CharInput(char(0xE9));  // text the host could not make from keys
        win32::host::MouseWheelInput(WHEEL_DELTA, free.x, free.y);
        const HWND target = c.change(window, a, b);
        test::Log().clear();
        test::PumpAll();
        // Five inputs give six messages, because the key press also makes a character. That
        // character comes before the mouse move, although the move was queued first. The move goes
        // to the window under the pointer, while the wheel follows the keys to the target.
        const std::vector<Arrival> expected = {
            {target, c.down, 'X'},      {target, c.character, 'x'}, {window, WM_MOUSEMOVE, 0},
            {target, c.up, 'X'},        {target, WM_CHAR, 0xE9},    {target, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA)},
        };
        EXPECT_EQ(Input(), expected) << c.name;
        EXPECT_TRUE(test::Seen(WM_SYSCOMMAND).empty()) << c.name << ": a letter without Alt is no menu mnemonic";
        EXPECT_FALSE(GetKeyState('X') & 0x8000) << c.name;
    }
}

TEST_F(TypedAhead, FiltersMatchAKeyByTheWindowItWouldGoToNow)
{
    // This single press stays queued through all the focus changes below and is taken only near
    // the end, so each peek shows where it would go at that moment.
    KeyInput('X', true);
    PostMessageA(a, WM_USER, 7, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, UINT(WM_KEYDOWN)) << "A's while A has the focus";

    SetFocus(b);
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER)) << "B's now: A's filter passes over it";
    EXPECT_FALSE(PeekMessageA(&msg, a, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));

    // Without a focus window the press counts as WM_SYSKEYDOWN for the active window. The message
    // filter goes by that kind too, so a search for WM_KEYDOWN finds nothing.
    SetFocus(nullptr);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "a system key without focus";
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, window);
    EXPECT_FALSE(GetKeyState('X') & 0x8000) << "peeked, not taken";

    // The earlier peeks fixed neither window nor kind: the same press is now an ordinary
    // WM_KEYDOWN for B.
    SetFocus(b);
    ASSERT_TRUE(PeekMessageA(&msg, b, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_EQ(msg.wParam, WPARAM('X'));
    EXPECT_TRUE(GetKeyState('X') & 0x8000) << "taken";
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) << "taken once";
    KeyInput('X', false);
    test::PumpAll();
}

TEST_F(TypedAhead, AKeyThatCanGoNowhereWhenTakenIsDroppedAndLeavesNoKeyDown)
{
    // The press is taken while A still has the focus, so only the release is left with nowhere to
    // go.
    KeyInput(VK_UP, true);
    test::PumpAll();
    ASSERT_TRUE(GetKeyState(VK_UP) & 0x8000);
    KeyInput(VK_UP, false);
    win32::host::RequestActivate(window, false);  // the keyboard left: no focus, no active window
    test::Log().clear();
    // Taking the release must update the key state even though no window gets it; otherwise Up
    // would go on reading as held.
    test::PumpAll();
    EXPECT_TRUE(Input().empty()) << "a key released elsewhere reaches no window";
    EXPECT_FALSE(GetKeyState(VK_UP) & 0x8000);
}

}  // namespace
