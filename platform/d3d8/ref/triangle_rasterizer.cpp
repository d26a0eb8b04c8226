#include "triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ref_common.h"
#include "span_kernels.h"

namespace d3d8ref {

namespace {

constexpr int64_t kOne = int64_t(1) << kSubPixelBits;

// Round half away from zero. Clipping keeps coordinates within the guard band; the
// bound only keeps the conversion defined if something slips through.
inline int64_t ToFixed(float v)
{
    float f = v * static_cast<float>(kOne);
    f = f > -1.0e9f && f < 1.0e9f ? f : (f >= 1.0e9f ? 1.0e9f : -1.0e9f);
    return static_cast<int64_t>(f >= 0.f ? f + 0.5f : f - 0.5f);
}

// floor(a / b) for b > 0. A double division gives the quotient to within one, and
// is several times quicker than a 64-bit integer one; the products fix it up exactly.
inline int64_t FloorDiv64(int64_t a, int64_t b)
{
    int64_t q = static_cast<int64_t>(static_cast<double>(a) / static_cast<double>(b));
    if (q * b > a) {
        --q;
        if (q * b > a) --q;
    } else if ((q + 1) * b <= a) {
        ++q;
        if ((q + 1) * b <= a) ++q;
    }
    return q;
}

// One edge's bound on each row, stepped from row to row without dividing or branching:
// the bound is a quotient q kept with a remainder in [0, denom) that carries into q.
struct EdgeBound {
    int64_t q, rem, denom, stepQ, stepRem;

    void Next()
    {
        q += stepQ;
        rem += stepRem;
        const int64_t carry = -static_cast<int64_t>(rem >= denom);
        rem -= denom & carry;
        q -= carry;
    }
};

// An edge's bound from row `row` on. Left edges (dy < 0) are inside where
// x * kOne * k >= r, so the bound is ceil(r / denom); its remainder counts down, and is kept
// as denom - 1 - remainder so that it counts up like a right edge's. Right edges (dy > 0) are
// inside where x * kOne * dy <= r - 1 (the top-left rule), so the bound is floor.
EdgeBound BoundFrom(int64_t x0, int64_t y0, int64_t dx, int64_t dy, int row)
{
    EdgeBound e;
    const int64_t Yr = int64_t(row) * kOne;
    if (dy < 0) {
        const int64_t k = -dy;
        e.denom = k * kOne;
        const int64_t r = -(Yr - y0) * dx + x0 * k;
        e.q = -FloorDiv64(-r, e.denom);
        e.rem = e.denom - 1 - (e.q * e.denom - r);
        const int64_t delta = -kOne * dx;
        e.stepQ = FloorDiv64(delta, e.denom);
        e.stepRem = delta - e.stepQ * e.denom;
    } else {
        e.denom = dy * kOne;
        const int64_t r = (Yr - y0) * dx + x0 * dy - 1;
        e.q = FloorDiv64(r, e.denom);
        e.rem = r - e.q * e.denom;
        const int64_t delta = kOne * dx;
        e.stepQ = FloorDiv64(delta, e.denom);
        e.stepRem = delta - e.stepQ * e.denom;
    }
    return e;
}

// Every row's [left, right] of a triangle. On a side with two edges, the edge whose rows
// these are binds: above the vertex they share the other edge's line lies further out (the
// triangle is convex), so one left and one right bound are stepped per row, and the side
// with two edges changes over at the first row at or below that vertex. Horizontal edges
// only ever drop the row they lie on, so they narrow the rows instead.
class RowWalker {
public:
    // False when no row is left.
    bool Setup(const int64_t* X, const int64_t* Y, int minX, int maxX, int* minY, int* maxY)
    {
        for (int i = 0; i < 3; ++i) {
            const int j = i == 2 ? 0 : i + 1;
            const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
            if (dy == 0) {
                // Inside where (row * kOne - y) * dx >= threshold; the top-left rule keeps the row of a top edge.
                if (dx > 0) *minY = std::max(*minY, CeilDiv(Y[i], kOne));
                else *maxY = std::min(*maxY, CeilDiv(Y[i], kOne) - 1);
            }
        }
        if (*minY > *maxY) return false;
        int lefts[2], rights[2], nl = 0, nr = 0;
        for (int i = 0; i < 3; ++i) {
            const int j = i == 2 ? 0 : i + 1;
            const int64_t dy = Y[j] - Y[i];
            if (dy < 0) lefts[nl++] = i;
            else if (dy > 0) rights[nr++] = i;
        }
        // Both sides have an edge: the triangle has area and spans rows.
        auto bound = [&](int i, int row) {
            const int j = i == 2 ? 0 : i + 1;
            return BoundFrom(X[i], Y[i], X[j] - X[i], Y[j] - Y[i], row);
        };
        auto top = [&](int i) { return std::min(Y[i], Y[i == 2 ? 0 : i + 1]); };
        m_switchRow = *maxY + 1;
        m_switching = nullptr;
        if (nl == 2 || nr == 2) {
            const int* pair = nl == 2 ? lefts : rights;
            const int upper = top(pair[0]) <= top(pair[1]) ? pair[0] : pair[1];
            const int lower = upper == pair[0] ? pair[1] : pair[0];
            const int split = CeilDiv(top(lower), kOne);  // first row at or below the shared vertex
            EdgeBound& side = nl == 2 ? m_left : m_right;
            if (split <= *minY) {
                side = bound(lower, *minY);
            } else {
                side = bound(upper, *minY);
                if (split <= *maxY) {
                    m_next = bound(lower, split);
                    m_switchRow = split;
                    m_switching = &side;
                }
            }
            if (nl == 2) m_right = bound(rights[0], *minY);
            else m_left = bound(lefts[0], *minY);
        } else {
            m_left = bound(lefts[0], *minY);
            m_right = bound(rights[0], *minY);
        }
        m_row = *minY;
        m_minX = minX;
        m_maxX = maxX;
        return true;
    }

