// Reset with and without default-pool objects, and the full-screen lost -> not reset ->
// reset cycle.
#include "d3d8_test_support.h"
#include "platform_services.h"

namespace d3d8test {
namespace {

using ResetTest = DeviceTest;

TEST_F(ResetTest, DefaultPoolObjectsHeldByTheApplicationBlockReset)
{
    CreateSmallDevice(D3DFMT_D16);
    // Differs from the starting device in size and depth format. It stays const, and each Reset
    // gets its own copy because the call takes a pointer it may write through.
    const D3DPRESENT_PARAMETERS bigger = WindowedParameters(m_window, 128, 96, D3DFMT_D24S8);

    // Each kind of default-pool object blocks on its own.
    using Maker = HRESULT (*)(IDirect3DDevice8*, IUnknown**);
    // The lambdas capture nothing, so they convert to this plain function pointer and one table
    // can hold every way of getting an object.
    const struct {
        const char* what;
        Maker make;
    } blockers[] = {
        {"vertex buffer",
         [](IDirect3DDevice8* d, IUnknown** o) {
             return d->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, reinterpret_cast<IDirect3DVertexBuffer8**>(o));
         }},
        {"index buffer",
         [](IDirect3DDevice8* d, IUnknown** o) {
             return d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                         reinterpret_cast<IDirect3DIndexBuffer8**>(o));
         }},
        {"texture",
         [](IDirect3DDevice8* d, IUnknown** o) {
             return d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     reinterpret_cast<IDirect3DTexture8**>(o));
         }},
        {"render target",
         [](IDirect3DDevice8* d, IUnknown** o) {
             return d->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE,
                                          reinterpret_cast<IDirect3DSurface8**>(o));
         }},
        {"depth surface",
         [](IDirect3DDevice8* d, IUnknown** o) {
             return d->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                                 reinterpret_cast<IDirect3DSurface8**>(o));
         }},
        {"back buffer",
         [](IDirect3DDevice8* d, IUnknown** o) {
             // Nothing is created here or in the next row. Holding a reference to one of the
             // device's own surfaces blocks Reset just as a created object does.
             return d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, reinterpret_cast<IDirect3DSurface8**>(o));
         }},
        {"depth buffer",
         [](IDirect3DDevice8* d, IUnknown** o) {
             return d->GetDepthStencilSurface(reinterpret_cast<IDirect3DSurface8**>(o));
         }},
    };
    for (const auto& blocker : blockers) {
        SCOPED_TRACE(blocker.what);
        IUnknown* object = nullptr;
        ASSERT_EQ(blocker.make(m_device, &object), D3D_OK);
        D3DPRESENT_PARAMETERS p = bigger;
        EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
        // The refusal has a lasting effect: the device stays in the not-reset state until some
        // Reset succeeds.
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
        // Has to come before the second Reset, since this reference is what blocks it.
        object->Release();
        p = bigger;
        // The same parameters now pass, so the object was the cause of the refusal. It also leaves
        // a working device for the next blocker.
        ASSERT_EQ(m_device->Reset(&p), D3D_OK);
        EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    }
    // The size is read from the surface itself, to show that the successful Reset took effect and
    // not just returned D3D_OK.
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc = {};
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Width, 128u);
    EXPECT_EQ(desc.Height, 96u);
}

TEST_F(ResetTest, ManagedAndSystemMemoryObjectsSurviveWithTheirContents)
{
    CreateSmallDevice();
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Neither this buffer nor the image surface lives in the default pool, so the application may
    // keep both across the Reset.
    ASSERT_EQ(m_device->CreateVertexBuffer(16, 0, 0, D3DPOOL_SYSTEMMEM, &vertices), D3D_OK);
    ASSERT_EQ(m_device->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Texels of this format are 16 bits wide, hence the WORD index.
    static_cast<WORD*>(locked.pBits)[5] = 0xF0A5;
    texture->UnlockRect(0);

    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 80, 60);
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);

    // Locks again because the earlier pointer ended with UnlockRect. The same word must hold the
    // value written before the Reset.
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<WORD*>(locked.pBits)[5], 0xF0A5);
    texture->UnlockRect(0);
    // The objects are still valid after the Reset and carry one reference each, so every Release
    // gives zero.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(image->Release(), 0u);
    EXPECT_EQ(ReleaseDevice(), 0u);
}

TEST_F(ResetTest, ObjectsHeldOnlyByBindingsDoNotBlockAndResetRestoresDefaults)
{
    // The font's case: its default-pool vertex buffer stays set as stream 0 after release.
    CreateSmallDevice();
    IDirect3DVertexBuffer8* quad = nullptr;
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(280, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &quad), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, quad, 28), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
    // The lighting state and the small viewport are moved away from their defaults, so that the
    // checks after the Reset can see them put back.
    ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    D3DVIEWPORT8 small = {1, 1, 10, 10, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&small), D3D_OK);
    // The one reference left on each object belongs to its binding. With none held by the
    // application, the Reset below is allowed.
    EXPECT_EQ(quad->Release(), 1u);
    EXPECT_EQ(texture->Release(), 1u);

    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 100, 50);
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);

    // A non-null marker again: a null afterwards must have been written by GetStreamSource. The
    // texture check below does the same.
    IDirect3DVertexBuffer8* stream = reinterpret_cast<IDirect3DVertexBuffer8*>(1);
    UINT stride = 99;
    ASSERT_EQ(m_device->GetStreamSource(0, &stream, &stride), D3D_OK);
    EXPECT_EQ(stream, nullptr);
    IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    ASSERT_EQ(m_device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, nullptr);
    DWORD lighting = 0;
    m_device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    D3DVIEWPORT8 vp = {};
    m_device->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    // The viewport covers the whole new back buffer, 100 by 50, and not the 10 by 10 set earlier.
    EXPECT_EQ(vp.Width, 100u);
    EXPECT_EQ(vp.Height, 50u);
    // Reset dropped the bindings and with them the two objects, so nothing holds the device.
    EXPECT_EQ(ReleaseDevice(), 0u);
}

