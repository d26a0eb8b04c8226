// The hardware device's own contract: availability, caps, state semantics checked in
// pixels, and keeping the surfaces' memory and OpenGL's copies in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hal_test_scenes.h"

namespace haltest {
namespace {

// A vertex already in screen pixels with rhw, then a packed diffuse colour. The field order is the
// memory layout that kTFvf describes: four floats, then one DWORD, 20 bytes in all.
// sizeof(TVertex) is passed as the stride, so a new field needs a matching change in the FVF code.
struct TVertex {
    float x, y, z, rhw;
    DWORD color;
};
constexpr DWORD kTFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Skipping in SetUp keeps the test body from running at all when no HAL device can be made.
// HalAvailable also sets D3D8_HAL to 1, so each test begins with the hardware device switched on.
class HalDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HalAvailable()) GTEST_SKIP() << "no EGL OpenGL context can be made here, so there is no HAL device";
    }
    // Puts the variable back after the test that hides HAL. Doing it here rather than at the end
    // of that test covers an ASSERT that returns early.
    void TearDown() override { setenv("D3D8_HAL", "1", 1); }
};

// A screen rectangle as two triangles, clockwise on the screen unless `counterClockwise`.
void DrawRect(IDirect3DDevice8* d, float x0, float y0, float x1, float y1, float z, DWORD color,
              bool counterClockwise = false)
{
    // a is top left, b top right, c bottom left and e bottom right.
    TVertex a = {x0, y0, z, 1.f, color}, b = {x1, y0, z, 1.f, color}, c = {x0, y1, z, 1.f, color},
            e = {x1, y1, z, 1.f, color};
    // Screen y grows downwards, so a, b, c runs right and then back down to the left, which is
    // clockwise. The default cull mode removes counter-clockwise triangles, so tests that leave
    // culling alone need this order.
    TVertex cw[6] = {a, b, c, b, e, c};
    TVertex ccw[6] = {a, c, b, b, c, e};
    // Direct3D 8 takes an FVF code here in place of a shader handle, which selects the fixed
    // vertex pipeline.
    d->SetVertexShader(kTFvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, counterClockwise ? ccw : cw, sizeof(TVertex));
}

// Masks off the top byte, since an X8R8G8B8 target gives it no meaning. There is no range check: x
// must be below kWidth, y below kHeight, and the image must not be empty, which is why callers
// assert on that first.
uint32_t At(const std::vector<uint32_t>& image, UINT x, UINT y) { return image[y * kWidth + x] & 0xFFFFFF; }

// Constructed before main, so its destructor runs after every exit handler registered
// later, the device's among them: it ends the process with the number of threads left.
struct ThreadsAtLastExit {
    // Set only in the death test's child process. Elsewhere the destructor returns at once and the
    // test program keeps its own exit status.
    bool armed = false;
    ~ThreadsAtLastExit()
    {
        if (!armed) return;
        int threads = 0;
        // On Linux this directory holds one entry per live thread of the process, so the calling
        // thread is counted too and 1 is the lowest result.
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            (void)entry;
            ++threads;
        }
        // The process is already inside exit handling, where calling exit again is undefined, so
        // _Exit ends it directly. The cap keeps the code at 200 or less, within the 8 bits an exit
        // status has: 3 threads give 103, and 150 threads give 200.
        std::_Exit(threads == 1 ? 0 : 100 + std::min(threads, 100));
    }
} g_threadsAtLastExit;

