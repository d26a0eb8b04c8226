// The pixel stage: alpha test, every blend factor, depth compare functions and formats,
// A4R4G4B4 texels through point filtering, and the errors that leave the target untouched.
#include <gtest/gtest.h>

#include <d3d8.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

// Covers pixels 0..w-1, 0..h-1 exactly.
std::vector<TLVertex> Quad(int w, int h, DWORD color, float z = 0.5f, float u1 = 1.f, float v1 = 1.f)
{
    // Screen positions put pixel centres at whole coordinates, so edges half a pixel outside cover
    // exactly the wanted ones: w = 4 gives edges at -0.5 and 3.5 around centres 0 to 3. Pixel x
    // then samples u = (x + 0.5) / w * u1.
    const float r = w - 0.5f, b = h - 0.5f;
    // Strip order is top left, top right, bottom left, bottom right, so two triangles share the
    // diagonal between the middle vertices. An rhw of 1 everywhere keeps texture coordinates
    // linear across the screen.
    return {TLVertex{-0.5f, -0.5f, z, 1.f, color, 0.f, 0.f}, TLVertex{r, -0.5f, z, 1.f, color, u1, 0.f},
            TLVertex{-0.5f, b, z, 1.f, color, 0.f, v1}, TLVertex{r, b, z, 1.f, color, u1, v1}};
}

HRESULT DrawQuad(TestTarget& t, DWORD color, float z = 0.5f)
{
    // Sized from the target itself, so every pixel is covered and a test may sample whichever one
    // it likes.
    return t.DrawUP(D3DPT_TRIANGLESTRIP, 2, Quad(t.Width(), t.Height(), color, z), kTLVertexFvf);
}

}  // namespace

TEST(AlphaTest, PassesByFunctionAndReference)
{
    struct Case {
        DWORD func;
        DWORD ref;
        int alpha;
        bool drawn;
    };
    // The cases sit at or next to the reference, where a wrong comparison shows. Fragment alpha is
    // the left operand: 0x7F passes LESS against 0x80, while 0x80 does not.
    const Case cases[] = {
        {D3DCMP_GREATER, 0x80, 0x81, true},     {D3DCMP_GREATER, 0x80, 0x80, false},
        {D3DCMP_GREATEREQUAL, 0x80, 0x80, true}, {D3DCMP_LESS, 0x80, 0x7F, true},
        {D3DCMP_LESS, 0x80, 0x80, false},       {D3DCMP_EQUAL, 0x40, 0x40, true},
        {D3DCMP_NOTEQUAL, 0x40, 0x40, false},   {D3DCMP_NEVER, 0x00, 0xFF, false},
        {D3DCMP_ALWAYS, 0xFF, 0x00, true},      {D3DCMP_LESSEQUAL, 0x10, 0x11, false},
    };
    for (const Case& c : cases) {
        TestTarget t(4, 4);
        t.RenderState(D3DRS_ALPHATESTENABLE) = TRUE;
        t.RenderState(D3DRS_ALPHAFUNC) = c.func;
        t.RenderState(D3DRS_ALPHAREF) = c.ref;
        // Clearing depth to 1 stores 0xFFFFFF in the upper 24 bits. The quad lies at 0.5, so those
        // bits change only if the fragment gets through.
        ASSERT_EQ(t.Clear(0xFF000000u, 1.f), S_OK);
        // The shift binds tighter than the OR, so alpha fills the top byte over white. White on
        // the black clear shows whether the fragment was drawn, whatever its alpha.
        ASSERT_EQ(DrawQuad(t, static_cast<DWORD>(c.alpha) << 24 | 0x00FFFFFFu), S_OK);
        EXPECT_EQ((t.Pixel(1, 1) & 0xFFFFFF) == 0xFFFFFF, c.drawn) << "func " << c.func << " alpha " << c.alpha;
        // A fragment that fails the alpha test writes no depth either.
        EXPECT_EQ(t.DepthAt(1, 1) >> 8 == 0xFFFFFFu, !c.drawn) << "func " << c.func;
    }
}

