#include "line_rasterizer.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "span_kernels.h"
#include "triangle_rasterizer.h"

namespace d3d8ref {

// Where a line's pixels lie: the major axis, its direction, the first and last pixel centre
// along it inside the clip rectangle, and the values the steps are taken from.
struct LineGeometry {
    bool xMajor;
    int dir, first, last;
    float major0, minor0, dMajor, slope, inv;
    float rhwLo, rhwRatio;  // the smaller rhw of the ends, and the larger over it less one
};

namespace {

void AttributeList(const FragmentPipeline& pixels, int* attrs, int* count)
{
    int n = 0;
    for (int c = 0; c < 4; ++c) attrs[n++] = kAttrDiffuse + c;
    if (pixels.UsesSpecular())
        for (int c = 0; c < 3; ++c) attrs[n++] = kAttrSpecular + c;
    if (pixels.UsesTexture(0))
        for (int c = 0; c < 2; ++c) attrs[n++] = kAttrTex0 + c;
    *count = n;
}

// Screen coordinates far past any surface are beyond the guard band already; clamp
// them so the float-to-int conversions below stay defined.
inline float Tame(float v) { return v > -1.0e7f && v < 1.0e7f ? v : (v >= 1.0e7f ? 1.0e7f : -1.0e7f); }

inline int FloorToInt(float v)
{
    const int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

enum class LineShape { kNone, kPoint, kLine };

// Every line path places its pixels from this, so all of them agree. The four end coordinates
// go through one register: tamed, ordered major then minor, both divisions in one.
// Inlined into both callers so that the geometry stays in registers on the common path.
[[gnu::always_inline]] inline LineShape Measure(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, const PixelRect& clip,
                         LineGeometry* g)
{
    const __m128 ends = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&a.x))),
                                     reinterpret_cast<const __m64*>(&b.x));  // ax ay bx by
    // Tame, in the same comparisons: max(v, lo) takes lo for NaN.
    const __m128 p = _mm_min_ps(_mm_max_ps(ends, _mm_set1_ps(-1.0e7f)), _mm_set1_ps(1.0e7f));
    const __m128 d = _mm_sub_ps(_mm_movehl_ps(p, p), p);  // dx dy
    const __m128 ad = _mm_and_ps(d, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const bool xMajor = _mm_comige_ss(ad, _mm_shuffle_ps(ad, ad, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 pick = _mm_castsi128_ps(_mm_set1_epi32(xMajor ? -1 : 0));
    const __m128 swapped = _mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 mm = _mm_or_ps(_mm_and_ps(pick, p), _mm_andnot_ps(pick, swapped));  // major0 minor0 major1 minor1
    const __m128 delta = _mm_sub_ps(_mm_movehl_ps(mm, mm), mm);                     // dMajor dMinor
    const float dMajor = _mm_cvtss_f32(delta);
    if (dMajor == 0.f) return lastPixel ? LineShape::kPoint : LineShape::kNone;
    const int dir = dMajor > 0.f ? 1 : -1;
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
    const __m128 flip = _mm_castsi128_ps(_mm_set1_epi32(dir > 0 ? 0 : static_cast<int>(0x80000000u)));
    const __m128 w = _mm_xor_ps(_mm_shuffle_ps(mm, mm, _MM_SHUFFLE(2, 0, 2, 0)), flip);  // dir * (major0 major1 ...)
    const __m128i wi = _mm_cvttps_epi32(w);
    const __m128 wf = _mm_cvtepi32_ps(wi);
    const __m128i ceil = _mm_sub_epi32(wi, _mm_castps_si128(_mm_cmplt_ps(wf, w)));
    const __m128i floor = _mm_add_epi32(wi, _mm_castps_si128(_mm_cmpgt_ps(wf, w)));
    int f = _mm_cvtsi128_si32(ceil);
    int l = lastPixel ? _mm_cvtsi128_si32(_mm_shuffle_epi32(floor, 1)) : _mm_cvtsi128_si32(_mm_shuffle_epi32(ceil, 1)) - 1;
    const int lo = xMajor ? clip.left : clip.top, hi = (xMajor ? clip.right : clip.bottom) - 1;
    f = std::max(f, dir > 0 ? lo : -hi);
    l = std::min(l, dir > 0 ? hi : -lo);
    if (f > l) return LineShape::kNone;
    g->xMajor = xMajor;
    g->dir = dir;
    g->first = f * dir;
    g->last = l * dir;
    g->major0 = _mm_cvtss_f32(mm);
    g->minor0 = _mm_cvtss_f32(_mm_shuffle_ps(mm, mm, _MM_SHUFFLE(1, 1, 1, 1)));
    g->dMajor = dMajor;
    g->slope = _mm_cvtss_f32(q);
    g->inv = _mm_cvtss_f32(_mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 1, 1, 1)));
    g->rhwLo = _mm_cvtss_f32(rhwLo);
    g->rhwRatio = _mm_cvtss_f32(_mm_movehl_ps(q, q)) - 1.f;
    return LineShape::kLine;
}

