// The fused loops that claim to compute what the general pixel stage computes must give
// the same bytes, colour and depth, on every state they take over.
#include <gtest/gtest.h>

#include <d3d8.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "blend_span_kernels.h"
#include "raster_test_support.h"
#include "span_kernels.h"

using namespace reftest;

namespace {

constexpr int kW = 96, kH = 80;

// Pixels are stored row by row, so index i is column i % kW of row i / kW; the blend test relies
// on this to find columns outside the viewport. The depth list stays empty when a case has no
// depth surface.
struct Image {
    std::vector<uint32_t> color, depth;
    uint32_t background = 0;  // a cleared pixel as read back
};

struct BlendCase {
    DWORD src, dest, op;
    D3DFORMAT target, depth;
    DWORD zFunc;
    BOOL zWrite;
    DWORD viewportWidth = kW;  // narrower: rows end at the clip edge, not the target's
};

// How the fused loops draw a triangle: not at all (the general stage), span by span, or
// as whole rows.
enum class Fused { kOff, kSpans, kRows };

// Both switches belong to the rasterizer, not to one target, and keep their setting after a draw.
// Whole rows need both on, kSpans turns off just the rows, and kOff sends the triangles to the
// general stage. A renderer that calls this must put kRows back before it returns, or the next one
// would run with its choice.
void SetFused(Fused f)
{
    d3d8ref::SetBlendSpanKernelsEnabled(f != Fused::kOff);
    d3d8ref::SetSpanRowsEnabled(f == Fused::kRows);
}

// A first layer with alpha that varies, then blended triangles that cross it in depth:
// one with strongly varying rhw (perspective-correct colours), one screen-linear, one drawn
// twice at equal depth, so both outcomes of the depth test and its equality case occur,
// and one over the bottom right corner, whose rows end at the clip edge.
Image Render(const BlendCase& c, Fused fused)
{
    SetFused(fused);
    TestTarget t(kW, kH, c.target, c.depth);
    EXPECT_EQ(t.Clear(0x60A05020u, 0.75f), S_OK);
    Image image;
    // Read back rather than taken from the clear colour, because an X8R8G8B8 target gives alpha as
    // 0xFF: the colour 0x60A05020 comes back as 0xFFA05020. It has to be read before the first
    // draw covers the pixel.
    image.background = t.Pixel(kW - 1, 0);
    // Narrowed after the clear, so the columns to the right hold the background and any pixel a
    // loop writes past the clip edge can be seen. A width of kW - 6 is 90, which leaves two pixels
    // after the last group of four.
    t.State().viewport.Width = c.viewportWidth;
    // Pixel centres lie on whole coordinates, so corners at -0.5 and kW - 0.5 cover the target
    // exactly. The strip is drawn before blending is set up and gives the destination varying
    // colour and alpha, which the factors that read the destination need. Its depth of 0.5 is
    // nearer than the cleared 0.75.
    const std::vector<TLVertex> base = {
        {-0.5f, -0.5f, 0.5f, 1.f, 0x20FF8000u, 0, 0}, {kW - 0.5f, -0.5f, 0.5f, 1.f, 0xE00040FFu, 0, 0},
        {-0.5f, kH - 0.5f, 0.5f, 1.f, 0x9010C060u, 0, 0}, {kW - 0.5f, kH - 0.5f, 0.5f, 1.f, 0x40FFFFFFu, 0, 0}};
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, base, kTLVertexFvf), S_OK);

    t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
    t.RenderState(D3DRS_SRCBLEND) = c.src;
    t.RenderState(D3DRS_DESTBLEND) = c.dest;
    t.RenderState(D3DRS_BLENDOP) = c.op;
    t.RenderState(D3DRS_ZFUNC) = c.zFunc;
    t.RenderState(D3DRS_ZWRITEENABLE) = c.zWrite;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    // With rhw running from 1 down to 0.05, the colours cannot be stepped linearly across the
    // screen. Depth from 0.1 to 0.9 passes through the first layer's 0.5, so one part of the
    // triangle is accepted and another refused.
    const std::vector<TLVertex> perspective = {
        {2.3f, 3.1f, 0.1f, 1.f, 0xFFFF0000u, 0, 0}, {90.7f, 10.2f, 0.9f, 0.05f, 0x1000FF00u, 0, 0},
        {20.4f, 77.9f, 0.6f, 0.3f, 0x800000FFu, 0, 0}};
    // The same rhw at all three corners cancels out in the perspective division, so colours are
    // linear on the screen although rhw is not 1.
    const std::vector<TLVertex> linear = {
        {70.2f, 1.6f, 0.2f, 0.5f, 0xC0FFFF00u, 0, 0}, {5.5f, 60.3f, 0.8f, 0.5f, 0x3000FFFFu, 0, 0},
        {93.1f, 75.8f, 0.5f, 0.5f, 0xFFFF00FFu, 0, 0}};
    // At exactly the first layer's depth. Where the stored depth is still 0.5, LESSEQUAL accepts
    // both drawings and blends twice, while LESS refuses both.
    const std::vector<TLVertex> level = {
        {10.f, 40.f, 0.5f, 1.f, 0x80402010u, 0, 0}, {60.f, 30.f, 0.5f, 1.f, 0x20FFFFFFu, 0, 0},
        {40.f, 79.f, 0.5f, 1.f, 0xFF808080u, 0, 0}};
    // Two corners lie beyond the right edge and one of those below the bottom as well, so the rows
    // are ended by the clip rectangle and not by a triangle edge.
    const std::vector<TLVertex> corner = {
        {61.3f, 57.2f, 0.4f, 1.f, 0xF0FF2040u, 0, 0}, {kW + 9.5f, 62.1f, 0.6f, 0.7f, 0x4020FF80u, 0, 0},
        {kW + 3.2f, kH + 6.7f, 0.8f, 0.9f, 0xA08080FFu, 0, 0}};
    // The order matters: each triangle blends over what the earlier ones left and is tested
    // against the depth they wrote.
    for (const auto* tri : {&perspective, &linear, &level, &level, &corner})
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, *tri, kTLVertexFvf), S_OK);

    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(t.DepthAt(x, y));
        }
    // A loop that handles four pixels at a time could write past the end of a row without changing
    // a visible pixel. The padding between rows would show it.
    EXPECT_TRUE(t.RowPaddingUntouched());
    SetFused(Fused::kRows);
    return image;
}

struct RowsCase {
    D3DFORMAT depth;
    DWORD zFunc;
    BOOL zWrite, blend;
};

// Gouraud triangles over a first layer, rows of every length from 1 up, depth crossing the
// layer's, a sliver with a steep depth step and one perspective-correct triangle.
Image RenderRows(const RowsCase& c, bool simd, bool rows = true, bool avx2 = true, bool avx512 = true)
{
    d3d8ref::SetSimdKernelsEnabled(simd);
    d3d8ref::SetSpanRowsEnabled(rows);
    d3d8ref::SetAvx2KernelsEnabled(avx2);
    d3d8ref::SetAvx512KernelsEnabled(avx512);
    TestTarget t(kW, kH, D3DFMT_A8R8G8B8, c.depth);
    EXPECT_EQ(t.Clear(0x80402010u, 0.75f), S_OK);
    const std::vector<TLVertex> base = {
        {-0.5f, -0.5f, 0.3f, 1.f, 0x20FF8000u, 0, 0}, {kW - 0.5f, -0.5f, 0.7f, 1.f, 0xE00040FFu, 0, 0},
        {-0.5f, kH - 0.5f, 0.6f, 1.f, 0x9010C060u, 0, 0}, {kW - 0.5f, kH - 0.5f, 0.4f, 1.f, 0x40FFFFFFu, 0, 0}};
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, base, kTLVertexFvf), S_OK);
    t.RenderState(D3DRS_ALPHABLENDENABLE) = c.blend;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_SRCALPHA;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
    t.RenderState(D3DRS_ZFUNC) = c.zFunc;
    t.RenderState(D3DRS_ZWRITEENABLE) = c.zWrite;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    const std::vector<TLVertex> tris = {
        {3.2f, 2.7f, 0.f, 1.f, 0xFFFF0000u, 0, 0}, {91.6f, 30.4f, 1.f, 1.f, 0x0000FF00u, 0, 0},
        {12.9f, 76.1f, 0.5f, 1.f, 0x800000FFu, 0, 0},
        {50.5f, 1.5f, 0.65f, 1.f, 0xC0FFFFFFu, 0, 0}, {50.5f, 78.5f, 0.35f, 1.f, 0x10203040u, 0, 0},
        {94.5f, 78.5f, 0.5f, 1.f, 0xFF00FFFFu, 0, 0},
        {20.1f, 5.f, 0.f, 1.f, 0xFFFFFFFFu, 0, 0}, {21.3f, 5.f, 1.f, 1.f, 0xFF000000u, 0, 0},
        {20.7f, 70.f, 0.5f, 1.f, 0x80808080u, 0, 0},
        // Perspective-correct: rows go in segments of the span loops.
        {1.4f, 40.2f, 0.2f, 1.f, 0xFF10FF10u, 0, 0}, {94.8f, 44.9f, 0.9f, 0.08f, 0x20FF0020u, 0, 0},
        {60.3f, 79.1f, 0.4f, 0.5f, 0xA00000FFu, 0, 0},
        // Perspective-correct over the right edge: rows of every length end there, so the
        // last segments' tails meet the edge at every offset.
        {94.6f, 2.3f, 0.3f, 0.9f, 0x40FF8010u, 0, 0}, {99.5f, 30.1f, 0.7f, 0.1f, 0xF010FFA0u, 0, 0},
        {58.8f, 38.4f, 0.5f, 0.4f, 0x8040C0FFu, 0, 0}};
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 5, tris, kTLVertexFvf), S_OK);
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(t.DepthAt(x, y));
        }
    d3d8ref::SetSimdKernelsEnabled(true);
    d3d8ref::SetSpanRowsEnabled(true);
    d3d8ref::SetAvx2KernelsEnabled(true);
    d3d8ref::SetAvx512KernelsEnabled(true);
    return image;
}

