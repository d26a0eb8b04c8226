// Window messages and commands of the shell window, sent through its window procedure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "resource.h"

namespace {

using testing::_;
using testing::ElementsAre;
using testing::HasSubstr;

// Notes the messages that reach the shell, so tests can see what the platform sent.
class MessageShell : public TestShell {
public:
    // The log belongs to the caller and is passed on by pointer, so it must outlive this shell.
    explicit MessageShell(EventLog* log) : TestShell(log) {}
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Noted before the message is handled, so a message whose handling destroys the window is
        // still on record.
        seen.push_back(message);
        return TestShell::HandleMessage(window, message, wParam, lParam);
    }
    bool Saw(UINT message) const { return std::count(seen.begin(), seen.end(), message) > 0; }
    std::vector<UINT> seen;
};

// Starts a shell with a 400 by 300 window on a fake Direct3D for each test. The order of the
// members matters: the log comes first because the fake and the shell are both built with its
// address.
class ShellMessagesTest : public testing::Test {
protected:
    ShellMessagesTest() : direct3D(&log), shell(&log)
    {
        // The adapter has to be listed before the shell starts on this fake Direct3D.
        direct3D.adapters = {StandardAdapter()};
        ShellClock::Install();
        CaptureStandardError([&] { EXPECT_EQ(StartTestShell(shell, direct3D, 400, 300), S_OK); });
        window = shell.m_mainWindow;
        device = direct3D.LastDevice();
        EXPECT_TRUE(shell.m_renderReady) << "a pause left over from an earlier test";
        // Start-up leaves its own events and messages behind. Clearing them lets a test compare
        // the whole log with just what it caused itself.
        log.clear();
        shell.seen.clear();
    }
    ~ShellMessagesTest() override
    {
        // The fakes belong to the fixture, so the shell lets go of them first. Messages sent by
        // DestroyWindow below then find no device to act on.
        shell.m_device = nullptr;
        shell.m_direct3D = nullptr;
        // A test that went full screen left the menu aside, off the window (a destroyed
        // window took its own menu with it, and the handle no longer names one).
        if (shell.m_savedMenu && !(IsWindow(window) && shell.m_savedMenu == GetMenu(window)))
            DestroyMenu(shell.m_savedMenu);
        // Tests that close the window arrive here with it already gone. Otherwise DestroyWindow
        // calls the window procedure before it returns, and by then m_mainWindow no longer names
        // the window.
        if (IsWindow(window)) {
            shell.m_mainWindow = NULL;
            DestroyWindow(window);
        }
        // WM_QUIT belongs to the thread, not to the window, so one left behind would end the loop
        // of a later test.
        DiscardQuitMessages();
        ShellClock::Uninstall();
    }

    // SendMessageA to a window of the same thread runs the window procedure directly. Its effects
    // can be checked as soon as this returns, with no message loop.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return SendMessageA(window, message, wParam, lParam);
    }
    // Posts keyboard messages and runs them through the accelerators as the loop does.
    void PumpKeys(const std::vector<MSG>& keys)
    {
        HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDR_MAIN_ACCEL));
        // A fatal assertion leaves this helper but not the calling test, which goes on with no
        // keys pumped.
        ASSERT_NE(accelerators, nullptr);
        for (const MSG& key : keys)
            PostMessageA(window, key.message, key.wParam, key.lParam);
        MSG message;
        // PeekMessageA returns FALSE on an empty queue where GetMessageA would wait, so the helper
        // ends once the keys are used up.
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                break;
            // A key that matches an accelerator is sent to the window as its command and returns
            // nonzero. It must not be dispatched as well, or the window would get both the command
            // and the key.
            if (!TranslateAcceleratorA(window, accelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        // Key-ups meant for a window that closed meanwhile never arrive; the next test
        // starts with every key up.
        BYTE allUp[256] = {};
        SetKeyboardState(allUp);
    }

    EventLog log;
    FakeDirect3D direct3D;
    MessageShell shell;
    HWND window = NULL;
    FakeDevice* device = nullptr;
};

// Builds one keyboard message with no window in it, since PumpKeys posts to its own window and
// takes just the message and its two parameters.
MSG Key(UINT message, WPARAM key, bool alt)
{
    MSG m = {};
    m.message = message;
    m.wParam = key;
    // The low bits hold a repeat count of 1, bit 29 says that Alt is held, and bits 30 and 31 mark
    // a key that was down and is going up. A plain key-down gives 1, and a WM_SYSKEYUP with Alt
    // gives 0xE0000001.
    m.lParam = 1 | (alt ? (1 << 29) : 0) | (message == WM_KEYUP || message == WM_SYSKEYUP ? (3u << 30) : 0);
    return m;
}