// The child draws on a HAL device, destroys it and then exits normally, so the static object above
// counts the threads after the later-registered exit handlers. The Rig sits in its own inner block
// because std::exit does not run the destructors of local objects.
TEST_F(HalDeviceTest, TheDriversThreadsHaveEndedWhenTheLastExitHandlersRun)
{
    // This style runs the test binary afresh for the child instead of continuing in a forked copy,
    // so threads that earlier tests started in the parent have no part in the count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only code 0 passes. 2 means that the child got no device and 3 that its back buffer could
    // not be read, which keeps setup trouble apart from leftover threads at 101 and above. Reading
    // the back buffer makes the child complete real drawing before the count.
    EXPECT_EXIT(
        {
            {
                Rig rig(D3DDEVTYPE_HAL);
                if (rig.created != D3D_OK) std::_Exit(2);
                rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
                rig.device->BeginScene();
                DrawRect(rig.device, 10, 10, 50, 50, 0.5f, 0xFFFF0000);
                rig.device->EndScene();
                if (rig.BackBuffer().empty()) std::_Exit(3);
            }
            g_threadsAtLastExit.armed = true;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "exit code 100 + n: n threads were still running";
}

// Asks the interface alone and creates no device, so these answers must be right before any device
// exists.
TEST_F(HalDeviceTest, CapsPromiseHardwareProcessingAndTheContextsLimits)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 0));
    // The limit depends on the OpenGL context in use, so it is held to a range instead of one
    // value.
    EXPECT_GE(caps.MaxTextureWidth, 256u);
    EXPECT_LE(caps.MaxTextureWidth, 8192u);
    // The last argument asks about windowed mode, which is how these tests run their devices.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4), D3D_OK);
    d3d->Release();
}

// Every sample count offered for the back buffer and its depth buffer makes a device that
// draws; a count the context does not list is refused at the check and at creation.
TEST_F(HalDeviceTest, OfferedMultisampleTypesMakeDevicesAndOthersAreRefused)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    int offered = 0;
    // The enum values equal the sample counts, so the loop also asks for odd counts such as 3 or
    // 5, which are expected to be refused unless both checks offer them.
    for (int n = D3DMULTISAMPLE_2_SAMPLES; n <= D3DMULTISAMPLE_16_SAMPLES; ++n) {
        const D3DMULTISAMPLE_TYPE type = static_cast<D3DMULTISAMPLE_TYPE>(n);
        const bool color = d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, type) == D3D_OK;
        const bool depth = d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE, type) == D3D_OK;
        // Creation is tried before the checks' answers are looked at, so a refused count is tested
        // at creation too. The Rig lives for one pass of the loop, so each device is gone before
        // the next is made.
        Rig rig(D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, type);
        // The Rig multisamples its back buffer and its depth buffer alike, so one of the two being
        // refused is enough for creation to fail.
        if (!(color && depth)) {
            EXPECT_EQ(rig.created, D3DERR_INVALIDCALL) << n << " samples";
            continue;
        }
        ++offered;
        ASSERT_EQ(rig.created, D3D_OK) << n << " samples";
        EXPECT_EQ(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF3060A0, 1.f, 0), D3D_OK);
        // A multisampled back buffer cannot be locked, so the pixels are read from the window
        // after presenting.
        const std::vector<uint32_t> image = rig.Presented();
        ASSERT_FALSE(image.empty()) << n << " samples";
        EXPECT_EQ(At(image, 80, 60), 0x3060A0u) << n << " samples";
    }
    // GL_MAX_SAMPLES is at least 4 on any OpenGL 3.0 context; llvmpipe lists exactly 4.
    EXPECT_GT(offered, 0);
    // 17 is one past the largest sample count the enum defines.
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                              static_cast<D3DMULTISAMPLE_TYPE>(17)), D3DERR_INVALIDCALL);
    d3d->Release();
}

