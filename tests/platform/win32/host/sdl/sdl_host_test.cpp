// The SDL host in a real X server: a win32 program's window, its pixels on the screen,
// keys and clicks from the X server as window messages, the window manager's resize and
// close box, and a modal message box answered from the keyboard.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>

#include "sdl_test_support.h"

namespace {

using sdltest::Clock;

constexpr long kClientColour = 0x1EA05A;  // RGB(30, 160, 90), the demo's class brush

bool Eventually(const std::function<bool()>& condition)
{
    const Clock::time_point deadline = Clock::now() + sdltest::kPatience;
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

std::vector<int> Numbers(const std::string& line)
{
    std::istringstream in(line.substr(line.find(' ') + 1));
    std::vector<int> numbers;
    for (int n; in >> n;)
        numbers.push_back(n);
    return numbers;
}

class SdlHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!sdltest::XvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed: the SDL host tests need an X server";
        std::string error;
        ASSERT_TRUE(m_server.Start(800, 600, &error)) << error;
        ASSERT_TRUE(m_program.Start(SDL_DEMO_PATH, m_server.Display(), &error)) << error;
        m_screen = Numbers(m_program.WaitForLine("screen "));
        const std::vector<int> minimum = Numbers(m_program.WaitForLine("min "));
        const std::vector<int> ready = Numbers(m_program.WaitForLine("ready "));
        ASSERT_EQ(minimum.size(), 2u);
        ASSERT_EQ(ready.size(), 4u) << "the demo did not report its client area";
        m_minimum = {minimum[0], minimum[1]};
        m_client = {ready[0], ready[1], ready[2], ready[3]};
        m_window = m_server.FindWindow("SDL Demo");
        ASSERT_NE(m_window, 0ul) << "no X window named after the win32 caption";
        int width = 0, height = 0;
        ASSERT_TRUE(m_server.WindowSize(m_window, &width, &height));
        m_menuHeight = height - m_client.height;
    }

    void Focus() { ASSERT_EQ(m_server.Run("xdotool windowfocus --sync " + std::to_string(m_window)), 0); }
    // The root window takes the keyboard: another program has it now.
    void FocusTheRoot()
    {
        std::string root;
        ASSERT_EQ(m_server.Run("xwininfo -root | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p'", &root), 0);
        ASSERT_EQ(m_server.Run("xdotool windowfocus " + root), 0);
    }

    struct Client {
        int x, y, width, height;
    };
    struct Size {
        int width, height;
    };

    sdltest::XServer m_server;
    sdltest::Program m_program;
    unsigned long m_window = 0;
    Client m_client{};
    Size m_minimum{};
    int m_menuHeight = 0;
    std::vector<int> m_screen;
};

TEST_F(SdlHostTest, DesktopAndWindowGeometryComeFromTheXServer)
{
    EXPECT_EQ(m_screen, (std::vector<int>{800, 600}));
    int width = 0, height = 0;
    ASSERT_TRUE(m_server.WindowSize(m_window, &width, &height));
    EXPECT_EQ(width, m_client.width);
    EXPECT_GT(m_menuHeight, 10) << "the menu bar is not part of the X window";
    EXPECT_LT(m_menuHeight, 40);
}

TEST_F(SdlHostTest, PaintedColourReachesTheScreen)
{
    const int centreX = m_client.x + m_client.width / 2;
    const int centreY = m_client.y + m_client.height / 2;
    const bool painted = Eventually([&] { return m_server.PixelAt(centreX, centreY) == kClientColour; });
    m_server.SaveScreen("sdl_host_screen.png");
    ASSERT_TRUE(painted) << "client centre is " << std::hex << m_server.PixelAt(centreX, centreY)
                         << "; screen saved as sdl_host_screen.png";
    // The client's corners, and none of it spills past them.
    EXPECT_EQ(m_server.PixelAt(m_client.x, m_client.y), kClientColour);
    EXPECT_EQ(m_server.PixelAt(m_client.x + m_client.width - 1, m_client.y + m_client.height - 1), kClientColour);
    EXPECT_NE(m_server.PixelAt(m_client.x + m_client.width, m_client.y + m_client.height / 2), kClientColour);
    EXPECT_NE(m_server.PixelAt(m_client.x + m_client.width / 2, m_client.y + m_client.height), kClientColour);
    // The menu bar above is drawn in the menu's light colour, not left black or green.
    const long menu = m_server.PixelAt(m_client.x + m_client.width - 5, m_client.y - m_menuHeight / 2);
    EXPECT_NE(menu, kClientColour);
    EXPECT_GT(menu & 0xFF, 0x80) << std::hex << menu;
}

