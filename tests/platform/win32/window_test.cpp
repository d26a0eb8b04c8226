// Window behaviour the shell relies on: WM_CLOSE destroys by default, minimise and restore
// sizes, the minimum tracking size, a style change to WS_POPUP removes the frame, the
// classic frame metrics, and the context menu from a right-button release.
#include <gtest/gtest.h>

#include <windows.h>

#include "host/Host.h"
#include "platform_services.h"
#include "window_test_support.h"

namespace {

// Drives real windows through Win32 calls and simulated host requests, then checks the resulting
// sizes, state and messages. Windows of the recording class write the messages they receive to a
// shared log: a test clears it just before the step of interest and afterwards asks for one
// message kind. Host requests are followed by a message pump where their effect arrives through
// the queue. The fixture releases the main window and menu, and also removes a message hook, which
// would otherwise outlast the test that set it.
constexpr DWORD kShellStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

SIZE ClientSize(HWND hwnd)
{
    RECT rect{};
    GetClientRect(hwnd, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Measures the outer rectangle, frame, caption and menu bar included, where ClientSize measures
// only the area inside them.
SIZE WindowSize(HWND hwnd)
{
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

class Windows : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The hook goes first so that messages sent during destruction no longer reach a test's
        // handler.
        test::SetHook(nullptr);
        if (IsWindow(window))
            DestroyWindow(window);
        // Destroying a window destroys the menu attached to it, so the handle is checked again
        // after the window is gone. Only a menu that was detached, or never attached, is left to
        // free here.
        if (menu && IsMenu(menu))
            DestroyMenu(menu);
        test::PumpAll();
    }
    HWND window = nullptr;
    HMENU menu = nullptr;
};

TEST_F(Windows, CloseByDefaultDestroysTheWindowAndItsChildren)
{
    window = test::CreateRecordingWindow(kShellStyle, 200, 100);
    // For a child window the menu argument is its identifier, here 9, and not a menu handle.
    HWND child = CreateWindowExA(0, test::RecordingClass(), "child", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, window,
                                 reinterpret_cast<HMENU>(uintptr_t(9)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // Drops the messages of creation so that the counts below cover the close alone.
    test::Log().clear();
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(child));
    // WM_DESTROY travels from parent to child, WM_NCDESTROY from child to parent. The parent is
    // therefore first in one list and last in the other.
    const auto destroys = test::Seen(WM_DESTROY);
    ASSERT_EQ(destroys.size(), 2u);
    EXPECT_EQ(destroys[0].hwnd, window) << "the parent hears of it first";
    const auto finals = test::Seen(WM_NCDESTROY);
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[1].hwnd, window) << "and is freed last";
}

TEST_F(Windows, MinimiseSendsSizeMinimizedAndRestoreBringsTheClientSizeBack)
{
    window = test::CreateRecordingWindow(kShellStyle, 320, 240);
    // Lets messages left from creation run out before the log is cleared, so that a late WM_SIZE
    // cannot be counted as part of the minimise.
    test::PumpAll();
    RECT before{};
    GetWindowRect(window, &before);
    test::Log().clear();

    ShowWindow(window, SW_MINIMIZE);
    auto sizes = test::Seen(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_MINIMIZED));
    // Width and height share this value, so 0 means a client area of 0 x 0.
    EXPECT_EQ(sizes[0].lParam, 0);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(win32::IsWindowMinimizedOrHidden(window));
    EXPECT_FALSE(win32::IsWindowForeground(window)) << "a minimised window is not active";

    test::Log().clear();
    ShowWindow(window, SW_RESTORE);
    sizes = test::Seen(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_RESTORED));
    // The low word is the width and the high word the height: 320 x 240 arrives as 0x00F00140.
    EXPECT_EQ(LOWORD(sizes[0].lParam), 320);
    EXPECT_EQ(HIWORD(sizes[0].lParam), 240);
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_FALSE(win32::IsWindowMinimizedOrHidden(window));

    // The host's minimise request takes the same path through WM_SYSCOMMAND.
    test::Log().clear();
    win32::host::RequestMinimize(window);
    test::PumpAll();
    sizes = test::Seen(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, WPARAM(SIZE_MINIMIZED));
}

