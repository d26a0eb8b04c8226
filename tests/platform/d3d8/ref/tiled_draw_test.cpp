// Large draws are split into tiles and may run on several threads: the image must be the
// one a single thread draws, and tile borders must neither drop nor repeat a pixel.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

// Every pixel of the target, row by row.
std::vector<uint32_t> Pixels(const TestTarget& t)
{
    std::vector<uint32_t> image;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) image.push_back(t.Pixel(x, y));
    return image;
}

constexpr int kW = 300, kH = 200;

// Pixels that differ between two images of one size.
int Mismatches(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// The image render("1") draws on one thread, which render("3") and render("8") must repeat.
std::vector<uint32_t> SameOnMoreThreads(const std::function<std::vector<uint32_t>(const char*)>& render)
{
    const std::vector<uint32_t> one = render("1");
    for (const char* threads : {"3", "8"}) EXPECT_EQ(Mismatches(one, render(threads)), 0) << threads << " threads";
    return one;
}

// A jittered grid of cells, two triangles each, far more than a tile's width apart.
std::vector<TLVertex> JitteredGrid(DWORD color)
{
    const int cols = 30, rows = 20;
    auto at = [&](int i, int j) {
        const float jx = (i > 0 && i < cols) ? static_cast<float>((i * 7 + j * 13) % 10) * 0.07f - 0.3f : 0.f;
        const float jy = (j > 0 && j < rows) ? static_cast<float>((i * 11 + j * 5) % 10) * 0.07f - 0.3f : 0.f;
        return TLVertex{i * 10.f + 0.37f + jx, j * 10.f + 0.21f + jy, 0.5f, 1.f, color, 0.f, 0.f};
    };
    std::vector<TLVertex> v;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const TLVertex a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            v.insert(v.end(), {a, b, c, b, d, c});
        }
    return v;
}

std::vector<uint32_t> Render(const char* threads, DWORD fill, int repeats = 1)
{
    const ThreadCount count(threads);
    TestTarget t(kW, kH);
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    t.RenderState(D3DRS_FILLMODE) = fill;
    t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_ONE;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_ONE;
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    const std::vector<TLVertex> v = JitteredGrid(0xFF200000u);
    for (int i = 0; i < repeats; ++i)
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v, kTLVertexFvf), S_OK);
    return Pixels(t);
}

}  // namespace

TEST(TiledDraw, LargeMeshCoversEveryPixelOnceOnAnyThreadCount)
{
    const std::vector<uint32_t> one = Render("1", D3DFILL_SOLID);
    const std::vector<uint32_t> many = Render("7", D3DFILL_SOLID);
    ASSERT_EQ(one.size(), many.size());
    EXPECT_EQ(Mismatches(one, many), 0);
    // The grid spans the whole target, so each pixel is hit exactly once.
    for (int y = 1; y < kH; ++y)
        for (int x = 1; x < kW; ++x) ASSERT_EQ(one[static_cast<size_t>(y) * kW + x], 0xFF200000u) << x << "," << y;
}

// Draw after draw through the same worker pool: every one lands, exactly once.
TEST(TiledDraw, ConsecutiveDrawsAllLand)
{
    const std::vector<uint32_t> image = Render("6", D3DFILL_SOLID, 5);
    for (int y = 1; y < kH; ++y)
        for (int x = 1; x < kW; ++x) ASSERT_EQ(image[static_cast<size_t>(y) * kW + x], 0xFFA00000u) << x << "," << y;
}

TEST(TiledDraw, WireframeIsTheSameOnAnyThreadCount)
{
    const std::vector<uint32_t> one = Render("1", D3DFILL_WIREFRAME);
    const std::vector<uint32_t> many = Render("5", D3DFILL_WIREFRAME);
    int drawn = 0;
    for (uint32_t p : one) drawn += p != 0xFF000000u;
    EXPECT_EQ(Mismatches(one, many), 0);
    EXPECT_GT(drawn, kW * kH / 10);
}