TEST_F(SdlHostTest, TheWindowCarriesItsIconAndFollowsSetIcon)
{
    // The demo's class has no icon: the default application icon, at its 32 x 32.
    std::vector<unsigned long> icon = m_server.WindowIcon(m_window);
    ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON on the window";
    EXPECT_EQ(icon[0], 32u);
    EXPECT_EQ(icon[1], 32u);
    EXPECT_EQ(icon.size(), 2u + 32u * 32u);

    Focus();
    ASSERT_EQ(m_server.Run("xdotool key i"), 0);
    ASSERT_EQ(m_program.WaitForLine("icon"), "icon");
    ASSERT_TRUE(Eventually([&] {
        icon = m_server.WindowIcon(m_window);
        return icon.size() >= 2 && icon[0] == 16;
    }));
    ASSERT_EQ(icon.size(), 2u + 16u * 16u);
    EXPECT_EQ(icon[1], 16u);
    EXPECT_EQ(icon[2] & 0xFF000000u, 0u) << "the transparent corner";
    for (size_t i = 3; i < icon.size(); ++i)
        ASSERT_EQ(icon[i] & 0xFFFFFFFFu, 0xFF3366CCu) << "pixel " << i - 2;
}

TEST_F(SdlHostTest, KeysArriveAsVirtualKeyCodes)
{
    struct Case {
        const char* xKey;
        unsigned vk;
    };
    const Case cases[] = {
        {"a", 0x41},      {"z", 0x5A},      {"7", 0x37},      {"space", 0x20},  {"Return", 0x0D},
        {"Escape", 0x1B}, {"Tab", 0x09},    {"BackSpace", 0x08}, {"Up", 0x26},  {"Left", 0x25},
        {"F1", 0x70},     {"F12", 0x7B},    {"Shift_L", 0x10}, {"Control_L", 0x11}, {"Prior", 0x21},
        {"Delete", 0x2E}, {"KP_Add", 0x6B}, {"minus", 0xBD},
    };
    Focus();
    for (const Case& c : cases) {
        ASSERT_EQ(m_server.Run(std::string("xdotool key ") + c.xKey), 0);
        EXPECT_EQ(m_program.WaitForLine("key "), "key " + std::to_string(c.vk)) << c.xKey;
    }
}

TEST_F(SdlHostTest, TypedLettersBecomeCharacters)
{
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key a shift+b"), 0);
    EXPECT_EQ(m_program.WaitForLine("char "), "char 97");
    EXPECT_EQ(m_program.WaitForLine("char "), "char 66");
}