// Each factor, for source and destination, against result = src * Fs + dst * Fd.
TEST(Blending, EveryFactorFollowsItsDefinition)
{
    const double src[4] = {0.8, 0.4, 0.2, 0.6};  // r g b a
    const double dst[4] = {0.2, 0.5, 0.9, 0.3};
    // Index c runs r, g, b, a. For the alpha channel the colour factors therefore use alpha as
    // well, since src[3] and dst[3] are the alphas. The -1 is reached only by a factor missing
    // from the switch.
    auto factor = [&](DWORD f, int c) -> double {
        switch (f) {
        case D3DBLEND_ZERO: return 0;
        case D3DBLEND_ONE: return 1;
        case D3DBLEND_SRCCOLOR: return src[c];
        case D3DBLEND_INVSRCCOLOR: return 1 - src[c];
        case D3DBLEND_SRCALPHA: return src[3];
        case D3DBLEND_INVSRCALPHA: return 1 - src[3];
        case D3DBLEND_DESTALPHA: return dst[3];
        case D3DBLEND_INVDESTALPHA: return 1 - dst[3];
        case D3DBLEND_DESTCOLOR: return dst[c];
        case D3DBLEND_INVDESTCOLOR: return 1 - dst[c];
        default: return -1;
        }
    };
    auto toByte = [](double v) { return static_cast<DWORD>(std::lround(v * 255)); };
    // The arrays are ordered r, g, b, a but a D3DCOLOR packs alpha, red, green, blue from the top
    // byte down, hence index 3 first.
    const DWORD srcColor = toByte(src[3]) << 24 | toByte(src[0]) << 16 | toByte(src[1]) << 8 | toByte(src[2]);
    const DWORD dstColor = toByte(dst[3]) << 24 | toByte(dst[0]) << 16 | toByte(dst[1]) << 8 | toByte(dst[2]);
    const DWORD factors[] = {D3DBLEND_ZERO,      D3DBLEND_ONE,         D3DBLEND_SRCCOLOR,  D3DBLEND_INVSRCCOLOR,
                             D3DBLEND_SRCALPHA,  D3DBLEND_INVSRCALPHA, D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA,
                             D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR};
    // Each source factor is paired with two fixed destination factors and with itself. The last
    // pairing is what brings every factor into the destination slot without running all 100
    // combinations.
    for (DWORD fs : factors)
        for (DWORD fd : {DWORD(D3DBLEND_ONE), DWORD(D3DBLEND_INVSRCALPHA), fs}) {
            // The format must store alpha, because the destination alpha factors read it back and
            // the fourth channel is compared too.
            TestTarget t(4, 4, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
            t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
            t.RenderState(D3DRS_SRCBLEND) = fs;
            t.RenderState(D3DRS_DESTBLEND) = fd;
            ASSERT_EQ(t.Clear(dstColor), S_OK);
            ASSERT_EQ(DrawQuad(t, srcColor), S_OK);
            const uint32_t got = t.Pixel(2, 2);
            // Bit positions in the same r, g, b, a order as src and dst, so one index c serves all
            // three.
            const int shifts[4] = {16, 8, 0, 24};
            for (int c = 0; c < 4; ++c) {
                // Sums saturate at 1: with ONE and ONE, blue is 0.2 + 0.9 = 1.1 and is expected as
                // 255. With SRCALPHA and INVSRCALPHA, red is 0.8 * 0.6 + 0.2 * 0.4 = 0.56, about
                // 142.8. No lower clamp is needed, as no term is negative.
                const double expected = std::min(1.0, src[c] * factor(fs, c) + dst[c] * factor(fd, c));
                // The tolerance absorbs rounding of the inputs as well as the result; destination
                // green, for instance, is 127.5 before it becomes a byte.
                EXPECT_NEAR(Channel(got, shifts[c]), expected * 255, 1.6) << "src " << fs << " dest " << fd << " channel " << c;
            }
        }
}

TEST(Depth, CompareFunctionsOnEveryDepthFormat)
{
    struct Case {
        DWORD func;
        bool less, equal, greater;  // incoming depth below, at, above the stored 0.5
    };
    const Case cases[] = {
        {D3DCMP_NEVER, false, false, false},      {D3DCMP_LESS, true, false, false},
        {D3DCMP_EQUAL, false, true, false},        {D3DCMP_LESSEQUAL, true, true, false},
        {D3DCMP_GREATER, false, false, true},      {D3DCMP_NOTEQUAL, true, false, true},
        {D3DCMP_GREATEREQUAL, false, true, true},  {D3DCMP_ALWAYS, true, true, true},
    };
    for (D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32}) {
        for (const Case& c : cases) {
            const float incoming[3] = {0.25f, 0.5f, 0.75f};
            const bool expected[3] = {c.less, c.equal, c.greater};
            for (int k = 0; k < 3; ++k) {
                // A new target for each draw keeps depth written by one case from becoming the
                // stored value of the next.
                TestTarget t(4, 4, D3DFMT_X8R8G8B8, format);
                t.RenderState(D3DRS_ZFUNC) = c.func;
                ASSERT_EQ(t.Clear(0xFF000000u, 0.5f), S_OK);
                // The raw stored value is kept and compared with itself later, so the check needs
                // no knowledge of how each format encodes 0.5.
                const uint32_t before = t.DepthAt(1, 1);
                ASSERT_EQ(DrawQuad(t, 0xFFFFFFFFu, incoming[k]), S_OK);
                EXPECT_EQ(t.Pixel(1, 1) == 0xFFFFFFFFu, expected[k])
                    << "format " << format << " func " << c.func << " z " << incoming[k];
                // At k = 1 the incoming depth equals the stored one, so a passing fragment writes
                // back the same value and nothing changes. LESSEQUAL, for example, draws at both
                // 0.25 and 0.5 but alters the depth only at 0.25.
                EXPECT_EQ(t.DepthAt(1, 1) != before, expected[k] && k != 1) << "depth written, format " << format;
            }
        }
    }
}

