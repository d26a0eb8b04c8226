// Deferred drawing records a frame's draws and draws them together, tile by tile on the
// workers: every pixel and depth value must be what drawing each call at once gives.
#include <gtest/gtest.h>

#include <d3d8.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

constexpr int kW = 320, kH = 232;  // tiles of 64 that do not fit evenly

struct Image {
    std::vector<uint32_t> color, depth;
};

Image Read(TestTarget& t)
{
    t.Pipe().Flush();
    Image image;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) {
            image.color.push_back(t.Pixel(x, y));
            image.depth.push_back(t.DepthAt(x, y));
        }
    return image;
}

TLVertex V(float x, float y, float z, DWORD color, float u = 0.f, float v = 0.f)
{
    return TLVertex{x, y, z, 1.f, color, u, v};
}

// A jittered grid of cols x rows cells over [x0, x0 + w) x [y0, y0 + h): binned when large.
std::vector<TLVertex> Grid(float x0, float y0, float w, float h, int cols, int rows, float z, DWORD color)
{
    auto at = [&](int i, int j) {
        const float jx = (i > 0 && i < cols) ? static_cast<float>((i * 7 + j * 13) % 10) * 0.05f - 0.2f : 0.f;
        const float jy = (j > 0 && j < rows) ? static_cast<float>((i * 11 + j * 5) % 10) * 0.05f - 0.2f : 0.f;
        const DWORD c = color ^ static_cast<DWORD>(((i * 37 + j * 11) & 0x3F) << 8);
        return V(x0 + w * i / cols + jx, y0 + h * j / rows + jy, z + 0.002f * ((i + j) % 5), c);
    };
    std::vector<TLVertex> v;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const TLVertex a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            v.insert(v.end(), {a, b, c, b, d, c});
        }
    return v;
}

// One rectangle of one colour and depth.
std::vector<TLVertex> Quad(float x0, float y0, float x1, float y1, float z, DWORD color)
{
    const TLVertex a = V(x0, y0, z, color), b = V(x1, y0, z, color), c = V(x0, y1, z, color), d = V(x1, y1, z, color);
    return {a, b, c, b, d, c};
}

// Quads in a line, like a text line: few primitives, many short rows.
std::vector<TLVertex> TextLine(float x0, float y0, int glyphs, DWORD color)
{
    std::vector<TLVertex> v;
    for (int g = 0; g < glyphs; ++g) {
        const float x = x0 + g * 7.3f, u = (g % 4) * 0.25f;
        const TLVertex a = V(x, y0, 0.1f, color, u, 0.f), b = V(x + 6.f, y0, 0.1f, color, u + 0.25f, 0.f);
        const TLVertex c = V(x, y0 + 13.f, 0.1f, color, u, 1.f), d = V(x + 6.f, y0 + 13.f, 0.1f, color, u + 0.25f, 1.f);
        v.insert(v.end(), {a, b, c, b, d, c});
    }
    return v;
}

void Blend(TestTarget& t, DWORD src, DWORD dest)
{
    t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
    t.RenderState(D3DRS_SRCBLEND) = src;
    t.RenderState(D3DRS_DESTBLEND) = dest;
}

void Plain(TestTarget& t)
{
    t.RenderState(D3DRS_ALPHABLENDENABLE) = FALSE;
    t.RenderState(D3DRS_ALPHATESTENABLE) = FALSE;
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_SOLID;
    t.RenderState(D3DRS_SHADEMODE) = D3DSHADE_GOURAUD;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    t.StageState(0, D3DTSS_COLOROP) = D3DTOP_SELECTARG1;
    t.StageState(0, D3DTSS_COLORARG1) = D3DTA_DIFFUSE;
    t.StageState(0, D3DTSS_ALPHAOP) = D3DTOP_SELECTARG1;
    t.StageState(0, D3DTSS_ALPHAARG1) = D3DTA_DIFFUSE;
    t.SetTexture(nullptr);
}