struct TexturedCase {
    D3DFORMAT texture;
    BOOL blend;
    DWORD alphaOp;  // MODULATE or SELECTARG1 (the texture's alpha)
};

// Screen-linear textured triangles with Gouraud diffuse, coordinates wrapping on both sides
// of 0 and 1, over a first layer, then a row of glyph-sized quads, 1 to 11 pixels wide at
// every start modulo 4, the last ones cut by the target's right edge.
Image RenderTextured(const TexturedCase& c, bool simd, bool rows)
{
    d3d8ref::SetSimdKernelsEnabled(simd);
    d3d8ref::SetSpanRowsEnabled(rows);
    const int tw = 16, th = 8;
    TestTexture tex(tw, th, c.texture);
    const int bytes = c.texture == D3DFMT_A4R4G4B4 ? 2 : 4;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw * bytes; ++x) tex.Row(y)[x] = static_cast<uint8_t>(x * 37 + y * 91 + x * y * 13);
    TestTarget t(kW, kH, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
    EXPECT_EQ(t.Clear(0x80402010u), S_OK);
    t.SetTexture(tex.Get());
    t.StageState(0, D3DTSS_COLOROP) = D3DTOP_MODULATE;
    t.StageState(0, D3DTSS_COLORARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_COLORARG2) = D3DTA_DIFFUSE;
    t.StageState(0, D3DTSS_ALPHAOP) = c.alphaOp;
    t.StageState(0, D3DTSS_ALPHAARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_ALPHAARG2) = D3DTA_DIFFUSE;
    t.RenderState(D3DRS_ALPHABLENDENABLE) = c.blend;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_SRCALPHA;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    const std::vector<TLVertex> tris = {
        {2.3f, 1.6f, 0.5f, 1.f, 0xFFFF8020u, -1.37f, -0.61f}, {93.8f, 9.1f, 0.5f, 1.f, 0x2000FF80u, 2.71f, 0.13f},
        {11.2f, 78.4f, 0.5f, 1.f, 0x90FFFFFFu, -0.25f, 3.4f},
        {60.5f, 20.5f, 0.5f, 1.f, 0xFFFFFFFFu, 0.f, 0.f}, {95.5f, 20.5f, 0.5f, 1.f, 0xFFFFFFFFu, 35.f / 16, 0.f},
        {60.5f, 70.5f, 0.5f, 1.f, 0xFFFFFFFFu, 0.f, 50.f / 8}};
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 2, tris, kTLVertexFvf), S_OK);
    std::vector<TLVertex> glyphs;
    for (int w = 1; w <= 11; ++w)
        for (int start = 0; start < 4; ++start) {
            const float x0 = static_cast<float>(w * 9 - 9 + start) - 0.5f, y0 = static_cast<float>(28 + start * 13) - 0.5f;
            const float x1 = x0 + static_cast<float>(w), y1 = y0 + 10.f;
            // Half a texel off, so that pixel centres sample on texel edges, where a rounding
            // step taken differently shows.
            // Odd widths sample inside texels below zero, where flooring is not truncation.
            const float wrapU = w % 2 ? -2.3f : 0.f, wrapV = w % 2 ? -3.7f : 0.f;
            const float u0 = (static_cast<float>(start) - 0.5f) / tw + wrapU, u1 = u0 + static_cast<float>(w) / tw;
            const float v0 = (static_cast<float>(w) - 0.5f) / th + wrapV, v1 = v0 + 10.f / th;
            // One colour over the quad, its channels apart, as the font draws.
            const TLVertex a{x0, y0, 0.5f, 1.f, 0xD0F0A050u, u0, v0}, b{x1, y0, 0.5f, 1.f, 0xD0F0A050u, u1, v0};
            const TLVertex d{x0, y1, 0.5f, 1.f, 0xD0F0A050u, u0, v1}, e{x1, y1, 0.5f, 1.f, 0xD0F0A050u, u1, v1};
            glyphs.insert(glyphs.end(), {a, b, d, b, e, d});
        }
    // Two wide bars, one sampling a texel a pixel and one five: spans longer than a group,
    // and spans whose texels lie far apart.
    for (const float stretch : {1.f, 5.f}) {
        const float x0 = stretch == 1.f ? 2.5f : 48.5f, y0 = 70.5f, x1 = x0 + 41.f, y1 = y0 + 8.f;
        const float u0 = 0.3f / tw, u1 = u0 + 41.f * stretch / tw, v0 = 2.5f / th, v1 = v0 + 8.f / th;
        const TLVertex a{x0, y0, 0.5f, 1.f, 0xD0F0A050u, u0, v0}, b{x1, y0, 0.5f, 1.f, 0xD0F0A050u, u1, v0};
        const TLVertex d{x0, y1, 0.5f, 1.f, 0xD0F0A050u, u0, v1}, e{x1, y1, 0.5f, 1.f, 0xD0F0A050u, u1, v1};
        glyphs.insert(glyphs.end(), {a, b, d, b, e, d});
    }
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, static_cast<UINT>(glyphs.size() / 3), glyphs, kTLVertexFvf), S_OK);
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.color.push_back(t.Pixel(x, y));
    EXPECT_TRUE(t.RowPaddingUntouched());
    d3d8ref::SetSimdKernelsEnabled(true);
    d3d8ref::SetSpanRowsEnabled(true);
    return image;
}

// The last field is the Direct3D state that decides whether a line's final pixel is drawn, which
// changes how many steps a line takes.
struct LinesCase {
    D3DFORMAT depth;
    DWORD zFunc;
    BOOL zWrite, blend, lastPixel;
};

// The line tables' target: cleared half deep, with the case's depth test, blending and last pixel.
void PrepareLines(TestTarget& t, const LinesCase& c)
{
    EXPECT_EQ(t.Clear(0x80402010u, 0.5f), S_OK);
    t.RenderState(D3DRS_ALPHABLENDENABLE) = c.blend;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_SRCALPHA;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
    t.RenderState(D3DRS_ZFUNC) = c.zFunc;
    t.RenderState(D3DRS_ZWRITEENABLE) = c.zWrite;
    t.RenderState(D3DRS_LASTPIXEL) = c.lastPixel;
}

// Pixels whose colour differs between an image and its reference, and pixels the reference
// drew over the tables' clear colour.
std::pair<int, int> CompareToClear(const Image& image, const Image& reference)
{
    int differing = 0, drawn = 0;
    for (size_t i = 0; i < image.color.size(); ++i) {
        differing += image.color[i] != reference.color[i];
        drawn += reference.color[i] != 0x80402010u;
    }
    return {differing, drawn};
}

// The line tables' random numbers and the short lines they make: a centre (up to 8 pixels
// past the target's sides), a direction and a length up to 24.
struct LineDice {
    uint32_t seed;
    uint32_t Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.f; }
    void ShortLine(float* cx, float* cy, float* ex, float* ey)
    {
        *cx = -8.f + Unit() * (kW + 16), *cy = -8.f + Unit() * (kH + 16);
        const float angle = Unit() * 6.2831853f, length = Unit() * 24.f;
        *ex = *cx + std::cos(angle) * length, *ey = *cy + std::sin(angle) * length;
    }
};