namespace {

// A floor of n x n cells under an eye that stands inside it, so that the near plane cuts
// the cells at its feet and clipping makes new vertices in the middle of the draw.
std::vector<uint32_t> RenderFloor(const char* threads, DWORD fill, DWORD shade, int n = 48)
{
    const ThreadCount count(threads);
    TestTarget t(kW, kH);
    t.RenderState(D3DRS_LIGHTING) = FALSE;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    t.RenderState(D3DRS_FILLMODE) = fill;
    t.RenderState(D3DRS_SHADEMODE) = shade;
    t.State().view = LookAtLH({0.f, 1.f, 0.f}, {0.f, -0.5f, 10.f}, {0.f, 1.f, 0.f});
    t.State().projection = PerspectiveFovLH(1.2f, float(kW) / kH, 0.5f, 100.f);
    EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
    std::vector<ColorVertex> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            v.push_back({(i - n / 2) * 48.f / n, 0.f, (j - n / 6) * 48.f / n,
                         0xFF000000u | static_cast<DWORD>((i * 37 + j * 11) % 256) << 16 | static_cast<DWORD>((i * 5 + j * 53) % 256) << 8});
    std::vector<uint16_t> indices;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    EXPECT_EQ(t.Draw(D3DPT_TRIANGLELIST, static_cast<UINT>(indices.size() / 3), v.data(), sizeof(ColorVertex),
                     kColorVertexFvf, static_cast<UINT>(v.size()), indices.data()),
              S_OK);
    return Pixels(t);
}

}  // namespace

// Flat shading and clipping add vertices while the primitives are assembled, which large
// draws do in chunks on the workers: every chunk must keep its own vertices. The smaller
// floor is binned on the calling thread and its tiles go to the workers.
TEST(TiledDraw, ClippedAndFlatShadedMeshIsTheSameOnAnyThreadCount)
{
    const struct {
        DWORD fill, shade;
        int cells;
    } cases[] = {{D3DFILL_SOLID, D3DSHADE_GOURAUD, 48}, {D3DFILL_SOLID, D3DSHADE_FLAT, 48},
                 {D3DFILL_WIREFRAME, D3DSHADE_GOURAUD, 48}, {D3DFILL_WIREFRAME, D3DSHADE_FLAT, 48},
                 {D3DFILL_SOLID, D3DSHADE_GOURAUD, 12}, {D3DFILL_WIREFRAME, D3DSHADE_FLAT, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << c.fill << " shade " << c.shade << " cells " << c.cells);
        const std::vector<uint32_t> one =
            SameOnMoreThreads([&](const char* threads) { return RenderFloor(threads, c.fill, c.shade, c.cells); });
        // The floor reaches the bottom corners (cut by the near plane) and the horizon.
        int drawn = 0;
        for (uint32_t p : one) drawn += p != 0xFF000000u;
        EXPECT_GT(drawn, c.fill == D3DFILL_SOLID ? kW * kH / 3 : kW * kH / 20);
        if (c.fill == D3DFILL_SOLID) {
            EXPECT_NE(one[static_cast<size_t>(kH - 1) * kW], 0xFF000000u);
            EXPECT_NE(one[static_cast<size_t>(kH - 1) * kW + kW - 1], 0xFF000000u);
        }
    }
}

