/*
 * Turns a projected line or point into fragments and hands them to the pixel stage, which must
 * already be configured. DrawLine offers the line to the diffuse loop first when there is one;
 * otherwise it measures the line and passes it to DrawGeneral, which chooses between fused line
 * runs, perspective batches and a loop that places each fragment itself. Steps are counted from
 * the line's own first pixel, so a clip decides which pixels are written but not their values.
 * That last loop and DrawPoint fill the shared m_batch, so one rasterizer serves one thread at a
 * time.
 */
#include "line_rasterizer.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "line_setup.h"
#include "span_kernels.h"
#include "triangle_rasterizer.h"

namespace d3d8ref {

namespace {

// The result holds 4, 6, 7 or 9 indices, diffuse first. Attributes left out stay unset in the
// Interpolants, so the pixel stage must not read more than its Uses functions report.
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

// The cast truncates towards zero, so a negative fraction needs one less: -2.5 becomes -2, which
// is greater than -2.5, and the result is -3. The argument must fit an int.
inline int FloorToInt(float v)
{
    const int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

}  // namespace

void LineRasterizer::DrawLine(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels)
{
    if (pixels.HasDiffuseLinePath()) {
        switch (pixels.DrawDiffuseLine(a, b, lastPixel)) {
        case LineOutcome::kDone: return;
        // A line has this shape only when its ends coincide and lastPixel is set. The one pixel is
        // the line's end, so it takes the values of b.
        case LineOutcome::kPoint: DrawPoint(b, pixels); return;
        case LineOutcome::kGeneral: break;
        }
        DrawGeneral(a, b, lastPixel, pixels);
        return;
    }
    LineGeometry g;
    switch (MeasureLine(a, b, lastPixel, pixels.ClipRect(), &g)) {
    case LineShape::kNone: return;
    case LineShape::kPoint: DrawPoint(b, pixels); return;
    case LineShape::kLine: break;
    }
    DrawGeneral(a, b, lastPixel, pixels);
}

void LineRasterizer::DrawGeneral(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, FragmentPipeline& pixels)
{
    const PixelRect clip = pixels.ClipRect();
    LineGeometry g;
    // Measured here again because a line sent on by the diffuse loop arrives without its geometry.
    if (MeasureLine(a, b, lastPixel, clip, &g) != LineShape::kLine) return;
    int attrs[kAttrCount];
    int attrCount = 0;
    AttributeList(pixels, attrs, &attrCount);
    int tw = 1, th = 1;
    if (pixels.UsesTexture(0)) pixels.TextureSize(&tw, &th);
    const ScreenVertex* ends[2] = {&a, &b};
    const bool perspective = NeedsPerspective(ends, 2, attrs, attrCount, static_cast<float>(tw), static_cast<float>(th));
    // Without perspective both q are 1, so the products below are the plain attributes and q has
    // no gradient.
    const float qa = perspective ? a.rhw : 1.f, qb = perspective ? b.rhw : 1.f;
    // Values per unit of the major axis; the batch steps by dir units per fragment.
    const float inv = g.inv;
    const int dir = g.dir;
    const float major0 = g.major0, minor0 = g.minor0, slope = g.slope;
    const bool xMajor = g.xMajor;
    Interpolants in;
    in.perspective = perspective;
    float base[kAttrCount], grad[kAttrCount];
    for (int k = 0; k < attrCount; ++k) {
        const int i = attrs[k];
        const float fa = a.attr[i] * qa, fb = b.attr[i] * qb;
        base[i] = fa;
        // inv keeps the sign of the direction. From x = 10 to 6 with a value going from 0 to 8,
        // inv is -0.25 and grad -2 per unit of x; times dir -1 that is a step of +2 per fragment.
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
    // Must follow the float steps, from which the fixed-point ones copied into each run below are
    // made.
    pixels.PrepareSteps(in);

    // Steps count from the line's own first pixel, so the values do not depend on the clip;
    // those before the clip's first pixel are skipped.
    const int start0 = g.start, count = StepsToLast(g), skip = SkippedSteps(g);
    const int whole = StepsToEnd(g);  // batches end at the line's own end
    if (!perspective && pixels.HasLinePath()) {
        for (int k0 = FirstPiece(g); k0 < count; k0 += kBatchSize) {
            const LineGeometry piece = LinePiece(g, k0);
            const float t = static_cast<float>(piece.start) - major0;
            LineRun run = StartLineRun(piece);
            for (int c = 0; c < 4; ++c) {
                const float v = base[kAttrDiffuse + c] + grad[kAttrDiffuse + c] * t;
                const float clamped = v > 0.f ? (v < 255.f ? v : 255.f) : 0.f;
                // The clamp also turns NaN into 0 and keeps the product within an int. 0x8000 is
                // half a colour level in 16.16, so 127.5 gives 128 once the fraction is dropped.
                run.color[c] = static_cast<int32_t>(clamped * 65536.f) + 0x8000;
                run.colorStep[c] = in.colorStep[c];
            }
            run.depthBase = a.z;
            run.depthGrad = zGrad;
            run.depthAt = t;
            pixels.DrawLineRun(run);
        }
        return;
    }
    const int minorLo = xMajor ? clip.top : clip.left;
    const int minorHi = (xMajor ? clip.bottom : clip.right) - 1;
    if (perspective && pixels.HasPerspectiveLinePath()) {
        DrawPerspectiveBatches(g, base, grad, PerspectiveStarts{a.z, zGrad, qa, qGrad}, in, minorLo, minorHi, pixels);
        return;
    }
    int rowLo = 0, rowHi = 0;
    const bool window = pixels.RowWindow(&rowLo, &rowHi);
    FragmentBatch& batch = m_batch;
    batch.contiguous = false;
    for (int start = FirstPiece(g); start < count; start += kBatchSize) {
        // Batches run to the line's own end even past the clip, and the mask drops the excess.
        // With whole 150, count 100 and skip 70 the only batch starts at 64, has 64 fragments and
        // keeps i from 6 to 35.
        const int n = std::min(kBatchSize, whole - start);
        const int m0 = start0 + start * dir;
        const float t = static_cast<float>(m0) - major0;
        in.z0 = a.z + zGrad * t;
        in.q0 = qa + qGrad * t;
        for (int k = 0; k < attrCount; ++k) in.a0[attrs[k]] = base[attrs[k]] + grad[attrs[k]] * t;
        // The minor axis in 16.16 fixed point; the shift floors, +0.5 rounds to the nearest centre.
        const double minorStart = (minor0 + (static_cast<double>(m0) - major0) * slope + 0.5) * 65536.0;
        int64_t minorFixed = static_cast<int64_t>(minorStart);
        // Makes the truncating cast a floor for negative positions.
        minorFixed -= static_cast<double>(minorFixed) > minorStart;
        const int64_t minorStep = static_cast<int64_t>(static_cast<double>(slope) * dir * 65536.0);
        int alive = 0;
        for (int i = 0; i < n; ++i, minorFixed += minorStep) {
            const int m = m0 + i * dir;
            const int minor = static_cast<int>(minorFixed >> 16);
            const int row = xMajor ? minor : m;
            const bool inside = start + i >= skip && start + i < count && minor >= minorLo && minor <= minorHi &&
                                (!window || (row >= rowLo && row < rowHi));
            // Keeps the address valid (the clip's corner); the mask drops it.
            batch.x[i] = inside ? (xMajor ? m : minor) : clip.left;
            batch.y[i] = inside ? (xMajor ? minor : m) : clip.top;
            batch.mask[i] = inside;
            alive += inside;
        }
        batch.count = n;
        // A batch whose fragments all fell outside never reaches the pixel stage.
        if (alive) pixels.Process(in, batch);
    }
}

// base and grad are indexed by attribute and hold values already multiplied by rhw. Only the
// diffuse ones are passed on.
void LineRasterizer::DrawPerspectiveBatches(const LineGeometry& g, const float* base, const float* grad, const PerspectiveStarts& s,
                                            const Interpolants& in, int minorLo, int minorHi, FragmentPipeline& pixels)
{
    // The batches of the per-fragment loop in DrawGeneral, each started from the same values.
    const int count = StepsToLast(g), skip = SkippedSteps(g), whole = StepsToEnd(g);
    PerspectiveLineRun run;
    run.xMajor = g.xMajor;
    run.dir = g.dir;
    run.minorStep = static_cast<int64_t>(static_cast<double>(g.slope) * g.dir * 65536.0);
    run.minorLo = minorLo;
    run.minorHi = minorHi;
    run.dz = in.dz;
    run.dq = in.dq;
    for (int c = 0; c < 4; ++c) run.da[c] = in.da[kAttrDiffuse + c];
    for (int start = FirstPiece(g); start < count; start += kBatchSize) {
        // Here the clip is given as counts instead of a mask: for whole 150, count 100 and skip
        // 70, the batch at 64 gets count 36, skip 6 and span 64.
        run.count = std::min(kBatchSize, count - start);
        run.skip = std::max(0, skip - start);
        run.span = std::min(kBatchSize, whole - start);
        run.major0 = g.start + start * g.dir;
        const float t = static_cast<float>(run.major0) - g.major0;
        run.z0 = s.z + s.zGrad * t;
        run.q0 = s.q + s.qGrad * t;
        for (int c = 0; c < 4; ++c) run.a0[c] = base[kAttrDiffuse + c] + grad[kAttrDiffuse + c] * t;
        const double minorStart = (g.minor0 + (static_cast<double>(run.major0) - g.major0) * g.slope + 0.5) * 65536.0;
        run.minor = static_cast<int64_t>(minorStart);
        run.minor -= static_cast<double>(run.minor) > minorStart;
        pixels.DrawPerspectiveLine(run);
    }
}

// Rounds to the nearest pixel centre, halves upwards, so x = 2.5 lands on 3. A NaN coordinate is
// tamed to -1e7 first. With perspective off the attributes go in as they are.
void LineRasterizer::DrawPoint(const ScreenVertex& a, FragmentPipeline& pixels)
{
    const PixelRect clip = pixels.ClipRect();
    const int fx = FloorToInt(Tame(a.x) + 0.5f), fy = FloorToInt(Tame(a.y) + 0.5f);
    if (fx < clip.left || fx >= clip.right || fy < clip.top || fy >= clip.bottom) return;
    int rowLo = 0, rowHi = 0;
    // The row window is separate from the clip rectangle and has to be tested on its own.
    if (pixels.RowWindow(&rowLo, &rowHi) && (fy < rowLo || fy >= rowHi)) return;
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