// Returns the messages of a full key press in the order a keyboard gives them; with Alt, its own
// press and release enclose those of the key.
std::vector<MSG> Press(WPARAM key, bool alt)
{
    if (!alt)
        return {Key(WM_KEYDOWN, key, false), Key(WM_KEYUP, key, false)};
    // Alt goes up as a plain WM_KEYUP, because DefWindowProc can answer a WM_SYSKEYUP for Alt by
    // activating the menu bar.
    return {Key(WM_SYSKEYDOWN, VK_MENU, true), Key(WM_SYSKEYDOWN, key, true), Key(WM_SYSKEYUP, key, true),
            Key(WM_KEYUP, VK_MENU, false)};
}

TEST_F(ShellMessagesTest, MinimisingStopsTheLoopAndRestoringStartsIt)
{
    struct Case {
        WPARAM type;
        BOOL active;
    };
    // The second to fourth cases each expect the opposite of the case before, so an ignored
    // message would show. SIZE_MAXSHOW follows a TRUE and shows just that it does not stop the
    // shell.
    const Case cases[] = {{SIZE_MINIMIZED, FALSE}, {SIZE_RESTORED, TRUE}, {SIZE_MAXHIDE, FALSE},
                          {SIZE_MAXIMIZED, TRUE}, {SIZE_MAXSHOW, TRUE}};
    for (const Case& c : cases) {
        // The message alone is sent and the window keeps its real size and state, so the size type
        // is what decides.
        Send(WM_SIZE, c.type, MAKELPARAM(400, 300));
        EXPECT_EQ(shell.m_appActive, c.active) << "size type " << c.type;
    }
}

TEST_F(ShellMessagesTest, ToggleFullScreenOnlyWhenActiveAndNotPaused)
{
    // Minimised: nothing happens.
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    Send(WM_COMMAND, CmdSwitchScreenMode, 0);
    EXPECT_TRUE(shell.m_windowedMode);
    EXPECT_EQ(device->resets, 0);
    // The shell must be active again here, so that the pause alone can block the next toggle.
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));

    // Menu open (paused): nothing happens either.
    Send(WM_ENTERMENULOOP, FALSE, 0);
    Send(WM_COMMAND, CmdSwitchScreenMode, 0);
    EXPECT_TRUE(shell.m_windowedMode);
    EXPECT_EQ(device->resets, 0);
    // Ends the pause begun by WM_ENTERMENULOOP; without it the last toggle would be refused too.
    Send(WM_EXITMENULOOP, FALSE, 0);

    // Active and running: the device goes full screen and rendering resumes.
    EXPECT_EQ(Send(WM_COMMAND, CmdSwitchScreenMode, 0), 0);
    EXPECT_FALSE(shell.m_windowedMode);
    EXPECT_EQ(device->resets, 1);
    EXPECT_TRUE(shell.m_renderReady);
}

TEST_F(ShellMessagesTest, AFailedToggleIsFatal)
{
    // The toggle resets the device, so a failing reset makes the whole toggle fail.
    device->resetResult = D3DERR_INVALIDCALL;
    const std::string box = CaptureStandardError([&] { Send(WM_COMMAND, CmdSwitchScreenMode, 0); });
    EXPECT_THAT(box, HasSubstr("Could not reset the Direct3D device.\n\nThis sample will now exit."));
    EXPECT_FALSE(IsWindow(window));
    // The program would end here still paused; the pause depth outlives this shell.
    EXPECT_FALSE(shell.m_renderReady);
    shell.SetPaused(FALSE);
}

TEST_F(ShellMessagesTest, FullScreenSwallowsWindowManagerCommandsAndIsAllClientArea)
{
    const WPARAM blocked[] = {SC_MAXIMIZE, SC_SIZE, SC_MOVE, SC_KEYMENU, SC_MONITORPOWER};
    // Just the flag changes and the window keeps its caption and frame. The probes below therefore
    // fall on non-client areas that ordinary hit testing would not report as HTCLIENT.
    shell.m_windowedMode = FALSE;
    for (WPARAM command : blocked)
        EXPECT_EQ(Send(WM_SYSCOMMAND, command, 0), TRUE) << std::hex << command;
    RECT rect;
    GetWindowRect(window, &rect);
    const POINT probes[] = {{rect.left + 1, rect.top + 1}, {rect.left + 60, rect.top + 8}, {rect.right - 2, rect.bottom - 2}};
    for (const POINT& p : probes)
        EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLIENT);
}