void Draw(TestTarget& t, const std::vector<TLVertex>& v, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
{
    const UINT n = static_cast<UINT>(v.size());
    const UINT prims = type == D3DPT_TRIANGLELIST ? n / 3 : type == D3DPT_LINELIST ? n / 2 : type == D3DPT_LINESTRIP ? n - 1 : n;
    EXPECT_EQ(t.DrawUP(type, prims, v, kTLVertexFvf), S_OK);
}

// A frame of the kinds of draws the viewer makes, overlapping so that their order shows.
void ViewerLikeFrame(TestTarget& t, const TestTexture& font)
{
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF102030u), S_OK);
    Draw(t, Grid(0.f, 40.f, kW, 190.f, 40, 24, 0.5f, 0xFF406080u));  // binned, many tiles
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
    Draw(t, Grid(3.f, 50.f, kW - 6.f, 170.f, 30, 20, 0.49f, 0xFFFFFF00u));  // binned lines
    Draw(t, Grid(60.f, 20.f, 130.f, 150.f, 2, 3, 0.3f, 0xFF00FFFFu));      // few steep lines
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_SOLID;
    Blend(t, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    Draw(t, Grid(40.f, 10.f, 200.f, 200.f, 3, 3, 0.3f, 0x80FF0000u));  // small, banded
    Draw(t, Grid(20.f, 60.f, 280.f, 110.f, 2, 1, 0.3f, 0x6000FF00u));  // on top of it
    Blend(t, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA);
    Draw(t, Grid(0.f, 0.f, kW, kH, 6, 4, 0.45f, 0x40202020u));
    Plain(t);
    t.RenderState(D3DRS_SHADEMODE) = D3DSHADE_FLAT;
    std::vector<TLVertex> strip;
    for (int i = 0; i < 12; ++i) strip.push_back(V(10.f + i * 25.f, 30.f + (i % 2) * 150.f, 0.2f, 0xFF000000u | (i * 0x151515u)));
    Draw(t, strip, D3DPT_LINESTRIP);
    std::vector<TLVertex> points;
    for (int i = 0; i < 40; ++i) points.push_back(V(5.f + i * 7.9f, 100.f + (i * 17) % 90, 0.2f, 0xFFFFFFFFu));
    Draw(t, points, D3DPT_POINTLIST);
    // The font: alpha-tested and modulated, over several tile rows.
    t.SetTexture(font.Get());
    t.StageState(0, D3DTSS_COLOROP) = D3DTOP_MODULATE;
    t.StageState(0, D3DTSS_COLORARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_COLORARG2) = D3DTA_DIFFUSE;
    t.StageState(0, D3DTSS_ALPHAOP) = D3DTOP_MODULATE;
    t.StageState(0, D3DTSS_ALPHAARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_ALPHAARG2) = D3DTA_DIFFUSE;
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    t.RenderState(D3DRS_ALPHATESTENABLE) = TRUE;
    t.RenderState(D3DRS_ALPHAREF) = 0x08;
    t.RenderState(D3DRS_ALPHAFUNC) = D3DCMP_GREATEREQUAL;
    Blend(t, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    for (int line = 0; line < 6; ++line) Draw(t, TextLine(4.f + line, 55.f + line * 15.5f, 30 + line, 0xFFFFFFFFu));
    t.RenderState(D3DRS_ZENABLE) = TRUE;
    Plain(t);
}

// A clear of part of the target between draws.
void ClearBetweenDraws(TestTarget& t, const TestTexture&)
{
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 20, 0.5f, 0xFF808080u));
    Draw(t, Grid(30.f, 30.f, 100.f, 100.f, 1, 1, 0.4f, 0xFFFF0000u));
    const D3DRECT rect = {50, 40, 200, 150};
    EXPECT_EQ(t.Pipe().Clear(t.State(), 1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 0.45f, 0), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 2, 2, 0.42f, 0xFF00FF00u));
}