// What the line tables drew, read back; the fast lines are on again after.
Image FinishLines(TestTarget& t, const LinesCase& c)
{
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(t.DepthAt(x, y));
        }
    d3d8ref::SetFastLinesEnabled(true);
    return image;
}

// Short lines of every octant and length 0 to ~24, some crossing the target's edges (cut by
// the clip rectangle), rhw constant, slightly varying (screen-linear still) and strongly
// varying (perspective), depth crossing the cleared depth, each list drawn twice so the
// depth test's equality case occurs.
Image RenderLines(const LinesCase& c, bool fast)
{
    d3d8ref::SetFastLinesEnabled(fast);
    TestTarget t(kW, kH, D3DFMT_A8R8G8B8, c.depth);
    PrepareLines(t, c);
    LineDice dice{12345};
    auto next = [&dice] { return dice.Next(); };
    auto unit = [&dice] { return dice.Unit(); };
    std::vector<TLVertex> lines;
    for (int i = 0; i < 600; ++i) {
        float cx, cy, ex, ey;
        dice.ShortLine(&cx, &cy, &ex, &ey);
        const int kind = i % 3;
        const float rhw0 = kind == 2 ? 0.05f : 1.f;
        const float rhw1 = kind == 0 ? 1.f : (kind == 1 ? 1.f + 1e-7f * static_cast<float>(next() % 5) : 1.f);
        lines.push_back({cx, cy, unit(), rhw0, next() | 0x10000000u, 0, 0});
        lines.push_back({ex, ey, unit(), rhw1, next(), 0, 0});
    }
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(t.DrawUP(D3DPT_LINELIST, static_cast<UINT>(lines.size() / 2), lines, kTLVertexFvf), S_OK);
    return FinishLines(t, c);
}

}  // namespace

TEST(FastLines, SameBytesAsTheGeneralPixelStage)
{
    const LinesCase cases[] = {
        {D3DFMT_D24S8, D3DCMP_LESSEQUAL, TRUE, FALSE, TRUE},  {D3DFMT_D24S8, D3DCMP_LESS, TRUE, TRUE, FALSE},
        {D3DFMT_D24X8, D3DCMP_LESSEQUAL, FALSE, TRUE, TRUE},  {D3DFMT_D16, D3DCMP_LESSEQUAL, TRUE, FALSE, TRUE},
        {D3DFMT_D16, D3DCMP_LESS, FALSE, TRUE, FALSE},        {D3DFMT_D32, D3DCMP_LESSEQUAL, TRUE, TRUE, TRUE},
        {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE, FALSE, TRUE}, {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE, TRUE, FALSE},
    };
    // The line loops come in the baseline and the AVX encodings; both must give the general bytes.
    for (const bool avx2 : {true, false})
    for (const LinesCase& c : cases) {
        if (avx2 && !d3d8ref::Avx2Supported()) continue;
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " zfunc " << c.zFunc << " zwrite " << c.zWrite << " blend "
                                        << c.blend << " last pixel " << c.lastPixel << " avx2 " << avx2);
        d3d8ref::SetAvx2KernelsEnabled(avx2);
        const Image fast = RenderLines(c, true), general = RenderLines(c, false);
        d3d8ref::SetAvx2KernelsEnabled(true);
        ASSERT_EQ(fast.color.size(), general.color.size());
        const auto [differing, drawn] = CompareToClear(fast, general);
        EXPECT_EQ(differing, 0);
        // The line loop starts its depth from a double, the general path from a float: the
        // stored depth may differ by one unit of the format (a float's 2^-24 for D32), no more.
        const int64_t allowed = c.depth == D3DFMT_D16 ? 1 : 256;
        ASSERT_EQ(fast.depth.size(), general.depth.size());
        int64_t worst = 0;
        for (size_t i = 0; i < fast.depth.size(); ++i)
            worst = std::max<int64_t>(worst, std::llabs(static_cast<int64_t>(fast.depth[i]) - general.depth[i]));
        EXPECT_LE(worst, allowed);
        EXPECT_GT(drawn, kW * kH / 8);
    }
}

namespace {

// Surfaces whose rows hold exactly their pixels, as the runtime makes them: the line loop then
// reaches colour and depth through one offset, which the padded test surfaces never allow.
struct TightSurfaces {
    // These vectors own the pixels, and the surfaces below point into them. Resizing one later
    // would leave its surface pointing at freed memory.
    std::vector<uint8_t> color, depth;
    d3d8ref::Surface rt, ds;
    d3d8ref::DepthLayout layout;

