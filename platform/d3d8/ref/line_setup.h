// Where a line's pixels lie and the values its steps start from, shared by the line paths of
// line_rasterizer.cpp and the fused line loops so that every path places the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include <emmintrin.h>

#include "ref_common.h"
#include "raster_vertex.h"
#include "span_kernels.h"

namespace d3d8ref {

static_assert(sizeof(PixelRect) == 4 * sizeof(int), "MeasureLine reads a clip rectangle as four lanes");

// Where a line's pixels lie: the major axis, its direction, the first and last pixel centre
// along it inside the clip rectangle, and the values the steps are taken from.
struct LineGeometry {
    bool xMajor;
    int dir, first, last;
    int start, end;  // the line's own first and last pixels, before the clip: where its steps are counted
    int minorLo, minorHi;  // the clip rectangle's on the minor axis, inclusive
    float major0, minor0, dMajor, slope, inv;
    float rhwLo, rhwRatio;  // the smaller rhw of the ends, and the larger over it less one
};

enum class LineShape { kNone, kPoint, kLine };

// Every line path places its pixels from this, so all of them agree. The four end coordinates
// go through one register: tamed, ordered major then minor, both divisions in one.
// Inlined into both callers so that the geometry stays in registers on the common path.
[[gnu::always_inline]] inline LineShape MeasureLine(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, const PixelRect& clip,
                             LineGeometry* g)
{
    const __m128 ends = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&a.x))),
                                     reinterpret_cast<const __m64*>(&b.x));  // ax ay bx by
    // Tame, in the same comparisons: max(v, lo) takes lo for NaN.
    const __m128 p = _mm_min_ps(_mm_max_ps(ends, _mm_set1_ps(-1.0e7f)), _mm_set1_ps(1.0e7f));
    const __m128 d = _mm_sub_ps(_mm_movehl_ps(p, p), p);  // dx dy
    const __m128 ad = _mm_and_ps(d, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    // |dx| >= |dy| as a mask in every lane, without a trip through an integer register (the
    // tamed ends are finite, so the comparison is ordered).
    const __m128 pickLane = _mm_cmpge_ps(ad, _mm_shuffle_ps(ad, ad, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 pick = _mm_shuffle_ps(pickLane, pickLane, 0);
    const bool xMajor = _mm_movemask_ps(pickLane) & 1;
    const __m128 swapped = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 mm = _mm_or_ps(_mm_and_ps(pick, p), _mm_andnot_ps(pick, swapped));  // major0 minor0 major1 minor1
    const __m128 delta = _mm_sub_ps(_mm_movehl_ps(mm, mm), mm);                     // dMajor dMinor
    const float dMajor = _mm_cvtss_f32(delta);
    if (dMajor == 0.f) return lastPixel ? LineShape::kPoint : LineShape::kNone;
    // The axes and the direction are as likely one way as the other along a wireframe, so they
    // pick values by masks rather than by branches: back, all ones when walking towards -major.
    const int back = -static_cast<int>(dMajor < 0.f);
    const int dir = 1 | back;
    // slope = dMinor / dMajor, inv = 1 / dMajor and the ends' rhw ratio, each rounded as the
    // scalar division. std::min(x, y) is y < x ? y : x, which is minss(y, x); likewise for max.
    const __m128 rhwA = _mm_load_ss(&a.rhw), rhwB = _mm_load_ss(&b.rhw);
    const __m128 rhwLo = _mm_min_ss(rhwB, rhwA), rhwHi = _mm_max_ss(rhwB, rhwA);
    const __m128 q = _mm_div_ps(_mm_movelh_ps(_mm_unpacklo_ps(_mm_shuffle_ps(delta, delta, _MM_SHUFFLE(1, 1, 1, 1)),
                                                              _mm_set_ss(1.f)),
                                              rhwHi),
                                _mm_movelh_ps(_mm_shuffle_ps(delta, delta, 0), rhwLo));
    // Walking towards -major is walking towards +major on the negated axis, where the first
    // pixel is a ceiling and the last a floor (or the ceiling less one without the last pixel).
    const __m128 flip = _mm_castsi128_ps(_mm_set1_epi32(back & static_cast<int>(0x80000000u)));
    const __m128 w = _mm_xor_ps(_mm_shuffle_ps(mm, mm, _MM_SHUFFLE(2, 0, 2, 0)), flip);  // dir * (major0 major1 ...)
    const __m128i wi = _mm_cvttps_epi32(w);
    const __m128 wf = _mm_cvtepi32_ps(wi);
    const __m128i ceil = _mm_sub_epi32(wi, _mm_castps_si128(_mm_cmplt_ps(wf, w)));
    const __m128i floor = _mm_add_epi32(wi, _mm_castps_si128(_mm_cmpgt_ps(wf, w)));
    int f = _mm_cvtsi128_si32(ceil);
    int l = lastPixel ? _mm_cvtsi128_si32(_mm_shuffle_epi32(floor, 1)) : _mm_cvtsi128_si32(_mm_shuffle_epi32(ceil, 1)) - 1;
    // The clip rectangle as major lo, minor lo, major hi, minor hi (the highs exclusive).
    const __m128i rect = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&clip));  // left top right bottom
    const __m128i axes = _mm_castps_si128(pick);
    const __m128i bounds = _mm_or_si128(_mm_and_si128(axes, rect),
                                        _mm_andnot_si128(axes, _mm_shuffle_epi32(rect, _MM_SHUFFLE(2, 3, 0, 1))));
    const int lo = _mm_cvtsi128_si32(bounds), hi = _mm_cvtsi128_si32(_mm_shuffle_epi32(bounds, 2)) - 1;
    const int start = f;
    f = std::max(f, (lo & ~back) | (-hi & back));
    const int end = l;
    l = std::min(l, (hi & ~back) | (-lo & back));
    if (f > l) return LineShape::kNone;
    g->xMajor = xMajor;
    g->dir = dir;
    g->first = f * dir;
    g->start = start * dir;
    g->end = end * dir;
    g->last = l * dir;
    g->minorLo = _mm_cvtsi128_si32(_mm_shuffle_epi32(bounds, 1));
    g->minorHi = _mm_cvtsi128_si32(_mm_shuffle_epi32(bounds, 3)) - 1;
    g->major0 = _mm_cvtss_f32(mm);
    g->minor0 = _mm_cvtss_f32(_mm_shuffle_ps(mm, mm, _MM_SHUFFLE(1, 1, 1, 1)));
    g->dMajor = dMajor;
    g->slope = _mm_cvtss_f32(q);
    g->inv = _mm_cvtss_f32(_mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)));
    g->rhwLo = _mm_cvtss_f32(rhwLo);
    g->rhwRatio = _mm_cvtss_f32(_mm_movehl_ps(q, q)) - 1.f;
    return LineShape::kLine;
}