// Clears of the whole viewport, of the target or the depth alone, wait among the draws as
// tile operations; a smaller viewport clears and draws only inside it.
void FullClearsBetweenDraws(TestTarget& t, const TestTexture&)
{
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 20, 0.5f, 0xFF808080u));
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.f, 0), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 3, 2, 0.6f, 0xFF00FF00u));  // behind the first: depth still holds it
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.7f, 0), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 2, 3, 0.65f, 0xFFFF0000u));
    const D3DVIEWPORT8 whole = t.State().viewport;
    t.State().viewport = D3DVIEWPORT8{37, 21, 190, 150, 0.f, 1.f};
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFF00u, 0.9f, 0), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 10, 7, 0.8f, 0xFF00FFFFu));
    t.State().viewport = whole;
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
    Draw(t, Grid(5.f, 5.f, kW - 10.f, kH - 10.f, 4, 4, 0.1f, 0xFFFFFFFFu));
    Plain(t);
}

// More draws than the recording holds: it draws what it has and goes on.
void MoreDrawsThanTheRecordingHolds(TestTarget& t, const TestTexture&)
{
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    Blend(t, D3DBLEND_ONE, D3DBLEND_ONE);
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    for (int i = 0; i < 1500; ++i) {
        const float x = static_cast<float>((i * 37) % (kW - 20)), y = static_cast<float>((i * 53) % (kH - 20));
        Draw(t, Grid(x, y, 19.f, 19.f, 1, 1, 0.5f, 0xFF010203u));
    }
    t.RenderState(D3DRS_ZENABLE) = TRUE;
}

// A texture drawn into, then sampled: the draw into it lands before the one that reads it.
// It is smaller than the target, so the two do not share a tile grid.
void DrawIntoATextureThenSampleIt(TestTarget& t, const TestTexture&)
{
    constexpr int kCW = 150, kCH = 100;
    static TestTexture canvas(kCW, kCH, D3DFMT_A8R8G8B8);
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    d3d8ref::Surface target;
    target.bits = canvas.Row(0);
    target.width = kCW;
    target.height = kCH;
    target.pitch = static_cast<int>(canvas.Row(1) - canvas.Row(0));
    target.format = D3DFMT_A8R8G8B8;
    d3d8ref::Surface* screen = t.State().renderTarget;
    d3d8ref::Surface* depth = t.State().depthStencil;
    t.State().renderTarget = &target;
    t.State().depthStencil = nullptr;
    const D3DVIEWPORT8 screenView = t.State().viewport;
    t.State().viewport = D3DVIEWPORT8{0, 0, kCW, kCH, 0.f, 1.f};
    Draw(t, Grid(0.f, 0.f, kCW, kCH, 12, 10, 0.5f, 0xFF00FF00u));
    Draw(t, Grid(0.f, kCH / 2.f, kCW, kCH / 2.f, 1, 1, 0.5f, 0xFFFF0000u));
    t.State().viewport = screenView;
    t.State().renderTarget = screen;
    t.State().depthStencil = depth;
    // Upside down, so the screen's top rows read the texture's bottom rows.
    t.SetTexture(canvas.Get());
    t.StageState(0, D3DTSS_COLOROP) = D3DTOP_SELECTARG1;
    t.StageState(0, D3DTSS_COLORARG1) = D3DTA_TEXTURE;
    std::vector<TLVertex> quad = {V(0.f, 0.f, 0.5f, 0xFFFFFFFFu, 0.f, 1.f), V(kW, 0.f, 0.5f, 0xFFFFFFFFu, 1.f, 1.f),
                                  V(0.f, kH, 0.5f, 0xFFFFFFFFu, 0.f, 0.f), V(kW, 0.f, 0.5f, 0xFFFFFFFFu, 1.f, 1.f),
                                  V(kW, kH, 0.5f, 0xFFFFFFFFu, 1.f, 0.f), V(0.f, kH, 0.5f, 0xFFFFFFFFu, 0.f, 0.f)};
    Draw(t, quad);
    Plain(t);
}

