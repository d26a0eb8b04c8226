#include "triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ref_common.h"

namespace d3d8ref {

namespace {

constexpr int64_t kOne = int64_t(1) << kSubPixelBits;

inline int64_t ToFixed(float v) { return static_cast<int64_t>(std::lrint(v * static_cast<float>(kOne))); }

struct Edge {
    int64_t x0, y0, dx, dy;
    int64_t threshold;  // 0 on top and left edges, 1 elsewhere
};

Edge MakeEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    Edge e{x0, y0, x1 - x0, y1 - y0, 0};
    const bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.threshold = topLeft ? 0 : 1;
    return e;
}

// Narrows [left, right] to the pixels of row Y (fixed point) on the inner side of the edge.
inline void ClipRowToEdge(const Edge& e, int64_t Y, int& left, int& right)
{
    if (e.dy < 0) {
        const int64_t k = -e.dy;
        const int64_t r = e.threshold - (Y - e.y0) * e.dx + e.x0 * k;
        left = std::max(left, CeilDiv(r, k * kOne));
    } else if (e.dy > 0) {
        const int64_t r = (Y - e.y0) * e.dx + e.x0 * e.dy - e.threshold;
        right = std::min(right, FloorDiv(r, e.dy * kOne));
    } else if ((Y - e.y0) * e.dx < e.threshold) {
        right = left - 1;
    }
}

}  // namespace

bool NeedsPerspective(float q0, float q1, float q2)
{
    const float lo = std::min({q0, q1, q2}), hi = std::max({q0, q1, q2});
    return !(hi <= lo * 1.00001f);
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

    const Edge edges[3] = {MakeEdge(X[0], Y[0], X[1], Y[1]), MakeEdge(X[1], Y[1], X[2], Y[2]),
                           MakeEdge(X[2], Y[2], X[0], Y[0])};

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

    const bool perspective = NeedsPerspective(v[0]->rhw, v[1]->rhw, v[2]->rhw);
    int attrs[kAttrCount];
    int attrCount = 0;
    for (int c = 0; c < 4; ++c) attrs[attrCount++] = kAttrDiffuse + c;
    if (pixels.UsesSpecular())
        for (int c = 0; c < 3; ++c) attrs[attrCount++] = kAttrSpecular + c;
    if (pixels.UsesTexture(0))
        for (int c = 0; c < 2; ++c) attrs[attrCount++] = kAttrTex0 + c;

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

    Interpolants in;
    in.perspective = perspective;
    in.dz = zdx;
    in.dq = qdx;
    for (int k = 0; k < attrCount; ++k) in.da[attrs[k]] = adx[attrs[k]];

    if (pixels.UsesTexture(0)) {
        // One level of detail per triangle, from the texture-space footprint at its centroid.
        int tw = 0, th = 0;
        pixels.TextureSize(&tw, &th);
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

    FragmentBatch& batch = m_batch;
    for (int y = minY; y <= maxY; ++y) {
        const int64_t FY = int64_t(y) * kOne;
        int left = minX, right = maxX;
        for (const Edge& e : edges) ClipRowToEdge(e, FY, left, right);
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
            batch.count = n;
            batch.contiguous = true;
            for (int i = 0; i < n; ++i) {
                batch.x[i] = x + i;
                batch.y[i] = y;
                batch.mask[i] = 1;
            }
            pixels.Process(in, batch);
        }
    }
}

}  // namespace d3d8ref