// Steps of a line counted from its own first pixel: up to the clip's last pixel, before the
// clip's first one, and up to the line's own last pixel.
inline int StepsToLast(const LineGeometry& g) { return (g.last - g.start) * g.dir + 1; }
inline int SkippedSteps(const LineGeometry& g) { return (g.first - g.start) * g.dir; }
inline int StepsToEnd(const LineGeometry& g) { return (g.end - g.start) * g.dir + 1; }

// A run from the line's own first pixel, its 16.16 minor position rounded down exactly, whose
// steps before the clip's first pixel are skipped: the same steps wherever a clip cuts it.
[[gnu::always_inline]] inline LineRun StartLineRun(const LineGeometry& g)
{
    LineRun run;
    run.count = StepsToLast(g);
    run.skip = SkippedSteps(g);
    run.xMajor = g.xMajor;
    run.major0 = g.start;
    run.dir = g.dir;
    const double minorStart = (g.minor0 + (static_cast<double>(g.start) - g.major0) * g.slope + 0.5) * 65536.0;
    run.minor = static_cast<int64_t>(minorStart);
    run.minor -= static_cast<double>(run.minor) > minorStart;
    // slope * dir * 65536 is exact, and truncation is symmetric: the sign may come last.
    const int64_t step = static_cast<int64_t>(static_cast<double>(g.slope) * 65536.0);
    const int64_t back = g.dir >> 1;  // all ones for -1
    run.minorStep = (step ^ back) - back;
    run.minorLo = g.minorLo;
    run.minorHi = g.minorHi;
    return run;
}