// Clears that come before any draw, a depth-only one first, then a draw into another
// target; later a clear of a smaller viewport among recorded draws, drawn over inside it.
void ClearsBeforeAnyDraw(TestTarget& t, const TestTexture&)
{
    constexpr int kCW = 70, kCH = 50;
    static TestTexture canvas(kCW, kCH, D3DFMT_A8R8G8B8);
    Plain(t);
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.3f, 0), S_OK);
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.f, 0), S_OK);
    d3d8ref::Surface target;
    target.bits = canvas.Row(0);
    target.width = kCW;
    target.height = kCH;
    target.pitch = static_cast<int>(canvas.Row(1) - canvas.Row(0));
    target.format = D3DFMT_A8R8G8B8;
    d3d8ref::Surface* screen = t.State().renderTarget;
    d3d8ref::Surface* depth = t.State().depthStencil;
    const D3DVIEWPORT8 whole = t.State().viewport;
    t.State().renderTarget = &target;
    t.State().depthStencil = nullptr;
    t.State().viewport = D3DVIEWPORT8{0, 0, kCW, kCH, 0.f, 1.f};
    Draw(t, Grid(0.f, 0.f, kCW, kCH, 12, 10, 0.5f, 0xFF00FF00u));
    t.State().renderTarget = screen;
    t.State().depthStencil = depth;
    t.State().viewport = whole;
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 14, 0.5f, 0xFFFF0000u));  // behind the cleared depth
    Draw(t, Grid(0.f, 0.f, kW * 0.75f, kH, 18, 12, 0.2f, 0xFF8080FFu));
    t.State().viewport = D3DVIEWPORT8{70, 30, 200, 170, 0.f, 1.f};
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFF00u, 0.6f, 0), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 9, 8, 0.4f, 0xFF00FFFFu));
    t.State().viewport = whole;
}

// A recording that starts with a clear of a smaller viewport: the draw over the whole target
// that follows sees it land first. The depth is 0 outside the cleared part, so the first
// grid shows only inside it.
void FirstClearOfASmallerViewport(TestTarget& t, const TestTexture&)
{
    Plain(t);
    const D3DVIEWPORT8 whole = t.State().viewport;
    t.State().viewport = D3DVIEWPORT8{30, 20, 200, 150, 0.f, 1.f};
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF406080u, 0.4f, 0), S_OK);
    t.State().viewport = whole;
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 14, 0.3f, 0xFFFF0000u));
    t.RenderState(D3DRS_ZFUNC) = D3DCMP_ALWAYS;
    Draw(t, Grid(0.f, 0.f, kW / 2.f, kH, 3, 2, 0.6f, 0xFF00FF00u));
    t.RenderState(D3DRS_ZFUNC) = D3DCMP_LESSEQUAL;
}

// A target without depth: its first clear starts a recording of its own kind, and a clear
// of the depth it lacks fails whichever way it would be drawn.
void FirstClearOfATargetWithoutDepth(TestTarget& t, const TestTexture&)
{
    Plain(t);
    d3d8ref::Surface* depth = t.State().depthStencil;
    t.State().depthStencil = nullptr;
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.f, 0), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 14, 0.5f, 0xFF808000u));
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
    Draw(t, Grid(10.f, 10.f, kW - 20.f, kH - 20.f, 5, 4, 0.5f, 0xFFFFFFFFu));
    t.State().depthStencil = depth;
    t.RenderState(D3DRS_ZENABLE) = TRUE;
    Plain(t);
}

// The first clear is flushed alone, as a lock would, and the draws after it start anew; a
// later whole clear among them waits in the recording.
void FlushBetweenTheFirstClearAndTheDraws(TestTarget& t, const TestTexture&)
{
    Plain(t);
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF334455u, 0.5f, 0), S_OK);
    t.Pipe().Flush();
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 14, 0.4f, 0xFF00FF00u));
    Draw(t, Grid(0.f, 0.f, kW, kH, 4, 3, 0.6f, 0xFFFF0000u));  // behind the first
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0), S_OK);
    Draw(t, Grid(kW / 2.f, 0.f, kW / 2.f, kH, 3, 5, 0.6f, 0xFF0000FFu));
}

