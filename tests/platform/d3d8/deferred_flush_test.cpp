// The reference device records draws and draws them when something needs their pixels:
// whatever reads a surface sees exactly what drawing at once gives, and whatever writes or
// frees memory a recorded draw uses does so only after that draw has landed.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

constexpr UINT kW = 256, kH = 192;  // several tiles each way
constexpr DWORD kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

struct Vertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Helpers are public so that the cases of the table below can use them.
class DeferredFlushTest : public DeviceTest {
public:
    void SetUp() override
    {
        // Deferred drawing is on when the device has more than one thread.
        setenv("D3D8_REF_THREADS", "4", 1);
        DeviceTest::SetUp();
    }
    void TearDown() override
    {
        DropDevice();
        DeviceTest::TearDown();
        unsetenv("D3D8_REF_THREADS");
    }
    void MakeDevice()
    {
        D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, kW, kH, D3DFMT_D16_LOCKABLE);
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        ASSERT_EQ(Create(p), D3D_OK);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &m_backBuffer), D3D_OK);
    }
    void DropDevice()
    {
        if (m_backBuffer) m_backBuffer->Release();
        m_backBuffer = nullptr;
        if (m_device) ReleaseDevice();
    }

    // A rectangle, upside down in v when `flip` is set.
    void Quad(float x0, float y0, float x1, float y1, float z, DWORD color, bool flip = false)
    {
        const float v0 = flip ? 1.f : 0.f, v1 = flip ? 0.f : 1.f;
        const Vertex v[4] = {{x0, y0, z, 1.f, color, 0.f, v0},
                             {x1, y0, z, 1.f, color, 1.f, v0},
                             {x0, y1, z, 1.f, color, 0.f, v1},
                             {x1, y1, z, 1.f, color, 1.f, v1}};
        m_device->SetVertexShader(kFvf);
        EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    }
    void UseDiffuse()
    {
        m_device->SetTexture(0, nullptr);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    }
    void UseTexture(IDirect3DBaseTexture8* texture)
    {
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }
    static void Fill(IDirect3DSurface8* surface, DWORD color)
    {
        D3DSURFACE_DESC desc = {};
        surface->GetDesc(&desc);
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x)
                reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = color;
        surface->UnlockRect();
    }
    static void Fill(IDirect3DTexture8* texture, DWORD color)
    {
        IDirect3DSurface8* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        Fill(level, color);
        level->Release();
    }
    IDirect3DTexture8* MakeTexture(D3DPOOL pool, DWORD color)
    {
        IDirect3DTexture8* texture = nullptr;
        EXPECT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, pool, &texture), D3D_OK);
        if (texture && pool != D3DPOOL_DEFAULT) Fill(texture, color);
        return texture;
    }
    static DWORD PixelOf(IDirect3DSurface8* surface, int x, int y)
    {
        D3DLOCKED_RECT locked = {};
        if (surface->LockRect(&locked, nullptr, 0) != D3D_OK) return 0;
        const DWORD pixel = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
        surface->UnlockRect();
        return pixel;
    }
    // A pixel of the back buffer, read through a lock.
    DWORD BackBufferAt(int x, int y) { return PixelOf(m_backBuffer, x, y) | 0xFF000000u; }
    void ClearTo(DWORD color)
    {
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.f, 0), D3D_OK);
    }

    IDirect3DDevice8* Device() { return m_device; }
    HWND Window() { return m_window; }

    IDirect3DSurface8* m_backBuffer = nullptr;
};

struct FlushCase {
    const char* name;
    // Draws and reads back; returns the colour seen where the draw should show.
    std::function<DWORD(DeferredFlushTest&)> run;
    DWORD expected;
};

DWORD LockOfTheTarget(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    t.UseDiffuse();
    t.Quad(10.f, 10.f, 250.f, 180.f, 0.5f, kRed);
    return t.BackBufferAt(200, 150);
}