TEST(Depth, WriteDisableAndStencilBitsAreKept)
{
    TestTarget t(4, 4, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    d3d8ref::Pipeline pipeline;
    // The pipeline is called directly in order to pass a stencil value. Depth 1 fills the upper 24
    // bits and stencil the low byte, giving 0xFFFFFF5A.
    ASSERT_EQ(pipeline.Clear(t.State(), 0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.f, 0x5A), S_OK);
    EXPECT_EQ(t.DepthAt(0, 0), 0xFFFFFF5Au);
    // With writes off the depth test still runs: 0.25 passes against 1, so the colour changes
    // while the whole depth word stays as it was.
    t.RenderState(D3DRS_ZWRITEENABLE) = FALSE;
    ASSERT_EQ(DrawQuad(t, 0xFFFFFFFFu, 0.25f), S_OK);
    EXPECT_EQ(t.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(t.DepthAt(0, 0), 0xFFFFFF5Au);
    t.RenderState(D3DRS_ZWRITEENABLE) = TRUE;
    ASSERT_EQ(DrawQuad(t, 0xFFFFFFFFu, 0.25f), S_OK);
    // Depth and stencil share one 32-bit word, so a depth write has to merge into the upper bits
    // and keep the low byte.
    EXPECT_EQ(t.DepthAt(0, 0) & 0xFF, 0x5Au);
    // 0.25 * 0xFFFFFF is 4194303.75, so the margin of 1 accepts either truncation or rounding.
    EXPECT_NEAR(static_cast<double>(t.DepthAt(0, 0) >> 8), 0.25 * 0xFFFFFF, 1.0);
}

// Point filtering of a texture the size of the quad reproduces every texel exactly.
TEST(Texture, A4R4G4B4PointSampledTexelsAreExact)
{
    const int w = 16, h = 8;
    TestTexture tex(w, h, D3DFMT_A4R4G4B4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Varies all four nibbles with position, so swapped channels or shifted texels show
            // up. Texel (1, 1) is 0x1357 + 0x2468 + 0x0F1 = 0x38B0; larger sums wrap to 16 bits.
            const uint16_t v = static_cast<uint16_t>((x * 0x1357 + y * 0x2468 + x * y * 0x0F1) & 0xFFFF);
            reinterpret_cast<uint16_t*>(tex.Row(y))[x] = v;
        }
    // Both operations must return the plain texel: SELECTARG1 passes it through, and MODULATE
    // multiplies it by the quad's white diffuse colour.
    for (DWORD op : {DWORD(D3DTOP_SELECTARG1), DWORD(D3DTOP_MODULATE)}) {
        TestTarget t(w, h, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
        t.SetTexture(tex.Get());
        t.StageState(0, D3DTSS_COLOROP) = op;
        t.StageState(0, D3DTSS_ALPHAOP) = op;
        t.StageState(0, D3DTSS_ALPHAARG2) = D3DTA_DIFFUSE;
        ASSERT_EQ(t.Clear(0), S_OK);
        // One pixel per texel puts each sample at (x + 0.5) / w, the texel's centre, half a texel
        // away from any neighbour.
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, Quad(w, h, 0xFFFFFFFFu), kTLVertexFvf), S_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint16_t v = reinterpret_cast<uint16_t*>(tex.Row(y))[x];
                // Multiplying by 17 repeats a nibble in both halves of a byte, so 15 becomes 255.
                // Texel 0x38B0 is expected as 0x3388BB00.
                const uint32_t expected = ((v >> 12) & 15) * 17u << 24 | ((v >> 8) & 15) * 17u << 16 |
                                          ((v >> 4) & 15) * 17u << 8 | (v & 15) * 17u;
                ASSERT_EQ(t.Pixel(x, y), expected) << "op " << op << " texel " << x << "," << y;
            }
    }
}

TEST(Texture, WrapRepeatsAndLinearFilterBlends)
{
    TestTexture tex(2, 1, D3DFMT_X8R8G8B8);
    reinterpret_cast<uint32_t*>(tex.Row(0))[0] = 0xFF000000u;
    reinterpret_cast<uint32_t*>(tex.Row(0))[1] = 0xFFFFFFFFu;
    {
        // Coordinates 0..2 across 8 pixels: black, white, black, white in runs of two.
        TestTarget t(8, 1, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN);
        t.SetTexture(tex.Get());
        // Grey matches neither texel, so a pixel the quad missed cannot pass for a sampled one.
        ASSERT_EQ(t.Clear(0xFF808080u), S_OK);
        // Pixel 4 has u = 4.5 / 8 * 2 = 1.125, which wraps to 0.125 and lands on the black texel
        // again.
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, Quad(8, 1, 0xFFFFFFFFu, 0.5f, 2.f, 1.f), kTLVertexFvf), S_OK);
        const uint32_t expected[8] = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                      0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
        for (int x = 0; x < 8; ++x) EXPECT_EQ(t.Pixel(x, 0), expected[x]) << "pixel " << x;
    }
    {
        // Magnified 16 times with clamping: a ramp from black to white through the texel centres.
        TestTarget t(32, 1, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN);
        t.SetTexture(tex.Get());
        t.StageState(0, D3DTSS_MAGFILTER) = D3DTEXF_LINEAR;
        // Under wrapping, the outer half texels would blend with the opposite end of the texture
        // instead of staying flat.
        t.StageState(0, D3DTSS_ADDRESSU) = D3DTADDRESS_CLAMP;
        ASSERT_EQ(t.Clear(0xFF808080u), S_OK);
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, Quad(32, 1, 0xFFFFFFFFu), kTLVertexFvf), S_OK);
        for (int x = 0; x < 32; ++x) {
            // Subtracting 0.5 puts texel centres at 0 and 1, so the value is the weight of the
            // white texel. Pixel 16 gives 0.53125, about 135.5; pixel 0 gives about -0.47 and
            // clamps to black.
            const double u = (x + 0.5) / 32 * 2 - 0.5;  // texel space
            const double expected = std::clamp(u, 0.0, 1.0) * 255;
            EXPECT_NEAR(Channel(t.Pixel(x, 0), 8), expected, 1.0) << "pixel " << x;
        }
    }
}