TEST_F(SdlHostTest, ClickArrivesInClientCoordinates)
{
    const int x = m_client.x + 37;
    const int y = m_client.y + 21;
    ASSERT_EQ(m_server.Run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1"), 0);
    EXPECT_EQ(m_program.WaitForLine("lbutton "), "lbutton 37 21 1");  // MK_LBUTTON
}

TEST_F(SdlHostTest, CloseBoxSendsWmClose)
{
    ASSERT_TRUE(m_server.RequestClose(m_window));
    EXPECT_EQ(m_program.WaitForLine("close"), "close");
    EXPECT_EQ(m_program.WaitForExit(), 0);
}

TEST_F(SdlHostTest, WindowManagerResizeEndsWithNewClientSize)
{
    const std::string id = std::to_string(m_window);
    ASSERT_EQ(m_server.Run("xdotool windowsize " + id + " 400 300"), 0);
    EXPECT_EQ(m_program.WaitForLine("enter"), "enter");
    EXPECT_EQ(m_program.WaitForLine("exit "), "exit 400 " + std::to_string(300 - m_menuHeight));

    // Below the minimum tracking size the window stops at it, and so does the X window.
    ASSERT_EQ(m_server.Run("xdotool windowsize " + id + " 50 40"), 0);
    EXPECT_EQ(m_program.WaitForLine("enter"), "enter");
    EXPECT_EQ(m_program.WaitForLine("exit "),
              "exit " + std::to_string(m_minimum.width) + " " + std::to_string(m_minimum.height));
    int width = 0, height = 0;
    EXPECT_TRUE(Eventually([&] {
        return m_server.WindowSize(m_window, &width, &height) && width == m_minimum.width &&
               height == m_minimum.height + m_menuHeight;
    })) << width << " x " << height;
}

TEST_F(SdlHostTest, MenuOpensAndChoosesByMnemonicsFromTheKeyboard)
{
    // Alt stays down while the File popup opens (and, without a window manager, takes the
    // X focus), then the item's mnemonic is typed as a key.
    struct Case {
        const char* name;
        const char* keys;
        const char* command;
    };
    const Case cases[] = {
        {"Alt+F then X", "keydown alt key f keyup alt sleep 0.3 key x", "command 2"},
        {"Alt+H then A", "keydown alt key h keyup alt sleep 0.3 key a", "command 3"},
        {"Alt alone, Right, Down, Enter", "key alt sleep 0.3 key Right sleep 0.2 key Down sleep 0.2 key Return",
         "command 3"},
        {"F10, Down, Escape twice, Alt+F, Enter",
         "key F10 sleep 0.2 key Down sleep 0.3 key Escape sleep 0.2 key Escape sleep 0.2 key alt+f sleep 0.3 key Return",
         "command 2"},
    };
    for (const Case& c : cases) {
        Focus();
        ASSERT_EQ(m_server.Run(std::string("xdotool ") + c.keys), 0) << c.name;
        EXPECT_EQ(m_program.WaitForLine("command "), c.command) << c.name;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the popup goes
    }
}

TEST_F(SdlHostTest, DropDownListOpensInFrontAndTakesAClickedRow)
{
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key C"), 0);
    const std::vector<int> combo = Numbers(m_program.WaitForLine("combo "));
    ASSERT_EQ(combo.size(), 4u);
    ASSERT_NE(m_server.FindWindow("Demo Choice"), 0ul);
    const int x = combo[0] + combo[2] / 2, fieldY = combo[1] + 6;
    // The list opens below the field, one row per item; without a window manager SDL gives
    // it the X focus as it shows, which must not deactivate the dialog and close it again.
    ASSERT_EQ(m_server.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(fieldY) + " click 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const int thirdRowY = combo[1] + combo[3] + 2 * 13 + 6;
    const long white = 0xFFFFFF;
    const int pastTheText = combo[0] + combo[2] - 20;
    EXPECT_TRUE(Eventually([&] { return m_server.PixelAt(pastTheText, thirdRowY) == white; }))
        << "no open list below the field: " << std::hex << m_server.PixelAt(pastTheText, thirdRowY);
    ASSERT_EQ(m_server.Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(thirdRowY) + " click 1"), 0);
    EXPECT_EQ(m_program.WaitForLine("selected "), "selected 2");
}

TEST_F(SdlHostTest, FullScreenMinimisesWhenTheFocusLeavesTheProgramOnly)
{
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key O"), 0);  // an owned window: focus moving to it is no loss
    ASSERT_EQ(m_program.WaitForLine("owned ").empty(), false);
    ASSERT_EQ(m_server.Run("xdotool key F"), 0);
    EXPECT_TRUE(Eventually([&] { return m_server.PixelAt(400, 500) == kClientColour; })) << "full screen";
    const unsigned long owned = m_server.FindWindow("Demo Owned");
    ASSERT_NE(owned, 0ul);
    ASSERT_EQ(m_server.Run("xdotool windowfocus --sync " + std::to_string(owned) + " sleep 0.5 windowfocus --sync " +
                           std::to_string(m_window) + " sleep 0.5"),
              0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(m_server.PixelAt(400, 500), kClientColour) << "a focus move between its own windows minimised it";
    FocusTheRoot();
    EXPECT_EQ(m_program.WaitForLine("minimized"), "minimized");
}

TEST_F(SdlHostTest, AnIdleFullScreenWindowMinimisesWhenTheFocusLeaves)
{
    // SDL holds a focus change back for a while after a mode change and hands it over
    // only at a later pump; the program, idle since, must still see the focus go.
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key F"), 0);
    ASSERT_TRUE(Eventually([&] { return m_server.PixelAt(400, 500) == kClientColour; })) << "full screen";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    FocusTheRoot();
    EXPECT_EQ(m_program.WaitForLine("minimized"), "minimized");
}

TEST_F(SdlHostTest, MessageBoxTakesTheKeyboardWithoutAWindowManager)
{
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key M"), 0);
    ASSERT_NE(m_server.FindWindow("Demo Question"), 0ul) << "no message box window";
    // No one moves the X focus to the box: the host gives it the keyboard itself.
    ASSERT_EQ(m_server.Run("xdotool mousemove 5 595 key Escape key Return"), 0);
    EXPECT_EQ(m_program.WaitForLine("answer "), "answer 7") << "Esc does nothing in a Yes/No box; Enter is No";
    ASSERT_EQ(m_server.Run("xdotool key M"), 0);
    ASSERT_NE(m_server.FindWindow("Demo Question"), 0ul);
    ASSERT_EQ(m_server.Run("xdotool key Left key space"), 0);
    EXPECT_EQ(m_program.WaitForLine("answer "), "answer 6") << "Left moves to Yes, Space presses it";
}

TEST_F(SdlHostTest, KeysTypedAheadOfAMessageBoxEachGoWhereTheFocusIsWhenTaken)
{
    // Left and Space arrive together while the program works before opening the box: Left
    // moves the focus to Yes, and Space, taken after it, must press Yes, not the default No.
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key W sleep 0.1 key Left key space"), 0);
    EXPECT_EQ(m_program.WaitForLine("answer "), "answer 6");
}

TEST_F(SdlHostTest, AnOwnedWindowStaysInFrontWhenItsOwnerLeavesFullScreen)
{
    constexpr long kOwnedColour = 0xC81E1E;  // RGB(200, 30, 30)
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key O"), 0);
    const std::vector<int> owned = Numbers(m_program.WaitForLine("owned "));
    ASSERT_EQ(owned.size(), 4u);
    const int x = owned[0] + owned[2] / 2, y = owned[1] + owned[3] / 2;
    EXPECT_TRUE(Eventually([&] { return m_server.PixelAt(x, y) == kOwnedColour; })) << "the owned window shows";
    // SDL raises a window that enters or leaves full screen; the host restacks after it.
    ASSERT_EQ(m_server.Run("xdotool key F"), 0);
    EXPECT_TRUE(Eventually([&] { return m_server.PixelAt(400, 500) == kClientColour; })) << "full screen";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(m_server.Run("xdotool key F"), 0);
    EXPECT_TRUE(Eventually([&] { return m_server.PixelAt(400, 500) != kClientColour; })) << "back in a window";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Eventually([&] { return m_server.PixelAt(x, y) == kOwnedColour; }))
        << "the owner covers its owned window: " << std::hex << m_server.PixelAt(x, y);
    EXPECT_EQ(m_server.PixelAt(m_client.x + 10, m_client.y + 10), kClientColour) << "the owner is shown";
}

TEST_F(SdlHostTest, MessageBoxIsModalAndAnsweredFromTheKeyboard)
{
    Focus();
    ASSERT_EQ(m_server.Run("xdotool key M"), 0);
    const unsigned long box = m_server.FindWindow("Demo Question");
    ASSERT_NE(box, 0ul) << "no message box window";
    // While it is up the program is inside MessageBoxA and takes no other input.
    ASSERT_EQ(m_server.Run("xdotool windowfocus --sync " + std::to_string(box) + " key Return"), 0);
    EXPECT_EQ(m_program.WaitForLine("answer "), "answer 7");  // IDNO, the second button is the default
}

// The X server goes away while the program sleeps in GetMessageA, or while it draws in a
// PeekMessageA render loop as the viewer does.
class SdlHostLostServerTest : public SdlHostTest, public testing::WithParamInterface<const char*> {};

TEST_P(SdlHostLostServerTest, EndsTheProgram)
{
    if (*GetParam()) {
        Focus();
        ASSERT_EQ(m_server.Run(std::string("xdotool key ") + GetParam()), 0);
        ASSERT_EQ(m_program.WaitForLine("painting"), "painting");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    m_server.Stop();
    // Ending by itself at all is the point: a program that keeps spinning on a dead
    // connection never gets here within the patience.
    EXPECT_EQ(m_program.WaitForExit(), 1) << "1 is the host's own end (141 would be SIGPIPE)";
}

INSTANTIATE_TEST_SUITE_P(While, SdlHostLostServerTest, testing::Values("", "P"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? "Drawing" : "Idle");
                         });

}  // namespace
