// What the shell's enumeration sees: adapters and modes of the headless desktop, device
// types, format checks and caps.
#include <set>
#include <tuple>

#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

// Provides just the enumeration interface, without a window or device. Tests that need a device
// create and release their own.
class EnumerationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }
    void TearDown() override
    {
        if (m_d3d) {
            // Zero shows that the test returned each reference it took, including those held
            // through a device. The null check covers a SetUp that failed.
            EXPECT_EQ(m_d3d->Release(), 0u);
        }
    }
    IDirect3D8* m_d3d = nullptr;
};

TEST(Direct3DCreate8Test, OnlyTheSdkVersionOfThisRuntimeIsAccepted)
{
    // 219 and 221 are the direct neighbours of the accepted version, so neither an older nor a
    // newer number slips through.
    for (UINT version : {0u, 120u, 219u, 221u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Direct3DCreate8(version), nullptr) << version;
    }
    // The number is written out to pin the value itself; SetUp uses D3D_SDK_VERSION.
    IDirect3D8* d3d = Direct3DCreate8(220);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(EnumerationTest, AdaptersAndModesComeFromTheHeadlessDesktop)
{
    ASSERT_GE(m_d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER8 id = {};
    ASSERT_EQ(m_d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    // A first character other than the terminator means that the string isn't empty.
    EXPECT_NE(id.Description[0], '\0');
    EXPECT_NE(id.Driver[0], '\0');

    D3DDISPLAYMODE desktop = {};
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
    EXPECT_EQ(desktop.Width, 1920u);
    EXPECT_EQ(desktop.Height, 1080u);
    EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);

    // Six sizes, 16 and 32 bits, 60 and 75 Hz.
    const UINT count = m_d3d->GetAdapterModeCount(0);
    // Six sizes times two formats times two refresh rates gives 24.
    EXPECT_EQ(count, 24u);
    // Duplicates collapse in the set, so a size equal to the count proves that each mode is listed
    // once.
    std::set<std::tuple<UINT, UINT, UINT, int>> seen;
    for (UINT i = 0; i < count; ++i) {
        D3DDISPLAYMODE m = {};
        ASSERT_EQ(m_d3d->EnumAdapterModes(0, i, &m), D3D_OK);
        EXPECT_TRUE(m.Format == D3DFMT_X8R8G8B8 || m.Format == D3DFMT_R5G6B5) << m.Format;
        EXPECT_TRUE(m.RefreshRate == 60 || m.RefreshRate == 75) << m.RefreshRate;
        seen.insert({m.Width, m.Height, m.RefreshRate, m.Format});
    }
    EXPECT_EQ(seen.size(), count);
    // Spot checks at different sizes, one for each format and each refresh rate.
    EXPECT_TRUE(seen.count({640, 480, 60, D3DFMT_R5G6B5}));
    EXPECT_TRUE(seen.count({1920, 1080, 75, D3DFMT_X8R8G8B8}));
}

TEST_F(EnumerationTest, BadArgumentsFailWithoutTouchingOutputs)
{
    // Adapters are numbered from 0, so the count itself is the first number out of range.
    const UINT bad = m_d3d->GetAdapterCount();
    D3DDISPLAYMODE mode = {};
    D3DADAPTER_IDENTIFIER8 id = {};
    D3DCAPS8 caps = {};
    // This method returns a count, not an HRESULT, so a bad adapter shows as zero modes.
    EXPECT_EQ(m_d3d->GetAdapterModeCount(bad), 0u);
    EXPECT_EQ(m_d3d->EnumAdapterModes(bad, 0, &mode), D3DERR_INVALIDCALL);
    // Modes are numbered from 0 as well: with 24 of them the last index is 23, and 24 is refused.
    EXPECT_EQ(m_d3d->EnumAdapterModes(0, m_d3d->GetAdapterModeCount(0), &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->EnumAdapterModes(0, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetAdapterDisplayMode(bad, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetAdapterIdentifier(bad, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetDeviceCaps(bad, D3DDEVTYPE_REF, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_d3d->CheckDeviceType(bad, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
              D3DERR_INVALIDCALL);
}

TEST_F(EnumerationTest, HalIsHiddenAndRefIsAlwaysThere)
{
    // The test main sets D3D8_HAL=0.
    D3DCAPS8 caps = {};
    // A device type that is known but can't be used gives D3DERR_NOTAVAILABLE, in contrast to the
    // D3DERR_INVALIDCALL for bad arguments. The software type is refused in the same way.
    EXPECT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
}

TEST_F(EnumerationTest, RefCapsAreWhatTheShellRequiresForSimulatedHardwareProcessing)
{
    D3DCAPS8 caps = {};
    ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    // This bit marks a reference device that can't render, so it has to be absent.
    EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 0));
    // Vertex shader versions carry 0xFFFE in their upper half. A pixel shader version starts with
    // 0xFFFF and would pass the comparison above, so the tag is checked separately.
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF0000u, 0xFFFE0000u);
    EXPECT_TRUE(caps.VertexProcessingCaps & D3DVTXPCAPS_POSITIONALLIGHTS);
    // The same limit that LightEnable enforces when it refuses a ninth light.
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_GE(caps.MaxTextureWidth, 256u);
    EXPECT_EQ(caps.MaxTextureWidth, caps.MaxTextureHeight);
    EXPECT_GE(caps.MaxSimultaneousTextures, 1u);
    EXPECT_GE(caps.MaxPrimitiveCount, 0xFFFFu);
}

// One question to CheckDeviceType with its answer. A display format is part of the question but
// not of the presentation parameters, which is why the two calls can differ.
struct DeviceTypeCase {
    D3DFORMAT display;
    D3DFORMAT backBuffer;
    BOOL windowed;
    HRESULT expected;
    // Whether CreateDevice with this back buffer must answer the same. In full screen the
    // display format follows the back buffer, so a refused display format can still be
    // created through the one that fits.
    bool creationAgrees = true;
};

// The desktop is X8R8G8B8; full-screen modes exist in X8R8G8B8 and R5G6B5.
const DeviceTypeCase kDeviceTypeCases[] = {
    {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, D3D_OK},
    {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, D3D_OK},
    {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},
    {D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE, D3DERR_NOTAVAILABLE},  // not the desktop's format
    {D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, D3D_OK},
    {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, D3D_OK},
    {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3D_OK},
    {D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE, D3DERR_NOTAVAILABLE},  // no such mode
    {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, FALSE, D3DERR_NOTAVAILABLE, false},  // not a display format
    {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, FALSE, D3DERR_NOTAVAILABLE, false},
    {D3DFMT_X8R8G8B8, D3DFMT_D16, TRUE, D3DERR_NOTAVAILABLE},
};

TEST_F(EnumerationTest, CheckDeviceTypeAnswersMatchWhatCreateDeviceAccepts)
{
    // The fixture has no window, so the test makes one and destroys it after the last device is
    // gone.
    HWND window = CreateTestWindow(64, 48);
    ASSERT_NE(window, nullptr);
    for (const DeviceTypeCase& c : kDeviceTypeCases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " back buffer " << c.backBuffer
                                        << " windowed " << c.windowed);
        EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_REF, c.display, c.backBuffer, c.windowed), c.expected);
        // 640 by 480 exists in both display formats, so the size never causes a full-screen
        // refusal here. The row's display format isn't passed on.
        D3DPRESENT_PARAMETERS p = c.windowed ? WindowedParameters(window, 64, 48, D3DFMT_UNKNOWN, c.backBuffer)
                                             : FullscreenParameters(window, 640, 480, c.backBuffer);
        IDirect3DDevice8* device = nullptr;
        const HRESULT created = m_d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                    &p, &device);
        if (c.creationAgrees) {
            // Just success and failure are compared, because the codes differ: for R5G6B5 in a
            // window CheckDeviceType says D3DERR_NOTAVAILABLE, while creation says
            // D3DERR_INVALIDCALL.
            EXPECT_EQ(SUCCEEDED(created), c.expected == D3D_OK);
        }
        // Kept outside the comparison because rows that skip it can still produce a device, which
        // must be gone before the next row.
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
    }
    DestroyWindow(window);
}

// One question to CheckDeviceFormat. Usage and type also decide which creation call has to confirm
// the answer.
struct FormatCase {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    HRESULT expected;
};

const FormatCase kFormatCases[] = {
    {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
    {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, D3D_OK},
    {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, D3D_OK},
    {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, D3D_OK},
    {0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, D3D_OK},
    {0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, D3D_OK},
    {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
    {0, D3DRTYPE_TEXTURE, D3DFMT_P8, D3DERR_NOTAVAILABLE},
    {0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_R5G6B5, D3D_OK},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16_LOCKABLE, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, D3D_OK},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D16, D3DERR_NOTAVAILABLE},
    {0, D3DRTYPE_VERTEXBUFFER, D3DFMT_VERTEXDATA, D3D_OK},
    {0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX16, D3D_OK},
    {0, D3DRTYPE_INDEXBUFFER, D3DFMT_INDEX32, D3D_OK},
};

TEST_F(EnumerationTest, CheckDeviceFormatAnswersMatchResourceCreation)
{
    HWND window = CreateTestWindow(64, 48);
    D3DPRESENT_PARAMETERS p = WindowedParameters(window, 64, 48);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    // All rows share one device, so each resource is released within its own pass.
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(testing::Message() << "usage " << c.usage << " type " << c.type << " format " << c.format);
        EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected);
        HRESULT created = E_FAIL;
        if (c.type == D3DRTYPE_TEXTURE) {
            IDirect3DTexture8* texture = nullptr;
            // Render targets and depth surfaces must live in the default pool; a texture without a
            // special usage is created as managed.
            D3DPOOL pool = c.usage ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
            created = device->CreateTexture(16, 16, 1, c.usage, c.format, pool, &texture);
            if (texture) texture->Release();
        } else if (c.type == D3DRTYPE_SURFACE && c.usage == D3DUSAGE_DEPTHSTENCIL) {
            IDirect3DSurface8* surface = nullptr;
            created = device->CreateDepthStencilSurface(16, 16, c.format, D3DMULTISAMPLE_NONE, &surface);
            if (surface) surface->Release();
        } else if (c.type == D3DRTYPE_SURFACE) {
            // Any surface row that isn't a depth buffer is taken as a render target, so a new row
            // with another usage would need its own branch.
            IDirect3DSurface8* surface = nullptr;
            created = device->CreateRenderTarget(16, 16, c.format, D3DMULTISAMPLE_NONE, FALSE, &surface);
            if (surface) surface->Release();
        } else {
            // Cube textures and buffers are checked by the format query alone. Without this the
            // initial E_FAIL would be compared with their expected result.
            continue;
        }
        EXPECT_EQ(SUCCEEDED(created), c.expected == D3D_OK);
    }
    // Zero confirms that no resource made in the loop still holds the device.
    EXPECT_EQ(device->Release(), 0u);
    DestroyWindow(window);
}

