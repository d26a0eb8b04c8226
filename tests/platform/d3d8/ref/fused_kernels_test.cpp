// The fused loops that claim to compute what the general pixel stage computes must give
// the same bytes, colour and depth, on every state they take over.
#include <gtest/gtest.h>

#include <d3d8.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "blend_span_kernels.h"
#include "raster_test_support.h"
#include "span_kernels.h"

using namespace reftest;

namespace {

constexpr int kW = 96, kH = 80;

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
    image.background = t.Pixel(kW - 1, 0);
    t.State().viewport.Width = c.viewportWidth;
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
    const std::vector<TLVertex> perspective = {
        {2.3f, 3.1f, 0.1f, 1.f, 0xFFFF0000u, 0, 0}, {90.7f, 10.2f, 0.9f, 0.05f, 0x1000FF00u, 0, 0},
        {20.4f, 77.9f, 0.6f, 0.3f, 0x800000FFu, 0, 0}};
    const std::vector<TLVertex> linear = {
        {70.2f, 1.6f, 0.2f, 0.5f, 0xC0FFFF00u, 0, 0}, {5.5f, 60.3f, 0.8f, 0.5f, 0x3000FFFFu, 0, 0},
        {93.1f, 75.8f, 0.5f, 0.5f, 0xFFFF00FFu, 0, 0}};
    const std::vector<TLVertex> level = {
        {10.f, 40.f, 0.5f, 1.f, 0x80402010u, 0, 0}, {60.f, 30.f, 0.5f, 1.f, 0x20FFFFFFu, 0, 0},
        {40.f, 79.f, 0.5f, 1.f, 0xFF808080u, 0, 0}};
    const std::vector<TLVertex> corner = {
        {61.3f, 57.2f, 0.4f, 1.f, 0xF0FF2040u, 0, 0}, {kW + 9.5f, 62.1f, 0.6f, 0.7f, 0x4020FF80u, 0, 0},
        {kW + 3.2f, kH + 6.7f, 0.8f, 0.9f, 0xA08080FFu, 0, 0}};
    for (const auto* tri : {&perspective, &linear, &level, &level, &corner})
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, *tri, kTLVertexFvf), S_OK);

    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(t.DepthAt(x, y));
        }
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
Image RenderRows(const RowsCase& c, bool simd, bool rows = true)
{
    d3d8ref::SetSimdKernelsEnabled(simd);
    d3d8ref::SetSpanRowsEnabled(rows);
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
        {60.3f, 79.1f, 0.4f, 0.5f, 0xA00000FFu, 0, 0}};
    EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 4, tris, kTLVertexFvf), S_OK);
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(t.DepthAt(x, y));
        }
    d3d8ref::SetSimdKernelsEnabled(true);
    d3d8ref::SetSpanRowsEnabled(true);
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
            const float u0 = (static_cast<float>(start) - 0.5f) / tw, u1 = u0 + static_cast<float>(w) / tw;
            const float v0 = (static_cast<float>(w) - 0.5f) / th, v1 = v0 + 10.f / th;
            const TLVertex a{x0, y0, 0.5f, 1.f, 0xD0FFFFFFu, u0, v0}, b{x1, y0, 0.5f, 1.f, 0xD0FFFFFFu, u1, v0};
            const TLVertex d{x0, y1, 0.5f, 1.f, 0xD0FFFFFFu, u0, v1}, e{x1, y1, 0.5f, 1.f, 0xD0FFFFFFu, u1, v1};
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

struct LinesCase {
    D3DFORMAT depth;
    DWORD zFunc;
    BOOL zWrite, blend, lastPixel;
};

