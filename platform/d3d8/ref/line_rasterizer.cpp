#include "line_rasterizer.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "span_kernels.h"
#include "triangle_rasterizer.h"

namespace d3d8ref {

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

inline int CeilToInt(float v)
{
    const int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v);
}

// A run from `first` to `last` on the major axis, its 16.16 minor position rounded down
// exactly: every line path places its pixels with this same arithmetic.
LineRun StartRun(bool xMajor, float major0, float minor0, float slope, int dir, int first, int last,
                 const PixelRect& clip)
{
    LineRun run;
    run.count = (last - first) * dir + 1;
    run.xMajor = xMajor;
    run.major0 = first;
    run.dir = dir;
    const double minorStart = (minor0 + (static_cast<double>(first) - major0) * slope + 0.5) * 65536.0;
    run.minor = static_cast<int64_t>(minorStart);
    run.minor -= static_cast<double>(run.minor) > minorStart;
    run.minorStep = static_cast<int64_t>(static_cast<double>(slope) * dir * 65536.0);
    run.minorLo = xMajor ? clip.top : clip.left;
    run.minorHi = (xMajor ? clip.bottom : clip.right) - 1;
    return run;
}

}  // namespace

void LineRasterizer::DrawLine(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels)
{
    const float ax = Tame(a.x), ay = Tame(a.y), bx = Tame(b.x), by = Tame(b.y);
    const float dx = bx - ax, dy = by - ay;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float major0 = xMajor ? ax : ay, major1 = xMajor ? bx : by;
    const float minor0 = xMajor ? ay : ax;
    const float dMajor = major1 - major0;
    if (dMajor == 0.f) {
        if (lastPixel) DrawPoint(b, pixels);
        return;
    }
    const float slope = (xMajor ? dy : dx) / dMajor;
    const int dir = dMajor > 0.f ? 1 : -1;

    // First and last pixel centre along the major axis, walking in direction dir.
    int first, last;
    if (dir > 0) {
        first = CeilToInt(major0);
        last = lastPixel ? FloorToInt(major1) : CeilToInt(major1) - 1;
    } else {
        first = FloorToInt(major0);
        last = lastPixel ? CeilToInt(major1) : FloorToInt(major1) + 1;
    }
    const PixelRect clip = pixels.ClipRect();
    const int lo = xMajor ? clip.left : clip.top;
    const int hi = (xMajor ? clip.right : clip.bottom) - 1;
    const int minorLo = xMajor ? clip.top : clip.left;
    const int minorHi = (xMajor ? clip.bottom : clip.right) - 1;
    if (dir > 0) {
        first = std::max(first, lo);
        last = std::min(last, hi);
        if (first > last) return;
    } else {
        first = std::min(first, hi);
        last = std::max(last, lo);
        if (first < last) return;
    }

    if (pixels.HasLinePath() && !pixels.UsesSpecular() && !pixels.UsesTexture(0) &&
        DrawScreenLinear(a, b, xMajor, major0, minor0, dMajor, slope, dir, first, last, pixels))
        return;

    int attrs[kAttrCount];
    int attrCount = 0;
    AttributeList(pixels, attrs, &attrCount);
    int tw = 1, th = 1;
    if (pixels.UsesTexture(0)) pixels.TextureSize(&tw, &th);
    const ScreenVertex* ends[2] = {&a, &b};
    const bool perspective = NeedsPerspective(ends, 2, attrs, attrCount, static_cast<float>(tw), static_cast<float>(th));
    const float qa = perspective ? a.rhw : 1.f, qb = perspective ? b.rhw : 1.f;
    // Values per unit of the major axis; the batch steps by dir units per fragment.
    const float inv = 1.f / dMajor;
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
        LineRun run = StartRun(xMajor, major0, minor0, slope, dir, first, last, clip);
        for (int c = 0; c < 4; ++c) {
            const float v = base[kAttrDiffuse + c] + grad[kAttrDiffuse + c] * t;
            const float clamped = v > 0.f ? (v < 255.f ? v : 255.f) : 0.f;
            run.color[c] = static_cast<int32_t>(clamped * 65536.f) + 0x8000;
            run.colorStep[c] = in.colorStep[c];
        }
        const double scale = pixels.DepthScale() * 65536.0;
        const double z = static_cast<double>(a.z) + static_cast<double>(zGrad) * t;
        const double zc = z > -4.0 && z < 4.0 ? z : (z >= 4.0 ? 4.0 : -4.0);
        run.depth = static_cast<int64_t>(zc * scale + 32768.0);
        run.depthStep = in.depthStep;
        pixels.DrawLineRun(run);
        return;
    }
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