// A few large triangles: blended on top of each other, pre-transformed (screen-linear rows)
// and in perspective (the per-fragment path). Smaller draws that cover much of the target
// are drawn in bands of rows on the workers.
TEST(TiledDraw, FewLargeTrianglesAreTheSameOnAnyThreadCount)
{
    auto overlapping = [](const char* threads) {
        const ThreadCount count(threads);
        TestTarget t(kW, kH);
        t.RenderState(D3DRS_ZENABLE) = FALSE;
        t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
        t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
        t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_ONE;
        t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_ONE;
        EXPECT_EQ(t.Clear(0xFF000000u), S_OK);
        const std::vector<TLVertex> v = {
            {-20.3f, -10.6f, 0.5f, 1.f, 0xFF302010u, 0.f, 0.f}, {330.7f, 15.2f, 0.5f, 1.f, 0xFF102030u, 0.f, 0.f},
            {40.1f, 230.9f, 0.5f, 1.f, 0xFF203010u, 0.f, 0.f},  {299.5f, -3.3f, 0.5f, 1.f, 0xFF051525u, 0.f, 0.f},
            {310.2f, 205.4f, 0.5f, 1.f, 0xFF251505u, 0.f, 0.f}, {-9.8f, 120.6f, 0.5f, 1.f, 0xFF152505u, 0.f, 0.f},
            {150.5f, 0.5f, 0.5f, 1.f, 0xFF404040u, 0.f, 0.f},   {0.5f, 199.5f, 0.5f, 1.f, 0xFF000000u, 0.f, 0.f},
            {299.5f, 199.5f, 0.5f, 1.f, 0xFF808080u, 0.f, 0.f}};
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 3, v, kTLVertexFvf), S_OK);
        return Pixels(t);
    };
    const struct {
        const char* name;
        std::function<std::vector<uint32_t>(const char*)> render;
    } cases[] = {
        {"pre-transformed, blended", overlapping},
        {"perspective, Gouraud", [](const char* th) { return RenderFloor(th, D3DFILL_SOLID, D3DSHADE_GOURAUD, 4); }},
        {"perspective, flat", [](const char* th) { return RenderFloor(th, D3DFILL_SOLID, D3DSHADE_FLAT, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> one = c.render("1");
        int drawn = 0;
        for (uint32_t p : one) drawn += p != 0xFF000000u;
        EXPECT_GT(drawn, kW * kH / 3);
        for (const char* threads : {"2", "7"}) {
            const std::vector<uint32_t> many = c.render(threads);
            EXPECT_EQ(Mismatches(one, many), 0) << threads << " threads";
        }
    }
}

// What the tiles' primitive lists keep follows the largest draw, not every tile's busiest
// draw ever: a run that looks at new parts of a scene must not keep growing.
TEST(TiledDraw, TileListsKeepNoMoreThanTheLargestDrawNeeds)
{
    const ThreadCount count("1");
    constexpr int kSide = 512, kTile = 64, kLines = 4096;
    TestTarget t(kSide, kSide);
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    // Every line of a draw inside one tile; draw after draw, tile after tile.
    auto drawInTile = [&](int tx, int ty) {
        std::vector<TLVertex> v;
        for (int i = 0; i < kLines; ++i) {
            const float x = tx * kTile + 8.f + i % 40, y = ty * kTile + 8.f + (i / 40) % 40;
            v.push_back({x, y, 0.5f, 1.f, 0xFFFFFFFFu, 0.f, 0.f});
            v.push_back({x + 4.f, y + 3.f, 0.5f, 1.f, 0xFFFFFFFFu, 0.f, 0.f});
        }
        EXPECT_EQ(t.DrawUP(D3DPT_LINELIST, kLines, v, kTLVertexFvf), S_OK);
    };
    drawInTile(0, 0);
    const size_t before = mallinfo2().uordblks;
    if (before == 0) GTEST_SKIP() << "the allocator does not report the heap in use";
    for (int ty = 0; ty < kSide / kTile; ++ty)
        for (int tx = 0; tx < kSide / kTile; ++tx) drawInTile(tx, ty);
    const size_t after = mallinfo2().uordblks;
    // A list per tile kept at its longest would hold 64 x 4096 indices, 1 MiB.
    EXPECT_LT(after, before + 128 * 1024) << "heap in use " << before << " -> " << after;
    EXPECT_EQ(t.Pixel(0 * kTile + 8, 0 * kTile + 8), 0xFFFFFFFFu);
    EXPECT_EQ(t.Pixel(7 * kTile + 8, 7 * kTile + 8), 0xFFFFFFFFu);
}

// The viewer's passes whose loops take whole rows and round their last group of four up:
// ONE, INVSRCALPHA over a depth buffer, and an alpha-tested, modulated texture. Tile edges
// cut those rows; the image must still be the one a single thread draws.
TEST(TiledDraw, RowsLoopsAreTheSameOnAnyThreadCount)
{
    auto render = [](const char* threads, bool textured) {
        const ThreadCount count(threads);
        TestTarget t(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D16);
        TestTexture tex(8, 8, D3DFMT_A4R4G4B4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) tex.Row(y)[x] = static_cast<uint8_t>(x * 53 + y * 29);
        t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
        t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
        if (textured) {
            t.SetTexture(tex.Get());
            t.StageState(0, D3DTSS_COLOROP) = D3DTOP_MODULATE;
            t.StageState(0, D3DTSS_ALPHAOP) = D3DTOP_MODULATE;
            t.RenderState(D3DRS_ZENABLE) = FALSE;
            t.RenderState(D3DRS_ALPHATESTENABLE) = TRUE;
            t.RenderState(D3DRS_ALPHAFUNC) = D3DCMP_GREATEREQUAL;
            t.RenderState(D3DRS_ALPHAREF) = 0x30;
            t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_SRCALPHA;
            t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
        } else {
            t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_ONE;
            t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_INVSRCALPHA;
        }
        EXPECT_EQ(t.Clear(0xFF406080u, 0.6f), S_OK);
        std::vector<TLVertex> v = JitteredGrid(0);
        for (size_t i = 0; i < v.size(); ++i) {
            v[i].color = static_cast<DWORD>((i * 37 % 256) << 24 | (i * 91 % 256) << 16 | (i * 13 % 256) << 8 | (i * 71 % 256));
            v[i].z = 0.3f + static_cast<float>(i % 7) * 0.1f;
            v[i].u = v[i].x / 37.f;
            v[i].v = v[i].y / 23.f;
        }
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v, kTLVertexFvf), S_OK);
        return Pixels(t);
    };
    for (const bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "modulated, alpha-tested" : "ONE, INVSRCALPHA over depth");
        const std::vector<uint32_t> one = SameOnMoreThreads([&](const char* threads) { return render(threads, textured); });
        int drawn = 0;
        for (uint32_t p : one) drawn += p != 0xFF406080u;
        EXPECT_GT(drawn, kW * kH / 3);
    }
}