TEST_F(ShellMessagesTest, WindowedHitTestingAndSystemCommandsArePassedOn)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // The caption, a few pixels inside the frame.
    EXPECT_EQ(Send(WM_NCHITTEST, 0, MAKELPARAM(rect.left + 60, rect.top + 10)), HTCAPTION);
    // TRUE is the answer that marks a swallowed command in full screen, so any other result means
    // it was passed on.
    EXPECT_NE(Send(WM_SYSCOMMAND, SC_MONITORPOWER, 0), TRUE);
}

TEST_F(ShellMessagesTest, AMoveKeepsTheDeviceAndAResizeResetsIt)
{
    RECT before;
    GetWindowRect(window, &before);
    // SetWindowPos does not enter the modal move loop that a mouse drag does, so the tests send
    // the enter and exit messages themselves.
    Send(WM_ENTERSIZEMOVE);
    SetWindowPos(window, NULL, before.left + 30, before.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Send(WM_EXITSIZEMOVE);
    EXPECT_EQ(shell.m_windowRect.left, before.left + 30);
    EXPECT_EQ(shell.m_windowRect.top, before.top + 20);
    EXPECT_EQ(device->resets, 0);
    EXPECT_TRUE(shell.m_renderReady);

    Send(WM_ENTERSIZEMOVE);
    EXPECT_FALSE(shell.m_renderReady);
    // The outer size grows by 100 by 50 while the frame stays the same, so the client area goes
    // from 400 by 300 to 500 by 350, the back buffer size expected below.
    SetWindowPos(window, NULL, 0, 0, (before.right - before.left) + 100, (before.bottom - before.top) + 50,
                 SWP_NOMOVE | SWP_NOZORDER);
    Send(WM_EXITSIZEMOVE);
    EXPECT_EQ(device->resets, 1);
    EXPECT_EQ(device->presentation.BackBufferWidth, 500u);
    EXPECT_EQ(device->presentation.BackBufferHeight, 350u);
    EXPECT_EQ(shell.m_backBufferDesc.Width, 500u);
    EXPECT_TRUE(shell.m_renderReady);
}

TEST_F(ShellMessagesTest, AFailedResizeResetIsFatal)
{
    device->resetResult = D3DERR_INVALIDCALL;
    Send(WM_ENTERSIZEMOVE);
    RECT rect;
    GetWindowRect(window, &rect);
    // Ten pixels of extra width are enough to make the end of the drag a resize, which needs the
    // reset that is set to fail.
    SetWindowPos(window, NULL, 0, 0, rect.right - rect.left + 10, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
    // Starts at 1 so that the expected 0 has to come from the window procedure.
    LRESULT result = 1;
    const std::string box = CaptureStandardError([&] { result = Send(WM_EXITSIZEMOVE); });
    EXPECT_EQ(result, 0);
    EXPECT_THAT(box, HasSubstr("Could not reset the Direct3D device."));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ShellMessagesTest, TheWindowCannotShrinkBelowOneHundredPixels)
{
    // Zeroed first, so the 100s can come from nowhere but the handling of the message.
    MINMAXINFO info = {};
    Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);

    // Asks for 40 by 30, which the system raises to the minimum track size. The checks use "at
    // least" because the system may have a larger minimum of its own.
    SetWindowPos(window, NULL, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_GE(rect.right - rect.left, 100);
    EXPECT_GE(rect.bottom - rect.top, 100);
}

TEST_F(ShellMessagesTest, NoContextMenuInFullScreen)
{
    shell.m_windowedMode = FALSE;
    shell.seen.clear();
    Send(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(100, 100));
    // A popup menu would announce itself with these two messages, so their absence shows that none
    // was opened.
    EXPECT_FALSE(shell.Saw(WM_ENTERMENULOOP));
    EXPECT_FALSE(shell.Saw(WM_INITMENUPOPUP));
    EXPECT_TRUE(shell.m_renderReady);
}

// One key press and the state expected after it. The name becomes part of the test name, so it
// must be unique and made of letters, digits or underscores.
struct KeyCase {
    const char* name;
    WPARAM key;
    bool alt;
    BOOL running;
    BOOL stepPending;
    BOOL windowed;
};

// The shell starts running, with no step pending and in a window, as the first row shows by
// leaving all three alone. A single step also stops the run, which is why Alt+Space expects
// running to be FALSE.
const std::vector<KeyCase> kKeyCases = {
    {"SpaceAloneDoesNothing", VK_SPACE, false, TRUE, FALSE, TRUE},
    {"AltSpaceSingleSteps", VK_SPACE, true, FALSE, TRUE, TRUE},
    {"EnterTogglesGoStop", VK_RETURN, false, FALSE, FALSE, TRUE},
    {"AltEnterTogglesFullScreen", VK_RETURN, true, TRUE, FALSE, FALSE},
};

class ShellKeysTest : public ShellMessagesTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(ShellKeysTest, AcceleratorsCarryOutTheirCommands)
{
    const KeyCase& c = GetParam();
    PumpKeys(Press(c.key, c.alt));
    EXPECT_EQ(shell.m_running, c.running);
    EXPECT_EQ(shell.m_stepPending, c.stepPending);
    EXPECT_EQ(shell.m_windowedMode, c.windowed);
    EXPECT_TRUE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellKeysTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

class ShellExitKeysTest : public ShellMessagesTest, public testing::WithParamInterface<bool> {};

TEST_P(ShellExitKeysTest, EscapeAndAltXClose)
{
    const bool altX = GetParam();
    // The virtual key code of a letter is its upper-case character, so 'X' serves as the key with
    // no Shift involved.
    PumpKeys(altX ? Press('X', true) : Press(VK_ESCAPE, false));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(LastEvent(log), "ShutdownScene");
}

INSTANTIATE_TEST_SUITE_P(Keys, ShellExitKeysTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "AltX" : "Escape"; });

TEST_F(ShellMessagesTest, CloseTearsDownDestroysMenuAndWindowAndQuits)
{
    // Taken while the window exists, because the handle could not be asked for once the window is
    // gone.
    HMENU menu = GetMenu(window);
    ASSERT_TRUE(IsMenu(menu));
    EXPECT_EQ(Send(WM_COMMAND, CmdExit, 0), 0);
    // The order is part of the check: device resources are detached and then released before the
    // device goes, Direct3D follows the device, and ShutdownScene comes last.
    EXPECT_THAT(log, ElementsAre("DetachDeviceResources", "ReleaseDeviceResources", "device released",
                                 "Direct3D released", "ShutdownScene"));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsMenu(menu));
    MSG message;
    // The filter picks out WM_QUIT alone, whose wParam carries the exit code.
    ASSERT_TRUE(PeekMessageA(&message, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(ShellMessagesTest, GoStopAndSingleStepDriveTheClock)
{
    Send(WM_COMMAND, CmdGoStop, 0);
    EXPECT_FALSE(shell.m_running);
    // These 300 ms pass while stopped and must not count. The single step then yields 0.1 s with
    // no clock advance at all, and after the restart a further 300 ms give 0.3 s, not 0.6 s.
    ShellClock::Advance(300);
    EXPECT_EQ(FrameTimer(ClockDelta), 0.0);
    Send(WM_COMMAND, CmdSingleStep, 0);
    EXPECT_TRUE(shell.m_stepPending);
    EXPECT_NEAR(FrameTimer(ClockDelta), 0.1, 1e-9);
    Send(WM_COMMAND, CmdGoStop, 0);
    EXPECT_TRUE(shell.m_running);
    ShellClock::Advance(300);
    EXPECT_NEAR(FrameTimer(ClockDelta), 0.3, 1e-9);
}

TEST_F(ShellMessagesTest, ChangeDeviceCancelledLeavesTheShellRunning)
{
    // Must be in place before the command is sent, because Send returns only when the command has
    // been carried out.
    DeviceDialogCanceller canceller;
    EXPECT_EQ(Send(WM_COMMAND, CmdChangeDevice, 0), 0);
    EXPECT_EQ(canceller.OwnerSeen(), window);
    EXPECT_TRUE(shell.m_renderReady);
    EXPECT_EQ(std::count(log.begin(), log.end(), "device released"), 0);
}

TEST_F(ShellMessagesTest, PaintRedrawsOnlyWhilePausedInAWindow)
{
    struct Case {
        bool paused;
        BOOL windowed;
        int renders;
    };
    // A paused window is the one case that redraws, exactly once; neither a running shell nor a
    // paused full screen does.
    const Case cases[] = {{false, TRUE, 0}, {true, TRUE, 1}, {true, FALSE, 0}};
    for (const Case& c : cases) {
        shell.m_windowedMode = c.windowed;
        if (c.paused)
            shell.SetPaused(TRUE);
        // The fake counts presents over its whole life, so each case looks at the difference.
        const int presentsBefore = device->presents;
        log.clear();
        InvalidateRect(window, NULL, FALSE);
        Send(WM_PAINT);
        EXPECT_EQ(std::count(log.begin(), log.end(), "RenderScene"), c.renders);
        EXPECT_EQ(device->presents - presentsBefore, c.renders);
        // Each pause is undone within its own case, since pauses nest and a leftover one would
        // also pause the cases that follow.
        if (c.paused)
            shell.SetPaused(FALSE);
    }
    shell.m_windowedMode = TRUE;
}

TEST_F(ShellMessagesTest, FullScreenHidesTheCursorAndShowsTheDeviceCursor)
{
    shell.m_windowedMode = FALSE;
    shell.m_fullscreenCursor = TRUE;
    EXPECT_CALL(device->mock, ShowCursor(TRUE)).Times(1);
    // Sets a visible cursor first, so that the null cursor found afterwards is the work of
    // WM_SETCURSOR.
    SetCursor(LoadCursorA(NULL, IDC_ARROW));
    EXPECT_EQ(Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
    EXPECT_EQ(GetCursor(), nullptr);
    // Verifying here ties the one expected call to the first message, before a new expectation
    // covers the windowed case.
    testing::Mock::VerifyAndClearExpectations(&device->mock);

    shell.m_windowedMode = TRUE;
    EXPECT_CALL(device->mock, ShowCursor(_)).Times(0);
    Send(WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

TEST_F(ShellMessagesTest, MouseMovesPlaceTheDeviceCursor)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    // Puts the real cursor on the same point that the messages name, client position 25, 35. In a
    // window the device is expected to get it in screen coordinates, in full screen in client
    // coordinates.
    ASSERT_TRUE(SetCursorPos(origin.x + 25, origin.y + 35));

    EXPECT_CALL(device->mock, SetCursorPosition(origin.x + 25, origin.y + 35, 0u)).Times(1);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(25, 35));
    testing::Mock::VerifyAndClearExpectations(&device->mock);

    shell.m_windowedMode = FALSE;
    EXPECT_CALL(device->mock, SetCursorPosition(25, 35, 0u)).Times(1);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(25, 35));
    testing::Mock::VerifyAndClearExpectations(&device->mock);

    shell.SetPaused(TRUE);
    // While paused, the device cursor must stay where it is.
    EXPECT_CALL(device->mock, SetCursorPosition(_, _, _)).Times(0);
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(25, 35));
    shell.SetPaused(FALSE);
}

TEST_F(ShellMessagesTest, PowerQueriesAreGranted)
{
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), TRUE);
    EXPECT_EQ(Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0), TRUE);
}

