// Keyboard state follows the messages taken from the queue; Alt makes system keys;
// TranslateMessage makes characters.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/Host.h"
#include "keyboard.h"
#include "window_test_support.h"

namespace {

using win32::host::KeyInput;

// Feeds key presses through the host's KeyInput and checks what the message queue then yields:
// when key state changes, which keys arrive as system keys, and which characters TranslateMessage
// makes. SetUp gives each test a focused window, an emptied queue and a cleared log, so the
// messages a test takes come from its own input. The tests release the keys they press, directly
// or through ReleaseHeldKeys, so that no held key leaks into the next test. Where Alt is involved
// they take messages without dispatching them.
class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 100);
        ASSERT_NE(window, nullptr);
        SetFocus(window);
        // Creating, showing and focusing a window can queue messages; they are drained here so
        // that the first message a test takes is one it caused.
        test::PumpAll();
        test::Log().clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        test::PumpAll();
    }
    // GetKeyboardState fills one byte per virtual key: 0x80 means down and 0x01 is the toggle bit,
    // so a toggled key that is up reads 0x01 and gives false here.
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
    // The down bit is the top bit of a signed SHORT, so a key that is down makes the value
    // negative.
    EXPECT_TRUE(GetKeyState(VK_UP) < 0);

    KeyInput(VK_UP, false);
    test::PumpAll();
    GetKeyboardState(state);
    EXPECT_FALSE(Down(state, VK_UP));
    EXPECT_FALSE(GetAsyncKeyState(VK_UP) & 0x8000);
}

TEST_F(Keyboard, PressAndReleaseBothTakenLeaveTheKeyUpAndEachPressTogglesTheLowBit)
{
    // The toggle may start either way, so only changes from this value are checked: starting at 0,
    // the first press gives 1 and the second gives 0 again.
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
    // Kept in queue order. A key released while Alt is down comes as WM_SYSKEYUP, so both release
    // messages are collected.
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
    // Alt was the last key pressed with nothing after it, so an ordinary release would count as
    // Alt alone; the releases made here must not carry that flag.
    win32::host::ReleaseHeldKeys();
    using Release = std::pair<WPARAM, bool>;
    // The order matters in this comparison: Alt's release comes before that of the arrow, although
    // the arrow was pressed first.
    EXPECT_EQ(TakeReleases(), (std::vector<Release>{{VK_MENU, false}, {VK_UP, false}}));
    for (int key : {VK_MENU, VK_UP})
        EXPECT_FALSE(GetAsyncKeyState(key) & 0x8000) << key;
    win32::host::ReleaseHeldKeys();
    EXPECT_TRUE(TakeReleases().empty()) << "nothing is down any more";

    // Alt pressed alone later still opens the menu on its release.
    KeyInput(VK_MENU, true);
    KeyInput(VK_MENU, false);
    EXPECT_EQ(TakeReleases(), (std::vector<Release>{{VK_MENU, true}}));
}

// One key pressed while the held keys are down. altFlag is the expected KF_ALTDOWN bit, kept apart
// from the message because F10 is a system key without Alt, and Ctrl+Alt gives a plain WM_KEYDOWN.
struct SystemKeyCase {
    const char* name;
    std::vector<UINT> held;
    UINT key;
    UINT expected;
    bool altFlag;
};

TEST_F(Keyboard, AltCombinationsAndF10ArriveAsSystemKeys)
{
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
        // The filter lets only keyboard messages through. For Ctrl+Alt+A the first one taken is
        // Ctrl's, and the loop below goes on past Alt's to A's.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << c.name;
        // Drain the modifiers' own messages first.
        while (msg.wParam != c.key && PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        }
        // If the key never arrives, the loop stops with the last modifier message still in msg,
        // and this check reports it.
        EXPECT_EQ(msg.wParam, WPARAM(c.key)) << c.name;
        EXPECT_EQ(msg.message, c.expected) << c.name;
        EXPECT_EQ((HIWORD(msg.lParam) & KF_ALTDOWN) != 0, c.altFlag) << c.name;
        KeyInput(c.key, false);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            KeyInput(*it, false);
        // Take the rest without dispatching, so Alt alone never opens anything.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

struct CharCase {
    const char* name;
    std::vector<UINT> held;
    UINT key;
    UINT message;    // WM_CHAR, WM_SYSCHAR, or 0 for none
    WPARAM character;
};

TEST_F(Keyboard, TranslateMessageMakesTheCharacterOfTheKeyAndItsModifiers)
{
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
        for (UINT key : c.held)
            KeyInput(key, true);
        // The whole sequence, releases included, is queued before a message is taken. Shift is
        // therefore already up by the time A is translated, and 'A' comes out only if translation
        // uses the state as of the message taken.
        KeyInput(c.key, true);
        KeyInput(c.key, false);
        for (auto it = c.held.rbegin(); it != c.held.rend(); ++it)
            KeyInput(*it, false);
        test::Log().clear();
        MSG msg{};
        std::vector<MSG> characters;
        // TranslateMessage puts the character into the same queue, so a later round of this loop
        // takes it. For Ctrl+C that is character 3, C being the third letter.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
                characters.push_back(msg);
            else
                TranslateMessage(&msg);  // not dispatched: Alt alone would open the menu loop
        }
        // Leaves before characters[0] is read, since the list is empty in these cases.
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

}  // namespace
