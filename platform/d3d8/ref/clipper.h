// Clipping in homogeneous clip space against the near and far planes and the guard band
// (in screen space for pre-transformed vertices). Attributes are interpolated linearly.
#pragma once

#include "raster_vertex.h"

namespace d3d8ref {

constexpr int kMaxPolygon = 16;

struct PolygonVertex {
    ClipVertex v;
    bool edge;  // the edge from this vertex to the next is part of the original primitive
};

struct ClipSpace {
    bool pretransformed = false;
    float guardX = 1.f, guardY = 1.f;  // clip units, or pixels when pretransformed
};

// Returns the vertex count of the clipped polygon (0 when nothing is left).
int ClipTriangle(const ClipSpace& space, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                 PolygonVertex out[kMaxPolygon]);

// Clips the segment in place; false when nothing is left.
bool ClipSegment(const ClipSpace& space, ClipVertex& a, ClipVertex& b);

}  // namespace d3d8ref
