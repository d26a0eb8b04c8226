// Present as the user sees it: the back buffer in the window's client area, scaled to the
// client size, with the device cursor in full screen.
#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

using PresentTest = DeviceTest;

// Rows are stored top first without padding, so (299, 219) at width 320 is element 219 * 320 + 299
// = 70379. Nothing is bounds-checked; callers must keep x and y inside the image, which is why the
// tests assert the client size first.
DWORD At(const std::vector<uint32_t>& pixels, int width, int x, int y)
{
    return pixels[static_cast<size_t>(y) * width + x];
}

// The back buffer matches the 320x240 client area, so pixels map one to one and the edge of the
// corner rectangle can be checked exactly.
TEST_F(PresentTest, AHeadlessPresentShowsUpInTheWindow)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 320, 240);
    ASSERT_EQ(Create(p), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0x20, 0x40, 0x80), 1.0f, 0), D3D_OK);
    // Right and bottom are exclusive: yellow covers columns 300 to 319 and rows 220 to 239. The
    // checks take the last blue pixel before it and its two opposite corners.
    D3DRECT corner = {300, 220, 320, 240};
    ASSERT_EQ(m_device->Clear(1, &corner, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0xFF, 0xFF, 0), 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    int w = 0, h = 0;
    std::vector<uint32_t> pixels = ClientPixels(m_window, &w, &h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(At(pixels, w, 0, 0), 0x204080u);
    EXPECT_EQ(At(pixels, w, 299, 219), 0x204080u);
    EXPECT_EQ(At(pixels, w, 300, 220), 0xFFFF00u);
    EXPECT_EQ(At(pixels, w, 319, 239), 0xFFFF00u);
}

// 32x24 grows to 320x240, ten times each way, so the colour edge at column 16 must land at 160.
// Columns 159 and 160 must hold pure colours, which excludes a filter that blends across the edge.
TEST_F(PresentTest, ASmallerBackBufferIsStretchedOverTheClientArea)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 32, 24, D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8);
    ASSERT_EQ(Create(p), D3D_OK);
    D3DRECT left = {0, 0, 16, 24}, right = {16, 0, 32, 24};
    m_device->Clear(1, &left, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    m_device->Clear(1, &right, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = ClientPixels(m_window, &w, &h);
    ASSERT_EQ(w, 320);
    EXPECT_EQ(At(pixels, w, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(pixels, w, 159, 239), 0xFF0000u);
    EXPECT_EQ(At(pixels, w, 160, 0), 0x0000FFu);
    EXPECT_EQ(At(pixels, w, 319, 120), 0x0000FFu);
}

// Full red and blue are 31 in five bits and must come back as 255. Expanding by a shift alone
// would give 0xF8. The sample is taken at the centre because the client size is only required to
// be non-zero.
TEST_F(PresentTest, SixteenBitBackBuffersArriveAsTheirColours)
{
    D3DPRESENT_PARAMETERS p = FullscreenParameters(m_window, 640, 480, D3DFMT_R5G6B5);
    ASSERT_EQ(Create(p), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = ClientPixels(m_window, &w, &h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(At(pixels, w, w / 2, h / 2), 0xFF00FFu);
}

TEST_F(PresentTest, TheDeviceCursorIsDrawnInFullScreenWhileShown)
{
    // As the shell does for full screen: a popup window, which the device makes cover the display.
    SetWindowLongA(m_window, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_SYSMENU);
    D3DPRESENT_PARAMETERS p = FullscreenParameters(m_window, 640, 480, D3DFMT_X8R8G8B8);
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        // Alpha decides what is drawn: columns 0 to 2 are opaque white and column 3 has alpha 0,
        // so the back buffer must show through there.
        for (int x = 0; x < 4; ++x) row[x] = x == 3 ? 0x00000000 : 0xFFFFFFFF;  // last column transparent
    }
    image->UnlockRect();
    // Hot spot columns run from 0 to 3 on a 4x4 image, so 4 is the first one outside.
    EXPECT_EQ(m_device->SetCursorProperties(4, 0, image), D3DERR_INVALIDCALL);  // hot spot outside
    ASSERT_EQ(m_device->SetCursorProperties(1, 1, image), D3D_OK);
    image->Release();  // the device keeps its own copy
    // With the hot spot at (1, 1), the image's top-left corner goes to (99, 49). It spans columns
    // 99 to 102, of which 102 is the transparent one, and column 98 lies just outside.
    m_device->SetCursorPosition(100, 50, 0);
    // ShowCursor returns the previous state: false here because the cursor starts hidden, and true
    // at the later call that hides it.
    EXPECT_FALSE(m_device->ShowCursor(TRUE));
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    int w = 0, h = 0;
    std::vector<uint32_t> pixels = ClientPixels(m_window, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(At(pixels, w, 99, 49), 0xFFFFFFu);   // the hot spot's top-left neighbour
    EXPECT_EQ(At(pixels, w, 101, 51), 0xFFFFFFu);
    EXPECT_EQ(At(pixels, w, 102, 50), 0x000000u);  // transparent column
    EXPECT_EQ(At(pixels, w, 98, 50), 0x000000u);

    EXPECT_TRUE(m_device->ShowCursor(FALSE));
    // There is no Clear before this second Present, so black at (100, 50), where the cursor was
    // white, shows that drawing the cursor left no trace in the back buffer.
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    pixels = ClientPixels(m_window, &w, &h);
    EXPECT_EQ(At(pixels, w, 100, 50), 0x000000u);
}

// Takes the same cursor steps as the full screen test, so that the windowed mode is what keeps the
// cursor out of the picture.
TEST_F(PresentTest, WindowedDevicesDrawNoDeviceCursor)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 320, 240);
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(2, 2, D3DFMT_A8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT locked = {};
    image->LockRect(&locked, nullptr, 0);
    for (int y = 0; y < 2; ++y) {
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        // Fully opaque white with the hot spot at (0, 0) would turn (10, 10) white if the cursor
        // were drawn, so black there is conclusive.
        row[0] = row[1] = 0xFFFFFFFF;
    }
    image->UnlockRect();
    ASSERT_EQ(m_device->SetCursorProperties(0, 0, image), D3D_OK);
    image->Release();
    m_device->SetCursorPosition(10, 10, 0);
    m_device->ShowCursor(TRUE);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = ClientPixels(m_window, &w, &h);
    ASSERT_EQ(w, 320);
    EXPECT_EQ(At(pixels, w, 10, 10), 0x000000u);
}

}  // namespace
}  // namespace d3d8test