TEST(RenderTargets, SixteenBitFormatsHoldTheDrawnColour)
{
    for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}) {
        TestTarget t(8, 8, format, D3DFMT_D16);
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        ASSERT_EQ(DrawQuad(t, 0xFFC08040u), S_OK);
        const uint32_t got = t.Pixel(3, 3);
        // Four-bit channels are the coarsest, with steps of 17, so the nearest level is at most
        // 8.5 away. Alpha is left out because some of these formats keep one bit of it or none.
        for (int shift : {0, 8, 16}) EXPECT_NEAR(Channel(got, shift), Channel(0xFFC08040u, shift), 9) << "format " << format;
    }
}

TEST(Clear, HonoursTheViewportAndRects)
{
    TestTarget t(16, 16);
    ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
    d3d8ref::Pipeline pipeline;
    // The copy takes its own viewport but still refers to the surfaces of t, which is why t.Pixel
    // can check the result.
    d3d8ref::DrawState state = t.State();
    state.viewport = D3DVIEWPORT8{4, 4, 8, 8, 0.f, 1.f};
    // Right and bottom edges are exclusive, and each rectangle only partly overlaps the viewport,
    // which spans 4 to 11. What remains is pixels 4 to 5 and 10 to 11 on both axes.
    const D3DRECT rects[] = {{0, 0, 6, 6}, {10, 10, 16, 16}};
    ASSERT_EQ(pipeline.Clear(state, 2, rects, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.f, 0), S_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inViewport = x >= 4 && x < 12 && y >= 4 && y < 12;
            const bool inRect = (x < 6 && y < 6) || (x >= 10 && y >= 10);
            EXPECT_EQ(t.Pixel(x, y) == 0xFFFFFFFFu, inViewport && inRect) << x << "," << y;
        }
}