TEST_F(Windows, TheApplicationStaysForegroundWhileAnyOfItsWindowsIsActive)
{
    // A full-screen device is lost only when activation leaves the application.
    window = test::CreateRecordingWindow(kShellStyle, 320, 240);
    HWND owned = CreateWindowExA(0, test::RecordingClass(), "owned", WS_POPUP | WS_CAPTION | WS_VISIBLE, 400, 20,
                                 100, 80, window, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owned, nullptr);
    // The steps run in order on the same two windows, each starting from the activation the last
    // one left. The question is put to the main window every time, even when the step acts on the
    // owned one.
    struct Step {
        const char* name;
        void (*act)(HWND main, HWND owned);
        bool foreground;
    };
    const Step steps[] = {
        {"the main window active", [](HWND main, HWND) { SetActiveWindow(main); }, true},
        {"its owned window active", [](HWND, HWND o) { SetActiveWindow(o); }, true},
        {"the host takes the focus away", [](HWND, HWND o) { win32::host::RequestActivate(o, false); }, false},
        {"the host gives it back to the owned window", [](HWND, HWND o) { win32::host::RequestActivate(o, true); },
         true},
    };
    for (const Step& step : steps) {
        step.act(window, owned);
        test::PumpAll();
        EXPECT_EQ(win32::IsWindowForeground(window), step.foreground) << step.name;
    }
    DestroyWindow(owned);
}

TEST_F(Windows, MinimumTrackingSizeHoldsForMovesAndInteractiveResizes)
{
    // Set before the window exists, so the limit already holds during creation. The handler writes
    // through lParam into the structure that the sender reads back afterwards.
    test::SetHook([](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        if (message == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{100, 100};
        }
        return false;
    });
    window = test::CreateRecordingWindow(kShellStyle, 320, 240);
    // Asks for 50 x 40, below the limit both ways, and gets 100 x 100.
    MoveWindow(window, 10, 10, 50, 40, TRUE);
    EXPECT_EQ(WindowSize(window).cx, 100);
    EXPECT_EQ(WindowSize(window).cy, 100);

    test::Log().clear();
    win32::host::BeginSizeMove(window);
    // The rectangle holds edges, not a size: 70 - 10 by 30 - 10 asks for 60 x 20, again raised to
    // 100 x 100.
    win32::host::UpdateSizeMove(window, RECT{10, 10, 70, 30});
    win32::host::EndSizeMove(window);
    EXPECT_EQ(WindowSize(window).cx, 100);
    EXPECT_EQ(WindowSize(window).cy, 100);
    ASSERT_EQ(test::Seen(WM_ENTERSIZEMOVE).size(), 1u);
    ASSERT_EQ(test::Seen(WM_EXITSIZEMOVE).size(), 1u);
    const auto& log = test::Log();
    EXPECT_EQ(log.back().message, UINT(WM_EXITSIZEMOVE)) << "the resize happens inside the pair";

    // A larger size passes unchanged.
    MoveWindow(window, 0, 0, 400, 300, TRUE);
    EXPECT_EQ(WindowSize(window).cx, 400);
    EXPECT_EQ(WindowSize(window).cy, 300);
}

TEST_F(Windows, StyleChangeToPopupRemovesTheFrameAndBackRestoresIt)
{
    menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "&File");
    window = test::CreateRecordingWindow(kShellStyle, 320, 240, menu);
    ASSERT_EQ(ClientSize(window).cx, 320);
    ASSERT_EQ(ClientSize(window).cy, 240);
    // By the metrics in the frame table below, this is 320 + 8 by 240 + 46, or 328 x 286. The
    // popup must have exactly that as its client area.
    const SIZE whole = WindowSize(window);

    SetWindowLongA(window, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_SYSMENU);
    // The style change alone would leave the menu bar taking rows from the client area. SetMenu
    // with null detaches the menu without destroying it, so the same handle can be attached again
    // below.
    SetMenu(window, nullptr);
    EXPECT_EQ(ClientSize(window).cx, whole.cx);
    EXPECT_EQ(ClientSize(window).cy, whole.cy);
    RECT client{}, outer{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    GetWindowRect(window, &outer);
    // Equal sizes could still hide a shifted client area, so its origin must also meet the
    // window's corner.
    EXPECT_EQ(origin.x, outer.left);
    EXPECT_EQ(origin.y, outer.top);

    SetWindowLongA(window, GWL_STYLE, kShellStyle);
    SetMenu(window, menu);
    EXPECT_EQ(ClientSize(window).cx, 320);
    EXPECT_EQ(ClientSize(window).cy, 240);
}

struct FrameCase {
    const char* name;
    DWORD style;
    BOOL menu;
    RECT adjusted;  // of (0, 0, 800, 600)
};

