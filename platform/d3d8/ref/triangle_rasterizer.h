// Triangle rasterisation: fixed-point edge functions (8 sub-pixel bits), pixel centres at
// integer coordinates, the top-left fill rule, and spans handed to the pixel stage in
// batches with perspective-correct attribute planes.
#pragma once

#include "fragment_pipeline.h"
#include "raster_vertex.h"

namespace d3d8ref {

constexpr int kSubPixelBits = 8;

// Sign of the doubled screen area, positive for clockwise on screen (y down); 0 for
// triangles that cover no area at the rasteriser's precision.
int64_t FixedArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

class TriangleRasterizer {
public:
    // Draws the triangle whatever its winding; culling is the caller's.
    void Draw(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, FragmentPipeline& pixels);
};

// Whether the primitive needs per-pixel perspective division. Screen-linear interpolation
// differs from the perspective-correct value by at most (qmax / qmin - 1) * range / 2 for an
// attribute spanning `range`; it is used when that stays under half a colour step and an
// eighth of a texel.
bool NeedsPerspective(const ScreenVertex* const* v, int count, const int* attrs, int attrCount, float texWidth,
                      float texHeight);

}  // namespace d3d8ref