// The top byte of the 16-bit depth at (200, 150), read through a lock of the depth buffer.
DWORD LockedDepthAt200x150(DeferredFlushTest& t)
{
    IDirect3DSurface8* depth = nullptr;
    if (t.Device()->GetDepthStencilSurface(&depth) != D3D_OK) return 0;
    D3DLOCKED_RECT locked = {};
    DWORD value = 0;
    if (depth->LockRect(&locked, nullptr, 0) == D3D_OK) {
        value = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + 150 * locked.Pitch)[200];
        depth->UnlockRect();
    }
    depth->Release();
    return value / 0x100;
}

DWORD LockOfTheDepthBuffer(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    t.UseDiffuse();
    t.Quad(10.f, 10.f, 250.f, 180.f, 0.25f, kRed);
    return LockedDepthAt200x150(t);  // a quarter of the way: 0x40
}

DWORD CopyRectsOfTheTarget(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    t.UseDiffuse();
    t.Quad(10.f, 10.f, 250.f, 180.f, 0.5f, kRed);
    IDirect3DSurface8* image = nullptr;
    if (t.Device()->CreateImageSurface(kW, kH, D3DFMT_X8R8G8B8, &image) != D3D_OK) return 0;
    DWORD pixel = 0;
    if (t.Device()->CopyRects(t.m_backBuffer, nullptr, 0, image, nullptr) == D3D_OK)
        pixel = t.PixelOf(image, 200, 150) | 0xFF000000u;
    image->Release();
    return pixel;
}

DWORD TextureWrittenAfterADrawThatSamplesIt(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    IDirect3DTexture8* texture = t.MakeTexture(D3DPOOL_MANAGED, kRed);
    t.UseTexture(texture);
    t.Quad(10.f, 10.f, 250.f, 180.f, 0.5f, 0xFFFFFFFFu);
    t.Fill(texture, kGreen);  // after the draw: it must not show
    t.UseDiffuse();
    texture->Release();
    return t.BackBufferAt(200, 150);
}

DWORD UpdateTextureAfterADrawThatSamplesIt(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    IDirect3DTexture8* red = t.MakeTexture(D3DPOOL_SYSTEMMEM, kRed);
    IDirect3DTexture8* green = t.MakeTexture(D3DPOOL_SYSTEMMEM, kGreen);
    IDirect3DTexture8* sampled = t.MakeTexture(D3DPOOL_DEFAULT, 0);
    DWORD pixel = 0;
    if (t.Device()->UpdateTexture(red, sampled) == D3D_OK) {
        t.UseTexture(sampled);
        t.Quad(10.f, 10.f, 250.f, 180.f, 0.5f, 0xFFFFFFFFu);
        if (t.Device()->UpdateTexture(green, sampled) == D3D_OK) pixel = t.BackBufferAt(200, 150);
    }
    t.UseDiffuse();
    red->Release();
    green->Release();
    sampled->Release();
    return pixel;
}

DWORD ReleaseOfATextureInUse(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    IDirect3DTexture8* texture = t.MakeTexture(D3DPOOL_MANAGED, kRed);
    t.UseTexture(texture);
    t.Quad(10.f, 10.f, 250.f, 180.f, 0.5f, 0xFFFFFFFFu);
    t.UseDiffuse();
    texture->Release();  // its last reference: the memory goes
    // New textures of the same size are likely to take the freed memory.
    IDirect3DTexture8* others[4] = {};
    for (auto*& other : others) other = t.MakeTexture(D3DPOOL_MANAGED, kGreen);
    const DWORD pixel = t.BackBufferAt(200, 150);
    for (auto* other : others)
        if (other) other->Release();
    return pixel;
}

// The window's pixel under back-buffer pixel (200, 150).
DWORD WindowAt200x150(DeferredFlushTest& t)
{
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ClientPixels(t.Window(), &w, &h);
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * h) return 0;
    // The client area may be larger than the back buffer: the point scales with it.
    const int x = 200 * w / static_cast<int>(kW), y = 150 * h / static_cast<int>(kH);
    return pixels[static_cast<size_t>(y) * w + x] | 0xFF000000u;
}