// A run from the geometry's first pixel, its 16.16 minor position rounded down exactly.
[[gnu::always_inline]] inline LineRun StartRun(const LineGeometry& g, const PixelRect& clip)
{
    LineRun run;
    run.count = (g.last - g.first) * g.dir + 1;
    run.xMajor = g.xMajor;
    run.major0 = g.first;
    run.dir = g.dir;
    const double minorStart = (g.minor0 + (static_cast<double>(g.first) - g.major0) * g.slope + 0.5) * 65536.0;
    run.minor = static_cast<int64_t>(minorStart);
    run.minor -= static_cast<double>(run.minor) > minorStart;
    // slope * dir * 65536 is exact, and truncation is symmetric: the sign may come last.
    const int64_t step = static_cast<int64_t>(static_cast<double>(g.slope) * 65536.0);
    run.minorStep = g.dir > 0 ? step : -step;
    run.minorLo = g.xMajor ? clip.top : clip.left;
    run.minorHi = (g.xMajor ? clip.bottom : clip.right) - 1;
    return run;
}

}  // namespace

// The set-up of the general path below for the common case (diffuse colour only, no
// perspective), each value computed with the same operations in the same order so that the
// pixels match bit for bit, four colours to a register. False when the line needs
// perspective.
inline bool LineRasterizer::DrawScreenLinear(const ScreenVertex& a, const ScreenVertex& b, const LineGeometry& g,
                                             const PixelRect& clip, FragmentPipeline& pixels)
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
    const float t = static_cast<float>(g.first) - g.major0;
    const __m128 grad = _mm_mul_ps(_mm_sub_ps(cb, ca), _mm_set1_ps(inv));
    const __m128 step = _mm_mul_ps(_mm_mul_ps(grad, _mm_set1_ps(static_cast<float>(dir))), _mm_set1_ps(65536.f));
    // NaN and steps out of range become 0, as in PrepareSteps.
    const __m128 stepOk = _mm_and_ps(_mm_cmpgt_ps(step, _mm_set1_ps(-1.6e7f)), _mm_cmplt_ps(step, _mm_set1_ps(1.6e7f)));
    // max then min: v > 0 ? (v < 255 ? v : 255) : 0, NaN to 0.
    const __m128 v = _mm_add_ps(ca, _mm_mul_ps(grad, _mm_set1_ps(t)));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));

    LineRun run = StartRun(g, clip);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.color),
                     _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(65536.f))), _mm_set1_epi32(0x8000)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.colorStep),
                     _mm_and_si128(_mm_cvttps_epi32(step), _mm_castps_si128(stepOk)));
    run.depthBase = a.z;
    run.depthGrad = (b.z - a.z) * inv;
    run.depthAt = t;
    pixels.DrawLineRun(run);
    return true;
}

void LineRasterizer::DrawLine(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels)
{
    const PixelRect clip = pixels.ClipRect();
    LineGeometry g;
    switch (Measure(a, b, lastPixel, clip, &g)) {
    case LineShape::kNone: return;
    case LineShape::kPoint: DrawPoint(b, pixels); return;
    case LineShape::kLine: break;
    }
    if (pixels.HasDiffuseLinePath() && DrawScreenLinear(a, b, g, clip, pixels))
        return;
    DrawGeneral(a, b, lastPixel, pixels);
}

