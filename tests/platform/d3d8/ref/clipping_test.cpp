// Clipping against the near and far planes: the part of a triangle inside the view volume
// is drawn, exactly where rays through the pixel centres hit it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

constexpr int kSize = 64;
constexpr float kNear = 1.f, kFar = 10.f, kFov = 1.2f;

struct P {
    double x, y, z;
};

// Whether the ray from the eye (the view-space origin) through pixel (x, y) hits the
// triangle between the near and far planes; the margin leaves out pixels on the outline.
int RayHit(const P tri[3], int x, int y, double margin)
{
    const double t = std::tan(kFov / 2);
    const P d{(x - kSize / 2.0) / (kSize / 2.0) * t, (kSize / 2.0 - y) / (kSize / 2.0) * t, 1.0};
    auto sub = [](P a, P b) { return P{a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto cross = [](P a, P b) { return P{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    auto dot = [](P a, P b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const P e1 = sub(tri[1], tri[0]), e2 = sub(tri[2], tri[0]);
    const P h = cross(d, e2);
    const double det = dot(e1, h);
    if (std::fabs(det) < 1e-12) return 0;
    const P s = sub(P{0, 0, 0}, tri[0]);
    const double u = dot(s, h) / det;
    const P q = cross(s, e1);
    const double v = dot(d, q) / det;
    const double dist = dot(e2, q) / det;  // the hit's view-space z, since d.z = 1
    const double inside = std::min({u, v, 1 - u - v});
    const double depthInside = std::min(dist - kNear, kFar - dist);
    if (inside > margin && depthInside > margin * 10) return 1;
    if (inside < -margin || depthInside < -margin * 10) return -1;
    return 0;  // too close to an edge or a clip plane to say
}

void CheckAgainstRays(const P tri[3])
{
    TestTarget t(kSize, kSize);
    t.RenderState(D3DRS_LIGHTING) = FALSE;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    t.State().projection = PerspectiveFovLH(kFov, 1.f, kNear, kFar);
    ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
    std::vector<ColorVertex> v;
    for (int i = 0; i < 3; ++i)
        v.push_back({static_cast<float>(tri[i].x), static_cast<float>(tri[i].y), static_cast<float>(tri[i].z), 0xFFFFFFFFu});
    ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, v, kColorVertexFvf), S_OK);
    int drawn = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool lit = t.Pixel(x, y) == 0xFFFFFFFFu;
            drawn += lit;
            const int expected = RayHit(tri, x, y, 0.02);
            if (expected > 0) {
                EXPECT_TRUE(lit) << "missing pixel " << x << "," << y;
            } else if (expected < 0) {
                EXPECT_FALSE(lit) << "stray pixel " << x << "," << y;
            }
        }
    EXPECT_GT(drawn, 0);
}

}  // namespace

TEST(Clipping, TriangleCrossingTheNearPlaneKeepsItsVisiblePart)
{
    // One vertex behind the eye: unclipped, its projection would flip and smear the triangle.
    const P tri[3] = {{-2, -1, 4}, {2, -1, 4}, {0, -1, -3}};
    CheckAgainstRays(tri);
}

TEST(Clipping, TriangleReachingBetweenTheEyeAndTheNearPlaneIsCutThere)
{
    const P tri[3] = {{-0.3, -0.2, 0.4}, {0.3, -0.2, 0.4}, {0, 0.5, 3}};
    CheckAgainstRays(tri);
}

TEST(Clipping, TriangleCrossingTheFarPlaneStopsAtIt)
{
    const P tri[3] = {{-3, -2, 3}, {3, -2, 3}, {0, 2, 25}};
    CheckAgainstRays(tri);
}

TEST(Clipping, TriangleCrossingBothPlanesAndTheSides)
{
    const P tri[3] = {{-30, -1.5, 0.2}, {30, -1.5, 0.2}, {0, 1, 40}};
    CheckAgainstRays(tri);
}

TEST(Clipping, TriangleWhollyBehindTheEyeDrawsNothing)
{
    TestTarget t(kSize, kSize);
    t.RenderState(D3DRS_LIGHTING) = FALSE;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    t.State().projection = PerspectiveFovLH(kFov, 1.f, kNear, kFar);
    ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
    std::vector<ColorVertex> v = {{-2, -1, -4, 0xFFFFFFFFu}, {2, -1, -4, 0xFFFFFFFFu}, {0, 2, -2, 0xFFFFFFFFu}};
    ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, v, kColorVertexFvf), S_OK);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) ASSERT_EQ(t.Pixel(x, y), 0xFF000000u) << x << "," << y;
}