// Large draws among small ones: the small draw after a large one sets the workers drawing
// what came before while the recording goes on, and the next large draw, a whole clear, a
// draw into another viewport and the next frame's clear each meet that work in progress.
void LargeDrawsAmongSmallOnes(TestTarget& t, const TestTexture&)
{
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 40, 16, 0.5f, 0xFF406080u));
    Draw(t, Grid(50.f, 20.f, 60.f, 90.f, 2, 2, 0.3f, 0xFFFF0000u));
    Blend(t, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    Draw(t, Grid(0.f, 30.f, kW, 150.f, 36, 16, 0.4f, 0x8000FF00u));
    Draw(t, Grid(100.f, 60.f, 150.f, 120.f, 3, 2, 0.35f, 0x60FFFFFFu));
    Plain(t);
    EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.45f, 0), S_OK);
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
    Draw(t, Grid(3.f, 3.f, kW - 6.f, kH - 6.f, 30, 20, 0.44f, 0xFFFFFF00u));
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_SOLID;
    Draw(t, Grid(10.f, 150.f, 90.f, 60.f, 1, 1, 0.2f, 0xFF0000FFu));
    const D3DVIEWPORT8 whole = t.State().viewport;
    t.State().viewport = D3DVIEWPORT8{37, 21, 190, 150, 0.f, 1.f};
    Draw(t, Grid(0.f, 0.f, kW, kH, 3, 3, 0.1f, 0xFFFF00FFu));
    t.State().viewport = whole;
    Draw(t, Grid(0.f, 0.f, kW, kH, 36, 20, 0.05f, 0xFF808000u));
    Draw(t, Grid(200.f, 100.f, 50.f, 50.f, 1, 1, 0.01f, 0xFF00FFFFu));
    EXPECT_EQ(t.Clear(0xFF203040u), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, 100.f, 40, 14, 0.5f, 0xFF406080u));
    Draw(t, Grid(30.f, 10.f, 40.f, 40.f, 1, 1, 0.3f, 0xFFFF8000u));
}

// Lines and points a few at a time are drawn whole, in bands of rows that keep the whole's
// clip rectangle: the screen-linear, perspective and per-fragment line paths and points each
// write their own band's rows only, every one of them.
void FewLinesAndPointsOfEveryPath(TestTarget& t, const TestTexture& font)
{
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    Draw(t, Grid(0.f, 0.f, kW, kH, 20, 14, 0.9f, 0xFF204060u));  // behind: a background to compare
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
    Draw(t, Grid(7.f, 3.f, 300.f, 222.f, 3, 4, 0.5f, 0xFFFFFF00u));
    std::vector<TLVertex> far = Grid(13.f, 9.f, 290.f, 214.f, 2, 5, 0.4f, 0xFF00FFFFu);
    for (size_t i = 0; i < far.size(); ++i) {
        far[i].rhw = 0.2f + 0.2f * static_cast<float>((i * 7) % 5);
        far[i].color ^= static_cast<DWORD>(i * 0x3F1Fu) & 0x00FFFFFFu;
    }
    Draw(t, far);
    t.SetTexture(font.Get());
    t.StageState(0, D3DTSS_COLOROP) = D3DTOP_MODULATE;
    t.StageState(0, D3DTSS_COLORARG1) = D3DTA_TEXTURE;
    t.StageState(0, D3DTSS_COLORARG2) = D3DTA_DIFFUSE;
    std::vector<TLVertex> textured = Grid(21.f, 5.f, 281.f, 217.f, 3, 3, 0.3f, 0xFFFFFFFFu);
    for (size_t i = 0; i < textured.size(); ++i) textured[i].u = textured[i].v = static_cast<float>(i % 7) * 0.37f;
    Draw(t, textured);
    Plain(t);
    std::vector<TLVertex> points;
    for (int i = 0; i < 60; ++i) points.push_back(V(3.f + i * 5.2f, 2.f + (i * 37) % 228, 0.2f, 0xFF000000u | (i * 0x050307u)));
    Draw(t, points, D3DPT_POINTLIST);
}

