// Which pixels a triangle covers: centres at integer coordinates, the top-left rule on
// shared edges, culling by winding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "raster_test_support.h"
#include "span_kernels.h"
#include "triangle_rasterizer.h"

using namespace reftest;

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

void UseAdditiveBlend(TestTarget& t)
{
    t.RenderState(D3DRS_ZENABLE) = FALSE;
    t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
    t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
    t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_ONE;
    t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_ONE;
}

TLVertex At(double x, double y, DWORD color = 0xFF400000u)
{
    return TLVertex{static_cast<float>(x), static_cast<float>(y), 0.5f, 1.f, color, 0.f, 0.f};
}

struct FanCase {
    double cx, cy, radius, phase;
    int sides;
};

class SharedEdges : public ::testing::TestWithParam<FanCase> {};

}  // namespace

// A fan of triangles around a centre: every pixel centre inside the polygon is hit by
// exactly one triangle (one step of red); an edge shared by two triangles never hits twice.
TEST_P(SharedEdges, EveryInnerPixelIsHitExactlyOnce)
{
    const FanCase c = GetParam();
    TestTarget t(40, 40);
    UseAdditiveBlend(t);
    ASSERT_EQ(t.Clear(kBlack), S_OK);

    std::vector<double> px(c.sides), py(c.sides);
    for (int i = 0; i < c.sides; ++i) {
        const double a = c.phase + 2 * M_PI * i / c.sides;
        px[i] = c.cx + c.radius * std::cos(a);
        py[i] = c.cy + c.radius * std::sin(a);
    }
    std::vector<TLVertex> v;
    for (int i = 0; i < c.sides; ++i) {
        const int j = (i + 1) % c.sides;
        v.push_back(At(c.cx, c.cy));
        v.push_back(At(px[i], py[i]));
        v.push_back(At(px[j], py[j]));
    }
    ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, c.sides, v, kTLVertexFvf), S_OK);

    // Signed distance of a pixel centre from the outline (positive inside).
    auto inside = [&](double x, double y) {
        double d = 1e9;
        for (int i = 0; i < c.sides; ++i) {
            const int j = (i + 1) % c.sides;
            const double ex = px[j] - px[i], ey = py[j] - py[i];
            const double len = std::hypot(ex, ey);
            d = std::min(d, ((x - px[i]) * ey - (y - py[i]) * ex) / len * -1.0);
        }
        return d;
    };
    int inner = 0;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) {
            const int red = Channel(t.Pixel(x, y), 16);
            EXPECT_TRUE(red == 0 || red == 0x40) << "pixel " << x << "," << y << " hit " << red / 0x40 << " times";
            const double d = inside(x, y);
            if (d > 1e-3) {
                ++inner;
                EXPECT_EQ(red, 0x40) << "gap at " << x << "," << y;
            } else if (d < -1e-3) {
                EXPECT_EQ(red, 0) << "outside pixel " << x << "," << y << " drawn";
            }
        }
    EXPECT_GT(inner, 100);
}

INSTANTIATE_TEST_SUITE_P(Fans, SharedEdges,
                         ::testing::Values(FanCase{20.3, 19.7, 15.2, 0.1, 7},
                                           FanCase{20.0, 20.0, 16.0, 0.0, 4},    // edges through pixel centres
                                           FanCase{20.0, 20.0, 16.0, M_PI / 4, 8},
                                           FanCase{20.5, 20.5, 12.0, 0.0, 6},   // centres on half pixels
                                           FanCase{19.9, 20.1, 17.0, 1.3, 23}));