TEST_F(Windows, AdjustWindowRectUsesTheClassicMetricsAndGivesTheClientSizeBack)
{
    // The rows break down into parts. The menu bar accounts for 42 - 23 = 19 rows; the caption for
    // 23 - 4 = 19 under a sizing frame and 22 - 3 = 19 under a fixed one. Negative left and top
    // values move the frame outward from a client area at (0, 0).
    const FrameCase cases[] = {
        {"shell window with menu", kShellStyle, TRUE, {-4, -42, 804, 604}},
        {"shell window", kShellStyle, FALSE, {-4, -23, 804, 604}},
        {"fixed caption", WS_CAPTION | WS_SYSMENU, FALSE, {-3, -22, 803, 603}},
        {"bordered popup", WS_POPUP | WS_BORDER, FALSE, {-1, -1, 801, 601}},
        {"plain popup with menu", WS_POPUP, TRUE, {0, -19, 800, 600}},
    };
    for (const FrameCase& c : cases) {
        RECT rect{0, 0, 800, 600};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu)) << c.name;
        EXPECT_TRUE(EqualRect(&rect, &c.adjusted))
            << c.name << ": " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
        HMENU bar = nullptr;
        if (c.menu) {
            // Each window needs a fresh menu, since the previous one was destroyed together with
            // its window.
            bar = CreateMenu();
            AppendMenuA(bar, MF_STRING, 1, "&File");
        }
        HWND hwnd = CreateWindowExA(0, test::RecordingClass(), c.name, c.style, CW_USEDEFAULT, CW_USEDEFAULT,
                                    rect.right - rect.left, rect.bottom - rect.top, nullptr, bar, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr) << c.name;
        // Closes the circle: a window created at the adjusted size, 808 x 646 in the first row,
        // must come out with the 800 x 600 client area that was asked for.
        EXPECT_EQ(ClientSize(hwnd).cx, 800) << c.name;
        EXPECT_EQ(ClientSize(hwnd).cy, 600) << c.name;
        DestroyWindow(hwnd);  // destroys its menu too
        if (bar) {
            EXPECT_FALSE(IsMenu(bar)) << c.name;
        }
    }
}

TEST_F(Windows, RightButtonReleaseInTheClientAreaSendsContextMenuAtTheScreenPoint)
{
    window = test::CreateRecordingWindow(kShellStyle, 200, 150);
    test::PumpAll();
    POINT inside{50, 60};
    // The host's mouse input takes screen points, so the client point (50, 60) is converted first.
    // The same screen point is later expected in WM_CONTEXTMENU.
    ClientToScreen(window, &inside);
    test::Log().clear();
    // Button 1 is the right button here, as the WM_RBUTTONUP check below confirms. Press and
    // release are both sent, and the menu message must come just once for the pair.
    win32::host::MouseButtonInput(1, true, inside.x, inside.y);
    win32::host::MouseButtonInput(1, false, inside.x, inside.y);
    test::PumpAll();
    const auto menus = test::Seen(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].wParam, reinterpret_cast<WPARAM>(window));
    EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), inside.x);
    EXPECT_EQ(GET_Y_LPARAM(menus[0].lParam), inside.y);
    const auto ups = test::Seen(WM_RBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(ups[0].lParam), 50) << "button messages carry client coordinates";
    EXPECT_EQ(GET_Y_LPARAM(ups[0].lParam), 60);
}

TEST_F(Windows, WindowLongsAndTextsRoundTripAndBadIndexesFail)
{
    window = test::CreateRecordingWindow(kShellStyle, 100, 100);
    int marker = 0;
    // The address serves only as a pointer-sized value to store and read back; nothing is read
    // through it.
    SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&marker));
    EXPECT_EQ(GetWindowLongA(window, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&marker))
        << "a whole pointer fits";
    EXPECT_TRUE(SetWindowTextA(window, "DX Shell Common porpose App"));
    char text[64];
    // The returned length leaves out the terminating null: the text has 27 characters.
    EXPECT_EQ(GetWindowTextA(window, text, sizeof(text)), 27);
    EXPECT_STREQ(text, "DX Shell Common porpose App");
    // A buffer of 4 holds three characters and the terminating null.
    EXPECT_EQ(GetWindowTextA(window, text, 4), 3) << "truncated to the buffer";
    EXPECT_STREQ(text, "DX ");
    // 0 could also be a stored value, so the last error is what tells a bad index from a real
    // result.
    EXPECT_EQ(GetWindowLongA(window, 12345), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
