// Large draws are split into tiles and may run on several threads: the image must be the
// one a single thread draws, and tile borders must neither drop nor repeat a pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

constexpr int kW = 300, kH = 200;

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
    setenv("D3D8_REF_THREADS", threads, 1);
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
    std::vector<uint32_t> image;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) image.push_back(t.Pixel(x, y));
    unsetenv("D3D8_REF_THREADS");
    return image;
}

}  // namespace

TEST(TiledDraw, LargeMeshCoversEveryPixelOnceOnAnyThreadCount)
{
    const std::vector<uint32_t> one = Render("1", D3DFILL_SOLID);
    const std::vector<uint32_t> many = Render("7", D3DFILL_SOLID);
    ASSERT_EQ(one.size(), many.size());
    int mismatches = 0;
    for (size_t i = 0; i < one.size(); ++i) mismatches += one[i] != many[i];
    EXPECT_EQ(mismatches, 0);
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
    int mismatches = 0, drawn = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        mismatches += one[i] != many[i];
        drawn += one[i] != 0xFF000000u;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(drawn, kW * kH / 10);
}
