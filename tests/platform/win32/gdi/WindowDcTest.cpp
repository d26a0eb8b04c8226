// Window and screen DCs. The window layer's buffer lookup is replaced by a fixed buffer
// (this program defines win32::GetWindowPixels and win32::GetDesktopMode, which take the
// place of the library's), so the DC contract is checked on its own.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "platform_services.h"

namespace {

// Draws through window DCs into one 40 x 30 buffer and checks which pixels changed. The fixture
// refills the buffer before each test, win32::CreateWindowDC makes the DC, and the two win32
// functions defined here supply its pixels and the desktop's size. The buffer must not be resized
// while a DC is in use, because the pixel target points straight at its data. The window handles
// are plain numbers that are compared, not windows that were created.
constexpr int kWidth = 40, kHeight = 30;
std::vector<uint32_t> g_buffer(kWidth * kHeight, 0x123456);
const HWND kShown = reinterpret_cast<HWND>(0x1001);
const HWND kHidden = reinterpret_cast<HWND>(0x1002);
// The client area runs past the buffer's bottom edge; the window area is the whole buffer.
const RECT kClient{5, 8, 35, 40};

int Changed() {
    int n = 0;
    for (uint32_t p : g_buffer) n += p != 0x123456;
    return n;
}

class WindowDc : public ::testing::Test {
protected:
    void SetUp() override { std::fill(g_buffer.begin(), g_buffer.end(), 0x123456u); }
};

}  // namespace

namespace win32 {

// Any handle but kShown, null included, gets false and leaves the outputs untouched. The area is
// in buffer coordinates, and the pitch counts pixels, not bytes.
bool GetWindowPixels(HWND hwnd, bool clientArea, PixelTarget* target, RECT* area) {
    if (hwnd != kShown) return false;
    *target = PixelTarget{g_buffer.data(), kWidth, kHeight, kWidth};
    *area = clientArea ? kClient : RECT{0, 0, kWidth, kHeight};
    return true;
}

bool GetDesktopMode(int display, DisplayMode* mode) {
    if (display != 0) return false;
    *mode = DisplayMode{1234, 567, 60, 32};
    return true;
}

}  // namespace win32

namespace {

TEST_F(WindowDc, ClientDcStartsAtTheClientAreaAndClipsToItAndTheBuffer) {
    HDC dc = win32::CreateWindowDC(kShown, true);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(win32::WindowOfDC(dc), kShown);
    RECT one{0, 0, 1, 1};
    FillRect(dc, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The DC's origin is the client corner (5, 8), which is index 8 * 40 + 5 = 325.
    EXPECT_EQ(g_buffer[8 * kWidth + 5], 0u);
    RECT all{-100, -100, 1000, 1000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The client area is 30 wide and 32 high from row 8, but the buffer ends at row 30: 30 * 22 =
    // 660 pixels.
    EXPECT_EQ(Changed(), 30 * (kHeight - 8)) << "only the visible part of the client area";
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, kHeight - 8);
    EXPECT_FALSE(DeleteDC(dc)) << "window DCs go back through the window layer";
    EXPECT_TRUE(win32::DestroyWindowDC(dc));
    // Once destroyed, the handle is dead: a second destroy fails and drawing returns 0.
    EXPECT_FALSE(win32::DestroyWindowDC(dc));
    EXPECT_EQ(FillRect(dc, &one, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
}

TEST_F(WindowDc, RestrictingNarrowsThePaintArea) {
    HDC dc = win32::CreateWindowDC(kShown, false);
    // The rectangle covers columns 2 to 5 and rows 3 to 4, so filling everything changes just 8
    // pixels.
    RECT update{2, 3, 6, 5};
    ASSERT_TRUE(win32::RestrictWindowDC(dc, &update));
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(Changed(), 4 * 2);
    EXPECT_EQ(g_buffer[3 * kWidth + 2], 0u);
    win32::DestroyWindowDC(dc);
}

TEST_F(WindowDc, HiddenWindowsAndTheScreenDrawNowhere) {
    HDC hidden = win32::CreateWindowDC(kHidden, true);
    HDC screen = win32::CreateWindowDC(nullptr, false);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(screen, nullptr);
    RECT all{0, 0, 100, 100};
    // Drawing on a DC without pixels must report success, so callers need no special case for
    // hidden windows; the buffer check below shows nothing was written.
    for (HDC dc : {hidden, screen}) {
        EXPECT_NE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
        EXPECT_TRUE(TextOutA(dc, 0, 0, "text", 4));
        SIZE s;
        EXPECT_TRUE(GetTextExtentPoint32A(dc, "text", 4, &s)) << "measuring needs no pixels";
        EXPECT_GT(s.cx, 0);
    }
    EXPECT_EQ(Changed(), 0);
    EXPECT_EQ(win32::WindowOfDC(screen), nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1234);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 567);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    RECT box;
    EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 1234);
    // Memory DCs made from the screen DC draw normally.
    HDC memory = CreateCompatibleDC(screen);
    ASSERT_NE(memory, nullptr);
    // The window DC functions refuse a memory DC and leave it intact, so DeleteDC still succeeds
    // afterwards.
    EXPECT_FALSE(win32::DestroyWindowDC(memory));
    EXPECT_FALSE(win32::RestrictWindowDC(memory, &all));
    EXPECT_TRUE(DeleteDC(memory));
    win32::DestroyWindowDC(hidden);
    win32::DestroyWindowDC(screen);
}

}  // namespace
