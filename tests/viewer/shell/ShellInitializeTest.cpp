// Initialize and the loop on the platform's own Direct3D runtime (headless host, no
// hardware device), as the program runs them.
#include <gtest/gtest.h>

#include <string>

#include "ShellTestSupport.h"
#include "resource.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

class ShellInitializeTest : public testing::Test {
protected:
    ~ShellInitializeTest() override { DiscardQuitMessages(); }
    EventLog log;
};

TEST_F(ShellInitializeTest, CreatesTheWindowAndStartsOnTheReferenceDevice)
{
    TestShell shell(&log);
    shell.m_caption = "Initialize Caption";
    HRESULT hr = E_FAIL;
    const std::string box = CaptureStandardError([&] { hr = shell.Initialize(GetModuleHandleA(NULL)); });
    ASSERT_EQ(hr, S_OK) << box;
    // Without a hardware device the shell warns and runs on REF.
    EXPECT_THAT(box, HasSubstr(ShellErrorMessage(ShellErrorNoHardware)));
    EXPECT_THAT(std::string(shell.m_deviceText), StartsWith("REF"));

    HWND window = shell.m_mainWindow;
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(shell.m_focusWindow, window);
    char text[64] = {};
    GetWindowTextA(window, text, sizeof(text));
    EXPECT_STREQ(text, "Initialize Caption");
    GetClassNameA(window, text, sizeof(text));
    EXPECT_STREQ(text, "D3D Window");
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 400);
    EXPECT_EQ(client.bottom - client.top, 300);
    EXPECT_NE(GetMenu(window), nullptr);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX),
              static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX));
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_TRUE(shell.m_appActive);
    EXPECT_TRUE(shell.m_renderReady);
    EXPECT_EQ(shell.m_backBufferDesc.Width, 400u);
    EXPECT_EQ(shell.m_backBufferDesc.Height, 300u);

    // Frames on the real device until the fifth, then the close box ends the loop with
    // code 0 after an orderly tear-down.
    int renders = 0;
    shell.logUpdatesAndRenders = false;
    shell.onRender = [&] {
        if (++renders == 5)
            PostMessageA(window, WM_CLOSE, 0, 0);
    };
    EXPECT_EQ(shell.RunMessageLoop(), 0);
    EXPECT_EQ(renders, 5);
    EXPECT_GE(shell.updateDeltas.size(), 4u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(shell.m_device, nullptr);
    EXPECT_EQ(shell.m_direct3D, nullptr);
    EXPECT_EQ(LastEvent(log), "ShutdownScene");
}

TEST_F(ShellInitializeTest, AWindowGivenByTheDerivedClassIsUsedAsIs)
{
    HWND own = CreateShellTestWindow(320, 200, FALSE);
    SetWindowTextA(own, "Own Window");
    TestShell shell(&log);
    shell.m_mainWindow = own;
    shell.m_caption = "Unused Caption";
    HRESULT hr = E_FAIL;
    CaptureStandardError([&] { hr = shell.Initialize(GetModuleHandleA(NULL)); });
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(shell.m_mainWindow, own);
    EXPECT_EQ(FindWindowA("D3D Window", "Unused Caption"), nullptr);
    char text[64] = {};
    GetWindowTextA(own, text, sizeof(text));
    EXPECT_STREQ(text, "Own Window");
    EXPECT_EQ(shell.m_backBufferDesc.Width, 320u);
    SendMessageA(own, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(own));
}

// The window has a minimise box and no maximise box: its caption shows both (as the
// platform does), but only the minimise box acts. A maximised window would stretch the back
// buffer, which follows the window only at the end of a move or resize.
TEST_F(ShellInitializeTest, OnlyTheMinimiseBoxOfTheCaptionActs)
{
    struct Case {
        LRESULT hit;
        bool zoomed;
        bool iconic;
    };
    const Case cases[] = {{HTMAXBUTTON, false, false}, {HTMINBUTTON, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        TestShell shell(&log);
        HRESULT hr = E_FAIL;
        CaptureStandardError([&] { hr = shell.Initialize(GetModuleHandleA(NULL)); });
        ASSERT_EQ(hr, S_OK);
        HWND window = shell.m_mainWindow;
        RECT outer;
        GetWindowRect(window, &outer);

        // The box is found where the window's own hit test puts it on the caption.
        POINT box = {0, 0};
        bool found = false;
        for (LONG y = outer.top; y < outer.top + 40 && !found; ++y)
            for (LONG x = outer.right - 1; x > outer.right - 100 && !found; --x)
                if (SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == c.hit) {
                    box = POINT{x, y};
                    found = true;
                }
        ASSERT_TRUE(found) << "the caption shows no such box";

        SendMessageA(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(c.hit), MAKELPARAM(box.x, box.y));
        SendMessageA(window, WM_NCLBUTTONUP, static_cast<WPARAM>(c.hit), MAKELPARAM(box.x, box.y));
        EXPECT_EQ(IsZoomed(window) != FALSE, c.zoomed);
        EXPECT_EQ(IsIconic(window) != FALSE, c.iconic);
        EXPECT_EQ(shell.m_appActive != FALSE, !c.iconic);
        if (!c.iconic) {
            RECT now;
            GetWindowRect(window, &now);
            EXPECT_TRUE(EqualRect(&now, &outer));
        }
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window));
    }
}

TEST_F(ShellInitializeTest, AFailingInitSceneIsFatalAndClosesTheWindow)
{
    TestShell shell(&log);
    shell.failures["InitScene"] = ShellErrorMediaMissing;
    HRESULT hr = S_OK;
    const std::string box = CaptureStandardError([&] { hr = shell.Initialize(GetModuleHandleA(NULL)); });
    EXPECT_EQ(hr, ShellErrorMediaMissing);
    EXPECT_THAT(box, HasSubstr("Could not load required media.\n\nThis sample will now exit."));
    EXPECT_EQ(shell.m_direct3D, nullptr);
    EXPECT_FALSE(IsWindow(shell.m_mainWindow));
    EXPECT_EQ(std::count(log.begin(), log.end(), "CreateDeviceResources"), 0);
}

}  // namespace