// A red frame presented: the workers may still be drawing it when Present returns.
bool PresentRedFrame(DeferredFlushTest& t)
{
    t.ClearTo(kBlue);
    t.UseDiffuse();
    t.Quad(10.f, 10.f, 250.f, 180.f, 0.5f, kRed);
    return t.Device()->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
}

DWORD PresentOfTheTarget(DeferredFlushTest& t) { return PresentRedFrame(t) ? WindowAt200x150(t) : 0; }

// The next frame's drawing must not reach the window through the present before it.
DWORD ClearAfterAPresent(DeferredFlushTest& t)
{
    if (!PresentRedFrame(t)) return 0;
    t.ClearTo(kGreen);
    return WindowAt200x150(t);
}

DWORD DrawAfterAPresent(DeferredFlushTest& t)
{
    if (!PresentRedFrame(t)) return 0;
    t.Quad(100.f, 100.f, 250.f, 180.f, 0.25f, kGreen);
    return WindowAt200x150(t);
}

// The locked pixels are the presented ones, and writing them changes only the next frame.
DWORD LockAfterAPresent(DeferredFlushTest& t)
{
    if (!PresentRedFrame(t)) return 0;
    const DWORD locked = t.BackBufferAt(200, 150);
    t.Fill(t.m_backBuffer, kGreen);
    return locked == WindowAt200x150(t) ? locked : 0;
}

DWORD TwoPresentsInARow(DeferredFlushTest& t)
{
    if (!PresentRedFrame(t)) return 0;
    t.Quad(100.f, 100.f, 250.f, 180.f, 0.25f, kGreen);
    if (t.Device()->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK) return 0;
    return WindowAt200x150(t);
}

// A device let go right after Present still shows its last frame.
DWORD ReleaseAfterAPresent(DeferredFlushTest& t)
{
    if (!PresentRedFrame(t)) return 0;
    t.DropDevice();
    return WindowAt200x150(t);
}

DWORD DrawIntoATextureThenSampleIt(DeferredFlushTest& t)
{
    // The draw into the texture and the one that reads it, upside down, would wait together;
    // the texture is smaller than the back buffer, so they do not even share a tile grid.
    constexpr UINT kSide = 64;
    IDirect3DTexture8* canvas = nullptr;
    if (t.Device()->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &canvas) != D3D_OK)
        return 0;
    IDirect3DSurface8* level = nullptr;
    IDirect3DSurface8* depth = nullptr;
    canvas->GetSurfaceLevel(0, &level);
    t.Device()->GetDepthStencilSurface(&depth);
    DWORD pixel = 0;
    t.ClearTo(kBlue);
    if (t.Device()->SetRenderTarget(level, nullptr) == D3D_OK) {
        t.UseDiffuse();
        t.Device()->SetRenderState(D3DRS_ZENABLE, FALSE);
        t.Quad(0.f, 0.f, kSide, kSide, 0.5f, kGreen);
        t.Quad(0.f, kSide / 2.f, kSide, kSide, 0.5f, kRed);
        t.Device()->SetRenderTarget(t.m_backBuffer, depth);
        t.UseTexture(canvas);
        t.Quad(0.f, 0.f, kW, kH, 0.5f, 0xFFFFFFFFu, true);
        t.Device()->SetRenderState(D3DRS_ZENABLE, TRUE);
        t.UseDiffuse();
        pixel = t.BackBufferAt(128, 10);  // the top reads the texture's red bottom
    }
    level->Release();
    depth->Release();
    canvas->Release();
    return pixel;
}

// A frame's first clear waits in the recording too: whatever reads the target or the depth
// before any draw sees it.
DWORD LockAfterAClearAlone(DeferredFlushTest& t)
{
    t.ClearTo(kGreen);
    return t.BackBufferAt(200, 150);
}

DWORD LockOfTheDepthAfterAClearAlone(DeferredFlushTest& t)
{
    if (t.Device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0) != D3D_OK) return 0;
    return LockedDepthAt200x150(t);
}