// Short lines of every octant and length 0 to ~24, some crossing the target's edges (cut by
// the clip rectangle), rhw constant, slightly varying (screen-linear still) and strongly
// varying (perspective), depth crossing the cleared depth, each list drawn twice so the
// depth test's equality case occurs.
Image RenderLines(const LinesCase& c, bool fast)
{
    d3d8ref::SetFastLinesEnabled(fast);
    TestTarget t(kW, kH, D3DFMT_A8R8G8B8, c.depth);
    EXPECT_EQ(t.Clear(0x80402010u, 0.5f), S_OK);
    t.RenderState(D3DRS_ALPHABLENDENABLE) = c.blend;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_SRCALPHA;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
    t.RenderState(D3DRS_ZFUNC) = c.zFunc;
    t.RenderState(D3DRS_ZWRITEENABLE) = c.zWrite;
    t.RenderState(D3DRS_LASTPIXEL) = c.lastPixel;
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto unit = [&next] { return static_cast<float>(next() & 0xFFFF) / 65535.f; };
    std::vector<TLVertex> lines;
    for (int i = 0; i < 600; ++i) {
        const float cx = -8.f + unit() * (kW + 16), cy = -8.f + unit() * (kH + 16);
        const float angle = unit() * 6.2831853f, length = unit() * 24.f;
        const float ex = cx + std::cos(angle) * length, ey = cy + std::sin(angle) * length;
        const int kind = i % 3;
        const float rhw0 = kind == 2 ? 0.05f : 1.f;
        const float rhw1 = kind == 0 ? 1.f : (kind == 1 ? 1.f + 1e-7f * static_cast<float>(next() % 5) : 1.f);
        lines.push_back({cx, cy, unit(), rhw0, next() | 0x10000000u, 0, 0});
        lines.push_back({ex, ey, unit(), rhw1, next(), 0, 0});
    }
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(t.DrawUP(D3DPT_LINELIST, static_cast<UINT>(lines.size() / 2), lines, kTLVertexFvf), S_OK);
    Image image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            image.color.push_back(t.Pixel(x, y));
            if (c.depth != D3DFMT_UNKNOWN) image.depth.push_back(t.DepthAt(x, y));
        }
    d3d8ref::SetFastLinesEnabled(true);
    return image;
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
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " zfunc " << c.zFunc << " zwrite " << c.zWrite << " blend "
                                        << c.blend << " last pixel " << c.lastPixel);
        const Image fast = RenderLines(c, true), general = RenderLines(c, false);
        ASSERT_EQ(fast.color.size(), general.color.size());
        int differing = 0, drawn = 0;
        for (size_t i = 0; i < fast.color.size(); ++i) {
            differing += fast.color[i] != general.color[i];
            drawn += general.color[i] != 0x80402010u;
        }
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
        int drawn = 0;
        for (const uint32_t p : scalar.color) drawn += p != 0x80402010u;
        EXPECT_GT(drawn, kW * kH / 3);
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
        int differing = 0, drawn = 0;
        for (size_t i = 0; i < simd.color.size(); ++i) {
            differing += simd.color[i] != scalar.color[i];
            drawn += scalar.color[i] != 0x80402010u;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(simd.depth, scalar.depth);
        EXPECT_GT(drawn, kW * kH / 2);
        // The perspective-correct triangle as whole rows against its spans one by one.
        const Image spans = RenderRows(c, true, false);
        int differingFromSpans = 0;
        for (size_t i = 0; i < simd.color.size(); ++i) differingFromSpans += simd.color[i] != spans.color[i];
        EXPECT_EQ(differingFromSpans, 0);
        EXPECT_EQ(simd.depth, spans.depth);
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
            for (const bool simd : {true, false}) {
                SCOPED_TRACE(simd ? "four-pixel loops" : "one-pixel loops");
                d3d8ref::SetSimdKernelsEnabled(simd);
                const Image fused = Render(c, f);
                d3d8ref::SetSimdKernelsEnabled(true);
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
            const float u0 = (static_cast<float>(w + start) - 0.5f) / tw, u1 = u0 + static_cast<float>(w) / tw;
            const float v0 = (static_cast<float>(start) - 0.5f) / th, v1 = v0 + 9.f / th;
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
            for (const bool simd : {true, false}) {
                SCOPED_TRACE(simd ? "four-pixel loops" : "one-pixel loops");
                d3d8ref::SetSimdKernelsEnabled(simd);
                const Image fused = RenderModulated(c, f);
                d3d8ref::SetSimdKernelsEnabled(true);
                ASSERT_EQ(fused.color.size(), general.color.size());
                int differing = 0;
                for (size_t i = 0; i < fused.color.size(); ++i) differing += fused.color[i] != general.color[i];
                EXPECT_EQ(differing, 0);
            }
        }
    }
}