// The set-up of the general path below for the common case (diffuse colour only, no
// perspective), each value computed with the same operations in the same order so that the
// pixels match bit for bit, four colours to a register. False when the line needs
// perspective.
bool LineRasterizer::DrawScreenLinear(const ScreenVertex& a, const ScreenVertex& b, bool xMajor, float major0, float minor0,
                                      float dMajor, float slope, int dir, int first, int last, FragmentPipeline& pixels)
{
    const __m128 ca = _mm_loadu_ps(a.attr + kAttrDiffuse), cb = _mm_loadu_ps(b.attr + kAttrDiffuse);
    const float lo = std::min(a.rhw, b.rhw), hi = std::max(a.rhw, b.rhw);
    if (!(lo > 0.f)) return false;
    const float ratio = hi / lo - 1.f;
    if (!(ratio <= 1e-6f)) {
        // std::min(x, y) is y < x ? y : x, which is minps(y, x); likewise for max.
        const __m128 range = _mm_sub_ps(_mm_max_ps(cb, ca), _mm_min_ps(cb, ca));
        const __m128 ok = _mm_cmple_ps(_mm_mul_ps(_mm_set1_ps(ratio), range), _mm_set1_ps(1.f));
        if (_mm_movemask_ps(ok) != 0xF) return false;
    }
    const float inv = 1.f / dMajor;
    const float t = static_cast<float>(first) - major0;
    const __m128 grad = _mm_mul_ps(_mm_sub_ps(cb, ca), _mm_set1_ps(inv));
    const __m128 step = _mm_mul_ps(_mm_mul_ps(grad, _mm_set1_ps(static_cast<float>(dir))), _mm_set1_ps(65536.f));
    // NaN and steps out of range become 0, as in PrepareSteps.
    const __m128 stepOk = _mm_and_ps(_mm_cmpgt_ps(step, _mm_set1_ps(-1.6e7f)), _mm_cmplt_ps(step, _mm_set1_ps(1.6e7f)));
    // max then min: v > 0 ? (v < 255 ? v : 255) : 0, NaN to 0.
    const __m128 v = _mm_add_ps(ca, _mm_mul_ps(grad, _mm_set1_ps(t)));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));

    LineRun run = StartRun(xMajor, major0, minor0, slope, dir, first, last, pixels.ClipRect());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.color),
                     _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(clamped, _mm_set1_ps(65536.f))), _mm_set1_epi32(0x8000)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(run.colorStep),
                     _mm_and_si128(_mm_cvttps_epi32(step), _mm_castps_si128(stepOk)));
    const float zGrad = (b.z - a.z) * inv;
    const float dz = zGrad * dir;
    const double dzc = dz > -4.f && dz < 4.f ? dz : (dz >= 4.f ? 4.0 : -4.0);
    const double depthScale = pixels.DepthScale();
    run.depthStep = static_cast<int64_t>(dzc * depthScale * 65536.0);
    const double z = static_cast<double>(a.z) + static_cast<double>(zGrad) * t;
    const double zc = z > -4.0 && z < 4.0 ? z : (z >= 4.0 ? 4.0 : -4.0);
    run.depth = static_cast<int64_t>(zc * (depthScale * 65536.0) + 32768.0);
    pixels.DrawLineRun(run);
    return true;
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
