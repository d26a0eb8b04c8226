// Clearing depth leaves stencil alone and the other way round, on every depth format, and a
// clear of target and depth together covers the same rectangle on both.
#include <gtest/gtest.h>

#include "raster_test_support.h"

using namespace reftest;

TEST(Clear, DepthAndStencilClearOnlyTheirOwnBits)
{
    // The two masks split the value DepthAt reads into depth and stencil bits. D24X4S4 and D24X8
    // leave bits in neither mask, so the first checks below mask the value rather than compare it
    // whole.
    const struct {
        D3DFORMAT format;
        uint32_t depthMask, stencilMask;
    } cases[] = {
        {D3DFMT_D16, 0xFFFFu, 0u},          {D3DFMT_D15S1, 0xFFFEu, 0x1u},
        {D3DFMT_D24S8, 0xFFFFFF00u, 0xFFu}, {D3DFMT_D24X8, 0xFFFFFF00u, 0u},
        {D3DFMT_D24X4S4, 0xFFFFFF00u, 0xFu}, {D3DFMT_D32, 0xFFFFFFFFu, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        TestTarget t(40, 30, D3DFMT_X8R8G8B8, c.format);
        d3d8ref::Pipeline pipeline;
        // Stencil is asked for only where the format has stencil bits. The value 0xFF is wider
        // than some of them: D15S1 keeps its single bit, so it reads back as 1.
        const DWORD both = D3DCLEAR_ZBUFFER | (c.stencilMask ? D3DCLEAR_STENCIL : 0);
        ASSERT_EQ(pipeline.Clear(t.State(), 0, nullptr, both, 0, 1.f, 0xFFu), S_OK);
        const uint32_t full = t.DepthAt(5, 5);
        EXPECT_EQ(full & c.depthMask, c.depthMask);
        EXPECT_EQ(full & c.stencilMask, c.stencilMask);

        // Depth only, in a rectangle: stencil stays, and outside the rectangle nothing moves.
        const D3DRECT rect = {10, 5, 30, 20};
        // The stencil argument is 0 but its flag is absent, so a clear that ignored the flags
        // would show as lost stencil bits. With depth 0 the whole word must then equal the stencil
        // mask, for example 0xFF on D24S8.
        ASSERT_EQ(pipeline.Clear(t.State(), 1, &rect, D3DCLEAR_ZBUFFER | D3DCLEAR_TARGET, 0xFF204060u, 0.f, 0), S_OK);
        EXPECT_EQ(t.DepthAt(12, 7), c.stencilMask) << "depth 0, stencil kept";
        EXPECT_EQ(t.DepthAt(29, 19), c.stencilMask);
        EXPECT_EQ(t.Pixel(12, 7), 0xFF204060u);
        EXPECT_EQ(t.Pixel(29, 19), 0xFF204060u);
        // One step beyond each side of the rectangle. The right and bottom bounds are exclusive,
        // so x 30 and y 20 lie outside while (29, 19) above is the last pixel inside.
        for (const auto& outside : {std::pair<int, int>{9, 7}, {30, 7}, {12, 4}, {12, 20}}) {
            EXPECT_EQ(t.DepthAt(outside.first, outside.second), full) << outside.first << "," << outside.second;
            EXPECT_NE(t.Pixel(outside.first, outside.second), 0xFF204060u) << outside.first << "," << outside.second;
        }
        if (!c.stencilMask) continue;
        // Stencil only: the depth just written stays.
        ASSERT_EQ(pipeline.Clear(t.State(), 0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0), S_OK);
        // Depth 0 from the rectangle and stencil 0 from this clear leave nothing set. The depth
        // argument of 1 has no flag; had it been used, this would read full depth. The next point
        // lies left of the rectangle and keeps its depth of 1.
        EXPECT_EQ(t.DepthAt(12, 7), 0u);
        EXPECT_EQ(t.DepthAt(5, 5), c.depthMask);
    }
}

TEST(Clear, LargeClearsFillExactlyTheirRectangleOnEveryRow)
{
    // Big enough that the rows are shared out in bands over the workers; the rectangles
    // start and end off the band edges.
    const struct {
        D3DFORMAT depth;
        D3DRECT rect;
        DWORD flags;
    } cases[] = {
        {D3DFMT_D24S8, {0, 0, 800, 600}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},
        {D3DFMT_D24S8, {3, 33, 797, 571}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},  // stencil kept
        {D3DFMT_D16, {1, 31, 799, 599}, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER},
        {D3DFMT_D16, {0, 17, 800, 583}, D3DCLEAR_TARGET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.depth << " rect " << c.rect.x1 << "," << c.rect.y1 << " "
                                        << c.rect.x2 << "," << c.rect.y2);
        TestTarget t(800, 600, D3DFMT_X8R8G8B8, c.depth);
        d3d8ref::Pipeline pipeline;
        const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (c.depth == D3DFMT_D24S8 ? D3DCLEAR_STENCIL : 0);
        ASSERT_EQ(pipeline.Clear(t.State(), 0, nullptr, all, 0xFF000000u, 1.f, 0x5Au), S_OK);
        const uint32_t before = t.DepthAt(0, 0);
        ASSERT_EQ(pipeline.Clear(t.State(), 1, &c.rect, c.flags, 0xFF123456u, 0.f, 0), S_OK);
        const uint32_t cleared = c.depth == D3DFMT_D24S8 ? 0x5Au : 0u;  // depth 0, stencil left
        // Both loops stop after five bad pixels, so a broken clear does not report up to 480000
        // failures.
        int wrong = 0;
        for (int y = 0; y < 600 && wrong < 5; ++y)
            for (int x = 0; x < 800 && wrong < 5; ++x) {
                const bool inside = x >= c.rect.x1 && x < c.rect.x2 && y >= c.rect.y1 && y < c.rect.y2;
                const uint32_t pixel = inside ? 0xFF123456u : 0xFF000000u;
                // The last case clears the target alone, so there the depth inside the rectangle
                // must keep its earlier value too.
                const uint32_t depth = inside && (c.flags & D3DCLEAR_ZBUFFER) ? cleared : before;
                if (t.Pixel(x, y) != pixel || t.DepthAt(x, y) != depth) {
                    ADD_FAILURE() << "at " << x << "," << y << " pixel " << std::hex << t.Pixel(x, y) << " depth "
                                  << t.DepthAt(x, y);
                    ++wrong;
                }
            }
    }
}