TEST_F(EnumerationTest, EveryDepthFormatMatchesEveryRenderTargetFormat)
{
    const D3DFORMAT targets[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    const D3DFORMAT depths[] = {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
                                D3DFMT_D16_LOCKABLE};
    // Three targets and seven depth formats give 21 pairs, and each one must match.
    for (D3DFORMAT t : targets) {
        for (D3DFORMAT d : depths) {
            EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, t, d), D3D_OK) << t << " " << d;
        }
    }
    // The refusals: a colour format used as depth, a depth format used as target, and a valid pair
    // on the hidden HAL device.
    EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16),
              D3DERR_NOTAVAILABLE);
}

TEST_F(EnumerationTest, RefConfirmsNoMultisampling)
{
    EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE), D3D_OK);
    for (D3DMULTISAMPLE_TYPE t : {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_16_SAMPLES}) {
        // Asked both for a window and for full screen, with a different format each time, so the
        // refusal doesn't hang on one setup.
        EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, TRUE, t), D3DERR_NOTAVAILABLE);
        EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, FALSE, t), D3DERR_NOTAVAILABLE);
    }
    // 1 lies between D3DMULTISAMPLE_NONE at 0 and two samples at 2 and isn't in the enumeration,
    // so it counts as a bad argument, not as an unsupported feature.
    EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_TYPE(1)),
              D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d8test
