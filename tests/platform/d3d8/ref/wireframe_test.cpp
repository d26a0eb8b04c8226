// Wireframe fill and line primitives: the edges and nothing else, no gaps along them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "raster_test_support.h"

using namespace reftest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Every vertex carries the same white, so interpolation along an edge cannot change the colour and
// Drawn can test for an exact match.
TLVertex At(float x, float y) { return TLVertex{x, y, 0.5f, 1.f, kWhite, 0.f, 0.f}; }

// Returns (x, y) pairs, column first. A pixel of any other value counts as undrawn, so the tests
// clear to opaque black before they draw.
std::set<std::pair<int, int>> Drawn(const TestTarget& t)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            if (t.Pixel(x, y) == kWhite) s.insert({x, y});
    return s;
}

// Projects the point onto the segment and clamps to its ends. Point (5, 3) against (0, 0)-(4, 0)
// gives t = 20 / 16 = 1.25, clamped to 1, so the distance is hypot(1, 3), about 3.16. The two ends
// must differ, or the division is 0 / 0.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// A right triangle on pixel centres, legs along the axes and a 45-degree hypotenuse: its
// edges are exactly these pixels.
TEST(Wireframe, RightTriangleDrawsExactlyItsEdges)
{
    TestTarget t(24, 24);
    t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
    std::vector<TLVertex> v = {At(4, 4), At(16, 4), At(4, 16)};
    ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, v, kTLVertexFvf), S_OK);
    std::set<std::pair<int, int>> expected;
    // Walks the three edges together: k = 5 adds (9, 4), (4, 9) and (11, 9). Each corner is
    // inserted twice and the set merges them, leaving 39 - 3 = 36 pixels.
    for (int k = 0; k <= 12; ++k) {
        expected.insert({4 + k, 4});
        expected.insert({4, 4 + k});
        expected.insert({16 - k, 4 + k});
    }
    EXPECT_EQ(Drawn(t), expected);
}

// Any triangle: every drawn pixel lies on an edge, and every column (or row) an edge crosses
// along its major axis has its pixel.
TEST(Wireframe, GeneralTriangleHasNoGapsAndNoInterior)
{
    const float tris[][6] = {{3.3f, 2.7f, 27.6f, 9.2f, 11.1f, 28.4f}, {28.f, 3.f, 30.f, 29.f, 2.f, 20.5f}};
    for (const auto& c : tris) {
        TestTarget t(32, 32);
        t.RenderState(D3DRS_FILLMODE) = D3DFILL_WIREFRAME;
        t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
        t.RenderState(D3DRS_ZENABLE) = FALSE;
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        std::vector<TLVertex> v = {At(c[0], c[1]), At(c[2], c[3]), At(c[4], c[5])};
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, v, kTLVertexFvf), S_OK);
        const auto drawn = Drawn(t);
        for (const auto& [x, y] : drawn) {
            double d = 1e9;
            for (int e = 0; e < 3; ++e) {
                const int f = (e + 1) % 3;
                d = std::min(d, DistanceToSegment(x, y, c[2 * e], c[2 * e + 1], c[2 * f], c[2 * f + 1]));
            }
            // The limit sits just above 0.707, half the diagonal of a pixel.
            EXPECT_LE(d, 0.72) << "pixel " << x << "," << y << " is off the edges";
        }
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            const double ax = c[2 * e], ay = c[2 * e + 1], bx = c[2 * f], by = c[2 * f + 1];
            const bool xMajor = std::fabs(bx - ax) >= std::fabs(by - ay);
            const double a0 = xMajor ? ax : ay, a1 = xMajor ? bx : by;
            // Leaves out the positions next to both ends, where corner rounding may decide. The
            // first edge runs from x = 3.3 to 27.6, so m goes from 5 to 26.
            for (int m = static_cast<int>(std::ceil(std::min(a0, a1))) + 1; m < std::floor(std::max(a0, a1)); ++m) {
                const double s = (m - a0) / (a1 - a0);
                // At m = 5 on that edge s is about 0.07 and minor about 3.16, so row 3 or row 4
                // will do. An edge running backwards works too, as both differences in s change
                // sign.
                const double minor = xMajor ? ay + s * (by - ay) : ax + s * (bx - ax);
                bool found = false;
                for (int k = static_cast<int>(std::floor(minor)); k <= static_cast<int>(std::ceil(minor)); ++k)
                    found |= drawn.count(xMajor ? std::make_pair(m, k) : std::make_pair(k, m)) > 0;
                EXPECT_TRUE(found) << "gap in edge " << e << " at " << m;
            }
        }
    }
}

TEST(Lines, LastPixelFollowsTheState)
{
    for (BOOL last : {TRUE, FALSE}) {
        TestTarget t(16, 8);
        t.RenderState(D3DRS_LASTPIXEL) = last;
        t.RenderState(D3DRS_ZENABLE) = FALSE;
        ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
        std::vector<TLVertex> v = {At(2, 3), At(10, 3)};
        ASSERT_EQ(t.DrawUP(D3DPT_LINELIST, 1, v, kTLVertexFvf), S_OK);
        std::set<std::pair<int, int>> expected;
        // With the last pixel on, x runs from 2 to 10, nine pixels; with it off the end point at
        // 10 is left out.
        for (int x = 2; x < (last ? 11 : 10); ++x) expected.insert({x, 3});
        EXPECT_EQ(Drawn(t), expected) << "last pixel " << last;
    }
}