// Bad calls fail with the runtime's invalid-call code and draw nothing.
TEST(Errors, BadCallsFailAndLeaveTheTargetAlone)
{
    std::vector<TLVertex> quad = Quad(8, 8, 0xFFFFFFFFu);
    const uint16_t badIndices[] = {0, 1, 9};
    struct Case {
        const char* name;
        UINT count, stride, vertexCount;
        DWORD fvf;
        const void* indices;
        bool noTarget;
    };
    // Each row breaks one rule. A strip of 3 triangles needs 5 vertices but 4 are given, a stride
    // of 8 cannot even hold the four position floats, and index 9 is past the last vertex, 3.
    const Case cases[] = {
        {"no position in the FVF", 2, sizeof(TLVertex), 4, D3DFVF_DIFFUSE, nullptr, false},
        {"stride shorter than the FVF", 2, 8, 4, kTLVertexFvf, nullptr, false},
        {"more vertices than given", 3, sizeof(TLVertex), 4, kTLVertexFvf, nullptr, false},
        {"index past the vertices", 1, sizeof(TLVertex), 4, kTLVertexFvf, badIndices, false},
        {"no render target", 2, sizeof(TLVertex), 4, kTLVertexFvf, nullptr, true},
    };
    for (const Case& c : cases) {
        TestTarget t(8, 8);
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        // The target is detached only after the clear, so the pixels have a known value to compare
        // with.
        if (c.noTarget) t.State().renderTarget = nullptr;
        const D3DPRIMITIVETYPE type = c.indices ? D3DPT_TRIANGLELIST : D3DPT_TRIANGLESTRIP;
        EXPECT_EQ(t.Draw(type, c.count, quad.data(), c.stride, c.fvf, c.vertexCount, c.indices), D3DERR_INVALIDCALL) << c.name;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(t.Pixel(x, y), 0xFF000000u) << c.name;
    }
    TestTarget t(8, 8);
    d3d8ref::DrawState state = t.State();
    // Asking to clear depth with no depth surface bound is an error, as is clearing stencil below
    // on D16, which has no stencil bits.
    state.depthStencil = nullptr;
    d3d8ref::Pipeline pipeline;
    EXPECT_EQ(pipeline.Clear(state, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0), D3DERR_INVALIDCALL);
    TestTarget noStencil(8, 8, D3DFMT_X8R8G8B8, D3DFMT_D16);
    EXPECT_EQ(pipeline.Clear(noStencil.State(), 0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0), D3DERR_INVALIDCALL);
}