// Triangles many tiles wide in one binned draw, with steep colours: loops that step their
// values from a span's start must start where tiles cut the rows even when one thread draws
// the triangles in one piece, blended (ONE, INVSRCALPHA) and in perspective.
TEST(TiledDraw, WideTrianglesAcrossTilesAreTheSameOnAnyThreadCount)
{
    // The general pixel stage: a filtered texture added to the colour, blended by colours.
    auto wide = [](const char* threads, bool general) {
        const ThreadCount count(threads);
        TestTarget t(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D16);
        TestTexture tex(16, 16, D3DFMT_A8R8G8B8);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) tex.Row(y)[x] = static_cast<uint8_t>(x * 29 + y * 71);
        t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
        t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
        t.RenderState(D3DRS_SRCBLEND) = general ? D3DBLEND_SRCCOLOR : D3DBLEND_ONE;
        t.RenderState(D3DRS_DESTBLEND) = general ? D3DBLEND_INVDESTCOLOR : D3DBLEND_INVSRCALPHA;
        if (general) {
            t.SetTexture(tex.Get());
            t.StageState(0, D3DTSS_COLOROP) = D3DTOP_ADD;
            t.StageState(0, D3DTSS_MAGFILTER) = D3DTEXF_LINEAR;
            t.StageState(0, D3DTSS_MINFILTER) = D3DTEXF_LINEAR;
        }
        EXPECT_EQ(t.Clear(0xFF406080u, 1.f), S_OK);
        std::vector<TLVertex> v;
        uint32_t seed = 12345;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (int i = 0; i < 120; ++i)
            for (int k = 0; k < 3; ++k) {
                const float x = static_cast<float>(next() % 1000) / 1000.f * (kW + 80) - 40.f;
                const float y = static_cast<float>(next() % 1000) / 1000.f * (kH + 60) - 30.f;
                v.push_back({x, y, 0.1f + 0.8f * static_cast<float>(next() % 100) / 100.f, 1.f, next(), x / 97.f, y / 61.f});
            }
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v, kTLVertexFvf), S_OK);
        return Pixels(t);
    };
    const struct {
        const char* name;
        std::function<std::vector<uint32_t>(const char*)> render;
    } cases[] = {
        {"ONE, INVSRCALPHA over depth", [&](const char* th) { return wide(th, false); }},
        {"general stage", [&](const char* th) { return wide(th, true); }},
        {"perspective, Gouraud", [](const char* th) { return RenderFloor(th, D3DFILL_SOLID, D3DSHADE_GOURAUD, 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SameOnMoreThreads(c.render);
    }
}
