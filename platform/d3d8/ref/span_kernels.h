// Fused pixel loops for the states the viewer draws most: Gouraud colour, no texture, no
// alpha test, an optional classic alpha blend, a 32-bit target and an optional depth
// test (LESS or LESSEQUAL). One template instance per state combination keeps every
// decision out of the per-pixel loop.
#pragma once

#include <algorithm>
#include <cstdint>

#include "blend_math.h"
#include "fragment_pipeline.h"

namespace d3d8ref {

struct FastTarget {
    uint8_t* color = nullptr;
    int colorPitch = 0;
    uint8_t* depth = nullptr;
    int depthPitch = 0;
    DepthLayout depthLayout;
    const Surface* texture = nullptr;  // for the textured loops
    BlendSetup blend{};                // for the blend spans
    uint32_t destAlpha = 0;            // ORed into what is read back: 0xFF000000 where the target has no alpha
    DWORD alphaFunc = D3DCMP_ALWAYS;   // for the modulated spans
    uint32_t alphaRef = 0;
    // Right edge of the pixels this thread may touch (the tile's), for the rows loops' last
    // group of four, which rewrites pixels past the row's end unchanged.
    int clipRight = 0;
    // Rows [rowLo, rowHi) the line loops may write, when `rowWindow`: a band of lines drawn in
    // pieces keeps the whole's clip rectangle, which is where its lines start, and writes its
    // own rows only.
    bool rowWindow = false;
    int rowLo = 0, rowHi = 0;
};

// The fragments of a call: a contiguous span (xs null) or a list of pixels.
struct FragmentRun {
    int count;
    int x0, y0;
    const int* xs;
    const int* ys;
    const uint8_t* mask;
};

struct FastKernelKey {
    int depthBytes;   // 0 (no depth test), 2 or 4
    int depthShift;   // 0 or 8
    DWORD zFunc;      // D3DCMP_LESS or D3DCMP_LESSEQUAL
    bool zWrite;
    bool blend;       // SRCALPHA, INVSRCALPHA, ADD
    bool contiguous;
};

// Null when no fused loop covers the combination.
FastKernel FindFastKernel(const FastKernelKey& key);

// Family::Of<bytes, shift, lessEqual, zWrite>() for a key's depth format, compare function
// and write: the fused loops are instantiated for each; null for a format none covers.
template <class Family, class Key>
auto PickByDepth(const Key& k) -> decltype(Family::template Of<0, 0, true, false>())
{
    if (k.depthBytes == 0) return Family::template Of<0, 0, true, false>();
    const bool le = k.zFunc == D3DCMP_LESSEQUAL;
    auto byCompare = [&]<int kBytes, int kShift>() {
        if (le) return k.zWrite ? Family::template Of<kBytes, kShift, true, true>() : Family::template Of<kBytes, kShift, true, false>();
        return k.zWrite ? Family::template Of<kBytes, kShift, false, true>() : Family::template Of<kBytes, kShift, false, false>();
    };
    if (k.depthBytes == 2 && k.depthShift == 0) return byCompare.template operator()<2, 0>();
    if (k.depthBytes == 4 && k.depthShift == 8) return byCompare.template operator()<4, 8>();
    if (k.depthBytes == 4 && k.depthShift == 0) return byCompare.template operator()<4, 0>();
    return nullptr;
}

// Screen-linear triangles whole: values at pixel (x, y) are v + vdx * (x - originX) +
// vdy * (y - originY), colours 16.16 (with the rounding half added), depth 16.16 of the
// integer depth.
struct FixedPlanes {
    int originX, originY;
    int64_t color[4], colorDx[4], colorDy[4];
    int64_t depth, depthDx, depthDy;
};
struct RowRange {
    int y, left, right;  // right inclusive; empty when right < left
};
using FastRowsKernel = void (*)(const FastTarget& target, const FixedPlanes& planes, const RowRange* rows, int count);
FastRowsKernel FindFastRowsKernel(const FastKernelKey& key);
// Whether this processor runs the eight-pixel (AVX2) rows loops; tests turn them off to
// compare them with the four-pixel loops, which every x86-64 processor runs.
bool Avx2Supported();
void SetAvx2KernelsEnabled(bool enabled);
bool Avx2KernelsEnabled();  // supported and not turned off
// The same for the sixteen-pixel (AVX-512) rows loops, which turning AVX2 off turns off too.
bool Avx512Supported();
void SetAvx512KernelsEnabled(bool enabled);
bool Avx512KernelsEnabled();
// Tests turn the four-pixel loops (rows, perspective segments, textured runs) off to
// compare them with the one-pixel loops.
void SetSimdKernelsEnabled(bool enabled);
bool SimdKernelsEnabled();

// Screen-linear lines whole: one pixel per major-axis step from (major0, minor of the first
// step), the minor coordinate in 16.16; the first `skip` steps (before the clip) and pixels
// whose minor falls outside [minorLo, minorHi] are skipped.
struct LineRun {
    int count;
    int skip;
    bool xMajor;
    int major0, dir;
    int64_t minor, minorStep;
    int minorLo, minorHi;
    int32_t color[4], colorStep[4];  // 16.16 with the rounding half added
    // Depth at the first pixel is depthBase + depthGrad * depthAt in double, depthGrad * dir a
    // step; the loop, which knows the format, takes them to 16.16 of the integer depth.
    float depthBase, depthGrad, depthAt;
};
using FastLineKernel = void (*)(const FastTarget& target, const LineRun& line);
FastLineKernel FindFastLineKernel(const FastKernelKey& key);
// The same loops with the line's set-up from its ends (line_setup.h) in one call.
DiffuseLineKernel FindDiffuseLineKernel(const FastKernelKey& key);
// One batch of up to kBatchSize steps of a perspective-correct line of diffuse colour, with the
// values the general stage would start the batch from (Interpolants of the steps 0..count-1):
// pixels whose minor coordinate (the 16.16 sum's whole part) falls outside [minorLo, minorHi]
// are skipped. Gives the bytes of the per-fragment path's pixel lists.
struct PerspectiveLineRun {
    int count;
    int skip;  // steps before the clip
    int span;  // steps of the batch up to the line's own end: where its segments end
    bool xMajor;
    int major0, dir;
    int64_t minor, minorStep;
    int minorLo, minorHi;
    float z0, dz, q0, dq;
    float a0[4], da[4];  // diffuse times rhw, and rhw in q
};
using PerspectiveLineKernelFn = void (*)(const FastTarget& target, const PerspectiveLineRun& line);
PerspectiveLineKernelFn FindPerspectiveLineKernel(const FastKernelKey& key);
// Tests turn the line loops off to compare them with the general per-fragment path.
void SetFastLinesEnabled(bool enabled);

// Textured loops: stage 0 modulates a point-sampled, wrapped texture of one level with
// the diffuse colour (alpha modulated or the texture's), no depth test, no alpha test,
// screen-linear coordinates, an optional classic alpha blend. The font's quads.
struct TexturedKernelKey {
    D3DFORMAT textureFormat;
    bool blend;
    bool alphaModulate;
};
FastKernel FindTexturedKernel(const TexturedKernelKey& key);

// Depth along a run in 16.16 fixed point of the format's integer depth, shared by every
// path so that the same pixel gets the same depth whichever loop draws it.
struct DepthStepper {
    int64_t start, step;
    uint32_t maxDepth;
    DepthStepper(const DepthLayout& layout, float z0, float dz, bool haveStep = false, int64_t fixedStep = 0)
        : start(StartOf(layout, z0)), step(haveStep ? fixedStep : StepOf(layout, dz)), maxDepth(layout.maxDepth)
    {
    }
    // Depth beyond [-4, 4] is clamped anyway; the bound keeps the conversions defined.
    static double Tame(float v) { return v > -4.f && v < 4.f ? v : (v >= 4.f ? 4.0 : -4.0); }
    static int64_t StartOf(const DepthLayout& layout, float z0)
    {
        return static_cast<int64_t>(Tame(z0) * (static_cast<double>(layout.maxDepth) * 65536.0) + 32768.0);
    }
    static int64_t StepOf(const DepthLayout& layout, float dz)
    {
        return static_cast<int64_t>(Tame(dz) * (static_cast<double>(layout.maxDepth) * 65536.0));
    }
    uint32_t At(int i) const
    {
        const int64_t v = (start + step * i) >> 16;
        return v < 0 ? 0u : (v > maxDepth ? maxDepth : static_cast<uint32_t>(v));
    }
};

// A triangle's float planes as the rasteriser holds them: values at vertex 0 (x0, y0) and
// their steps along x and y (attributes times rhw and q = rhw when perspective). The rows
// loops cut each row into the spans the rasteriser would hand over one at a time and start
// each from the same float sums, so they give the span loops' bytes.
struct SpanPlanes {
    double x0, y0;
    float z, zdx, zdy;
    float q, qdx, qdy;
    float a[kAttrCount], adx[kAttrCount], ady[kAttrCount];  // only the attributes the pixel stage reads
    bool perspective;
};
using SpanRowsKernel = void (*)(const FastTarget& target, const SpanPlanes& planes, const RowRange* rows, int count);

// v + vdx * rx + vdy * ry in the rasteriser's order of operations.
inline float PlaneAt(float v, float dx, float dy, float rx, float ry) { return v + dx * rx + dy * ry; }

// f(x, y, n, rx, ry) for every span of the rows, cut as the rasteriser cuts them: at most
// kBatchSize pixels, rx and ry the span start's offsets from vertex 0.
template <class F>
inline void ForEachSpan(const SpanPlanes& p, const RowRange* rows, int count, F&& f)
{
    for (int k = 0; k < count; ++k) {
        const RowRange& row = rows[k];
        const float ry = static_cast<float>(row.y - p.y0);
        for (int x = row.left; x <= row.right; x += kBatchSize)
            f(x, row.y, std::min(kBatchSize, row.right - x + 1), static_cast<float>(x - p.x0), ry);
    }
}

// The fused loops' rows for perspective-correct triangles (screen-linear ones take the
// fixed-point rows loops).
SpanRowsKernel FindPerspectiveRowsKernel(const FastKernelKey& key);
// The textured loops' rows, for screen-linear triangles.
SpanRowsKernel FindTexturedRowsKernel(const TexturedKernelKey& key);
// Tests turn the rows loops of every span loop off (the Find functions return null) to
// compare them with the span loops called span by span.
void SetSpanRowsEnabled(bool enabled);
bool SpanRowsEnabled();

}  // namespace d3d8ref