struct FrameCase {
    const char* name;
    std::function<void(TestTarget&, const TestTexture&)> draw;
};

const FrameCase kFrames[] = {
    {"viewer-like frame", ViewerLikeFrame},
    {"clear between draws", ClearBetweenDraws},
    {"whole-viewport clears between draws", FullClearsBetweenDraws},
    {"more draws than the recording holds", MoreDrawsThanTheRecordingHolds},
    {"draw into a texture, then sample it", DrawIntoATextureThenSampleIt},
    {"clears before any draw", ClearsBeforeAnyDraw},
    {"first clear of a smaller viewport", FirstClearOfASmallerViewport},
    {"first clear of a target without depth", FirstClearOfATargetWithoutDepth},
    {"a flush between the first clear and the draws", FlushBetweenTheFirstClearAndTheDraws},
    {"large draws among small ones", LargeDrawsAmongSmallOnes},
    {"few lines and points of every path", FewLinesAndPointsOfEveryPath},
};

TestTexture MakeFont()
{
    TestTexture font(32, 16, D3DFMT_A4R4G4B4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint16_t texel = static_cast<uint16_t>(((x * 3 + y * 5) % 7 < 3 ? 0xF000u : 0x1000u) | (x * 0x111u & 0x0FFFu));
            reinterpret_cast<uint16_t*>(font.Row(y))[x] = texel;
        }
    return font;
}

