// Device creation: every back-buffer and depth format, the swap chain's surfaces, the
// initial state and the parameters the runtime refuses.
#include <cstring>

#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

using DeviceCreationTest = DeviceTest;

// One presentation setup. Windowed rows stay with the 32-bit formats, because a 16-bit back buffer
// in a window is refused on this desktop, as the first row of kBadParameters expects.
struct SwapChainCase {
    BOOL windowed;
    UINT width, height;
    D3DFORMAT backBuffer;
};

// Each row is combined with each depth format, so five rows and eight formats make 40 devices. The
// full-screen sizes must be modes the display offers; 700 by 500, for example, is refused.
const SwapChainCase kSwapChains[] = {
    {TRUE, 64, 48, D3DFMT_X8R8G8B8},
    {TRUE, 64, 48, D3DFMT_A8R8G8B8},
    {FALSE, 640, 480, D3DFMT_R5G6B5},
    {FALSE, 800, 600, D3DFMT_X8R8G8B8},
    {FALSE, 1024, 768, D3DFMT_A8R8G8B8},
};

// D3DFMT_UNKNOWN stands for a device without a depth buffer, and the test takes its other branch
// for it.
const D3DFORMAT kDepthFormats[] = {D3DFMT_UNKNOWN, D3DFMT_D16, D3DFMT_D16_LOCKABLE, D3DFMT_D15S1, D3DFMT_D24X8,
                                   D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};

TEST_F(DeviceCreationTest, EachBackBufferAndDepthFormatGivesMatchingSurfaces)
{
    // Each pass builds its own device and gives it up completely, so no state carries over from
    // one combination to the next.
    for (const SwapChainCase& c : kSwapChains) {
        for (D3DFORMAT depth : kDepthFormats) {
            SCOPED_TRACE(testing::Message() << "back buffer " << c.backBuffer << " depth " << depth << " windowed "
                                            << c.windowed);
            // The two helpers take the depth and back-buffer formats in opposite order. Both have
            // the type D3DFORMAT, so swapped arguments would still compile.
            D3DPRESENT_PARAMETERS p = c.windowed ? WindowedParameters(m_window, c.width, c.height, depth, c.backBuffer)
                                                 : FullscreenParameters(m_window, c.width, c.height, c.backBuffer, depth);
            ASSERT_EQ(Create(p), D3D_OK);

            IDirect3DSurface8* back = nullptr;
            ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
            D3DSURFACE_DESC desc = {};
            ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Format, c.backBuffer);
            EXPECT_EQ(desc.Width, c.width);
            EXPECT_EQ(desc.Height, c.height);
            EXPECT_EQ(desc.Type, D3DRTYPE_SURFACE);
            // Usage is tested as a bit here, which leaves room for further usage flags. The depth
            // surface below must match its usage exactly.
            EXPECT_TRUE(desc.Usage & D3DUSAGE_RENDERTARGET);
            // GetBackBuffer handed out a reference. It has to go before ReleaseDevice, which is
            // expected to report zero.
            back->Release();

            IDirect3DSurface8* ds = nullptr;
            // 99 is not a value of D3DZBUFFERTYPE, so a call that succeeds without writing its
            // output fails the comparisons below.
            DWORD zEnable = 99;
            ASSERT_EQ(m_device->GetRenderState(D3DRS_ZENABLE, &zEnable), D3D_OK);
            // The initial depth test depends on the device: it is off when no depth buffer was
            // requested and on when there is one. Asking for the missing surface gives
            // D3DERR_NOTFOUND, not D3DERR_INVALIDCALL.
            if (depth == D3DFMT_UNKNOWN) {
                EXPECT_EQ(m_device->GetDepthStencilSurface(&ds), D3DERR_NOTFOUND);
                EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_FALSE));
            } else {
                ASSERT_EQ(m_device->GetDepthStencilSurface(&ds), D3D_OK);
                ASSERT_EQ(ds->GetDesc(&desc), D3D_OK);
                EXPECT_EQ(desc.Format, depth);
                EXPECT_EQ(desc.Width, c.width);
                EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_DEPTHSTENCIL));
                ds->Release();
                EXPECT_EQ(zEnable, static_cast<DWORD>(D3DZB_TRUE));
            }

            // The first viewport covers the whole back buffer and the full depth range without any
            // SetViewport call.
            D3DVIEWPORT8 vp = {};
            ASSERT_EQ(m_device->GetViewport(&vp), D3D_OK);
            EXPECT_EQ(vp.X, 0u);
            EXPECT_EQ(vp.Width, c.width);
            EXPECT_EQ(vp.Height, c.height);
            EXPECT_EQ(vp.MinZ, 0.0f);
            EXPECT_EQ(vp.MaxZ, 1.0f);

            D3DDISPLAYMODE mode = {};
            ASSERT_EQ(m_device->GetDisplayMode(&mode), D3D_OK);
            // In a window the display keeps the desktop's mode, which has nothing to do with the
            // 64 by 48 back buffer. The sizes must agree in full screen alone.
            if (!c.windowed) {
                EXPECT_EQ(mode.Width, c.width);
                EXPECT_EQ(mode.Height, c.height);
            }
            EXPECT_EQ(ReleaseDevice(), 0u);
        }
    }
    // The last full-screen device gave the display back.
    D3DDISPLAYMODE desktop = {};
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    // The last row ran at 1024 by 768, so a mode left in place would read 1024 here.
    EXPECT_EQ(desktop.Width, 1920u);
}

