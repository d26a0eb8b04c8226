// GDI on real windows of the window layer (headless host): GetDC and BeginPaint DCs
// draw into the client area of the window's buffer, clipped to it.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform_services.h"

namespace {

// Paints a real window black on WM_PAINT with a rectangle far larger than its client area, then
// reads the window's buffer to see where the drawing stopped. The tests get a window that has
// already been painted, and use win32::GetWindowPixels for the buffer and the client rectangle
// within it. DC coordinates start at the client corner, so client.left and client.top are added to
// find a pixel in the buffer.
LRESULT CALLBACK PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT everything{-50, -50, 5000, 5000};
        FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND MakeWindow() {
    // The static initialiser runs once per process, as registering the same class name again would
    // fail when the second test makes its window.
    static bool s_registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PaintProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "GdiPaintTest";
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(s_registered);
    HWND hwnd = CreateWindowExA(0, "GdiPaintTest", "paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 150,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    // Sends the pending WM_PAINT straight to PaintProc, so no message loop is needed before the
    // pixels are read.
    UpdateWindow(hwnd);
    return hwnd;
}

// The mask drops the top byte, leaving 0xRRGGBB to compare.
uint32_t Pixel(const win32::PixelTarget& t, int x, int y) { return t.pixels[y * t.pitch + x] & 0xFFFFFF; }

TEST(WindowPaint, PaintingFillsTheClientAreaAndLeavesTheFrame) {
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    win32::PixelTarget target{};
    RECT client{};
    ASSERT_TRUE(win32::GetWindowPixels(hwnd, true, &target, &client));
    ASSERT_GT(client.left, 0) << "an overlapped window has a frame";
    EXPECT_EQ(Pixel(target, client.left, client.top), 0u);
    // Right and bottom are exclusive, so the last client pixel is one less in each direction.
    EXPECT_EQ(Pixel(target, client.right - 1, client.bottom - 1), 0u);
    EXPECT_NE(Pixel(target, client.left - 1, client.top), 0u) << "the frame was painted over";
    EXPECT_NE(Pixel(target, 0, 0), 0u);
    DestroyWindow(hwnd);
}

TEST(WindowPaint, GetDcDrawsFromTheClientOrigin) {
    HWND hwnd = MakeWindow();
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    RECT one{2, 3, 3, 4};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &one, red);
    TEXTMETRICA tm;
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    ReleaseDC(hwnd, dc);
    win32::PixelTarget target{};
    RECT client{};
    ASSERT_TRUE(win32::GetWindowPixels(hwnd, true, &target, &client));
    // RGB(255, 0, 0) is 0x0000FF as a COLORREF, but the buffer keeps red in the high colour byte.
    EXPECT_EQ(Pixel(target, client.left + 2, client.top + 3), 0xFF0000u);
    DeleteObject(red);

    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    win32::DisplayMode mode{};
    ASSERT_TRUE(win32::GetDesktopMode(0, &mode));
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), int(mode.width));
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), int(mode.height));
    ReleaseDC(nullptr, screen);
    DestroyWindow(hwnd);
}

}  // namespace
