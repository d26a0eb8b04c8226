// Accelerators turn the shell's keys into WM_COMMAND: Enter, Alt+Enter, Alt+Space, Esc,
// Alt+X, F2; Space alone and other modifiers do nothing; Alt+Space never opens a menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "host/Host.h"
#include "window_test_support.h"

namespace {

using win32::host::KeyInput;

constexpr UINT kAcceleratorTable = 113;  // in the test's resource table (resources_test.cpp)

// One chord: the modifiers go down in list order, then the key is pressed and released. A command
// of 0 means the chord must produce no WM_COMMAND at all.
struct AcceleratorCase {
    const char* name;
    std::vector<UINT> modifiers;
    UINT key;
    WORD command;  // 0: no command
};

TEST(Accelerators, ShellKeysBecomeTheirCommandsAndNothingElseDoes)
{
    HWND window = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 100);
    ASSERT_NE(window, nullptr);
    // Keyboard messages go to the window with the focus; without one, even plain keys arrive as
    // WM_SYS* messages and the cases without Alt would test something else.
    SetFocus(window);
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kAcceleratorTable));
    ASSERT_NE(table, nullptr);
    test::PumpAll();

    const AcceleratorCase cases[] = {
        {"Enter: go/stop", {}, VK_RETURN, 40004},
        {"Alt+Enter: window/full screen", {VK_MENU}, VK_RETURN, 40003},
        {"Alt+Space: single step", {VK_MENU}, VK_SPACE, 40005},
        {"Esc: exit", {}, VK_ESCAPE, 40006},
        {"Alt+X: exit", {VK_MENU}, 'X', 40006},
        {"F2: change device", {}, VK_F2, 40002},
        {"Space alone", {}, VK_SPACE, 0},
        {"X alone", {}, 'X', 0},
        {"Shift+Enter", {VK_SHIFT}, VK_RETURN, 0},
        {"Ctrl+F2", {VK_CONTROL}, VK_F2, 0},
    };
    for (const AcceleratorCase& c : cases) {
        test::Log().clear();
        for (UINT key : c.modifiers)
            KeyInput(key, true);
        KeyInput(c.key, true);
        KeyInput(c.key, false);
        // Releasing in reverse keeps the modifiers down around the whole key stroke and leaves
        // none held for the next case.
        for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it)
            KeyInput(*it, false);
        // The modifiers are already up again here, so Alt+Enter yields 40003 only if Alt is judged
        // from the message being translated, not from the keyboard at this moment.
        test::PumpAll(table, window);

        const std::vector<test::LoggedMessage> commands = test::Seen(WM_COMMAND);
        if (c.command == 0) {
            EXPECT_TRUE(commands.empty()) << c.name;
        } else {
            ASSERT_EQ(commands.size(), 1u) << c.name;
            EXPECT_EQ(LOWORD(commands[0].wParam), c.command) << c.name;
            EXPECT_EQ(HIWORD(commands[0].wParam), 1) << c.name << ": from an accelerator";
        }
        // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked
        // off before the compare. This runs for every case, including those that expect a command.
        for (const test::LoggedMessage& m : test::Seen(WM_SYSCOMMAND))
            EXPECT_NE(m.wParam & 0xFFF0, WPARAM(SC_KEYMENU)) << c.name << ": no menu opens";
    }
    DestroyWindow(window);
    test::PumpAll();
}

TEST(Accelerators, TranslationNeedsAValidWindowAndTable)
{
    HWND window = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW, 50, 50);
    ACCEL entry{FVIRTKEY, VK_F5, 7};
    HACCEL table = CreateAcceleratorTableA(&entry, 1);
    ASSERT_NE(table, nullptr);
    // Built by hand and never queued, so the result depends only on the arguments; the lParam of 1
    // is a repeat count of one.
    MSG msg{window, WM_KEYDOWN, VK_F5, 1, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(nullptr, table, &msg), 0);
    // A non-null handle that no call returned: it has to be refused, not dereferenced.
    EXPECT_EQ(TranslateAcceleratorA(window, reinterpret_cast<HACCEL>(uintptr_t(0x1234)), &msg), 0);
    EXPECT_EQ(TranslateAcceleratorA(window, table, nullptr), 0);
    test::Log().clear();
    // The command is in the log with no pump in between, because translation sends WM_COMMAND
    // straight to the window procedure.
    EXPECT_EQ(TranslateAcceleratorA(window, table, &msg), 1);
    ASSERT_EQ(test::Seen(WM_COMMAND).size(), 1u);
    EXPECT_EQ(LOWORD(test::Seen(WM_COMMAND)[0].wParam), 7);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // The first call ended the handle's life, so the second must report failure.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    DestroyWindow(window);
}

// A WM_SYSCHAR is Alt+character only when its context bit says Alt was down: keys typed
// while no window has the focus come as WM_SYSCHAR without it.
TEST(Accelerators, CharacterAcceleratorsTellAltFromTheContextBit)
{
    HWND window = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW, 50, 50);
    // Without FVIRTKEY an entry matches characters instead of virtual keys. Both share 'x', so
    // only FALT decides between command 7 and command 8.
    ACCEL entries[] = {{FALT, 'x', 7}, {0, 'x', 8}};
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    struct Case {
        const char* name;
        UINT message;
        LPARAM lParam;
        WORD command;
    };
    // Bit 29 of lParam is the context bit: 0x20000001 is that bit plus a repeat count of 1. The
    // second case has the same message and character without it, and so must give 8.
    const Case cases[] = {
        {"Alt+x", WM_SYSCHAR, 0x20000001, 7},
        {"x typed without focus", WM_SYSCHAR, 1, 8},
        {"x", WM_CHAR, 1, 8},
    };
    for (const Case& c : cases) {
        MSG msg{window, c.message, 'x', c.lParam, 0, {}};
        test::Log().clear();
        EXPECT_EQ(TranslateAcceleratorA(window, table, &msg), 1) << c.name;
        ASSERT_EQ(test::Seen(WM_COMMAND).size(), 1u) << c.name;
        EXPECT_EQ(LOWORD(test::Seen(WM_COMMAND)[0].wParam), c.command) << c.name;
    }
    DestroyAcceleratorTable(table);
    DestroyWindow(window);
}

}  // namespace