void LineRasterizer::DrawGeneral(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels)
{
    const PixelRect clip = pixels.ClipRect();
    LineGeometry g;
    if (Measure(a, b, lastPixel, clip, &g) != LineShape::kLine) return;
    int attrs[kAttrCount];
    int attrCount = 0;
    AttributeList(pixels, attrs, &attrCount);
    int tw = 1, th = 1;
    if (pixels.UsesTexture(0)) pixels.TextureSize(&tw, &th);
    const ScreenVertex* ends[2] = {&a, &b};
    const bool perspective = NeedsPerspective(ends, 2, attrs, attrCount, static_cast<float>(tw), static_cast<float>(th));
    const float qa = perspective ? a.rhw : 1.f, qb = perspective ? b.rhw : 1.f;
    // Values per unit of the major axis; the batch steps by dir units per fragment.
    const float inv = g.inv;
    const int dir = g.dir, first = g.first, last = g.last;
    const float major0 = g.major0, minor0 = g.minor0, slope = g.slope;
    const bool xMajor = g.xMajor;
    Interpolants in;
    in.perspective = perspective;
    float base[kAttrCount], grad[kAttrCount];
    for (int k = 0; k < attrCount; ++k) {
        const int i = attrs[k];
        const float fa = a.attr[i] * qa, fb = b.attr[i] * qb;
        base[i] = fa;
        grad[i] = (fb - fa) * inv;
        in.da[i] = grad[i] * dir;
    }
    // The diffuse steps again, the same products in one register: PrepareSteps reads the four
    // at once, and a load that spans four separate stores waits for them to reach the cache.
    const __m128 fa = _mm_mul_ps(_mm_loadu_ps(a.attr + kAttrDiffuse), _mm_set1_ps(qa));
    const __m128 fb = _mm_mul_ps(_mm_loadu_ps(b.attr + kAttrDiffuse), _mm_set1_ps(qb));
    _mm_storeu_ps(in.da + kAttrDiffuse,
                  _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(fb, fa), _mm_set1_ps(inv)), _mm_set1_ps(static_cast<float>(dir))));
    const float zGrad = (b.z - a.z) * inv, qGrad = (qb - qa) * inv;
    in.dz = zGrad * dir;
    in.dq = qGrad * dir;
    pixels.PrepareSteps(in);

    const int count = (last - first) * dir + 1;
    if (!perspective && pixels.HasLinePath()) {
        const float t = static_cast<float>(first) - major0;
        LineRun run = StartRun(g, clip);
        for (int c = 0; c < 4; ++c) {
            const float v = base[kAttrDiffuse + c] + grad[kAttrDiffuse + c] * t;
            const float clamped = v > 0.f ? (v < 255.f ? v : 255.f) : 0.f;
            run.color[c] = static_cast<int32_t>(clamped * 65536.f) + 0x8000;
            run.colorStep[c] = in.colorStep[c];
        }
        run.depthBase = a.z;
        run.depthGrad = zGrad;
        run.depthAt = t;
        pixels.DrawLineRun(run);
        return;
    }
    const int minorLo = xMajor ? clip.top : clip.left;
    const int minorHi = (xMajor ? clip.bottom : clip.right) - 1;
    FragmentBatch& batch = m_batch;
    batch.contiguous = false;
    for (int start = 0; start < count; start += kBatchSize) {
        const int n = std::min(kBatchSize, count - start);
        const int m0 = first + start * dir;
        const float t = static_cast<float>(m0) - major0;
        in.z0 = a.z + zGrad * t;
        in.q0 = qa + qGrad * t;
        for (int k = 0; k < attrCount; ++k) in.a0[attrs[k]] = base[attrs[k]] + grad[attrs[k]] * t;
        // The minor axis in 16.16 fixed point; the shift floors, +0.5 rounds to the nearest centre.
        const double minorStart = (minor0 + (static_cast<double>(m0) - major0) * slope + 0.5) * 65536.0;
        int64_t minorFixed = static_cast<int64_t>(minorStart);
        minorFixed -= static_cast<double>(minorFixed) > minorStart;
        const int64_t minorStep = static_cast<int64_t>(static_cast<double>(slope) * dir * 65536.0);
        int alive = 0;
        for (int i = 0; i < n; ++i, minorFixed += minorStep) {
            const int m = m0 + i * dir;
            const int minor = static_cast<int>(minorFixed >> 16);
            const bool inside = minor >= minorLo && minor <= minorHi;
            const int mc = inside ? minor : minorLo;  // keeps the address valid; the mask drops it
            batch.x[i] = xMajor ? m : mc;
            batch.y[i] = xMajor ? mc : m;
            batch.mask[i] = inside;
            alive += inside;
        }
        batch.count = n;
        if (alive) pixels.Process(in, batch);
    }
}

void LineRasterizer::DrawPoint(const ScreenVertex& a, FragmentPipeline& pixels)
{
    const PixelRect clip = pixels.ClipRect();
    const int fx = FloorToInt(Tame(a.x) + 0.5f), fy = FloorToInt(Tame(a.y) + 0.5f);
    if (fx < clip.left || fx >= clip.right || fy < clip.top || fy >= clip.bottom) return;
    Interpolants in;
    in.perspective = false;
    in.z0 = a.z;
    for (int i = 0; i < kAttrCount; ++i) in.a0[i] = a.attr[i];
    FragmentBatch& batch = m_batch;
    batch.count = 1;
    batch.contiguous = false;
    batch.x[0] = fx;
    batch.y[0] = fy;
    batch.mask[0] = 1;
    pixels.Process(in, batch);
}

}  // namespace d3d8ref