    // This row's bounds, then on to the next row. An empty row has right < left; both stay
    // within one pixel of the bounding box so that they fit an int.
    void Row(int* left, int* right)
    {
        if (m_row++ == m_switchRow) *m_switching = m_next;
        const int64_t l = std::max(m_left.q, m_minX), r = std::min(m_right.q, m_maxX);
        *left = static_cast<int>(std::min(l, m_maxX + 1));
        *right = static_cast<int>(std::max(r, m_minX - 1));
        m_left.Next();
        m_right.Next();
    }

private:
    EdgeBound m_left, m_right, m_next;
    EdgeBound* m_switching = nullptr;
    int m_row = 0, m_switchRow = 0;
    int64_t m_minX = 0, m_maxX = 0;
};

}  // namespace

namespace {

// kCount > 0 fixes the vertex count, so the loops unroll for triangles and lines; 0 reads it
// from `count`.
template <int kCount>
bool NeedsPerspectiveOf(const ScreenVertex* const* v, int count, const int* attrs, int attrCount, float texWidth,
                        float texHeight)
{
    const int n = kCount > 0 ? kCount : count;
    float lo = v[0]->rhw, hi = v[0]->rhw;
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, v[i]->rhw);
        hi = std::max(hi, v[i]->rhw);
    }
    if (!(lo > 0.f)) return true;
    const float ratio = hi / lo - 1.f;
    if (ratio <= 1e-6f) return false;
    for (int k = 0; k < attrCount; ++k) {
        const int a = attrs[k];
        float amin = v[0]->attr[a], amax = v[0]->attr[a];
        for (int i = 1; i < n; ++i) {
            amin = std::min(amin, v[i]->attr[a]);
            amax = std::max(amax, v[i]->attr[a]);
        }
        const bool tex = a >= kAttrTex0;
        const float scale = tex ? ((a - kAttrTex0) % 2 == 0 ? texWidth : texHeight) * 4.f : 1.f;
        if (!(ratio * (amax - amin) * scale <= 1.f)) return true;
    }
    return false;
}

}  // namespace

bool NeedsPerspective(const ScreenVertex* const* v, int count, const int* attrs, int attrCount, float texWidth,
                      float texHeight)
{
    if (count == 3) return NeedsPerspectiveOf<3>(v, count, attrs, attrCount, texWidth, texHeight);
    if (count == 2) return NeedsPerspectiveOf<2>(v, count, attrs, attrCount, texWidth, texHeight);
    return NeedsPerspectiveOf<0>(v, count, attrs, attrCount, texWidth, texHeight);
}