TEST_F(ResetTest, RefusedParametersLeaveTheDeviceWaitingForAGoodReset)
{
    CreateSmallDevice();
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 64, 48);
    // A depth format cannot serve as a back buffer. No default-pool object is held here, so the
    // parameters alone cause the refusal.
    p.BackBufferFormat = D3DFMT_D16;
    EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // In this state the two calls answer differently: TestCooperativeLevel says a Reset is needed,
    // while Present reports the device as lost.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Null is refused in the same way, and the device can still be recovered by the valid Reset
    // that follows.
    EXPECT_EQ(m_device->Reset(nullptr), D3DERR_INVALIDCALL);
    p = WindowedParameters(m_window, 64, 48);
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(ResetTest, FullScreenDeviceIsLostWhileMinimisedThenNeedsReset)
{
    D3DPRESENT_PARAMETERS p = FullscreenParameters(m_window, 640, 480, D3DFMT_R5G6B5, D3DFMT_D16);
    ASSERT_EQ(Create(p), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    // Minimising takes the display away from a full-screen device, which is what makes it lost.
    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    // While lost, draws and clears succeed and do nothing; Present reports the loss.
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), D3D_OK);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    // Four floats for each vertex, x, y, z and rhw, make the 16-byte stride passed to the draw.
    float vertices[3][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
    EXPECT_EQ(m_device->SetVertexShader(D3DFVF_XYZRHW), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16), D3D_OK);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS again = p;
    // Good parameters do not help yet: while the window is minimised the answer is lost, not an
    // invalid call.
    EXPECT_EQ(m_device->Reset(&again), D3DERR_DEVICELOST);
    // The display went back to the desktop's mode.
    D3DDISPLAYMODE desktop = {};
    m_d3d->GetAdapterDisplayMode(0, &desktop);
    EXPECT_EQ(desktop.Width, 1920u);

    ShowWindow(m_window, SW_RESTORE);
    SetForegroundWindow(m_window);
    // Restoring the window does not bring the device back by itself. It moves from lost to not
    // reset, and an application has to wait for this answer before Reset can work.
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    again = p;
    ASSERT_EQ(m_device->Reset(&again), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE mode = {};
    ASSERT_EQ(m_device->GetDisplayMode(&mode), D3D_OK);
    // The successful Reset has switched the display to the requested mode again.
    EXPECT_EQ(mode.Width, 640u);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
}

TEST_F(ResetTest, WindowedDeviceNeedsResetWhenTheDesktopFormatChanges)
{
    CreateSmallDevice();
    ASSERT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    // Same size and rate as the desktop, so the colour depth is what changes.
    const win32::DisplayMode sixteen = {1920, 1080, 60, 16};
    ASSERT_TRUE(win32::SetDisplayMode(0, &sixteen));
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The old format no longer fits the desktop; the new one does.
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 64, 48);
    EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
    p = WindowedParameters(m_window, 64, 48, D3DFMT_UNKNOWN, D3DFMT_R5G6B5);
    // The refused attempt above does not stop this one. The back buffer format now matches the
    // 16-bit desktop.
    EXPECT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    // Null puts the desktop's own mode back. The device was just reset for the 16-bit format, so
    // this change makes it need a Reset as the first one did.
    win32::SetDisplayMode(0, nullptr);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

TEST_F(ResetTest, FullScreenToWindowedAndBack)
{
    D3DPRESENT_PARAMETERS p = FullscreenParameters(m_window, 800, 600, D3DFMT_X8R8G8B8);
    ASSERT_EQ(Create(p), D3D_OK);
    D3DPRESENT_PARAMETERS windowed = WindowedParameters(m_window, 64, 48);
    // Reset can change between full screen and a window on the same device, with no need to create
    // a new one.
    ASSERT_EQ(m_device->Reset(&windowed), D3D_OK);
    D3DDISPLAYMODE mode = {};
    ASSERT_EQ(m_device->GetDisplayMode(&mode), D3D_OK);
    // Leaving full screen gave the display back its desktop width, in place of the 800 asked for
    // earlier.
    EXPECT_EQ(mode.Width, 1920u);
    // A windowed device is not lost by losing the focus.
    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    ShowWindow(m_window, SW_RESTORE);
    SetForegroundWindow(m_window);
    D3DPRESENT_PARAMETERS full = FullscreenParameters(m_window, 1024, 768, D3DFMT_X8R8G8B8);
    // Going back to full screen takes the new size, 1024 by 768, and not the one the device was
    // created with.
    ASSERT_EQ(m_device->Reset(&full), D3D_OK);
    ASSERT_EQ(m_device->GetDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
}

}  // namespace
}  // namespace d3d8test
