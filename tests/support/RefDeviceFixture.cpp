/*
 * Brings up a window, a Direct3D 8 object and a D3DDEVTYPE_REF device, and reads pixels by locking
 * the back buffer. Reading needs an open device and a spec with lockableBack set. RefDeviceTest
 * wraps this around each test and reports a device that outlives its last expected reference.
 */
#include "RefDeviceFixture.h"

#include <cstring>

namespace {

const char kWindowClass[] = "RefDeviceTest";

// The static initialiser runs once per process; registering the same class name again would fail.
void RegisterWindowClassOnce()
{
    static const bool s_registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kWindowClass;
        return RegisterClassA(&wc) != 0;
    }();
    (void)s_registered;
}

}  // namespace

testing::AssertionResult RefDevice::Open(const RefDeviceSpec& wanted)
{
    // Letting go of an earlier device first makes reopening possible without leaking it. A failed
    // Open keeps what it had already made until the next Close.
    Close();
    spec = wanted;
    RegisterWindowClassOnce();
    window = CreateWindowExA(0, kWindowClass, "reference device", WS_OVERLAPPEDWINDOW, 0, 0,
                             static_cast<int>(spec.width) + 80, static_cast<int>(spec.height) + 150, nullptr,
                             nullptr, nullptr, nullptr);
    if (!window) return testing::AssertionFailure() << "no window";
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return testing::AssertionFailure() << "no Direct3D object";
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = spec.width;
    pp.BackBufferHeight = spec.height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Flags = spec.lockableBack ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = spec.depthBuffer ? TRUE : FALSE;
    pp.AutoDepthStencilFormat = spec.depthBuffer ? D3DFMT_D16 : D3DFMT_UNKNOWN;
    const HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    if (hr != S_OK || !device) return testing::AssertionFailure() << "CreateDevice answered 0x" << std::hex << hr;
    return testing::AssertionSuccess();
}

// Each pointer is cleared after its release, so closing twice is harmless and the second call
// answers 0.
ULONG RefDevice::Close()
{
    ULONG left = 0;
    if (device) left = device->Release();
    device = nullptr;
    if (d3d) d3d->Release();
    d3d = nullptr;
    if (window) DestroyWindow(window);
    window = nullptr;
    return left;
}

DWORD RefDevice::Pixel(UINT x, UINT y) const
{
    if (!device || x >= spec.width || y >= spec.height) {
        ADD_FAILURE() << "pixel " << x << ", " << y << " is not on the back buffer";
        return 0xDEADBEEF;
    }
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    if (!back) return 0xDEADBEEF;
    D3DLOCKED_RECT locked{};
    DWORD value = 0xDEADBEEF;
    if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // Rows are Pitch bytes apart, which may exceed width * 4. Pixel (3, 2) starts at 2 * Pitch
        // + 12.
        std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        back->UnlockRect();
    }
    back->Release();
    return value & 0x00FFFFFF;
}

std::vector<DWORD> RefDevice::Pixels() const
{
    // Sized and zeroed up front, so a failed read still returns width * height entries, all black.
    std::vector<DWORD> pixels(static_cast<size_t>(spec.width) * spec.height, 0);
    if (!device) return pixels;
    IDirect3DSurface8* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
    if (!back) return pixels;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (UINT y = 0; y < spec.height && locked.pBits; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * spec.width],
                    static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch, spec.width * 4);
    back->UnlockRect();
    back->Release();
    // The top byte of X8R8G8B8 carries no defined value; clearing it lets tests compare plain
    // colours.
    for (DWORD& p : pixels) p &= 0x00FFFFFF;
    return pixels;
}

void RefDeviceTest::SetUp()
{
    ASSERT_TRUE(m_ref.Open(m_spec));
    m_device = m_ref.device;
}

void RefDeviceTest::TearDown()
{
    // m_device is a borrowed copy that holds no reference of its own, so it is only cleared, not
    // released.
    m_device = nullptr;
    if (m_ref.device) {
        EXPECT_EQ(m_ref.Close(), 0u) << m_leakMessage;
    }
    // Covers a SetUp that failed before the device existed: googletest still calls TearDown, and
    // the window or Direct3D object may be left.
    m_ref.Close();
}