// Draws one white triangle on black and counts the pixels that are neither colour. Such pixels can
// only come from averaging samples along an edge.
TEST_F(HalDeviceTest, MultisampledEdgesBlendAndSingleSampledEdgesDoNot)
{
    struct Case {
        D3DMULTISAMPLE_TYPE type;
        BOOL antialias;  // D3DRS_MULTISAMPLEANTIALIAS
        bool blended;    // the edge shows colours between the two sides
    };
    // The first row shows that the render state alone smooths nothing without extra samples. The
    // last shows that switching it off gives hard edges even on a multisampled target.
    const Case cases[] = {
        {D3DMULTISAMPLE_NONE, TRUE, false},
        {D3DMULTISAMPLE_4_SAMPLES, TRUE, true},
        {D3DMULTISAMPLE_4_SAMPLES, FALSE, false},
    };
    for (const Case& c : cases) {
        Rig rig(D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, c.type);
        // Only the four-sample cases may be skipped. A failure to create the plain device still
        // fails the test at the assertion below.
        if (c.type != D3DMULTISAMPLE_NONE && rig.created == D3DERR_INVALIDCALL) {
            std::printf("%d samples not offered by this context; case skipped\n", static_cast<int>(c.type));
            continue;
        }
        ASSERT_EQ(rig.created, D3D_OK);
        IDirect3DDevice8* d = rig.device;
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        d->BeginScene();
        d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, c.antialias);
        // With culling off the result does not depend on the order of the three vertices.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // A white triangle whose long edge runs at a shallow slant over many rows.
        TVertex v[3] = {{10.f, 10.f, 0.5f, 1.f, 0xFFFFFFFF}, {150.f, 40.f, 0.5f, 1.f, 0xFFFFFFFF},
                        {10.f, 110.f, 0.5f, 1.f, 0xFFFFFFFF}};
        d->SetVertexShader(kTFvf);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TVertex));
        d->EndScene();
        const std::vector<uint32_t> image = rig.Presented();
        ASSERT_FALSE(image.empty());
        int between = 0, white = 0;
        for (uint32_t pixel : image) {
            const uint32_t rgb = pixel & 0xFFFFFF;
            white += rgb == 0xFFFFFF;
            // The background is pure black and the triangle pure white, so any other value counts
            // as a blend of the two.
            between += rgb != 0xFFFFFF && rgb != 0;
        }
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " samples, antialias " << c.antialias);
        // The triangle has a side of 100 pixels at x = 10 and reaches 140 pixels to the right, so
        // it covers about 100 * 140 / 2 = 7000 pixels. 4000 leaves a wide margin.
        EXPECT_GT(white, 4000) << "the triangle was not drawn";
        // The two slanted edges each cross 140 columns, so a blended outline has well over 100
        // intermediate pixels.
        if (c.blended)
            EXPECT_GT(between, 100) << "the edges show no intermediate colours";
        else
            EXPECT_EQ(between, 0);
    }
}

// Compares the adapter's name with HAL on and off, then checks that both the caps query and device
// creation report HAL as not available when it is hidden.
TEST_F(HalDeviceTest, AdapterIsNamedAfterTheRendererAndHidingHalRestoresTheDisplay)
{
    D3DADAPTER_IDENTIFIER8 withHal = {}, withoutHal = {};
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &withHal), D3D_OK);
    d3d->Release();
    EXPECT_NE(withHal.Description[0], '\0');

    // The variable is changed while no interface is held, and a new one is created afterwards, so
    // the second answers come from an object made under the new setting.
    setenv("D3D8_HAL", "0", 1);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &withoutHal), D3D_OK);
    D3DCAPS8 caps;
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
    d3d->Release();
    EXPECT_STRNE(withHal.Description, withoutHal.Description);
    Rig hidden(D3DDEVTYPE_HAL);
    EXPECT_EQ(hidden.created, D3DERR_NOTAVAILABLE);
}