Image Render(const FrameCase& frame, const char* threads, bool deferred)
{
    const ThreadCount count(threads);
    const TestTexture font = MakeFont();
    TestTarget t(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
    t.Pipe().SetDeferred(deferred);
    frame.draw(t, font);
    return Read(t);
}

int Mismatches(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace

TEST(DeferredDraw, FramesMatchImmediateDrawingOnAnyThreadCount)
{
    for (const FrameCase& frame : kFrames) {
        SCOPED_TRACE(frame.name);
        const Image immediate = Render(frame, "1", false);
        int distinct = 0;
        for (uint32_t c : immediate.color) distinct += c != immediate.color[0];
        ASSERT_GT(distinct, kW * kH / 4) << "the frame draws too little to compare";
        for (const char* threads : {"1", "3", "8"}) {
            SCOPED_TRACE(std::string("threads ") + threads);
            const Image deferred = Render(frame, threads, true);
            EXPECT_EQ(Mismatches(immediate.color, deferred.color), 0);
            EXPECT_EQ(Mismatches(immediate.depth, deferred.depth), 0);
        }
    }
}

// Frames back to back, as a running viewer makes them, with the workers kept polling from
// one flush to the next recording. Every other frame is submitted, as a present does: the
// next frame's first call waits for it. The last frame is that of immediate drawing.
TEST(DeferredDraw, FramesBackToBackMatchImmediateDrawing)
{
    constexpr int kFramesInARow = 6;
    const TestTexture font = MakeFont();
    int submitted = 0;
    auto frames = [&](const FrameCase& frame, const char* threads, bool deferred) {
        const ThreadCount count(threads);
        TestTarget t(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
        t.Pipe().SetDeferred(deferred);
        for (int i = 0; i < kFramesInARow; ++i) {
            frame.draw(t, font);
            if (i % 2 == 1 && i + 1 < kFramesInARow) submitted += t.Pipe().Submit();
            else t.Pipe().Flush();
        }
        return Read(t);
    };
    for (const FrameCase& frame : kFrames) {
        SCOPED_TRACE(frame.name);
        const Image immediate = frames(frame, "1", false);
        const Image deferred = frames(frame, "8", true);
        EXPECT_EQ(Mismatches(immediate.color, deferred.color), 0);
        EXPECT_EQ(Mismatches(immediate.depth, deferred.depth), 0);
    }
    EXPECT_GT(submitted, 0) << "no frame was left to the workers";
}

// Submit hands the recording over and returns; drawing immediately, or on one thread, it
// draws at once. Either way the pixels are those of Flush.
TEST(DeferredDraw, ASubmittedFrameIsDrawnByTheNextFlush)
{
    for (const char* threads : {"1", "8"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        const ThreadCount count(threads);
        TestTarget t(kW, kH);
        t.Pipe().SetDeferred(true);
        Plain(t);
        EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
        Draw(t, Grid(0.f, 0.f, kW, kH, 60, 30, 0.5f, 0xFF406080u));
        Draw(t, Quad(10.f, 10.f, 30.f, 30.f, 0.4f, 0xFFFF0000u));
        const bool background = t.Pipe().Submit();
        EXPECT_EQ(background, std::string(threads) != "1");
        EXPECT_EQ(t.Pipe().Submit(), background) << "a second Submit changes nothing";
        t.Pipe().Flush();
        EXPECT_EQ(t.Pixel(20, 20), 0xFFFF0000u);
        EXPECT_EQ(t.Pixel(100, 100) & 0xFFFF00FFu, 0xFF400080u);  // the grid's green varies
        EXPECT_FALSE(t.Pipe().Submit()) << "nothing is left to draw";
    }
}

// Writes held for a copy that still reads the target: whichever call writes first calls the
// hold's wait, once, before any pixel changes.
TEST(DeferredDraw, HeldWritesWaitForTheHoldFirst)
{
    struct Hold {
        TestTarget* target = nullptr;
        int calls = 0;
        uint32_t seen = 0;
    };
    struct FirstWrite {
        const char* name;
        const char* threads;
        bool deferred;
        void (*run)(TestTarget& t);
    };
    static const FirstWrite kWrites[] = {
        {"a segment started while recording", "8", true, [](TestTarget& t) {
             EXPECT_EQ(t.Clear(0xFF00FF00u), S_OK);
             Draw(t, Grid(0.f, 0.f, kW, kH, 60, 30, 0.5f, 0xFF406080u));
             Draw(t, Quad(10.f, 10.f, 30.f, 30.f, 0.4f, 0xFFFF0000u));
         }},
        {"a flush", "8", true, [](TestTarget& t) {
             EXPECT_EQ(t.Clear(0xFF00FF00u), S_OK);
             Draw(t, Quad(10.f, 10.f, 30.f, 30.f, 0.4f, 0xFFFF0000u));
         }},
        {"a draw on one thread", "1", true,
         [](TestTarget& t) { Draw(t, Quad(10.f, 10.f, 30.f, 30.f, 0.4f, 0xFFFF0000u)); }},
        {"a clear of a rectangle", "8", true, [](TestTarget& t) {
             const D3DRECT rect = {0, 0, 40, 40};
             EXPECT_EQ(t.Pipe().Clear(t.State(), 1, &rect, D3DCLEAR_TARGET, 0xFFFF0000u, 1.f, 0), S_OK);
         }},
    };
    for (const FirstWrite& write : kWrites) {
        SCOPED_TRACE(write.name);
        const ThreadCount count(write.threads);
        TestTarget t(kW, kH);
        t.Pipe().SetDeferred(write.deferred);
        Plain(t);
        EXPECT_EQ(t.Clear(0xFF0000FFu), S_OK);
        t.Pipe().Flush();
        Hold hold;
        hold.target = &t;
        t.Pipe().HoldWrites([](void* context) {
            auto* h = static_cast<Hold*>(context);
            ++h->calls;
            h->seen = h->target->Pixel(20, 20);
        }, &hold);
        write.run(t);
        t.Pipe().Flush();
        EXPECT_EQ(hold.calls, 1);
        EXPECT_EQ(hold.seen, 0xFF0000FFu) << "a pixel changed before the hold was lifted";
        EXPECT_EQ(t.Pixel(20, 20), 0xFFFF0000u);
    }
}

// A draw waits in the recording only until Flush; its pixels are those of the draw, even
// when the states and vertices it was made from have changed since.
TEST(DeferredDraw, RecordedDrawsKeepTheirOwnStatesAndVertices)
{
    const ThreadCount count("4");
    TestTarget t(kW, kH);
    t.Pipe().SetDeferred(true);
    Plain(t);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    std::vector<TLVertex> v = Quad(0.f, 0.f, kW, kH, 0.5f, 0xFFFF0000u);
    Draw(t, v);
    EXPECT_EQ(t.Pixel(100, 100), 0xFF000000u) << "a deferred draw landed before the flush";
    for (TLVertex& vertex : v) vertex.color = 0xFF00FF00u;
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    Blend(t, D3DBLEND_ONE, D3DBLEND_ONE);
    t.Pipe().Flush();
    EXPECT_EQ(t.Pixel(100, 100), 0xFFFF0000u);
    EXPECT_NEAR(static_cast<double>(t.DepthAt(100, 100) >> 8), 0.5 * 0xFFFFFF, 2.0);
}

// A frame of nothing but clears gives what clearing at once gives; a refused one changes nothing.
TEST(DeferredDraw, AFrameOfClearsAloneMatchesImmediateClears)
{
    const ThreadCount count("4");
    auto frame = [](bool deferred) {
        TestTarget t(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
        t.Pipe().SetDeferred(deferred);
        EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF112233u, 0.25f, 0), S_OK);
        EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET, 0xFF445566u, 1.f, 0), S_OK);
        EXPECT_EQ(t.Pipe().Clear(t.State(), 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 2.f, 0), D3DERR_INVALIDCALL);
        return Read(t);
    };
    const Image immediate = frame(false), deferred = frame(true);
    int wrong = 0;
    for (uint32_t c : deferred.color) wrong += c != 0xFF445566u;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(Mismatches(immediate.depth, deferred.depth), 0);
}

// What the recording keeps is bounded: a flood of draws without a flush stays within its
// cap, and frame after frame of the same draws allocates nothing new, even when the large
// one comes at another place in each frame.
TEST(DeferredDraw, RecordingMemoryStaysBounded)
{
    const ThreadCount count("3");
    TestTarget t(kW, kH);
    t.Pipe().SetDeferred(true);
    Plain(t);
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    const std::vector<TLVertex> quad = Quad(10.f, 10.f, 40.f, 40.f, 0.5f, 0xFF808080u);
    const std::vector<TLVertex> mesh = Grid(0.f, 0.f, kW, kH, 30, 20, 0.5f, 0xFF404040u);
    auto frame = [&](int meshAt) {
        EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
        for (int i = 0; i < 200; ++i) {
            if (i == meshAt) Draw(t, mesh);
            Draw(t, quad);
        }
        t.Pipe().Flush();
    };
    frame(0);
    const size_t before = mallinfo2().uordblks;
    if (before == 0) GTEST_SKIP() << "the allocator does not report the heap in use";
    for (int i = 1; i <= 50; ++i) frame(i * 3);
    const size_t steady = mallinfo2().uordblks;
    EXPECT_LT(steady, before + 16 * 1024) << "heap in use " << before << " -> " << steady;
    // 40000 draws without a flush: a slot each would be far more than the cap's worth.
    for (int i = 0; i < 40000; ++i) Draw(t, quad);
    const size_t flooded = mallinfo2().uordblks;
    EXPECT_LT(flooded, steady + 8 * 1024 * 1024) << "heap in use " << steady << " -> " << flooded;
    t.Pipe().Flush();
    EXPECT_EQ(t.Pixel(20, 20), 0xFF808080u);
}

// A pipeline let go while its workers still draw what it recorded waits for them: nothing
// reads the recording after it is gone.
TEST(DeferredDraw, APipelineLetGoWhileItsWorkersDrawWaitsForThem)
{
    const ThreadCount count("8");
    for (int round = 0; round < 20; ++round) {
        TestTarget t(kW, kH);
        t.Pipe().SetDeferred(true);
        Plain(t);
        EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
        Draw(t, Grid(0.f, 0.f, kW, kH, 60, 30, 0.5f, 0xFF406080u));
        Draw(t, Grid(10.f, 10.f, 30.f, 30.f, 1, 1, 0.4f, 0xFFFF0000u));  // the workers start on the first
        if (round % 2) t.Pipe().Submit();  // and then on the rest
    }
}