// A pre-transformed quad from (x0 - 0.5, y0 - 0.5) to (x1 - 0.5, y1 - 0.5) covers exactly the
// pixels x0..x1-1, y0..y1-1, each once.
TEST(PretransformedQuad, CoversExactlyItsPixels)
{
    struct Rect {
        int x0, y0, x1, y1;
    };
    for (const Rect r : {Rect{0, 0, 32, 24}, Rect{3, 5, 4, 6}, Rect{7, 2, 29, 3}, Rect{10, 10, 21, 23}, Rect{-4, -4, 5, 40}}) {
        TestTarget t(32, 24);
        UseAdditiveBlend(t);
        ASSERT_EQ(t.Clear(kBlack), S_OK);
        const double l = r.x0 - 0.5, tp = r.y0 - 0.5, rt = r.x1 - 0.5, b = r.y1 - 0.5;
        std::vector<TLVertex> v = {At(l, tp), At(rt, tp), At(l, b), At(rt, b)};
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLESTRIP, 2, v, kTLVertexFvf), S_OK);
        for (int y = 0; y < t.Height(); ++y)
            for (int x = 0; x < t.Width(); ++x) {
                const bool in = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                ASSERT_EQ(Channel(t.Pixel(x, y), 16), in ? 0x40 : 0)
                    << "rect " << r.x0 << "," << r.y0 << "-" << r.x1 << "," << r.y1 << " pixel " << x << "," << y;
            }
    }
}

TEST(Culling, FollowsWindingOnScreen)
{
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true}, {D3DCULL_CCW, true, true},
        {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false}, {D3DCULL_CW, false, true},
    };
    for (const Case& c : cases) {
        TestTarget t(16, 16);
        t.RenderState(D3DRS_CULLMODE) = c.cull;
        ASSERT_EQ(t.Clear(kBlack), S_OK);
        // Clockwise on screen, y pointing down: left-top, right-top, bottom.
        std::vector<TLVertex> v = {At(1, 1, 0xFFFFFFFFu), At(14, 1, 0xFFFFFFFFu), At(7, 14, 0xFFFFFFFFu)};
        if (!c.clockwise) std::swap(v[1], v[2]);
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, v, kTLVertexFvf), S_OK);
        EXPECT_EQ(t.Pixel(7, 5) == 0xFFFFFFFFu, c.drawn) << "cull " << c.cull << " clockwise " << c.clockwise;
    }
}

// Random triangles, snapped to the rasteriser's 1/256 pixel, against the definition: a pixel
// is covered when its centre passes all three edge functions, an edge's own points counting
// only on top and left edges. Flat tops and bottoms, vertices on pixel centres, slivers and
// triangles reaching past the target all occur; each is drawn alone, both windings.
TEST(Coverage, RandomTrianglesMatchTheEdgeFunctions)
{
    constexpr int kW = 48, kH = 40;
    constexpr int64_t kOne = 256;
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    TestTarget t(kW, kH);
    UseAdditiveBlend(t);
    int covered = 0;
    for (int n = 0; n < 600; ++n) {
        int64_t X[3], Y[3];
        for (int i = 0; i < 3; ++i) {
            X[i] = next((kW + 8) * kOne) - 4 * kOne;
            Y[i] = next((kH + 8) * kOne) - 4 * kOne;
            if (n % 4 == 1) X[i] &= ~(kOne - 1), Y[i] &= ~(kOne - 1);  // on pixel centres
        }
        if (n % 3 == 0) Y[1] = Y[n % 2 == 0 ? 0 : 2];  // a horizontal edge
        if (n % 7 == 0) X[2] = X[0] + next(3) - 1;     // a near-vertical sliver
        std::vector<TLVertex> v;
        for (int i = 0; i < 3; ++i) v.push_back(At(static_cast<double>(X[i]) / kOne, static_cast<double>(Y[i]) / kOne));
        if (n % 2) std::swap(v[1], v[2]);
        ASSERT_EQ(t.Clear(kBlack), S_OK);
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, 1, v, kTLVertexFvf), S_OK);

        int64_t area = (Y[2] - Y[0]) * (X[1] - X[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        if (area < 0) {
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
            area = -area;
        }
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px) {
                bool inside = area != 0;
                for (int i = 0; i < 3 && inside; ++i) {
                    const int j = (i + 1) % 3;
                    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
                    const int64_t e = (py * kOne - Y[i]) * dx - (px * kOne - X[i]) * dy;
                    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                    inside = e > 0 || (e == 0 && topLeft);
                }
                covered += inside;
                ASSERT_EQ(Channel(t.Pixel(px, py), 16), inside ? 0x40 : 0)
                    << "triangle " << n << " (" << X[0] << "," << Y[0] << ") (" << X[1] << "," << Y[1] << ") (" << X[2]
                    << "," << Y[2] << ") pixel " << px << "," << py;
            }
    }
    EXPECT_GT(covered, 600 * 50);
}