TEST_F(ShellMessagesTest, TheLoopRendersWhileIdleAndEndsWithTheQuitCode)
{
    // Close from the fifth rendered frame; the loop then takes WM_QUIT.
    int frames = 0;
    shell.logUpdatesAndRenders = false;
    // Each present moves the clock on by 16 ms, so the next frame has time behind it. The close is
    // posted, not sent, so the fifth frame finishes before the loop takes it, and no sixth
    // follows.
    ON_CALL(device->mock, Present(_, _, _, _)).WillByDefault([&](const RECT*, const RECT*, HWND, const RGNDATA*) {
        ShellClock::Advance(16);
        if (++frames == 5)
            PostMessageA(window, WM_CLOSE, 0, 0);
        return S_OK;
    });
    ShellClock::Advance(16);
    EXPECT_EQ(shell.RunMessageLoop(), 0);
    EXPECT_EQ(frames, 5);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(LastEvent(log), "ShutdownScene");
}

TEST_F(ShellMessagesTest, AFailingFrameClosesTheWindowWithoutAMessageBox)
{
    shell.failures["RenderScene"] = E_FAIL;
    ShellClock::Advance(16);
    // Starts at -1 so that the 0 below must be the loop's own result: a failed frame ends with the
    // same quit code as an ordinary close.
    INT code = -1;
    const std::string box = CaptureStandardError([&] { code = shell.RunMessageLoop(); });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_THAT(box, testing::Not(HasSubstr("Generic application error")));
}

TEST_F(ShellMessagesTest, TheLoopReturnsThePostedQuitCode)
{
    shell.m_appActive = FALSE;  // blocks in GetMessageA
    // Posted before the loop starts, because an inactive shell waits for a message and nothing
    // else would wake it.
    PostQuitMessage(7);
    EXPECT_EQ(shell.RunMessageLoop(), 7);
}

}  // namespace