    // Redirects the target's state to this object's own surfaces, so the object has to stay at its
    // address and alive for as long as anything is drawn or cleared through that target.
    TightSurfaces(TestTarget& t, D3DFORMAT depthFormat)
    {
        rt.width = ds.width = t.Width();
        rt.height = ds.height = t.Height();
        rt.format = D3DFMT_A8R8G8B8;
        rt.pitch = t.Width() * 4;
        color.assign(static_cast<size_t>(rt.pitch) * t.Height(), 0);
        // Taken after the assign, which is what allocates the memory.
        rt.bits = color.data();
        t.State().renderTarget = &rt;
        // Without a depth format this returns with the colour surface in place and the depth
        // surface and layout not filled in. DepthAt must not be called then, and the renderer
        // below checks for it.
        if (!d3d8ref::GetDepthLayout(depthFormat, &layout)) return;
        ds.format = depthFormat;
        ds.pitch = t.Width() * layout.bytes;
        depth.assign(static_cast<size_t>(ds.pitch) * t.Height(), 0);
        ds.bits = depth.data();
        t.State().depthStencil = &ds;
    }
    uint32_t Pixel(int x, int y) const { return d3d8ref::DecodeColor(rt.format, rt.bits + y * rt.pitch + x * 4); }
    uint32_t DepthAt(int x, int y) const
    {
        const uint8_t* p = ds.bits + y * ds.pitch + x * layout.bytes;
        // Gives the raw stored word, including any stencil or padding bits, so a stray change in
        // those bits counts as a difference too.
        return layout.bytes == 2 ? *reinterpret_cast<const uint16_t*>(p) : *reinterpret_cast<const uint32_t*>(p);
    }
};

struct LineEdgesCase {
    D3DFORMAT depth;
    bool tight;  // rows of exactly their pixels
    DWORD zFunc;
    BOOL blend, lastPixel;
    bool oneDrawEach;  // below the count that bins a draw into 64-pixel tiles
    BOOL zWrite = TRUE;
};

// Lines placed where the set-up and the loop take their special turns, each drawn both ways:
// ends exactly on the 64-pixel tile edges and on pixel centres, runs along an edge and across
// it on either axis, through the tile corner, at 45 degrees, steep, one pixel long and of no
// length, cut by the target's sides or wholly outside, far-away ends, and longer than a tile.
std::vector<TLVertex> EdgeLines()
{
    // Each entry is x and y of one end, then of the other. With a target of 96 by 80 the tile edge
    // at 64 falls inside it on both axes, which is why so many ends lie at 63.5, 64 or 64.5.
    const float ends[][4] = {
        {63.5f, 10.f, 64.5f, 10.f}, {63.f, 12.f, 65.f, 12.f},  {64.f, 14.f, 64.9f, 14.f},  {40.f, 16.f, 64.f, 16.f},
        {64.f, 18.f, 90.f, 18.f},   {0.f, 20.f, 95.f, 20.f},   {63.99f, 22.f, 64.01f, 22.f}, {10.f, 63.5f, 10.f, 64.5f},
        {12.f, 40.f, 12.f, 64.f},   {14.f, 64.f, 14.f, 79.f},  {16.f, 0.f, 16.f, 79.f},    {5.f, 63.5f, 80.f, 63.5f},
        {5.f, 64.f, 80.f, 64.f},    {20.f, 60.f, 90.f, 68.f},  {5.f, 63.5f, 80.f, 64.5f},  {63.5f, 5.f, 63.5f, 75.f},
        {60.f, 5.f, 68.f, 75.f},    {64.5f, 2.f, 63.5f, 78.f}, {40.f, 40.f, 88.f, 88.f},   {64.f, 0.f, 0.f, 64.f},
        {63.5f, 63.5f, 70.5f, 70.5f}, {30.f, 2.f, 31.f, 78.f}, {70.2f, 79.f, 69.9f, 1.f},  {12.5f, 12.5f, 13.4f, 12.6f},
        {12.f, 30.f, 13.f, 30.f},   {20.f, 33.f, 20.f, 33.f},  {64.2f, 64.2f, 64.3f, 64.4f}, {-30.f, 40.f, 20.f, 50.f},
        {90.f, -10.f, 100.f, 90.f}, {-50.f, -50.f, 150.f, 150.f}, {-10.f, -10.f, -2.f, -5.f}, {0.3f, 1.7f, 95.6f, 78.2f},
        {95.f, 0.f, 0.f, 79.f},     {-1.0e6f, 40.f, 1.0e6f, 41.f}, {50.f, -5.0e5f, 51.f, 5.0e5f}, {47.5f, 63.f, 80.5f, 65.f},
    };
    const DWORD colors[] = {0xFFFFFFFFu, 0x00000000u, 0xFF00FF00u, 0x00FF00FFu, 0x80C04020u, 0x7F3FBFEFu};
    std::vector<TLVertex> v;
    int k = 0;
    for (const auto& e : ends)
        for (int way = 0; way < 2; ++way, ++k) {
            // Depth starts between -0.5 and 1.24 and ends between -0.34 and 1.5, so it leaves the
            // range 0 to 1 at either end. The cycles of 7 and 9 share no factor, which keeps the
            // pairs from repeating early.
            const float z0 = -0.5f + 0.29f * static_cast<float>(k % 7), z1 = 1.5f - 0.23f * static_cast<float>(k % 9);
            // Picks the end to start from: the first way reads elements 0 and 1 and then 2 and 3,
            // the second way the reverse. Direction matters because rounding and the omitted last
            // pixel depend on where a line begins.
            const int from = way * 2, to = 2 - way * 2;
            v.push_back({e[from], e[from + 1], z0, 1.f, colors[k % 6], 0, 0});
            v.push_back({e[to], e[to + 1], z1, 1.f, colors[(k + 1 + k / 6) % 6], 0, 0});
        }
    return v;
}

Image RenderEdgeLines(const LineEdgesCase& c, bool fast)
{
    d3d8ref::SetFastLinesEnabled(fast);
    TestTarget t(kW, kH, D3DFMT_A8R8G8B8, c.depth);
    std::unique_ptr<TightSurfaces> tight;
    if (c.tight) tight = std::make_unique<TightSurfaces>(t, c.depth);
    EXPECT_EQ(t.Clear(0x80402010u, 0.5f), S_OK);
    t.RenderState(D3DRS_ALPHABLENDENABLE) = c.blend;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_SRCALPHA;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
    t.RenderState(D3DRS_ZFUNC) = c.zFunc;
    t.RenderState(D3DRS_ZWRITEENABLE) = c.zWrite;
    t.RenderState(D3DRS_LASTPIXEL) = c.lastPixel;
    std::vector<TLVertex> lines = EdgeLines();
    if (c.oneDrawEach) {
        // The general path starts its values again every 64 fragments, the line loop steps
        // them the whole run: beyond that length the two may round apart, so whole lines stay
        // shorter. Tiles cut a binned draw's lines to at most 64 steps.
        std::vector<TLVertex> shorter;
        for (size_t i = 0; i < lines.size(); i += 2)
            if (std::max(std::fabs(lines[i + 1].x - lines[i].x), std::fabs(lines[i + 1].y - lines[i].y)) < 60.f)
                shorter.insert(shorter.end(), {lines[i], lines[i + 1]});
        lines = shorter;
    } else {
        // Enough lines to be binned: the set again a fraction of a pixel aside.
        const size_t n = lines.size();
        for (size_t i = 0; i < n; ++i) {
            TLVertex v = lines[i];
            v.x += 0.25f, v.y += 0.375f, v.z = 1.f - v.z;
            lines.push_back(v);
        }
    }
    const UINT count = static_cast<UINT>(lines.size() / 2);
    for (int pass = 0; pass < 2; ++pass) {
        if (c.oneDrawEach) {
            for (UINT i = 0; i < count; ++i)
                EXPECT_EQ(t.Draw(D3DPT_LINELIST, 1, &lines[2 * i], sizeof(TLVertex), kTLVertexFvf, 2), S_OK);
        } else {
            EXPECT_EQ(t.DrawUP(D3DPT_LINELIST, count, lines, kTLVertexFvf), S_OK);
        }
    }
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(tight ? tight->Pixel(x, y) : t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(tight ? tight->DepthAt(x, y) : t.DepthAt(x, y));
        }
    d3d8ref::SetFastLinesEnabled(true);
    return image;
}

}  // namespace

TEST(FastLines, TileEdgesClippingAndLengthsGiveTheGeneralPathsBytes)
{
    static_assert(kW > 64 && kH > 64, "the target must span more than one 64-pixel tile each way");
    const LineEdgesCase cases[] = {
        {D3DFMT_D24S8, true, D3DCMP_LESSEQUAL, FALSE, FALSE, false}, {D3DFMT_D24S8, false, D3DCMP_LESSEQUAL, FALSE, TRUE, false},
        {D3DFMT_D16, true, D3DCMP_LESSEQUAL, FALSE, TRUE, false},    {D3DFMT_D16, false, D3DCMP_LESS, TRUE, FALSE, false},
        {D3DFMT_D32, true, D3DCMP_LESS, TRUE, TRUE, false},          {D3DFMT_D24X8, true, D3DCMP_LESSEQUAL, TRUE, FALSE, true},
        {D3DFMT_D16, true, D3DCMP_LESSEQUAL, FALSE, TRUE, true},     {D3DFMT_UNKNOWN, true, D3DCMP_LESSEQUAL, FALSE, TRUE, false},
        {D3DFMT_UNKNOWN, false, D3DCMP_LESSEQUAL, TRUE, FALSE, true},
        // Tight depth without blending takes the four-step loop: each depth layout and
        // compare, and a test that leaves the depth alone.
        {D3DFMT_D32, true, D3DCMP_LESS, FALSE, FALSE, false},         {D3DFMT_D24X8, true, D3DCMP_LESS, FALSE, TRUE, true},
        {D3DFMT_D24S8, true, D3DCMP_LESSEQUAL, FALSE, TRUE, false, FALSE},
        {D3DFMT_D16, true, D3DCMP_LESS, FALSE, FALSE, true},          {D3DFMT_D16, true, D3DCMP_LESSEQUAL, FALSE, TRUE, false, FALSE},
    };
    for (const bool avx2 : {true, false})
    for (const LineEdgesCase& c : cases) {
        if (avx2 && !d3d8ref::Avx2Supported()) continue;
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " tight " << c.tight << " zfunc " << c.zFunc << " blend "
                                        << c.blend << " last pixel " << c.lastPixel << " one draw each " << c.oneDrawEach
                                        << " z write " << c.zWrite << " avx2 " << avx2);
        d3d8ref::SetAvx2KernelsEnabled(avx2);
        const Image fast = RenderEdgeLines(c, true), general = RenderEdgeLines(c, false);
        d3d8ref::SetAvx2KernelsEnabled(true);
        ASSERT_EQ(fast.color.size(), general.color.size());
        const auto [differing, drawn] = CompareToClear(fast, general);
        EXPECT_EQ(differing, 0);
        // As above: the depth's start differs by at most one unit between the paths.
        const int64_t allowed = c.depth == D3DFMT_D16 ? 1 : 256;
        ASSERT_EQ(fast.depth.size(), general.depth.size());
        int64_t worst = 0;
        for (size_t i = 0; i < fast.depth.size(); ++i)
            worst = std::max<int64_t>(worst, std::llabs(static_cast<int64_t>(fast.depth[i]) - general.depth[i]));
        EXPECT_LE(worst, allowed);
        EXPECT_GT(drawn, c.oneDrawEach ? 100 : 1200);
    }
}

namespace {

// Lines whose ends' rhw differ twentyfold, so every one needs perspective: short ones in one
// binned draw, drawn twice, and long ones across the target one draw each, whose steps run
// past one batch of fragments.
Image RenderPerspectiveLines(const LinesCase& c, bool fast)
{
    d3d8ref::SetFastLinesEnabled(fast);
    TestTarget t(kW, kH, D3DFMT_A8R8G8B8, c.depth);
    PrepareLines(t, c);
    LineDice dice{777};
    auto next = [&dice] { return dice.Next(); };
    auto unit = [&dice] { return dice.Unit(); };
    std::vector<TLVertex> lines;
    for (int i = 0; i < 400; ++i) {
        float cx, cy, ex, ey;
        dice.ShortLine(&cx, &cy, &ex, &ey);
        lines.push_back({cx, cy, unit(), 0.05f, next() | 0x10000000u, 0, 0});
        lines.push_back({ex, ey, unit(), 1.f, next(), 0, 0});
    }
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(t.DrawUP(D3DPT_LINELIST, static_cast<UINT>(lines.size() / 2), lines, kTLVertexFvf), S_OK);
    const float across[][4] = {{-3.f, 5.5f, kW + 3.f, 70.2f}, {kW - 0.5f, 2.f, 0.5f, 77.f}, {4.f, -2.f, 40.f, kH + 2.f},
                               {90.f, 79.f, 1.f, 1.5f},        {0.f, 40.f, 95.f, 40.f},       {47.5f, 0.f, 47.5f, 79.f}};
    for (const auto& e : across) {
        const TLVertex ends[2] = {{e[0], e[1], 0.1f, 0.05f, next(), 0, 0}, {e[2], e[3], 0.9f, 1.f, next(), 0, 0}};
        EXPECT_EQ(t.Draw(D3DPT_LINELIST, 1, ends, sizeof(TLVertex), kTLVertexFvf, 2), S_OK);
    }
    return FinishLines(t, c);
}

}  // namespace

