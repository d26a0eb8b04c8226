// Wireframe fill and line primitives: the edges and nothing else, no gaps along them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "raster_test_support.h"
#include "span_kernels.h"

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

namespace {

struct PlacedLine {
    float x0, y0, x1, y1;
};

// The pixels a line must light on a w x h target, from the rule itself: every pixel centre m
// on the major axis from the start (included) to the end (included only with the last pixel),
// the minor coordinate rounded to the nearest centre. The lines below keep their minor
// positions a quarter or an eighth of a pixel off the rounding points.
std::set<std::pair<int, int>> ModelPixels(const PlacedLine& l, bool lastPixel, int w, int h)
{
    const bool xMajor = std::fabs(l.x1 - l.x0) >= std::fabs(l.y1 - l.y0);
    const double s = xMajor ? l.x0 : l.y0, e = xMajor ? l.x1 : l.y1;
    const double n0 = xMajor ? l.y0 : l.x0, n1 = xMajor ? l.y1 : l.x1;
    std::set<std::pair<int, int>> out;
    for (int m = -300; m <= 300; ++m) {
        const bool forward = e > s;
        const bool in = forward ? (m >= s && (m < e || (lastPixel && m <= e))) : (m <= s && (m > e || (lastPixel && m >= e)));
        if (!in) continue;
        const int minor = static_cast<int>(std::floor(n0 + (m - s) * (n1 - n0) / (e - s) + 0.5));
        const int x = xMajor ? m : minor, y = xMajor ? minor : m;
        if (x >= 0 && x < w && y >= 0 && y < h) out.insert({x, y});
    }
    return out;
}

}  // namespace

// Where a line's pixels start and stop when the target's sides or the 64-pixel tiles of a
// binned draw cut it, in both directions of both axes. The fast and general line paths share
// this placement, so comparing them with each other cannot see it go wrong.
TEST(Lines, CutLinesLightTheRulesPixels)
{
    constexpr int kW = 160, kH = 100;
    const PlacedLine lines[] = {
        {10.f, 70.25f, 150.f, 70.25f},   {150.f, 70.25f, 10.f, 70.25f},    // across two tile edges
        {-20.f, 30.25f, 180.f, 30.25f},  {180.f, 30.25f, -20.f, 30.25f},   // past both sides
        {63.25f, -10.f, 63.25f, 120.f},  {128.25f, 95.f, 128.25f, 5.f},    // on a tile's last column, past top and bottom
        {0.f, 60.125f, 160.f, 100.125f}, {160.f, 100.125f, 0.f, 60.125f},  // shallow, out through the bottom
        {30.f, 40.25f, 110.f, 120.25f},  {110.f, 120.25f, 30.f, 40.25f},   // 45 degrees through the bottom
        {60.25f, -20.f, 100.25f, 60.f},  {100.25f, 60.f, 60.25f, -20.f},   // steep, in through the top
        {20.5f, 10.25f, 90.5f, 10.25f},  {90.5f, 12.25f, 20.5f, 12.25f},   // ends between centres
        {64.f, 63.25f, 128.f, 63.25f},   {128.f, 65.25f, 64.f, 65.25f},    // ends on tile edges
    };
    const std::pair<int, int> pad{2, 2};  // where the padding of a binned draw lands
    for (BOOL last : {FALSE, TRUE})
        for (bool binned : {false, true})
            for (const PlacedLine& l : lines) {
                SCOPED_TRACE(testing::Message() << "line " << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1
                                                << " last pixel " << last << " binned " << binned);
                TestTarget t(kW, kH);
                t.RenderState(D3DRS_LASTPIXEL) = last;
                t.RenderState(D3DRS_ZENABLE) = FALSE;
                ASSERT_EQ(t.Clear(0xFF000000u), S_OK);
                std::vector<TLVertex> v = {At(l.x0, l.y0), At(l.x1, l.y1)};
                // Enough lines of no length (a point at most) to make the draw a binned one.
                if (binned)
                    for (int i = 0; i < 120; ++i) v.insert(v.end(), {At(2.f, 2.f), At(2.f, 2.f)});
                ASSERT_EQ(t.DrawUP(D3DPT_LINELIST, static_cast<UINT>(v.size() / 2), v, kTLVertexFvf), S_OK);
                auto drawn = Drawn(t);
                drawn.erase(pad);
                const auto expected = ModelPixels(l, last != FALSE, kW, kH);
                EXPECT_GT(expected.size(), 20u);
                EXPECT_EQ(drawn, expected);
            }
}

// Where a clip (a tile, a band, the viewport) cuts a line decides which of its pixels are
// drawn, never where they lie or what they hold: long lines with colour and depth, drawn
// whole and again through viewports that cut them at columns and rows off any tile edge.
TEST(Lines, PixelsDoNotDependOnTheClip)
{
    constexpr int kW = 160, kH = 100;
    auto render = [&](bool perspective, bool fast, const std::vector<D3DVIEWPORT8>& viewports) {
        d3d8ref::SetFastLinesEnabled(fast);
        TestTarget t(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D24S8);
        t.RenderState(D3DRS_ZFUNC) = D3DCMP_LESSEQUAL;
        EXPECT_EQ(t.Clear(0xFF000000u, 1.f), S_OK);
        std::vector<TLVertex> v;
        const float ends[][4] = {{-30.3f, 7.6f, 190.2f, 93.1f}, {150.7f, -12.4f, 3.3f, 110.8f}, {2.1f, 50.4f, 158.6f, 47.2f},
                                 {79.6f, 98.7f, 81.2f, 1.3f},   {-5.5f, 95.5f, 170.5f, 12.5f}, {140.2f, 60.9f, 10.4f, 20.1f}};
        for (const auto& e : ends) {
            v.push_back({e[0], e[1], 0.2f, 1.f, 0xFF10F020u, 0.f, 0.f});
            v.push_back({e[2], e[3], 0.8f, perspective ? 0.1f : 1.f, 0xFFF01080u, 0.f, 0.f});
        }
        for (const D3DVIEWPORT8& vp : viewports) {
            t.State().viewport = vp;
            EXPECT_EQ(t.DrawUP(D3DPT_LINELIST, static_cast<UINT>(v.size() / 2), v, kTLVertexFvf), S_OK);
        }
        d3d8ref::SetFastLinesEnabled(true);
        std::vector<uint32_t> image;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) image.push_back(t.Pixel(x, y));
        return image;
    };
    const std::vector<D3DVIEWPORT8> whole = {{0, 0, kW, kH, 0.f, 1.f}};
    const std::vector<D3DVIEWPORT8> cut = {{0, 0, 37, 29, 0.f, 1.f},   {37, 0, 64, 29, 0.f, 1.f},  {101, 0, 59, 29, 0.f, 1.f},
                                           {0, 29, 37, 71, 0.f, 1.f},  {37, 29, 64, 71, 0.f, 1.f}, {101, 29, 59, 71, 0.f, 1.f}};
    for (const bool perspective : {false, true})
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(testing::Message() << (perspective ? "perspective" : "screen-linear") << (fast ? ", line loops" : ", per fragment"));
            const std::vector<uint32_t> one = render(perspective, fast, whole), pieces = render(perspective, fast, cut);
            int drawn = 0, differing = 0;
            for (size_t i = 0; i < one.size(); ++i) {
                drawn += one[i] != 0xFF000000u;
                differing += one[i] != pieces[i];
            }
            EXPECT_GT(drawn, 600);
            EXPECT_EQ(differing, 0);
        }
}