TEST_F(DeviceCreationTest, WindowedSizeZeroTakesTheClientArea)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 0, 0);
    // With the format left unknown as well, both size and format have to be filled in by the
    // runtime: 320 by 240 from the window and X8R8G8B8 from the desktop.
    p.BackBufferFormat = D3DFMT_UNKNOWN;
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc = {};
    back->GetDesc(&desc);
    back->Release();
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 240u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
}

// A named way to spoil good parameters. The change is a plain function pointer, so the lambdas in
// the table can't capture anything.
struct BadParameters {
    const char* what;
    void (*change)(D3DPRESENT_PARAMETERS*);
};

// Each change is applied to windowed 64 by 48 parameters. Rows about full screen must therefore
// switch Windowed off and set a size themselves.
const BadParameters kBadParameters[] = {
    {"back buffer format of the wrong depth", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_R5G6B5; }},
    {"depth format as back buffer", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_D16; }},
    {"colour format as depth buffer",
     [](D3DPRESENT_PARAMETERS* p) {
         // The depth format is ignored unless the automatic depth buffer is enabled, so both
         // fields have to be set for the wrong format to matter.
         p->EnableAutoDepthStencil = TRUE;
         p->AutoDepthStencilFormat = D3DFMT_X8R8G8B8;
     }},
    {"multisampling REF does not have", [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = D3DMULTISAMPLE_2_SAMPLES; }},
    {"four back buffers", [](D3DPRESENT_PARAMETERS* p) { p->BackBufferCount = 4; }},
    {"copy swap with two back buffers",
     [](D3DPRESENT_PARAMETERS* p) {
         // Two back buffers are accepted with the helper's own swap effect, as the Present test in
         // draw_call_test.cpp shows. It is the combination with a copy swap that is refused.
         p->SwapEffect = D3DSWAPEFFECT_COPY;
         p->BackBufferCount = 2;
     }},
    {"unknown swap effect", [](D3DPRESENT_PARAMETERS* p) { p->SwapEffect = D3DSWAPEFFECT(9); }},
    {"refresh rate in a window", [](D3DPRESENT_PARAMETERS* p) { p->FullScreen_RefreshRateInHz = 60; }},
    {"presentation interval in a window",
     [](D3DPRESENT_PARAMETERS* p) { p->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE; }},
    {"full screen in a size the display lacks",
     [](D3DPRESENT_PARAMETERS* p) {
         // The size has to match a listed mode in full screen, while a window may have any size
         // such as 64 by 48.
         p->Windowed = FALSE;
         p->BackBufferWidth = 700;
         p->BackBufferHeight = 500;
     }},
    {"full screen at a refresh rate the display lacks",
     [](D3DPRESENT_PARAMETERS* p) {
         // 640 by 480 is a mode the display has, which leaves the 85 Hz as the point under test.
         // The listed rates are 60 and 75.
         p->Windowed = FALSE;
         p->BackBufferWidth = 640;
         p->BackBufferHeight = 480;
         p->FullScreen_RefreshRateInHz = 85;
     }},
    {"unknown flags", [](D3DPRESENT_PARAMETERS* p) { p->Flags = 0x100; }},
};