// The line loop's batches start from the per-fragment path's values, so colour and depth both
// match it exactly.
TEST(FastLines, PerspectiveLinesGiveTheGeneralPathsBytesExactly)
{
    const LinesCase cases[] = {
        {D3DFMT_D24S8, D3DCMP_LESSEQUAL, TRUE, FALSE, TRUE}, {D3DFMT_D16, D3DCMP_LESS, TRUE, TRUE, FALSE},
        {D3DFMT_D32, D3DCMP_LESSEQUAL, FALSE, FALSE, TRUE},  {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE, TRUE, FALSE},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " zfunc " << c.zFunc << " zwrite " << c.zWrite << " blend "
                                        << c.blend << " last pixel " << c.lastPixel);
        const Image fast = RenderPerspectiveLines(c, true), general = RenderPerspectiveLines(c, false);
        ASSERT_EQ(fast.color.size(), general.color.size());
        const auto [differing, drawn] = CompareToClear(fast, general);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(fast.depth, general.depth);
        EXPECT_GT(drawn, kW * kH / 8);
    }
}

namespace {

// The comparison function and depth writing are not listed, since the model below is written for
// LESSEQUAL with writing on.
struct LineModelCase {
    D3DFORMAT depth;
    bool tight;
    BOOL blend;
};

// The line loop on runs made by hand, against a model of the run's contract written step by
// step: runs whose colours leave [0, 255] (packed by shifts and ORs, spilling into the next
// byte), whose minor coordinate starts or ends outside the rectangle on either side, whose
// depth leaves the format's range, with every major direction.
void CheckLineModel(const LineModelCase& c)
{
    constexpr int kLineW = 40, kLineH = 30;
    d3d8ref::DepthLayout layout;
    const bool depth = d3d8ref::GetDepthLayout(c.depth, &layout);
    // Padding makes a colour row 172 bytes instead of 160. Depth rows get 8 extra bytes rather
    // than 12, so with padding the two surfaces do not advance in step.
    const int colorPitch = kLineW * 4 + (c.tight ? 0 : 12);
    const int depthPitch = depth ? kLineW * layout.bytes + (c.tight ? 0 : 8) : 0;
    // Zero bytes and zero shift stand for having no depth. The function and the write flag must
    // agree with the model's own test and store further down; changing one side alone breaks the
    // comparison.
    const d3d8ref::FastKernelKey key{depth ? layout.bytes : 0, depth ? layout.shift : 0, D3DCMP_LESSEQUAL, true,
                                     c.blend != FALSE, true};
    const d3d8ref::FastLineKernel kernel = d3d8ref::FindFastLineKernel(key);
    ASSERT_NE(kernel, nullptr);
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int drawn = 0;
    for (int k = 0; k < 400; ++k) {
        // Random contents give the depth test outcomes of both kinds and fill the stencil and
        // padding bits. Since whole buffers are compared later, a write to any byte the model
        // leaves alone is found.
        std::vector<uint8_t> color(static_cast<size_t>(colorPitch) * kLineH), depthBits(static_cast<size_t>(depthPitch) * kLineH);
        for (auto& b : color) b = static_cast<uint8_t>(next());
        for (auto& b : depthBits) b = static_cast<uint8_t>(next());
        std::vector<uint8_t> expectColor = color, expectDepth = depthBits;
        d3d8ref::LineRun l{};
        l.xMajor = next() % 2 == 0;
        l.dir = next() % 2 == 0 ? 1 : -1;
        const int majorSize = l.xMajor ? kLineW : kLineH, minorSize = l.xMajor ? kLineH : kLineW;
        l.count = 1 + static_cast<int>(next() % static_cast<uint32_t>(majorSize));
        // Keeps the entire run inside the surface along its major axis, because the model clips
        // just the minor one. For 40 pixels and a count of 10, a forward run starts at 0 to 30 and
        // a backward run at 9 to 39.
        l.major0 = l.dir > 0 ? static_cast<int>(next() % static_cast<uint32_t>(majorSize - l.count + 1)) + 0
                             : l.count - 1 + static_cast<int>(next() % static_cast<uint32_t>(majorSize - l.count + 1));
        l.minorLo = static_cast<int>(next() % 4);
        l.minorHi = minorSize - 1 - static_cast<int>(next() % 4);
        // The minor coordinate has 16 fraction bits. Its whole part starts between 8 below 0 and 7
        // above the surface's size, and the step below moves it by at most one pixel either way,
        // so a run can enter or leave the allowed band midway.
        l.minor = (static_cast<int64_t>(next() % static_cast<uint32_t>(minorSize + 16)) - 8) * 65536 + next() % 65536;
        l.minorStep = static_cast<int64_t>(next() % 131073) - 65536;
        for (int ch = 0; ch < 4; ++ch) {
            const bool wild = next() % 4 == 0;
            // Channels also have 16 fraction bits. An ordinary one starts between 0.5 and just
            // under 255.5 and changes by at most 1 per step. A wild one can start as low as -32
            // and change by up to 32, so it soon leaves the range of a byte.
            l.color[ch] = wild ? static_cast<int32_t>(next() % 0x1400000) - 0x200000 : 0x8000 + static_cast<int32_t>(next() % 0xFF0000);
            l.colorStep[ch] = static_cast<int32_t>(next() % (wild ? 0x400000 : 0x20000)) - (wild ? 0x200000 : 0x10000);
        }
        l.depthBase = static_cast<float>(next() % 3000) / 1000.f - 1.f;
        l.depthGrad = (static_cast<float>(next() % 2001) - 1000.f) / (next() % 2 ? 1000.f : 20000.f);
        l.depthAt = static_cast<float>(next() % 200) / 10.f - 10.f;

        // The model: each step in turn, exactly as the run's fields are documented.
        const double scale = depth ? static_cast<double>(layout.maxDepth) : 0.0;
        const float stepZ = l.depthGrad * static_cast<float>(l.dir);
        // With the limit of 4 the scaled result stays far inside 64 bits, even for 32-bit depth: 4
        // times 2^32 times 2^16 is 2^50. The slopes made here stay within 1, but the starting
        // depth below can reach the limit: a base of 1.5 with slope 1 at 9 gives 10.5, which
        // becomes 4.
        const double stepc = stepZ > -4.f && stepZ < 4.f ? stepZ : (stepZ >= 4.f ? 4.0 : -4.0);
        const int64_t dz = static_cast<int64_t>(stepc * scale * 65536.0);
        const double z = static_cast<double>(l.depthBase) + static_cast<double>(l.depthGrad) * l.depthAt;
        const double zc = z > -4.0 && z < 4.0 ? z : (z >= 4.0 ? 4.0 : -4.0);
        // Adding 32768, half a unit in 16 fraction bits, makes the later shift round to the
        // nearest depth value instead of down.
        int64_t zf = static_cast<int64_t>(zc * (scale * 65536.0) + 32768.0);
        // Depth advances in the loop header, so it also moves on for steps that the clip test
        // skips. Advancing it just for drawn pixels would shift the depth of the remaining run.
        for (int i = 0; i < l.count; ++i, zf += dz) {
            // The shift rounds towards minus infinity: half a pixel below 0 gives -1 and is
            // refused, where a division would give 0 and let it in.
            const int64_t mi = (l.minor + l.minorStep * i) >> 16;
            if (mi < l.minorLo || mi > l.minorHi) continue;
            const int m = l.major0 + i * l.dir;
            const int x = l.xMajor ? m : static_cast<int>(mi), y = l.xMajor ? static_cast<int>(mi) : m;
            // The sum is made in unsigned arithmetic, where wrapping is defined, and then read as
            // signed so that the shift keeps the sign. A negative channel therefore has its high
            // bits set.
            uint32_t ch[4];
            for (int c4 = 0; c4 < 4; ++c4)
                ch[c4] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(l.color[c4]) +
                                                                    static_cast<uint32_t>(i) * static_cast<uint32_t>(l.colorStep[c4])) >> 16);
            // No channel is masked to eight bits. A green of 256 becomes 0x10000 and sets the
            // lowest bit of red, and a blue of -1 sets all 32 bits. The loop has to reproduce this
            // exactly, so clamping here would make the model wrong.
            const uint32_t src = ch[3] << 24 | ch[0] << 16 | ch[1] << 8 | ch[2];
            bool pass = true;
            if (depth) {
                const int64_t zi = zf >> 16;
                const uint32_t zv = zi < 0 ? 0u : (zi > layout.maxDepth ? layout.maxDepth : static_cast<uint32_t>(zi));
                uint8_t* dp = expectDepth.data() + y * depthPitch + x * layout.bytes;
                // Cleared first because a 16-bit format copies just two bytes; on a little-endian
                // machine those are the low half, and the rest must be zero.
                uint32_t old = 0;
                std::memcpy(&old, dp, static_cast<size_t>(layout.bytes));
                pass = zv <= (old >> layout.shift);
                if (pass) {
                    // The bits under the depth, such as the stencil of D24S8, are carried over
                    // from the old word. With a shift of 8 that is the old value's low byte.
                    const uint32_t keep = layout.shift ? old & ((1u << layout.shift) - 1) : 0;
                    const uint32_t updated = keep | (zv << layout.shift);
                    std::memcpy(dp, &updated, static_cast<size_t>(layout.bytes));
                }
            }
            uint32_t* px = reinterpret_cast<uint32_t*>(expectColor.data() + y * colorPitch + x * 4);
            // A pixel that fails the depth test keeps both its colour and its depth. When
            // blending, the destination is the model's own pixel, not the kernel's.
            if (pass) *px = c.blend ? d3d8ref::BlendClassic(src, *px) : src;
            drawn += pass;
        }