// Lines longer than a batch start again every kBatchSize steps from their own first pixel, as
// the per-fragment batches do: the piece of steps [k0, k0 + kBatchSize), whose geometry gives
// the run of those steps, its skipped ones those before the clip.
inline LineGeometry LinePiece(const LineGeometry& g, int k0)
{
    LineGeometry piece = g;
    piece.start = g.start + k0 * g.dir;
    piece.first = g.start + std::max(SkippedSteps(g), k0) * g.dir;
    piece.last = g.start + (std::min(StepsToLast(g), k0 + kBatchSize) - 1) * g.dir;
    return piece;
}

// The first of a line's pieces (or batches) that has any steps past the clip's first pixel.
inline int FirstPiece(const LineGeometry& g) { return SkippedSteps(g) / kBatchSize * kBatchSize; }

// The general path's set-up (line_rasterizer.cpp) for the common case: diffuse colour only, no
// perspective. Each value comes from the same operations in the same order, so that the pixels
// match bit for bit, four colours to a register. False when the line needs perspective.
[[gnu::always_inline]] inline bool ScreenLinearLineRun(const ScreenVertex& a, const ScreenVertex& b, const LineGeometry& g,
                                                       LineRun* out)
{
    const __m128 ca = _mm_loadu_ps(a.attr + kAttrDiffuse), cb = _mm_loadu_ps(b.attr + kAttrDiffuse);
    if (!(g.rhwLo > 0.f)) return false;
    const float ratio = g.rhwRatio;
    if (!(ratio <= 1e-6f)) {
        const __m128 range = _mm_sub_ps(_mm_max_ps(cb, ca), _mm_min_ps(cb, ca));
        const __m128 ok = _mm_cmple_ps(_mm_mul_ps(_mm_set1_ps(ratio), range), _mm_set1_ps(1.f));
        if (_mm_movemask_ps(ok) != 0xF) return false;
    }
    const float inv = g.inv;
    const int dir = g.dir;
    const float t = static_cast<float>(g.start) - g.major0;
    const __m128 grad = _mm_mul_ps(_mm_sub_ps(cb, ca), _mm_set1_ps(inv));
    const __m128 step = _mm_mul_ps(_mm_mul_ps(grad, _mm_set1_ps(static_cast<float>(dir))), _mm_set1_ps(65536.f));
    // NaN and steps out of range become 0, as in PrepareSteps.
    const __m128 stepOk = _mm_and_ps(_mm_cmpgt_ps(step, _mm_set1_ps(-1.6e7f)), _mm_cmplt_ps(step, _mm_set1_ps(1.6e7f)));
    // max then min: v > 0 ? (v < 255 ? v : 255) : 0, NaN to 0.
    const __m128 v = _mm_add_ps(ca, _mm_mul_ps(grad, _mm_set1_ps(t)));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));

    LineRun& run = *out;
    run = StartLineRun(g);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.color),
                     _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(65536.f))), _mm_set1_epi32(0x8000)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.colorStep),
                     _mm_and_si128(_mm_cvttps_epi32(step), _mm_castps_si128(stepOk)));
    run.depthBase = a.z;
    run.depthGrad = (b.z - a.z) * inv;
    run.depthAt = t;
    return true;
}

}  // namespace d3d8ref