TEST_F(DeviceCreationTest, BadPresentationParametersAreRefused)
{
    for (const BadParameters& bad : kBadParameters) {
        SCOPED_TRACE(bad.what);
        // The parameters are rebuilt for each row, so one row's change can't cause the refusal of
        // the next.
        D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 64, 48);
        bad.change(&p);
        EXPECT_EQ(Create(p), D3DERR_INVALIDCALL);
        // A failed creation must leave no device pointer behind, not even one to a partly built
        // device.
        EXPECT_EQ(m_device, nullptr);
    }
    // Nothing a refused creation made is left behind.
    EXPECT_EQ(m_d3d->AddRef(), 2u);
    // Undoes the AddRef above. That call returned 2 for the fixture's reference and its own; a
    // failed device still holding the interface would have made it more.
    m_d3d->Release();
}

TEST_F(DeviceCreationTest, BehaviorFlagsFollowTheCaps)
{
    // Exactly one kind of vertex processing must be named: none at all and software with hardware
    // are both refused. A pure device goes with hardware processing and not with software.
    const struct {
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
        {D3DCREATE_MIXED_VERTEXPROCESSING, D3D_OK},
        {D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3D_OK},
        {D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
        {0, D3DERR_INVALIDCALL},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Create(WindowedParameters(m_window, 32, 32), c.flags), c.expected) << std::hex << c.flags;
        // This relies on m_device being null after a refused row. A device kept from an earlier
        // row would be compared with the wrong flags.
        if (m_device) {
            D3DDEVICE_CREATION_PARAMETERS cp = {};
            ASSERT_EQ(m_device->GetCreationParameters(&cp), D3D_OK);
            EXPECT_EQ(cp.BehaviorFlags, c.flags);
            EXPECT_EQ(cp.DeviceType, D3DDEVTYPE_REF);
            EXPECT_EQ(cp.hFocusWindow, m_window);
            // Software processing starts switched on only for a device created with the software
            // flag; a mixed device starts in hardware mode and reads 0. The call's result isn't
            // checked, but a value left at 99 would fail the comparison.
            DWORD software = 99;
            m_device->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &software);
            EXPECT_EQ(software, (c.flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1u : 0u);
        }
    }
}

TEST_F(DeviceCreationTest, CreationOutsideTheRuntimeFails)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 32, 32);
    // A non-null start value shows that the failing call clears the output itself. The pointer is
    // never dereferenced.
    IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(1);
    // A hidden device type gives D3DERR_NOTAVAILABLE. The three calls after it each spoil one
    // argument instead, namely the parameters, the output pointer and the adapter number, and give
    // D3DERR_INVALIDCALL.
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->CreateDevice(7, D3DDEVTYPE_REF, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3DERR_INVALIDCALL);
}

// Float render states travel as a DWORD with the same bits. A cast would convert the number
// instead: 0x3F800000 must become 1.0, not 1065353216.0. Copying the bytes also respects the
// aliasing rules.
float AsFloat(DWORD d)
{
    float f;
    std::memcpy(&f, &d, sizeof f);
    return f;
}