        // The kernel works on the original buffers and the model has worked on the copies, both
        // from the same starting bytes. A null depth pointer goes with a key that has no depth.
        d3d8ref::FastTarget t;
        t.color = color.data();
        t.colorPitch = colorPitch;
        t.depth = depth ? depthBits.data() : nullptr;
        t.depthPitch = depthPitch;
        if (depth) t.depthLayout = layout;
        kernel(t, l);
        ASSERT_EQ(color, expectColor) << "run " << k << " x-major " << l.xMajor << " dir " << l.dir << " count " << l.count;
        ASSERT_EQ(depthBits, expectDepth) << "run " << k;
    }
    // Random runs could be clipped or refused by the depth test. This makes sure that enough
    // pixels got through for the comparison to mean something.
    EXPECT_GT(drawn, 1000);
}

}  // namespace

TEST(FastLines, HandMadeRunsFollowTheStepByStepModel)
{
    // Each case looks up its own kernel by depth size, shift and blending. Tight and padded rows
    // both occur, so each way of addressing the surfaces is checked.
    const LineModelCase cases[] = {
        {D3DFMT_D24S8, true, FALSE}, {D3DFMT_D24S8, false, TRUE}, {D3DFMT_D16, true, FALSE}, {D3DFMT_D16, false, FALSE},
        {D3DFMT_D32, true, TRUE},    {D3DFMT_UNKNOWN, true, FALSE}, {D3DFMT_UNKNOWN, false, TRUE},
    };
    for (const LineModelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " tight " << c.tight << " blend " << c.blend);
        CheckLineModel(c);
    }
}

TEST(SimdTextured, SameBytesAsTheOnePixelLoop)
{
    const TexturedCase cases[] = {
        {D3DFMT_A4R4G4B4, TRUE, D3DTOP_MODULATE}, {D3DFMT_A4R4G4B4, FALSE, D3DTOP_SELECTARG1},
        {D3DFMT_A8R8G8B8, TRUE, D3DTOP_SELECTARG1}, {D3DFMT_X8R8G8B8, FALSE, D3DTOP_MODULATE},
    };
    for (const TexturedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "texture " << c.texture << " blend " << c.blend << " alpha op " << c.alphaOp);
        // The one-pixel loop span by span is the reference for its four-pixel loop and for both as rows.
        const Image scalar = RenderTextured(c, false, false);
        // The background is compared as 0x80402010, without change, because this target stores
        // alpha. More than a third of the pixels must differ from it.
        int drawn = 0;
        for (const uint32_t p : scalar.color) drawn += p != 0x80402010u;
        EXPECT_GT(drawn, kW * kH / 3);
        // The fourth combination, with both switches off, is the reference itself.
        for (const auto& [simd, rows] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
            SCOPED_TRACE(testing::Message() << (simd ? "four-pixel loop" : "one-pixel loop") << (rows ? " as rows" : ""));
            const Image fast = RenderTextured(c, simd, rows);
            ASSERT_EQ(fast.color.size(), scalar.color.size());
            int differing = 0;
            for (size_t i = 0; i < fast.color.size(); ++i) differing += fast.color[i] != scalar.color[i];
            EXPECT_EQ(differing, 0);
        }
    }
}

namespace {

// Rows straight into the kernel from hand-made planes: depth that runs past both ends of the
// format's range, stencil and padding bits around the depth, rows of 1..40 pixels that end on
// the tile's right edge or just short of it, a few empty or left out. The reference draws each
// row on its own with the one-pixel loop, so no row's start comes from the row above.
struct PlanesCase {
    // The test runs one kernel twice on identical input, so these fields choose the kernel and do
    // not describe an expected result.
    D3DFORMAT depth;
    DWORD zFunc;
    bool zWrite, blend;
};

void CheckRowsFromPlanes(const PlanesCase& c)
{
    constexpr int kPlaneW = 64, kPlaneH = 48, kTileRight = 52;
    d3d8ref::DepthLayout layout;
    const bool depth = d3d8ref::GetDepthLayout(c.depth, &layout);
    const int colorPitch = kPlaneW * 4, depthPitch = depth ? kPlaneW * layout.bytes : 0;
    const d3d8ref::FastKernelKey key{depth ? layout.bytes : 0, depth ? layout.shift : 0, c.zFunc, c.zWrite, c.blend, true};
    // The four-pixel loops, and the eight- and sixteen-pixel ones where the processor has them.
    std::vector<d3d8ref::FastRowsKernel> kernels;
    const struct {
        bool avx2, avx512;
    } widths[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& w : widths) {
        if ((w.avx2 && !d3d8ref::Avx2Supported()) || (w.avx512 && !d3d8ref::Avx512Supported())) continue;
        d3d8ref::SetAvx2KernelsEnabled(w.avx2);
        d3d8ref::SetAvx512KernelsEnabled(w.avx512);
        kernels.push_back(d3d8ref::FindFastRowsKernel(key));
        ASSERT_NE(kernels.back(), nullptr);
    }
    d3d8ref::SetAvx2KernelsEnabled(true);
    d3d8ref::SetAvx512KernelsEnabled(true);
    const d3d8ref::FastRowsKernel kernel = kernels.front();
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int drawn = 0, depthWritten = 0;
    for (int k = 0; k < 60; ++k) {
        std::vector<uint8_t> color(static_cast<size_t>(colorPitch) * kPlaneH), depthBits(static_cast<size_t>(depthPitch) * kPlaneH);
        for (auto& b : color) b = static_cast<uint8_t>(next());
        for (auto& b : depthBits) b = static_cast<uint8_t>(next());
        d3d8ref::FixedPlanes p{};
        p.originX = static_cast<int>(next() % kTileRight), p.originY = static_cast<int>(next() % kPlaneH);
        for (int ch = 0; ch < 4; ++ch) {
            p.color[ch] = static_cast<int64_t>(next() % 256) << 16 | 0x8000;
            p.colorDx[ch] = static_cast<int64_t>(next() % 0x8000) - 0x4000;
            p.colorDy[ch] = static_cast<int64_t>(next() % 0x8000) - 0x4000;
        }
        if (depth) {
            // Across the range in about a row, starting anywhere from a fifth below to a fifth above it.
            const int64_t range = static_cast<int64_t>(layout.maxDepth) << 16;
            p.depth = range / 5 * static_cast<int64_t>(next() % 7) - range / 5;
            p.depthDx = (range / 40) * (static_cast<int64_t>(next() % 9) - 4) + static_cast<int64_t>(next() % 65536);
            p.depthDy = (range / 200) * (static_cast<int64_t>(next() % 9) - 4);
        }
        std::vector<d3d8ref::RowRange> rows;
        for (int y = 0; y < kPlaneH; ++y) {
            const int n = 1 + y % 40, right = kTileRight - 1 - static_cast<int>(next() % 4);
            if (y % 11 == 4) continue;
            if (y % 13 == 7) rows.push_back({y, right + 1, right});
            else rows.push_back({y, std::max(0, right - n + 1), right});
        }
        std::vector<uint8_t> expectColor = color, expectDepth = depthBits;
        d3d8ref::FastTarget t;
        t.colorPitch = colorPitch;
        t.depthPitch = depthPitch;
        if (depth) t.depthLayout = layout;
        t.clipRight = kTileRight;
        d3d8ref::SetSimdKernelsEnabled(false);
        t.color = expectColor.data(), t.depth = depth ? expectDepth.data() : nullptr;
        for (const d3d8ref::RowRange& row : rows) kernel(t, p, &row, 1);
        // All rows in one call: one pixel at a time, then four, eight and sixteen.
        for (size_t w = 0; w <= kernels.size(); ++w) {
            const char* const kWidth[] = {" (one pixel)", " (SSE2)", " (AVX2)", " (AVX-512)"};
            d3d8ref::SetSimdKernelsEnabled(w != 0);
            std::vector<uint8_t> wideColor = color, wideDepth = depthBits;
            t.color = wideColor.data(), t.depth = depth ? wideDepth.data() : nullptr;
            kernels[w == 0 ? 0 : w - 1](t, p, rows.data(), static_cast<int>(rows.size()));
            ASSERT_EQ(wideColor, expectColor) << "planes " << k << kWidth[w];
            ASSERT_EQ(wideDepth, expectDepth) << "planes " << k << kWidth[w];
            if (w != 1) continue;
            for (size_t i = 0; i < color.size(); i += 4)
                drawn += std::memcmp(&wideColor[i], &color[i], 4) != 0;
            depthWritten += wideDepth != depthBits;
        }
    }
    EXPECT_GT(drawn, 20000);
    if (depth && c.zWrite) {
        EXPECT_GT(depthWritten, 30);
    }
}

}  // namespace

