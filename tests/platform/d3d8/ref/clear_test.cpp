// Clearing depth leaves stencil alone and the other way round, on every depth format, and a
// clear of target and depth together covers the same rectangle on both.
#include <gtest/gtest.h>

#include "raster_test_support.h"

using namespace reftest;

TEST(Clear, DepthAndStencilClearOnlyTheirOwnBits)
{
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
        const DWORD both = D3DCLEAR_ZBUFFER | (c.stencilMask ? D3DCLEAR_STENCIL : 0);
        ASSERT_EQ(pipeline.Clear(t.State(), 0, nullptr, both, 0, 1.f, 0xFFu), S_OK);
        const uint32_t full = t.DepthAt(5, 5);
        EXPECT_EQ(full & c.depthMask, c.depthMask);
        EXPECT_EQ(full & c.stencilMask, c.stencilMask);

        // Depth only, in a rectangle: stencil stays, and outside the rectangle nothing moves.
        const D3DRECT rect = {10, 5, 30, 20};
        ASSERT_EQ(pipeline.Clear(t.State(), 1, &rect, D3DCLEAR_ZBUFFER | D3DCLEAR_TARGET, 0xFF204060u, 0.f, 0), S_OK);
        EXPECT_EQ(t.DepthAt(12, 7), c.stencilMask) << "depth 0, stencil kept";
        EXPECT_EQ(t.DepthAt(29, 19), c.stencilMask);
        EXPECT_EQ(t.Pixel(12, 7), 0xFF204060u);
        EXPECT_EQ(t.Pixel(29, 19), 0xFF204060u);
        for (const auto& outside : {std::pair<int, int>{9, 7}, {30, 7}, {12, 4}, {12, 20}}) {
            EXPECT_EQ(t.DepthAt(outside.first, outside.second), full) << outside.first << "," << outside.second;
            EXPECT_NE(t.Pixel(outside.first, outside.second), 0xFF204060u) << outside.first << "," << outside.second;
        }
        if (!c.stencilMask) continue;
        // Stencil only: the depth just written stays.
        ASSERT_EQ(pipeline.Clear(t.State(), 0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0), S_OK);
        EXPECT_EQ(t.DepthAt(12, 7), 0u);
        EXPECT_EQ(t.DepthAt(5, 5), c.depthMask);
    }
}