// Many small triangles in one draw, so that they are binned and each is drawn once per
// 64-pixel tile its box touches, against the edge functions. Sizes run from a pixel to past
// 64 pixels (a long sliver) and positions cross tile edges and the target's. Additive colour
// counts the hits through the span path; plain colour, one per triangle, through the row
// path, where each pixel must hold the last triangle that covers it.
namespace {

struct ManySmallCase {
    const char* name;
    bool additive;
    int maxSize;  // in pixels
    uint32_t seed;
};

void PrintTo(const ManySmallCase& c, std::ostream* os) { *os << c.name; }

class ManySmallTriangles : public ::testing::TestWithParam<ManySmallCase> {};

struct FixedTriangle {
    int64_t X[3], Y[3];
};

bool Covers(FixedTriangle f, int px, int py)
{
    constexpr int64_t kOne = 256;
    const int64_t area = (f.Y[2] - f.Y[0]) * (f.X[1] - f.X[0]) - (f.X[2] - f.X[0]) * (f.Y[1] - f.Y[0]);
    if (area == 0) return false;
    if (area < 0) std::swap(f.X[1], f.X[2]), std::swap(f.Y[1], f.Y[2]);
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const int64_t dx = f.X[j] - f.X[i], dy = f.Y[j] - f.Y[i];
        const int64_t e = (py * kOne - f.Y[i]) * dx - (px * kOne - f.X[i]) * dy;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (!(e > 0 || (e == 0 && topLeft))) return false;
    }
    return true;
}

uint32_t ColorOf(int n) { return 0xFF000000u | (static_cast<uint32_t>(n + 1) * 0x9E37u & 0xFFFFFFu); }

}  // namespace

