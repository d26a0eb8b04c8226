/*
 * Gives the runtime's tests a window, a Direct3D object and a device, and reads back what the
 * window shows. SetUp makes the first two; a test then calls Create or CreateSmallDevice, and
 * TearDown releases whatever is still held. The fixture's three members are null when nothing is
 * held, which is what lets the release paths run in any state.
 */
#include "d3d8_test_support.h"

#include "platform_services.h"

namespace d3d8test {

HWND CreateTestWindow(int clientWidth, int clientHeight, const char* caption)
{
    static bool s_registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!s_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = "D3D8TestWindow";
        RegisterClassA(&wc);
        s_registered = true;
    }
    RECT r = {0, 0, clientWidth, clientHeight};
    // Grows the client size to the outer window size. The left and top edges can turn negative, so
    // the size passed on is a difference of edges.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, "D3D8TestWindow", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (window) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
    }
    return window;
}

D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width, UINT height, D3DFORMAT depth, D3DFORMAT backBuffer)
{
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = backBuffer;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    p.AutoDepthStencilFormat = depth;
    return p;
}

D3DPRESENT_PARAMETERS FullscreenParameters(HWND window, UINT width, UINT height, D3DFORMAT backBuffer, D3DFORMAT depth)
{
    // The two format parameters come in opposite orders in these functions, and both are
    // D3DFORMAT, so the compiler would not notice a swap.
    D3DPRESENT_PARAMETERS p = WindowedParameters(window, width, height, depth, backBuffer);
    p.Windowed = FALSE;
    return p;
}

std::vector<uint32_t> ClientPixels(HWND window, int* width, int* height)
{
    win32::PixelTarget target = {};
    RECT client = {};
    *width = *height = 0;
    // On failure the result is empty and both sizes stay 0.
    if (!win32::GetWindowPixels(window, true, &target, &client) || !target.pixels) return {};
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    std::vector<uint32_t> pixels;
    for (int y = client.top; y < client.bottom; ++y) {
        for (int x = client.left; x < client.right; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < target.width && y < target.height;
            // The pitch counts pixels, not bytes. A point outside the target becomes 0, so the
            // result always holds width * height entries. With the client area starting at (10,
            // 30) and 320 wide, target pixel (11, 31) lands at index 321.
            pixels.push_back(inside ? target.pixels[static_cast<size_t>(y) * target.pitch + x] & 0x00FFFFFFu : 0u);
        }
    }
    return pixels;
}

void DeviceTest::SetUp()
{
    m_window = CreateTestWindow(320, 240);
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
}

void DeviceTest::TearDown()
{
    // Runs even after a failed assertion in SetUp, hence the null tests.
    if (m_device) m_device->Release();
    m_device = nullptr;
    if (m_d3d) m_d3d->Release();
    m_d3d = nullptr;
    if (m_window) DestroyWindow(m_window);
    m_window = nullptr;
}

HRESULT DeviceTest::Create(D3DPRESENT_PARAMETERS parameters, DWORD behavior)
{
    // Drops the device of an earlier call first, so a test can create several in turn without
    // leaking one.
    if (m_device) m_device->Release();
    m_device = nullptr;
    return m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, m_window, behavior, &parameters, &m_device);
}

void DeviceTest::CreateSmallDevice(D3DFORMAT depth, DWORD flags)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 64, 48, depth);
    p.Flags = flags;
    // A failed ASSERT only returns from this function; a caller that goes on to use m_device
    // should check HasFatalFailure first.
    ASSERT_EQ(Create(p), D3D_OK);
    ASSERT_NE(m_device, nullptr);
}

ULONG DeviceTest::ReleaseDevice()
{
    // Needs an existing device. Clearing the pointer afterwards keeps TearDown from releasing it
    // again.
    ULONG left = m_device->Release();
    m_device = nullptr;
    return left;
}

}  // namespace d3d8test