TEST(SimdRows, HandMadePlanesGiveTheOnePixelLoopsBytes)
{
    // The table mixes 16-bit, 24-bit and 32-bit depth with none at all, since the amount of data
    // handled per group of four pixels depends on the size.
    const PlanesCase cases[] = {
        {D3DFMT_D24S8, D3DCMP_LESSEQUAL, true, true}, {D3DFMT_D24S8, D3DCMP_LESS, true, true},
        {D3DFMT_D24S8, D3DCMP_LESSEQUAL, false, false}, {D3DFMT_D24X8, D3DCMP_LESS, true, false},
        {D3DFMT_D16, D3DCMP_LESSEQUAL, true, true},   {D3DFMT_D16, D3DCMP_LESS, true, false},
        {D3DFMT_D16, D3DCMP_LESS, false, true},       {D3DFMT_D32, D3DCMP_LESSEQUAL, true, true},
        {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, true, true}, {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, false, false},
    };
    for (const PlanesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " zfunc " << c.zFunc << " zwrite " << c.zWrite << " blend "
                                        << c.blend);
        CheckRowsFromPlanes(c);
    }
}

TEST(SimdRows, SameBytesAsTheOnePixelLoop)
{
    const RowsCase cases[] = {
        {D3DFMT_D24S8, D3DCMP_LESSEQUAL, TRUE, TRUE},  {D3DFMT_D24S8, D3DCMP_LESS, TRUE, FALSE},
        {D3DFMT_D24X8, D3DCMP_LESSEQUAL, FALSE, TRUE}, {D3DFMT_D16, D3DCMP_LESSEQUAL, TRUE, TRUE},
        {D3DFMT_D16, D3DCMP_LESS, FALSE, FALSE},       {D3DFMT_D32, D3DCMP_LESSEQUAL, TRUE, TRUE},
        {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE, TRUE}, {D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE, FALSE},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " zfunc " << c.zFunc << " zwrite " << c.zWrite << " blend "
                                        << c.blend);
        const Image simd = RenderRows(c, true), scalar = RenderRows(c, false);
        ASSERT_EQ(simd.color.size(), scalar.color.size());
        const auto [differing, drawn] = CompareToClear(simd, scalar);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(simd.depth, scalar.depth);
        EXPECT_GT(drawn, kW * kH / 2);
        auto expectSame = [&](const Image& other, const char* what) {
            ASSERT_EQ(other.color.size(), simd.color.size()) << what;
            EXPECT_EQ(CompareToClear(other, simd).first, 0) << what;
            EXPECT_EQ(other.depth, simd.depth) << what;
        };
        // The widest loops against the narrower ones, and the perspective-correct triangles as
        // whole rows against their spans one by one.
        if (d3d8ref::Avx2Supported()) expectSame(RenderRows(c, true, true, false), "four-pixel rows");
        if (d3d8ref::Avx512Supported()) expectSame(RenderRows(c, true, true, true, false), "eight-pixel rows");
        expectSame(RenderRows(c, true, false), "spans one by one");
    }
}

TEST(BlendSpans, SameBytesAsTheGeneralPixelStage)
{
    const BlendCase cases[] = {
        // The viewer's solid pass.
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DCMP_LESSEQUAL, TRUE},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DCMP_LESS, FALSE},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DFMT_X8R8G8B8, D3DFMT_D32, D3DCMP_LESSEQUAL, FALSE},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE},
        // Factors reading the destination, where X8R8G8B8 reads back alpha as opaque.
        {D3DBLEND_DESTALPHA, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD, D3DFMT_X8R8G8B8, D3DFMT_D24X8, D3DCMP_LESS, TRUE},
        {D3DBLEND_DESTALPHA, D3DBLEND_INVDESTCOLOR, D3DBLENDOP_ADD, D3DFMT_A8R8G8B8, D3DFMT_D24X8, D3DCMP_LESS, TRUE},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_SRCCOLOR, D3DBLENDOP_SUBTRACT, D3DFMT_A8R8G8B8, D3DFMT_D16, D3DCMP_LESSEQUAL, TRUE},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, D3DFMT_X8R8G8B8, D3DFMT_D24S8, D3DCMP_LESSEQUAL, TRUE},
        {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_MAX, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN, D3DCMP_LESSEQUAL, TRUE},
        {D3DBLEND_ZERO, D3DBLEND_DESTCOLOR, D3DBLENDOP_MIN, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DCMP_LESS, FALSE},
        // Rows cut at a clip edge two pixels past a group of four.
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DFMT_X8R8G8B8, D3DFMT_D16, D3DCMP_LESSEQUAL, TRUE, kW - 6},
        {D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD, D3DFMT_A8R8G8B8, D3DFMT_D24S8, D3DCMP_LESS, TRUE, kW - 3},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "src " << c.src << " dest " << c.dest << " op " << c.op << " target "
                                        << c.target << " depth " << c.depth << " zfunc " << c.zFunc << " zwrite " << c.zWrite
                                        << " viewport width " << c.viewportWidth);
        d3d8ref::DepthLayout layout;
        const bool depth = d3d8ref::GetDepthLayout(c.depth, &layout);
        const d3d8ref::BlendSpanKey key{depth ? layout.bytes : 0, depth ? layout.shift : 0, c.zFunc, c.zWrite != FALSE,
                                        d3d8ref::BlendSetup{c.src, c.dest, c.op, 0xFFFFFFFFu}};
        ASSERT_NE(d3d8ref::FindBlendSpanKernel(key), nullptr) << "the case does not reach a fused span";
        ASSERT_NE(d3d8ref::FindBlendRowsKernel(key), nullptr) << "the case does not reach a rows loop";
        const Image general = Render(c, Fused::kOff);
        int drawn = 0;
        for (size_t i = 0; i < general.color.size(); ++i) drawn += general.color[i] != general.background;
        EXPECT_GT(drawn, kW * kH / 2);
        for (const Fused f : {Fused::kSpans, Fused::kRows}) {
            SCOPED_TRACE(f == Fused::kRows ? "rows" : "spans");
            // Eight pixels a step where the processor has AVX2, four, and one.
            for (const int width : {8, 4, 1}) {
                if (width == 8 && !d3d8ref::Avx2Supported()) continue;
                SCOPED_TRACE(testing::Message() << width << "-pixel loops");
                d3d8ref::SetSimdKernelsEnabled(width != 1);
                d3d8ref::SetAvx2KernelsEnabled(width == 8);
                const Image fused = Render(c, f);
                d3d8ref::SetSimdKernelsEnabled(true);
                d3d8ref::SetAvx2KernelsEnabled(true);
                ASSERT_EQ(fused.color.size(), general.color.size());
                int differing = 0, outside = 0;
                for (size_t i = 0; i < fused.color.size(); ++i) {
                    differing += fused.color[i] != general.color[i];
                    outside += static_cast<DWORD>(i % kW) >= c.viewportWidth && fused.color[i] != fused.background;
                }
                EXPECT_EQ(differing, 0);
                EXPECT_EQ(outside, 0);
                EXPECT_EQ(fused.depth, general.depth);
            }
        }
    }
}