int64_t FixedArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c)
{
    const int64_t x0 = ToFixed(a.x), y0 = ToFixed(a.y);
    const int64_t x1 = ToFixed(b.x), y1 = ToFixed(b.y);
    const int64_t x2 = ToFixed(c.x), y2 = ToFixed(c.y);
    return (y2 - y0) * (x1 - x0) - (x2 - x0) * (y1 - y0);
}

void TriangleRasterizer::Draw(const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc,
                              FragmentPipeline& pixels)
{
    const ScreenVertex* v[3] = {&va, &vb, &vc};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = ToFixed(v[i]->x);
        Y[i] = ToFixed(v[i]->y);
    }
    int64_t area = (Y[2] - Y[0]) * (X[1] - X[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    const PixelRect clip = pixels.ClipRect();
    int minX = CeilDiv(std::min({X[0], X[1], X[2]}), kOne);
    int maxX = FloorDiv(std::max({X[0], X[1], X[2]}), kOne);
    int minY = CeilDiv(std::min({Y[0], Y[1], Y[2]}), kOne);
    int maxY = FloorDiv(std::max({Y[0], Y[1], Y[2]}), kOne);
    minX = std::max(minX, clip.left);
    maxX = std::min(maxX, clip.right - 1);
    minY = std::max(minY, clip.top);
    maxY = std::min(maxY, clip.bottom - 1);
    if (minX > maxX || minY > maxY) return;

    RowWalker walker;
    if (!walker.Setup(X, Y, minX, maxX, &minY, &maxY)) return;

    // Attribute planes from the snapped positions, in double: setup is per triangle.
    const double x0 = double(X[0]) / kOne, y0 = double(Y[0]) / kOne;
    const double e1x = double(X[1] - X[0]) / kOne, e1y = double(Y[1] - Y[0]) / kOne;
    const double e2x = double(X[2] - X[0]) / kOne, e2y = double(Y[2] - Y[0]) / kOne;
    const double inv = 1.0 / (e1x * e2y - e2x * e1y);
    auto plane = [&](double f0, double f1, double f2, float* dx, float* dy) {
        const double d1 = f1 - f0, d2 = f2 - f0;
        *dx = static_cast<float>((d1 * e2y - d2 * e1y) * inv);
        *dy = static_cast<float>((d2 * e1x - d1 * e2x) * inv);
    };

    int attrs[kAttrCount];
    int attrCount = 0;
    for (int c = 0; c < 4; ++c) attrs[attrCount++] = kAttrDiffuse + c;
    if (pixels.UsesSpecular())
        for (int c = 0; c < 3; ++c) attrs[attrCount++] = kAttrSpecular + c;
    int tw = 1, th = 1;
    if (pixels.UsesTexture(0)) {
        for (int c = 0; c < 2; ++c) attrs[attrCount++] = kAttrTex0 + c;
        pixels.TextureSize(&tw, &th);
    }
    const bool perspective = NeedsPerspective(v, 3, attrs, attrCount, static_cast<float>(tw), static_cast<float>(th));

    float zdx, zdy, qdx = 0.f, qdy = 0.f;
    plane(v[0]->z, v[1]->z, v[2]->z, &zdx, &zdy);
    const float q0 = perspective ? v[0]->rhw : 1.f;
    if (perspective) plane(v[0]->rhw, v[1]->rhw, v[2]->rhw, &qdx, &qdy);
    float adx[kAttrCount], ady[kAttrCount], a0[kAttrCount];
    for (int k = 0; k < attrCount; ++k) {
        const int a = attrs[k];
        double f[3];
        for (int i = 0; i < 3; ++i) f[i] = perspective ? double(v[i]->attr[a]) * v[i]->rhw : v[i]->attr[a];
        plane(f[0], f[1], f[2], &adx[a], &ady[a]);
        a0[a] = static_cast<float>(f[0]);
    }

    if (!perspective && pixels.HasRowsPath()) {
        // Fixed-point planes about a whole pixel next to vertex 0; rows go in batches.
        FixedPlanes p;
        // Vertex 0 in whole pixels, floored (its fixed-point coordinates are exact).
        p.originX = static_cast<int>(FloorDiv64(X[0], kOne));
        p.originY = static_cast<int>(FloorDiv64(Y[0], kOne));
        const double ox = p.originX - x0, oy = p.originY - y0;
        auto fix = [](double v) {
            v = v > -4.0e12 && v < 4.0e12 ? v * 65536.0 : 0.0;
            return static_cast<int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5);
        };
        for (int c = 0; c < 4; ++c) {
            const int a = kAttrDiffuse + c;
            p.color[c] = fix(a0[a] + adx[a] * ox + ady[a] * oy) + 0x8000;
            // Both ends of a row lie inside the triangle, so a real step is at most 255 per
            // pixel; the bound only matters for slivers whose gradients are noise.
            p.colorDx[c] = std::clamp<int64_t>(fix(adx[a]), -(int64_t(256) << 16), int64_t(256) << 16);
            p.colorDy[c] = fix(ady[a]);
        }
        const double scale = pixels.DepthScale();
        p.depth = fix((v[0]->z + zdx * ox + zdy * oy) * scale) + 0x8000;
        p.depthDx = fix(zdx * scale);
        p.depthDy = fix(zdy * scale);
        RowRange rows[kBatchSize];
        int count = 0;
        for (int y = minY; y <= maxY; ++y) {
            RowRange& row = rows[count++];
            row.y = y;
            walker.Row(&row.left, &row.right);
            if (count == kBatchSize) {
                pixels.DrawRows(p, rows, count);
                count = 0;
            }
        }
        if (count) pixels.DrawRows(p, rows, count);
        return;
    }

    if (pixels.HasSpanRowsPath(perspective)) {
        // The planes and rows, cut into the spans below by the pixel stage itself; its rows
        // loops sample one texture level, so they need no level of detail.
        SpanPlanes sp{x0, y0, v[0]->z, zdx, zdy, q0, qdx, qdy, {}, {}, {}, perspective};
        for (int k = 0; k < attrCount; ++k) {
            const int a = attrs[k];
            sp.a[a] = a0[a], sp.adx[a] = adx[a], sp.ady[a] = ady[a];
        }
        RowRange rows[kBatchSize];
        int count = 0;
        for (int y = minY; y <= maxY; ++y) {
            rows[count].y = y;
            walker.Row(&rows[count].left, &rows[count].right);
            if (++count == kBatchSize) pixels.DrawSpanRows(sp, rows, count), count = 0;
        }
        if (count) pixels.DrawSpanRows(sp, rows, count);
        return;
    }

    Interpolants in;
    in.perspective = perspective;
    in.dz = zdx;
    in.dq = qdx;
    for (int k = 0; k < attrCount; ++k) in.da[attrs[k]] = adx[attrs[k]];
    pixels.PrepareSteps(in);

    if (pixels.UsesTexture(0)) {
        // One level of detail per triangle, from the texture-space footprint at its centroid.
        const double cx = e1x / 3 + e2x / 3, cy = e1y / 3 + e2y / 3;
        const double q = q0 + qdx * cx + qdy * cy;
        double grad[2][2];
        for (int c = 0; c < 2; ++c) {
            const int a = kAttrTex0 + c;
            const double val = a0[a] + adx[a] * cx + ady[a] * cy;
            grad[c][0] = perspective ? (adx[a] * q - val * qdx) / (q * q) : adx[a];
            grad[c][1] = perspective ? (ady[a] * q - val * qdy) / (q * q) : ady[a];
        }
        const double lx = std::hypot(grad[0][0] * tw, grad[1][0] * th);
        const double ly = std::hypot(grad[0][1] * tw, grad[1][1] * th);
        const double m = std::max(lx, ly);
        in.lod = m > 0 && std::isfinite(m) ? static_cast<float>(std::log2(m)) : 0.f;
    }

    for (int y = minY; y <= maxY; ++y) {
        int left, right;
        walker.Row(&left, &right);
        const float ry = static_cast<float>(y - y0);
        for (int x = left; x <= right; x += kBatchSize) {
            const int n = std::min(kBatchSize, right - x + 1);
            const float rx = static_cast<float>(x - x0);
            in.z0 = v[0]->z + zdx * rx + zdy * ry;
            in.q0 = q0 + qdx * rx + qdy * ry;
            for (int k = 0; k < attrCount; ++k) {
                const int a = attrs[k];
                in.a0[a] = a0[a] + adx[a] * rx + ady[a] * ry;
            }
            pixels.Span(x, y, n, in);
        }
    }
}

}  // namespace d3d8ref