// Indices are checked many at a time: a bad one fails the call wherever it sits in the list,
// top bit set or not, and a list whose largest index is the last vertex draws.
TEST(Errors, AnIndexPastTheVerticesAnywhereInALongListFailsTheCall)
{
    std::vector<TLVertex> quad = Quad(8, 8, 0xFFFFFFFFu);
    constexpr int kTriangles = 13;  // 39 indices: whole groups of eight and four, then a tail
    std::vector<uint16_t> short16;
    std::vector<uint32_t> long32;
    // Triangles alternate between (0, 1, 2) and (0, 1, 3), so the valid list reaches index 3, the
    // last of the four vertices. Both widths hold the same indices.
    for (int i = 0; i < kTriangles; ++i)
        for (uint16_t index : {uint16_t(0), uint16_t(1), uint16_t(2 + (i & 1))}) {
            short16.push_back(index);
            long32.push_back(index);
        }
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "32-bit indices" : "16-bit indices");
        TestTarget good(8, 8);
        ASSERT_EQ(good.Clear(0xFF000000u), S_OK);
        const void* list = wide ? static_cast<const void*>(long32.data()) : short16.data();
        EXPECT_EQ(good.Draw(D3DPT_TRIANGLELIST, kTriangles, quad.data(), sizeof(TLVertex), kTLVertexFvf, 4, list, wide), S_OK);
        // Flush before reading pixels, so that work still pending in the pipeline has reached the
        // target.
        good.Pipe().Flush();
        // Pixel (4, 4) is outside (0, 1, 2) and exactly on the diagonal of (0, 1, 3). That
        // diagonal is a left edge, so the top-left fill rule includes the pixel.
        EXPECT_EQ(good.Pixel(4, 4), 0xFFFFFFFFu);
        // The first index past the end, then the top bit alone, then all bits set. A signed
        // comparison would take the last two for negative numbers and let them through.
        const uint32_t bad[] = {4u, wide ? 0x80000000u : 0x8000u, wide ? 0xFFFFFFFFu : 0xFFFFu};
        // Positions 0 and 5 fall in the first group of eight, 8 and 15 are the ends of the second,
        // 33 is in the group of four (32 to 35), and 38 is the last of the tail.
        for (size_t at : {size_t(0), size_t(5), size_t(8), size_t(15), size_t(33), size_t(3 * kTriangles - 1)})
            for (uint32_t value : bad) {
                SCOPED_TRACE(testing::Message() << "index " << value << " at " << at);
                // Fresh copies of the valid lists, so exactly one index is bad in each call. Only
                // the list matching the current width is passed on.
                std::vector<uint16_t> s = short16;
                std::vector<uint32_t> l = long32;
                s[at] = static_cast<uint16_t>(value);
                l[at] = value;
                TestTarget t(8, 8);
                ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
                const void* indices = wide ? static_cast<const void*>(l.data()) : s.data();
                EXPECT_EQ(t.Draw(D3DPT_TRIANGLELIST, kTriangles, quad.data(), sizeof(TLVertex), kTLVertexFvf, 4, indices, wide),
                          D3DERR_INVALIDCALL);
                // Flushing after the failed call too means that any triangle queued before the bad
                // index was found would show in the pixel check.
                t.Pipe().Flush();
                EXPECT_EQ(t.Pixel(4, 4), 0xFF000000u);
            }
    }
}