namespace {

// The source and destination factors are set in every case but take effect just where blending is
// on. Cases that leave out the last field get a reference of 0x60.
struct ModulatedCase {
    D3DFORMAT texture, target;
    DWORD alphaOp;  // MODULATE or SELECTARG1 (the texture's alpha)
    BOOL alphaTest;
    DWORD alphaFunc;
    BOOL blend;
    DWORD src, dest;
    float farRhw;  // 1 keeps the triangles screen-linear
    DWORD alphaRef = 0x60;
};

// Two large textured triangles, then glyph-sized quads of a flat colour: every width from 1
// to 11 pixels at every start modulo 4, one texel per pixel as the font's are (sampled on
// texel edges), the last ones cut by the target's right edge.
Image RenderModulated(const ModulatedCase& c, Fused fused)
{
    SetFused(fused);
    const int tw = 16, th = 8;
    TestTexture tex(tw, th, c.texture);
    const int bytes = c.texture == D3DFMT_A4R4G4B4 ? 2 : 4;
    // Raw bytes again, so that alpha takes many values and the alpha test accepts some texels and
    // refuses others within a single row.
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw * bytes; ++x) tex.Row(y)[x] = static_cast<uint8_t>(x * 53 + y * 29 + x * y * 7);
    TestTarget t(kW, kH, c.target, D3DFMT_UNKNOWN);
    EXPECT_EQ(t.Clear(0x80402010u), S_OK);
    t.SetTexture(tex.Get());
    t.StageState(0, D3DTSS_COLOROP) = D3DTOP_MODULATE;
    t.StageState(0, D3DTSS_COLORARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_COLORARG2) = D3DTA_DIFFUSE;
    t.StageState(0, D3DTSS_ALPHAOP) = c.alphaOp;
    t.StageState(0, D3DTSS_ALPHAARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_ALPHAARG2) = D3DTA_DIFFUSE;
    t.RenderState(D3DRS_ALPHATESTENABLE) = c.alphaTest;
    t.RenderState(D3DRS_ALPHAFUNC) = c.alphaFunc;
    t.RenderState(D3DRS_ALPHAREF) = c.alphaRef;
    t.RenderState(D3DRS_ALPHABLENDENABLE) = c.blend;
    t.RenderState(D3DRS_SRCBLEND) = c.src;
    t.RenderState(D3DRS_DESTBLEND) = c.dest;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    // The far rhw is given to one corner of the first triangle. At 0.1 that triangle needs
    // perspective correction, while the second triangle and the quads stay linear in every case.
    const std::vector<TLVertex> tris = {
        {2.3f, 1.6f, 0.5f, 1.f, 0xFFFF8020u, -1.37f, -0.61f}, {93.8f, 9.1f, 0.5f, c.farRhw, 0x2000FF80u, 2.71f, 0.13f},
        {11.2f, 78.4f, 0.5f, 1.f, 0x90FFFFFFu, -0.25f, 3.4f},
        {60.5f, 20.5f, 0.5f, 1.f, 0xFFFFFFFFu, 0.f, 0.f}, {95.5f, 20.5f, 0.5f, 1.f, 0xFFFFFFFFu, 35.f / 16, 0.f},
        {60.5f, 70.5f, 0.5f, 1.f, 0xFFFFFFFFu, 0.f, 50.f / 8}};
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 2, tris, kTLVertexFvf), S_OK);
    std::vector<TLVertex> glyphs;
    for (int w = 1; w <= 11; ++w)
        for (int start = 0; start < 4; ++start) {
            const float x0 = static_cast<float>(w * 9 - 9 + start) - 0.5f, y0 = static_cast<float>(30 + start * 12) - 0.5f;
            const float x1 = x0 + static_cast<float>(w), y1 = y0 + 9.f;
            // At the first pixel centre the texel coordinate is exactly w + start, an edge between
            // two texels. The smallest rounding difference in a fused loop would pick the other
            // texel.
            const float u0 = (static_cast<float>(w + start) - 0.5f) / tw, u1 = u0 + static_cast<float>(w) / tw;
            const float v0 = (static_cast<float>(start) - 0.5f) / th, v1 = v0 + 9.f / th;
            // The same colour at all corners leaves nothing to interpolate but the texture
            // coordinates, unlike the two triangles above.
            const DWORD color = 0xC0FFE0A0u;
            const TLVertex a{x0, y0, 0.5f, 1.f, color, u0, v0}, b{x1, y0, 0.5f, 1.f, color, u1, v0};
            const TLVertex d{x0, y1, 0.5f, 1.f, color, u0, v1}, e{x1, y1, 0.5f, 1.f, color, u1, v1};
            glyphs.insert(glyphs.end(), {a, b, d, b, e, d});
        }
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, static_cast<UINT>(glyphs.size() / 3), glyphs, kTLVertexFvf), S_OK);
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.color.push_back(t.Pixel(x, y));
    EXPECT_TRUE(t.RowPaddingUntouched());
    SetFused(Fused::kRows);
    return image;
}

}  // namespace

TEST(ModulatedSpans, SameBytesAsTheGeneralPixelStage)
{
    const ModulatedCase cases[] = {
        // The viewer's font: alpha-tested and blended.
        {D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DTOP_MODULATE, TRUE, D3DCMP_GREATEREQUAL, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 1.f},
        {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DTOP_SELECTARG1, TRUE, D3DCMP_LESS, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO, 0.1f},
        {D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, D3DTOP_MODULATE, FALSE, D3DCMP_ALWAYS, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 0.1f},
        {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DTOP_SELECTARG1, TRUE, D3DCMP_NOTEQUAL, TRUE, D3DBLEND_DESTALPHA,
         D3DBLEND_ONE, 1.f},
        // The reference on a value the 4-bit alpha takes (6 * 17), each side of it and on it.
        {D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DTOP_SELECTARG1, TRUE, D3DCMP_GREATEREQUAL, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 1.f, 0x66},
        {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DTOP_SELECTARG1, TRUE, D3DCMP_GREATER, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 1.f, 0x66},
        {D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DTOP_SELECTARG1, TRUE, D3DCMP_EQUAL, FALSE, D3DBLEND_ONE, D3DBLEND_ZERO,
         0.1f, 0x66},
        {D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DTOP_MODULATE, TRUE, D3DCMP_LESSEQUAL, TRUE, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 1.f, 0x66},
        {D3DFMT_A4R4G4B4, D3DFMT_X8R8G8B8, D3DTOP_MODULATE, TRUE, D3DCMP_GREATEREQUAL, TRUE, D3DBLEND_ONE,
         D3DBLEND_INVSRCALPHA, 0.1f, 0x01},
    };
    for (const ModulatedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "texture " << c.texture << " target " << c.target << " alpha op " << c.alphaOp
                                        << " alpha test " << c.alphaTest << " func " << c.alphaFunc << " ref " << c.alphaRef
                                        << " blend " << c.blend << " rhw " << c.farRhw);
        const Image general = RenderModulated(c, Fused::kOff);
        const uint32_t background = c.target == D3DFMT_X8R8G8B8 ? 0xFF402010u : 0x80402010u;
        int drawn = 0;
        for (const uint32_t p : general.color) drawn += p != background;
        EXPECT_GT(drawn, c.alphaFunc == D3DCMP_EQUAL ? kW * kH / 32 : kW * kH / 8);
        for (const Fused f : {Fused::kSpans, Fused::kRows}) {
            SCOPED_TRACE(f == Fused::kRows ? "rows" : "spans");
            // Eight pixels a step where the processor has AVX2, four, and one.
            for (const int width : {8, 4, 1}) {
                if (width == 8 && !d3d8ref::Avx2Supported()) continue;
                SCOPED_TRACE(testing::Message() << width << "-pixel loops");
                d3d8ref::SetSimdKernelsEnabled(width != 1);
                d3d8ref::SetAvx2KernelsEnabled(width == 8);
                const Image fused = RenderModulated(c, f);
                d3d8ref::SetSimdKernelsEnabled(true);
                d3d8ref::SetAvx2KernelsEnabled(true);
                ASSERT_EQ(fused.color.size(), general.color.size());
                int differing = 0;
                for (size_t i = 0; i < fused.color.size(); ++i) differing += fused.color[i] != general.color[i];
                EXPECT_EQ(differing, 0);
            }
        }
    }
}
