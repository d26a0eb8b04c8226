// Wild input: huge, tiny, non-finite and behind-the-eye coordinates must neither crash
// nor write outside the surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

// The image itself is not compared; the test asks for S_OK from each draw and zero padding
// afterwards.
TEST(Robustness, WildCoordinatesStayInsideTheSurfaces)
{
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(1234);
    const float specials[] = {0.f, -0.f, 1e-30f, -1e-30f, 1e30f, -1e30f, 3e5f, -3e5f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    // About one value in five is a special; the rest are spread evenly over the range.
    auto wild = [&](float scale) {
        if (rng() % 5 == 0) return specials[rng() % (sizeof specials / sizeof specials[0])];
        return std::uniform_real_distribution<float>(-scale, scale)(rng);
    };
    for (DWORD fill : {DWORD(D3DFILL_SOLID), DWORD(D3DFILL_WIREFRAME), DWORD(D3DFILL_POINT)}) {
        TestTarget t(48, 40, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
        t.RenderState(D3DRS_FILLMODE) = fill;
        // Without culling, triangles of either winding reach the rasteriser.
        t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
        t.RenderState(D3DRS_LIGHTING) = FALSE;
        // The near plane is at 0.1 while z runs to either side of zero, so many primitives cross
        // it or lie behind the eye.
        t.State().projection = PerspectiveFovLH(1.f, 1.2f, 0.1f, 50.f);
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        std::vector<ColorVertex> v;
        std::vector<TLVertex> tl;
        for (int i = 0; i < 600; ++i) {
            v.push_back({wild(20.f), wild(20.f), wild(30.f), 0xFFFFFFFFu});
            tl.push_back({wild(200.f), wild(200.f), wild(2.f), wild(3.f), 0xFFFFFFFFu, wild(4.f), wild(4.f)});
        }
        // The counts use all 600 vertices: 200 x 3, 599 + 1, 598 + 2 and 600 points.
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 200, v, kColorVertexFvf), S_OK);
        EXPECT_EQ(t.DrawUP(D3DPT_LINESTRIP, 599, v, kColorVertexFvf), S_OK);
        // Pre-transformed vertices skip the projection, so wild positions and rhw arrive as given.
        EXPECT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 598, tl, kTLVertexFvf), S_OK);
        EXPECT_EQ(t.DrawUP(D3DPT_POINTLIST, 600, tl, kTLVertexFvf), S_OK);
        EXPECT_TRUE(t.RowPaddingUntouched()) << "fill " << fill;
    }
}