TEST_P(ManySmallTriangles, MatchTheEdgeFunctionsInEveryTile)
{
    const ManySmallCase c = GetParam();
    constexpr int kW = 200, kH = 150, kCount = 400;
    constexpr int64_t kOne = 256;
    uint32_t seed = c.seed;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    std::vector<FixedTriangle> tris(kCount);
    std::vector<TLVertex> v;
    for (int n = 0; n < kCount; ++n) {
        FixedTriangle& f = tris[n];
        const int size = 1 + next(c.maxSize) + (n % 9 == 0 ? 56 : 0);  // some past the 64-pixel mark
        const int64_t ox = next((kW + 8) * kOne) - 4 * kOne, oy = next((kH + 8) * kOne) - 4 * kOne;
        for (int i = 0; i < 3; ++i) {
            f.X[i] = ox + next(size * kOne);
            f.Y[i] = oy + next(size * kOne);
            if (n % 4 == 1) f.X[i] &= ~(kOne - 1), f.Y[i] &= ~(kOne - 1);  // on pixel centres
        }
        if (n % 3 == 0) f.Y[1] = f.Y[n % 2 == 0 ? 0 : 2];  // a horizontal edge
        if (n % 7 == 0) f.X[2] = f.X[0] + next(3) - 1;     // a near-vertical sliver
        if (n % 11 == 0) f.Y[2] = f.Y[0] + next(3) - 1;    // a near-horizontal sliver
        const DWORD color = c.additive ? 0xFF080000u : ColorOf(n);
        for (int i = 0; i < 3; ++i)
            v.push_back(TLVertex{static_cast<float>(static_cast<double>(f.X[i]) / kOne),
                                 static_cast<float>(static_cast<double>(f.Y[i]) / kOne), 0.5f, 1.f, color, 0.f, 0.f});
        if (n % 2) std::swap(v[v.size() - 1], v[v.size() - 2]);
    }
    std::vector<uint32_t> expected(kW * kH);
    int covered = 0;
    for (int py = 0; py < kH; ++py)
        for (int px = 0; px < kW; ++px) {
            int hits = 0, last = -1;
            for (int n = 0; n < kCount; ++n)
                if (Covers(tris[n], px, py)) ++hits, last = n;
            covered += hits > 0;
            expected[py * kW + px] = c.additive ? 0xFF000000u | static_cast<uint32_t>(std::min(255, 8 * hits)) << 16
                                                : (last < 0 ? kBlack : ColorOf(last));
        }
    EXPECT_GT(covered, kW * kH / 10);

    // The rows of small triangles come from four-pixel or eight-pixel registers.
    for (bool avx2 : {false, true}) {
        if (avx2 && !d3d8ref::Avx2Supported()) continue;
        d3d8ref::SetAvx2KernelsEnabled(avx2);
        TestTarget t(kW, kH);
        t.RenderState(D3DRS_ZENABLE) = FALSE;
        t.RenderState(D3DRS_CULLMODE) = D3DCULL_NONE;
        if (c.additive) {
            t.RenderState(D3DRS_ALPHABLENDENABLE) = TRUE;
            t.RenderState(D3DRS_SRCBLEND) = D3DBLEND_ONE;
            t.RenderState(D3DRS_DESTBLEND) = D3DBLEND_ONE;
        }
        ASSERT_EQ(t.Clear(kBlack), S_OK);
        ASSERT_EQ(t.DrawUP(D3DPT_TRIANGLELIST, kCount, v, kTLVertexFvf), S_OK);
        d3d8ref::SetAvx2KernelsEnabled(true);
        int failures = 0;
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px)
                if (t.Pixel(px, py) != expected[py * kW + px] && ++failures <= 10)
                    ADD_FAILURE() << (avx2 ? "AVX2" : "SSE2") << " pixel " << px << "," << py << " is " << std::hex
                                  << t.Pixel(px, py) << ", expected " << expected[py * kW + px];
        EXPECT_EQ(failures, 0) << (avx2 ? "AVX2" : "SSE2");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ManySmallTriangles,
                         ::testing::Values(ManySmallCase{"TinyCounted", true, 5, 1u},
                                           ManySmallCase{"SmallCounted", true, 18, 2u},
                                           ManySmallCase{"MediumCounted", true, 40, 3u},
                                           ManySmallCase{"TinyLastWins", false, 5, 4u},
                                           ManySmallCase{"SmallLastWins", false, 18, 5u},
                                           ManySmallCase{"MediumLastWins", false, 40, 6u}),
                         [](const ::testing::TestParamInfo<ManySmallCase>& info) { return info.param.name; });

// The snapped area against the rounding rule written out one coordinate at a time: half a
// step rounds away from zero, and NaN, infinities and far-off values go to the bound.
namespace {

int64_t SnapOne(float v)
{
    float f = v * 256.f;
    f = f > -1.0e9f && f < 1.0e9f ? f : (f >= 1.0e9f ? 1.0e9f : -1.0e9f);
    return static_cast<int64_t>(f >= 0.f ? f + 0.5f : f - 0.5f);
}

d3d8ref::ScreenVertex ScreenAt(float x, float y)
{
    d3d8ref::ScreenVertex v;
    v.x = x;
    v.y = y;
    v.z = 0.5f;
    v.rhw = 1.f;
    for (float& a : v.attr) a = 0.f;
    return v;
}

}  // namespace