TEST_F(DeviceCreationTest, InitialStatesAreThePlatformDefaults)
{
    // The depth buffer is needed for the first row of the table: without one D3DRS_ZENABLE starts
    // as D3DZB_FALSE.
    CreateSmallDevice(D3DFMT_D16);
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } renderStates[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},     {D3DRS_LASTPIXEL, TRUE},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},     {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_CULLMODE, D3DCULL_CCW},      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},   {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},           {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS}, {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
        {D3DRS_CLIPPING, TRUE},             {D3DRS_LIGHTING, TRUE},
        {D3DRS_AMBIENT, 0},                 {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_LOCALVIEWER, TRUE},          {D3DRS_NORMALIZENORMALS, FALSE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_VERTEXBLEND, D3DVBF_DISABLE}, {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    };
    for (const auto& rs : renderStates) {
        // Refilled for each state with a pattern no row expects, so neither an untouched output
        // nor the previous state's value can pass by accident.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(m_device->GetRenderState(rs.state, &value), D3D_OK) << rs.state;
        EXPECT_EQ(value, rs.value) << "render state " << rs.state;
    }
    DWORD value = 0;
    // These two states hold floats, so they are decoded apart from the table of plain integers.
    m_device->GetRenderState(D3DRS_FOGEND, &value);
    EXPECT_EQ(AsFloat(value), 1.0f);
    m_device->GetRenderState(D3DRS_POINTSIZE, &value);
    EXPECT_EQ(AsFloat(value), 1.0f);

    for (DWORD stage = 0; stage < 8; ++stage) {
        // Built anew for each stage because some defaults depend on it. Stage 0 modulates colour
        // and selects the first alpha argument, while stage 3 has both operations disabled and
        // uses coordinate set 3.
        const struct {
            D3DTEXTURESTAGESTATETYPE type;
            DWORD value;
        } stageStates[] = {
            {D3DTSS_COLOROP, stage == 0 ? DWORD(D3DTOP_MODULATE) : DWORD(D3DTOP_DISABLE)},
            {D3DTSS_ALPHAOP, stage == 0 ? DWORD(D3DTOP_SELECTARG1) : DWORD(D3DTOP_DISABLE)},
            {D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, D3DTA_CURRENT},
            {D3DTSS_TEXCOORDINDEX, stage},
            {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP},
            {D3DTSS_MAGFILTER, D3DTEXF_POINT},
            {D3DTSS_MIPFILTER, D3DTEXF_NONE},
            {D3DTSS_MAXANISOTROPY, 1},
            {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        };
        for (const auto& ts : stageStates) {
            DWORD v = 0xDEADBEEF;
            ASSERT_EQ(m_device->GetTextureStageState(stage, ts.type, &v), D3D_OK);
            EXPECT_EQ(v, ts.value) << "stage " << stage << " state " << ts.type;
        }
    }

    D3DMATRIX m = {};
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE3}) {
        ASSERT_EQ(m_device->GetTransform(t, &m), D3D_OK);
        // The expected start value is the identity matrix, 1.0 where the row equals the column and
        // 0.0 elsewhere.
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
        }
    }
    // Zero means that no vertex format or shader has been chosen yet.
    DWORD shader = 99;
    m_device->GetVertexShader(&shader);
    EXPECT_EQ(shader, 0u);
    // An empty stage is a success that returns null, not an error. The non-null start value proves
    // that the output was written.
    IDirect3DBaseTexture8* texture = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    ASSERT_EQ(m_device->GetTexture(0, &texture), D3D_OK);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(DeviceCreationTest, UnknownStatesAreRefused)
{
    CreateSmallDevice();
    DWORD value = 0;
    // These values lie in gaps of the render state enumeration or beyond its end. 138, for
    // example, sits just below D3DRS_AMBIENT at 139, and 174 follows the last state. Setting and
    // reading must both refuse them.
    for (DWORD state : {0u, 6u, 11u, 139u - 1u, 174u, 255u, 256u, 100000u}) {
        EXPECT_EQ(m_device->SetRenderState(D3DRENDERSTATETYPE(state), 1), D3DERR_INVALIDCALL) << state;
        EXPECT_EQ(m_device->GetRenderState(D3DRENDERSTATETYPE(state), &value), D3DERR_INVALIDCALL) << state;
    }
    // Stages run from 0 to 7, so 8 is the first one out of range. State type 12 is a gap between
    // D3DTSS_TEXCOORDINDEX and D3DTSS_ADDRESSU, and 29 follows the last type.
    EXPECT_EQ(m_device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(12), 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(29), 0), D3DERR_INVALIDCALL);
    D3DMATRIX m = {};
    // 1 lies just below D3DTS_VIEW and 24 just above D3DTS_TEXTURE7; the world matrices start much
    // higher, at 256.
    EXPECT_EQ(m_device->SetTransform(D3DTRANSFORMSTATETYPE(1), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetTransform(D3DTRANSFORMSTATETYPE(24), &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetTransform(D3DTS_VIEW, nullptr), D3DERR_INVALIDCALL);
    // One pixel wider than the 64-pixel target. The next viewport fits but has its near depth
    // above its far depth.
    D3DVIEWPORT8 tooWide = {0, 0, 65, 48, 0.0f, 1.0f};
    EXPECT_EQ(m_device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
    D3DVIEWPORT8 badDepth = {0, 0, 64, 48, 0.5f, 0.25f};
    EXPECT_EQ(m_device->SetViewport(&badDepth), D3DERR_INVALIDCALL);
    // Ends exactly on the target's edges, 8 + 56 = 64 and 8 + 40 = 48, so the limit itself is
    // still allowed.
    D3DVIEWPORT8 inner = {8, 8, 56, 40, 0.25f, 0.75f};
    EXPECT_EQ(m_device->SetViewport(&inner), D3D_OK);
    D3DVIEWPORT8 got = {};
    m_device->GetViewport(&got);
    EXPECT_EQ(got.Width, 56u);
    EXPECT_EQ(got.MaxZ, 0.75f);
}

TEST_F(DeviceCreationTest, LightsAreCreatedByEnableAndCappedAtEight)
{
    CreateSmallDevice();
    D3DLIGHT8 light = {};
    BOOL enabled = TRUE;
    // Light 3 has been neither set nor enabled, so it doesn't exist yet and can't be queried.
    EXPECT_EQ(m_device->GetLight(3, &light), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->GetLightEnable(3, &enabled), D3DERR_INVALIDCALL);
    // Enabling an unknown light creates it with defaults: directional, white diffuse and pointing
    // along +z.
    ASSERT_EQ(m_device->LightEnable(3, TRUE), D3D_OK);
    ASSERT_EQ(m_device->GetLight(3, &light), D3D_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    // Lights 10 to 16 are seven more, which with light 3 makes eight. The cap counts enabled
    // lights, not index values, so gaps in the numbering are fine.
    for (DWORD i = 10; i < 17; ++i) ASSERT_EQ(m_device->LightEnable(i, TRUE), D3D_OK);
    EXPECT_EQ(m_device->LightEnable(20, TRUE), D3DERR_INVALIDCALL);  // a ninth
    // The refused call must not have created light 20 as a side effect.
    EXPECT_EQ(m_device->GetLightEnable(20, &enabled), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->LightEnable(3, TRUE), D3D_OK);  // already on
    // Switching light 3 off leaves seven enabled, so light 20, refused a moment ago, now fits as
    // the eighth.
    EXPECT_EQ(m_device->LightEnable(3, FALSE), D3D_OK);
    EXPECT_EQ(m_device->LightEnable(20, TRUE), D3D_OK);

    D3DLIGHT8 spot = {};
    spot.Type = D3DLIGHT_SPOT;
    spot.Range = 10.0f;
    spot.Theta = 0.5f;
    spot.Phi = 0.25f;  // inner cone wider than the outer
    EXPECT_EQ(m_device->SetLight(0, &spot), D3DERR_INVALIDCALL);
    spot.Phi = 1.0f;
    EXPECT_EQ(m_device->SetLight(0, &spot), D3D_OK);
    // The rest of the description was just accepted, so the refusal is due to the type alone.
    spot.Type = D3DLIGHTTYPE(0);
    EXPECT_EQ(m_device->SetLight(0, &spot), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8test
