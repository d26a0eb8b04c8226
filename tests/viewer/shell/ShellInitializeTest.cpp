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