// Draws the same square in both windings under each of the three cull modes.
TEST_F(HalDeviceTest, CullingFollowsThePlatformsWinding)
{
    struct Case {
        DWORD cull;
        bool counterClockwise;
        bool visible;
    };
    // The mode names the winding that is removed: D3DCULL_CCW drops counter-clockwise triangles
    // and keeps clockwise ones.
    const Case cases[] = {
        {D3DCULL_CCW, false, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, false},
        {D3DCULL_CW, true, true},   {D3DCULL_NONE, false, true}, {D3DCULL_NONE, true, true},
    };
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    for (const Case& c : cases) {
        rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
        rig.device->BeginScene();
        // The loop clears only the colour target, so the depth test is switched off to keep the
        // depth buffer's contents out of the result.
        rig.device->SetRenderState(D3DRS_ZENABLE, FALSE);
        rig.device->SetRenderState(D3DRS_CULLMODE, c.cull);
        DrawRect(rig.device, 10, 10, 50, 50, 0.5f, 0xFFFF0000, c.counterClockwise);
        rig.device->EndScene();
        const std::vector<uint32_t> image = rig.BackBuffer();
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(At(image, 30, 30), c.visible ? 0xFF0000u : 0u)
            << "cull " << c.cull << (c.counterClockwise ? " counter-clockwise" : " clockwise");
    }
}

TEST_F(HalDeviceTest, DepthFunctionsCompareAgainstTheClearedDepth)
{
    // The rectangle at z = 0.5 against a buffer cleared to 0.5 on the left, 0.25 on the right.
    struct Case {
        DWORD func;
        bool left, right;
    };
    // The drawn depth is the left operand: 0.5 against 0.5 on the left, 0.5 against 0.25 on the
    // right. GREATER therefore passes only on the right. EQUAL passes on the left only if the
    // clear and the rasteriser turn 0.5 into the same stored value.
    const Case cases[] = {
        {D3DCMP_NEVER, false, false},    {D3DCMP_LESS, false, false},   {D3DCMP_EQUAL, true, false},
        {D3DCMP_LESSEQUAL, true, false}, {D3DCMP_GREATER, false, true}, {D3DCMP_NOTEQUAL, false, true},
        {D3DCMP_GREATEREQUAL, true, true}, {D3DCMP_ALWAYS, true, true},
    };
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    const D3DRECT right = {80, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    for (const Case& c : cases) {
        rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0);
        // Has to follow the full clear, which would otherwise overwrite it. Without
        // D3DCLEAR_TARGET the colour argument has no effect, so the right half stays black.
        rig.device->Clear(1, &right, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
        rig.device->BeginScene();
        rig.device->SetRenderState(D3DRS_ZFUNC, c.func);
        DrawRect(rig.device, 0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.5f, 0xFF00FF00);
        rig.device->EndScene();
        const std::vector<uint32_t> image = rig.BackBuffer();
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(At(image, 40, 60), c.left ? 0x00FF00u : 0u) << "func " << c.func << " left";
        EXPECT_EQ(At(image, 120, 60), c.right ? 0x00FF00u : 0u) << "func " << c.func << " right";
    }
}

// Alpha test and blending are enabled in every case, and each row neutralises the one it does not
// test: ONE and ZERO simply replace the background, and D3DCMP_ALWAYS lets each pixel through.
TEST_F(HalDeviceTest, AlphaTestAndBlendFactors)
{
    struct Case {
        const char* what;
        DWORD alphaFunc, alphaRef, src, dest;
        DWORD color;      // drawn over a background of 0x204080
        uint32_t expect;  // +-2 per channel
    };
    // Alpha 0x80 is greater than 0x7F but not than 0x80, hence the first two rows. For source
    // alpha, 128/255 of red 0xFF plus 127/255 of 0x20 is about 144, within 2 of 0x8F. BOTHSRCALPHA
    // overrides the destination factor, so the ZERO in its row is ignored: 64 + 0x20 * 191/255 is
    // about 88, or 0x58.
    const Case cases[] = {
        {"alpha test passes", D3DCMP_GREATER, 0x7F, D3DBLEND_ONE, D3DBLEND_ZERO, 0x80FF0000, 0xFF0000},
        {"alpha test rejects", D3DCMP_GREATER, 0x80, D3DBLEND_ONE, D3DBLEND_ZERO, 0x80FF0000, 0x204080},
        {"source alpha", D3DCMP_ALWAYS, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000, 0x8F2040},
        {"additive", D3DCMP_ALWAYS, 0, D3DBLEND_ONE, D3DBLEND_ONE, 0xFF101010, 0x305090},
        {"modulate by destination", D3DCMP_ALWAYS, 0, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, 0x102040},
        {"both source alpha", D3DCMP_ALWAYS, 0, D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, 0x40FFFFFF, 0x5870A0},
    };
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    for (const Case& c : cases) {
        rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204080, 1.f, 0);
        rig.device->BeginScene();
        rig.device->SetRenderState(D3DRS_ZENABLE, FALSE);
        rig.device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // Render states persist between cases because the device is shared, so each case sets all
        // the states it depends on.
        rig.device->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc);
        rig.device->SetRenderState(D3DRS_ALPHAREF, c.alphaRef);
        rig.device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        rig.device->SetRenderState(D3DRS_SRCBLEND, c.src);
        rig.device->SetRenderState(D3DRS_DESTBLEND, c.dest);
        DrawRect(rig.device, 0, 0, 40, 40, 0.5f, c.color);
        rig.device->EndScene();
        const std::vector<uint32_t> image = rig.BackBuffer();
        ASSERT_FALSE(image.empty());
        const uint32_t got = At(image, 20, 20);
        // Each channel is compared separately, because a rounding step of 1 in red would be a
        // difference of 65536 in the packed word.
        for (int shift = 0; shift < 24; shift += 8) {
            const int g = static_cast<int>((got >> shift) & 0xFF), e = static_cast<int>((c.expect >> shift) & 0xFF);
            EXPECT_NEAR(g, e, 2) << c.what << ": got " << std::hex << got;
        }
    }
}

