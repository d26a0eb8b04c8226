// Lines and points: one pixel per step along the major axis, pixel centres at integer
// coordinates, the minor axis rounded to the nearest centre. Wireframe edges come
// through here too, which is the fast path for wireframe fill.
#pragma once

#include "fragment_pipeline.h"
#include "raster_vertex.h"

namespace d3d8ref {

struct LineGeometry;

class LineRasterizer {
public:
    // The pixels whose major-axis centre lies in [start, end), plus the end pixel when
    // lastPixel is set.
    void DrawLine(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels);
    void DrawPoint(const ScreenVertex& a, FragmentPipeline& pixels);

private:
    // Any states, one batch of fragments at a time; kept out of line so that the common
    // case's frame stays small.
    [[gnu::noinline]] void DrawGeneral(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels);
    // Depth and rhw at the line's start (its end a) and their gradients along the major axis.
    struct PerspectiveStarts {
        float z, zGrad, q, qGrad;
    };
    // Perspective-correct diffuse lines, a batch a call to the pixel stage's line loop.
    void DrawPerspectiveBatches(const LineGeometry& g, const float* base, const float* grad, const PerspectiveStarts& s,
                                const Interpolants& in, int minorLo, int minorHi, FragmentPipeline& pixels);

    FragmentBatch m_batch;
};

}  // namespace d3d8ref