DWORD PresentAfterAClearAlone(DeferredFlushTest& t)
{
    t.ClearTo(kGreen);
    if (t.Device()->Present(nullptr, nullptr, nullptr, nullptr) != D3D_OK) return 0;
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ClientPixels(t.Window(), &w, &h);
    if (w <= 0 || h <= 0 || pixels.size() != static_cast<size_t>(w) * h) return 0;
    return pixels[static_cast<size_t>(h / 2) * w + w / 2] | 0xFF000000u;
}

// Let go while its next frame's first draw has the last one still being copied.
DWORD ReleaseWhileTheFrameIsCopied(DeferredFlushTest& t)
{
    if (!PresentRedFrame(t)) return 0;
    t.Quad(100.f, 100.f, 250.f, 180.f, 0.25f, kGreen);
    t.DropDevice();
    return WindowAt200x150(t);
}

const FlushCase kCases[] = {
    {"lock of the render target after a clear alone", LockAfterAClearAlone, kGreen},
    {"lock of the depth buffer after a clear alone", LockOfTheDepthAfterAClearAlone, 0x40},
    {"Present after a clear alone", PresentAfterAClearAlone, kGreen},
    {"lock of the render target", LockOfTheTarget, kRed},
    {"lock of the depth buffer", LockOfTheDepthBuffer, 0x40},
    {"CopyRects from the render target", CopyRectsOfTheTarget, kRed},
    {"texture written after a draw that samples it", TextureWrittenAfterADrawThatSamplesIt, kRed},
    {"UpdateTexture after a draw that samples it", UpdateTextureAfterADrawThatSamplesIt, kRed},
    {"release of a texture in use", ReleaseOfATextureInUse, kRed},
    {"Present", PresentOfTheTarget, kRed},
    {"the next frame's Clear after Present", ClearAfterAPresent, kRed},
    {"the next frame's draw after Present", DrawAfterAPresent, kRed},
    {"lock of the render target after Present", LockAfterAPresent, kRed},
    {"two frames presented in a row", TwoPresentsInARow, kGreen},
    {"release of the device after Present", ReleaseAfterAPresent, kRed},
    {"release of the device while its frame is copied", ReleaseWhileTheFrameIsCopied, kRed},
    {"SetRenderTarget between drawing into a texture and sampling it", DrawIntoATextureThenSampleIt, kRed},
};

}  // namespace

TEST_F(DeferredFlushTest, EveryReadSeesTheDrawsBeforeItAndNoLaterWrite)
{
    for (const FlushCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeDevice();
        if (HasFatalFailure()) return;
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        const DWORD seen = c.run(*this);
        if (m_device) m_device->EndScene();
        EXPECT_EQ(seen, c.expected);
        DropDevice();
    }
}

// Frames of two devices still being drawn each reach their own window, whichever is read.
TEST_F(DeferredFlushTest, PresentsOfTwoDevicesEachReachTheirWindow)
{
    MakeDevice();
    if (HasFatalFailure()) return;
    HWND otherWindow = CreateTestWindow(kW, kH, "second device");
    D3DPRESENT_PARAMETERS p = WindowedParameters(otherWindow, kW, kH, D3DFMT_D16);
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, otherWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &p, &other),
              D3D_OK);
    auto presentQuad = [this](IDirect3DDevice8* device, DWORD color) {
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlue, 1.f, 0);
        const Vertex v[4] = {{10.f, 10.f, 0.5f, 1.f, color, 0.f, 0.f},
                             {250.f, 10.f, 0.5f, 1.f, color, 1.f, 0.f},
                             {10.f, 180.f, 0.5f, 1.f, color, 0.f, 1.f},
                             {250.f, 180.f, 0.5f, 1.f, color, 1.f, 1.f}};
        device->SetVertexShader(kFvf);
        device->BeginScene();
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    presentQuad(m_device, kRed);
    presentQuad(other, kGreen);
    EXPECT_EQ(WindowAt200x150(*this), kRed);
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ClientPixels(otherWindow, &w, &h);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kW) * kH);
    EXPECT_EQ(pixels[150 * kW + 200] | 0xFF000000u, kGreen);
    other->Release();
    DestroyWindow(otherWindow);
}

}  // namespace d3d8test