// Mixes the two ways of changing the back buffer: a clear by the device, one pixel written through
// a lock, then another draw. All three must show in the final image.
TEST_F(HalDeviceTest, PixelsWrittenThroughALockSurviveTheNextDraw)
{
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(rig.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
    // The clear drawn through OpenGL is in memory by the time the lock returns.
    EXPECT_EQ(*static_cast<uint32_t*>(locked.pBits) & 0xFFFFFF, 0u);
    // Rows are taken as kWidth words apart, so the pixel at (100, 100) is word 160 * 100 + 100 =
    // 16100.
    static_cast<uint32_t*>(locked.pBits)[kWidth * 100 + 100] = 0xFF00FFFF;
    back->UnlockRect();
    back->Release();
    rig.device->BeginScene();
    rig.device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The rectangle ends at 20, far from the written pixel. That pixel survives only if the locked
    // memory reaches OpenGL's copy before this draw and is not replaced by an older one.
    DrawRect(rig.device, 0, 0, 20, 20, 0.5f, 0xFFFF0000);
    rig.device->EndScene();
    const std::vector<uint32_t> image = rig.BackBuffer();
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(At(image, 100, 100), 0x00FFFFu);
    EXPECT_EQ(At(image, 10, 10), 0xFF0000u);
}

// The clear is drawn by the device while the copied block comes from a surface in memory. Only 8x8
// pixels of the target are replaced, so the copy must not bring back old contents for the rest.
TEST_F(HalDeviceTest, CopyIntoPartOfATargetKeepsTheDrawnRest)
{
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(rig.device->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int i = 0; i < 64; ++i) static_cast<uint32_t*>(locked.pBits)[i] = 0xFF0000FF;
    image->UnlockRect();
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(rig.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    const RECT source = {0, 0, 8, 8};
    // The block covers pixels 4 to 11 in both directions, so (6, 6) lies inside it and (50, 50)
    // outside.
    const POINT at = {4, 4};
    EXPECT_EQ(rig.device->CopyRects(image, &source, 1, back, &at), D3D_OK);
    back->Release();
    image->Release();
    const std::vector<uint32_t> pixels = rig.BackBuffer();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(At(pixels, 6, 6), 0x0000FFu);
    EXPECT_EQ(At(pixels, 50, 50), 0x00FF00u);
}

// Clears a texture to orange as a render target, then draws it onto the back buffer. A stale copy
// of the texture would show some other colour.
TEST_F(HalDeviceTest, ATextureRenderedIntoIsSampledWithItsNewPixels)
{
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(rig.device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    IDirect3DSurface8 *level = nullptr, *back = nullptr, *depth = nullptr;
    texture->GetSurfaceLevel(0, &level);
    // Both getters add a reference, so these surfaces stay valid while the texture is the target
    // and must be released later.
    rig.device->GetRenderTarget(&back);
    rig.device->GetDepthStencilSurface(&depth);
    ASSERT_EQ(rig.device->SetRenderTarget(level, nullptr), D3D_OK);
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8000, 1.f, 0);
    // The texture must stop being the render target before it is sampled, so the original target
    // and depth buffer return first.
    ASSERT_EQ(rig.device->SetRenderTarget(back, depth), D3D_OK);
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
    rig.device->BeginScene();
    rig.device->SetTexture(0, texture);
    // Selecting the first argument, the texture by default, passes its colour through without
    // mixing in a diffuse colour, which these vertices lack.
    rig.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    struct V {
        float x, y, z, rhw, u, v;
    };
    // Strip order: top left, top right, bottom left, bottom right. The first triangle is
    // clockwise, as the default culling needs.
    const V quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {40, 0, 0.5f, 1, 1, 0}, {0, 40, 0.5f, 1, 0, 1}, {40, 40, 0.5f, 1, 1, 1}};
    rig.device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    EXPECT_EQ(rig.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    rig.device->EndScene();
    // Unbinds the texture so that the device holds no reference to it when the test releases its
    // own.
    rig.device->SetTexture(0, nullptr);
    level->Release();
    back->Release();
    depth->Release();
    texture->Release();
    const std::vector<uint32_t> pixels = rig.BackBuffer();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(At(pixels, 20, 20), 0xFF8000u);
}

TEST_F(HalDeviceTest, ResetKeepsDrawing)
{
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = rig.window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    // The Rig starts with a D24S8 depth buffer, so the first Reset also has to replace it with one
    // of another format.
    p.AutoDepthStencilFormat = D3DFMT_D16;
    // Reset replaces the flags as well, and BackBuffer can only read a back buffer that may be
    // locked.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // The second round resets a device that was already reset. Red in the first and blue in the
    // second mean that pixels left over from round 0 cannot pass for new ones.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(rig.device->Reset(&p), D3D_OK);
        rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.f, 0);
        rig.device->BeginScene();
        DrawRect(rig.device, 0, 0, 30, 30, 0.5f, round ? 0xFF0000FF : 0xFFFF0000);
        rig.device->EndScene();
        EXPECT_EQ(rig.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // Read after Present, so the drawn pixels must still be in the back buffer even with the
        // DISCARD swap effect.
        const std::vector<uint32_t> pixels = rig.BackBuffer();
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(At(pixels, 15, 15), round ? 0x0000FFu : 0xFF0000u);
        EXPECT_EQ(At(pixels, 100, 100), 0u);
    }
}

TEST_F(HalDeviceTest, AnIndexPastTheVerticesFailsTheDraw)
{
    Rig rig(D3DDEVTYPE_HAL);
    ASSERT_EQ(rig.created, D3D_OK);
    const TVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {10, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 10, 0.5f, 1, 0xFFFFFFFF}};
    // Three vertices are passed, so the valid indices are 0 to 2, and 3 is the first one past the
    // end.
    const WORD bad[3] = {0, 1, 3};
    rig.device->BeginScene();
    rig.device->SetVertexShader(kTFvf);
    EXPECT_EQ(rig.device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, bad, D3DFMT_INDEX16, v, sizeof(TVertex)),
              D3DERR_INVALIDCALL);
    rig.device->EndScene();
}

}  // namespace
}  // namespace haltest
