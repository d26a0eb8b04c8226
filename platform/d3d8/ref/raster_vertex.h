// Vertices between the stages: after vertex processing (clip space) and after the
// viewport transform (screen space). Colours are 0..255, alpha included.
#pragma once

#include <cstdint>

namespace d3d8ref {

constexpr int kAttrDiffuse = 0;   // r g b a
constexpr int kAttrSpecular = 4;  // r g b, then an unused slot
constexpr int kAttrTex0 = 8;      // u v for stage 0
constexpr int kAttrTex1 = 10;     // u v for stage 1
constexpr int kAttrCount = 12;

// Clip-code bits. The view-volume bits decide trivial rejection; clipping is only done
// against near, far and the guard band, so the rasteriser's fixed point cannot overflow.
enum : uint32_t {
    kClipLeft = 1u << 0,
    kClipRight = 1u << 1,
    kClipBottom = 1u << 2,
    kClipTop = 1u << 3,
    kClipNear = 1u << 4,
    kClipFar = 1u << 5,
    kGuardLeft = 1u << 8,
    kGuardRight = 1u << 9,
    kGuardBottom = 1u << 10,
    kGuardTop = 1u << 11,
    kNonFinite = 1u << 12,  // a coordinate is NaN or infinite: the primitive is dropped
    kMustClip = kClipNear | kClipFar | kGuardLeft | kGuardRight | kGuardBottom | kGuardTop,
};

// pos is clip space (x, y, z, w); for pre-transformed vertices it is screen space
// (x, y, z, rhw) already.
struct ClipVertex {
    float pos[4];
    float attr[kAttrCount];
    uint32_t clipCode;
};

struct ScreenVertex {
    // Left uninitialised: the pipeline resizes its vertex pool on every draw, and the slots
    // of vertices that need clipping are never read.
    ScreenVertex() {}
    float x, y, z, rhw;
    float attr[kAttrCount];
};

}  // namespace d3d8ref