TEST(FixedArea, SnapsEachCoordinateByTheRoundingRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float special[] = {0.f, -0.f, 1.5f / 256, -1.5f / 256, 0.5f / 256, -0.5f / 256, 2.5f / 256, -2.5f / 256,
                             0.49f / 256, 3.9e6f, -3.9e6f, 1e8f, -1e8f, nan, inf, -inf, 799.998f, 12.3456f};
    uint32_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const int n = sizeof special / sizeof special[0];
    for (int k = 0; k < 3000; ++k) {
        float c[6];
        for (float& f : c)
            f = next() % 3 == 0 ? special[next() % n] : static_cast<float>(static_cast<int>(next() % 400000) - 100000) / 97.f;
        const d3d8ref::ScreenVertex a = ScreenAt(c[0], c[1]), b = ScreenAt(c[2], c[3]), d = ScreenAt(c[4], c[5]);
        const int64_t x0 = SnapOne(c[0]), y0 = SnapOne(c[1]), x1 = SnapOne(c[2]), y1 = SnapOne(c[3]);
        const int64_t x2 = SnapOne(c[4]), y2 = SnapOne(c[5]);
        ASSERT_EQ(d3d8ref::FixedArea(a, b, d), (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0))
            << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " " << c[4] << "," << c[5];
    }
}

// The perspective decision against the rule written out attribute by attribute, with equal,
// zero, negative and NaN depths, NaN and far-apart colours, and each set of attributes the
// rasterisers ask about.
TEST(NeedsPerspective, FollowsTheBoundOnEveryAttribute)
{
    auto reference = [](const d3d8ref::ScreenVertex* const* v, int count, const int* attrs, int attrCount, float tw,
                        float th) {
        float lo = v[0]->rhw, hi = v[0]->rhw;
        for (int i = 1; i < count; ++i) lo = std::min(lo, v[i]->rhw), hi = std::max(hi, v[i]->rhw);
        if (!(lo > 0.f)) return true;
        const float ratio = hi / lo - 1.f;
        if (ratio <= 1e-6f) return false;
        for (int k = 0; k < attrCount; ++k) {
            const int a = attrs[k];
            float amin = v[0]->attr[a], amax = v[0]->attr[a];
            for (int i = 1; i < count; ++i) amin = std::min(amin, v[i]->attr[a]), amax = std::max(amax, v[i]->attr[a]);
            const float scale = a >= d3d8ref::kAttrTex0 ? ((a - d3d8ref::kAttrTex0) % 2 == 0 ? tw : th) * 4.f : 1.f;
            if (!(ratio * (amax - amin) * scale <= 1.f)) return true;
        }
        return false;
    };
    const int colours[] = {0, 1, 2, 3};
    const int specular[] = {0, 1, 2, 3, 4, 5, 6};
    const int textured[] = {0, 1, 2, 3, 8, 9};
    const int texOnly[] = {8, 9};
    struct AttrSet {
        const int* attrs;
        int count;
    } sets[] = {{colours, 4}, {specular, 7}, {textured, 6}, {texOnly, 2}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[] = {1.f, 1.0000001f, 0.5f, 0.25f, 0.f, -1.f, nan, 0.999f};
    const float values[] = {0.f, 255.f, 128.f, 128.001f, 128.01f, 128.1f, 129.f, nan, 0.5f, 0.52f};
    uint32_t seed = 7;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    int perspective = 0, linear = 0;
    for (int k = 0; k < 4000; ++k) {
        d3d8ref::ScreenVertex s[3];
        for (auto& v : s) {
            v = ScreenAt(0.f, 0.f);
            v.rhw = depths[next(8)];
            for (float& a : v.attr) a = next(4) == 0 ? values[next(10)] : 128.f;
        }
        const d3d8ref::ScreenVertex* v[3] = {&s[0], &s[1], &s[2]};
        const AttrSet& set = sets[next(4)];
        const int count = 2 + static_cast<int>(next(2));
        const float tw = static_cast<float>(1 << next(9)), th = static_cast<float>(1 << next(9));
        const bool expected = reference(v, count, set.attrs, set.count, tw, th);
        ASSERT_EQ(d3d8ref::NeedsPerspective(v, count, set.attrs, set.count, tw, th), expected) << "case " << k;
        (expected ? perspective : linear) += 1;
    }
    EXPECT_GT(perspective, 400);
    EXPECT_GT(linear, 400);
}
