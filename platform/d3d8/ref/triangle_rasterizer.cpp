#include "triangle_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <emmintrin.h>
#include <immintrin.h>

#include "ref_common.h"
#include "span_kernels.h"

namespace d3d8ref {

namespace {

constexpr int64_t kOne = int64_t(1) << kSubPixelBits;
constexpr int kNarrowWidth = 8;

// Round half away from zero. Clipping keeps coordinates within the guard band; the
// bound only keeps the conversion defined if something slips through (NaN goes to the
// lower bound). The bound fits an int32, so four coordinates convert at once.
inline __m128i ToFixed4(__m128 v)
{
    __m128 f = _mm_mul_ps(v, _mm_set1_ps(static_cast<float>(kOne)));
    f = _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(-1.0e9f)), _mm_set1_ps(1.0e9f));
    const __m128 half = _mm_or_ps(_mm_and_ps(_mm_cmpge_ps(f, _mm_setzero_ps()), _mm_set1_ps(0.5f)),
                                  _mm_andnot_ps(_mm_cmpge_ps(f, _mm_setzero_ps()), _mm_set1_ps(-0.5f)));
    return _mm_cvttps_epi32(_mm_add_ps(f, half));
}

// The three vertices' positions in fixed point.
inline void ToFixed3(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int64_t* X, int64_t* Y)
{
    alignas(16) int32_t x[4], y[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x), ToFixed4(_mm_setr_ps(a.x, b.x, c.x, 0.f)));
    _mm_store_si128(reinterpret_cast<__m128i*>(y), ToFixed4(_mm_setr_ps(a.y, b.y, c.y, 0.f)));
    for (int i = 0; i < 3; ++i) {
        X[i] = x[i];
        Y[i] = y[i];
    }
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
                    m_switchLeft = nl == 2;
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

    // The bounds of `count` rows from the current one on. An empty row has right < left; both
    // stay within one pixel of the bounding box so that they fit an int. The bounds are
    // stepped in locals: through the members they would go to memory on every row.
    void Fill(RowRange* out, int count)
    {
        EdgeBound l = m_left, r = m_right;
        const int64_t minX = m_minX, maxX = m_maxX;
        int row = m_row;
        for (int k = 0; k < count; ++k, ++row) {
            if (row == m_switchRow) (m_switchLeft ? l : r) = m_next;
            const int64_t lo = std::max(l.q, minX), hi = std::min(r.q, maxX);
            out[k].y = row;
            out[k].left = static_cast<int>(std::min(lo, maxX + 1));
            out[k].right = static_cast<int>(std::max(hi, minX - 1));
            l.Next();
            r.Next();
        }
        m_left = l;
        m_right = r;
        m_row = row;
    }

private:
    EdgeBound m_left, m_right, m_next;
    bool m_switchLeft = false;
    int m_row = 0, m_switchRow = 0;
    int64_t m_minX = 0, m_maxX = 0;
};

// Edge i of the coverage rule at the box's top-left pixel centre, for the rows classes below:
// e = (y - Yi) * dx - (x - Xi) * dy there, and its steps a pixel right and a row down. Inside
// is e > 0, or e >= 0 on a top or left edge: e + topLeft - 1 >= 0, so the sign bits of the
// three values, or-ed, tell a pixel outside. The extent bound keeps all three in an int32.
struct EdgeStart {
    int32_t base, step, rowStep;
};

inline EdgeStart StartEdge(const int64_t* X, const int64_t* Y, int i, int minX, int minY)
{
    const int j = i == 2 ? 0 : i + 1;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    const int64_t topLeft = (dy < 0) | ((dy == 0) & (dx > 0));
    const int64_t e = (int64_t(minY) * kOne - Y[i]) * dx - (int64_t(minX) * kOne - X[i]) * dy + topLeft - 1;
    return {static_cast<int32_t>(e), static_cast<int32_t>(-dy * kOne), static_cast<int32_t>(dx * kOne)};
}

// Row y's bounds from the lanes covered in it (bit k is pixel minX + k): the triangle is
// convex, so its first and last covered pixels bound the row.
inline void RowFromLanes(uint64_t inside, int minX, int y, RowRange* row)
{
    row->y = y;
    if (inside) {
        row->left = minX + __builtin_ctzll(inside);
        row->right = minX + 63 - __builtin_clzll(inside);
    } else {
        row->left = minX;
        row->right = minX - 1;
    }
}

// Rows of a small triangle straight from the edge functions, four pixels to a register:
// no division and no per-edge state to step, which is most of the walker's cost on
// triangles a few pixels across. The edge values are those of the coverage rule itself,
// e = (y - Yi) * dx - (x - Xi) * dy with the top-left edges' own points counted, so the
// bounds are the walker's exactly; a row's covered pixels are contiguous (the triangle is
// convex), so its first and last covered pixel bound it.
class SmallTriangleRows {
public:
    static constexpr int kMaxRegisters = 4;
    static constexpr int kMaxWidth = 4 * kMaxRegisters;
    // Vertices less than this far apart keep every edge value within an int32.
    static constexpr int64_t kMaxExtent = 64 * kOne;

    // False when the box is wider than the registers. The vertices must be less than
    // kMaxExtent apart, or the int32 edge values could overflow.
    bool Setup(const int64_t* X, const int64_t* Y, int minX, int maxX, int minY)
    {
        const int width = maxX - minX + 1;
        if (width > kMaxWidth) return false;
        m_registers = (width + 3) / 4;
        m_minX = minX;
        m_row = minY;
        m_lanes = (1u << width) - 1;
        for (int i = 0; i < 3; ++i) {
            const EdgeStart e = StartEdge(X, Y, i, minX, minY);
            m_edge[i][0] = _mm_setr_epi32(e.base, e.base + e.step, e.base + 2 * e.step, e.base + 3 * e.step);
            for (int r = 1; r < m_registers; ++r) m_edge[i][r] = _mm_add_epi32(m_edge[i][r - 1], _mm_set1_epi32(4 * e.step));
            m_rowStep[i] = _mm_set1_epi32(e.rowStep);
        }
        return true;
    }

    void Fill(RowRange* out, int count)
    {
        switch (m_registers) {
        case 1: FillWith<1>(out, count); break;
        case 2: FillWith<2>(out, count); break;
        case 3: FillWith<3>(out, count); break;
        default: FillWith<4>(out, count); break;
        }
    }

private:
    template <int kRegisters>
    void FillWith(RowRange* out, int count)
    {
        __m128i e[3][kRegisters];
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < kRegisters; ++r) e[i][r] = m_edge[i][r];
        for (int k = 0; k < count; ++k) {
            uint32_t outside = 0;
            for (int r = 0; r < kRegisters; ++r) {
                const __m128i any = _mm_or_si128(_mm_or_si128(e[0][r], e[1][r]), e[2][r]);
                outside |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(any))) << (4 * r);
            }
            for (int i = 0; i < 3; ++i)
                for (int r = 0; r < kRegisters; ++r) e[i][r] = _mm_add_epi32(e[i][r], m_rowStep[i]);
            RowFromLanes(~outside & m_lanes, m_minX, m_row++, &out[k]);
        }
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < kRegisters; ++r) m_edge[i][r] = e[i][r];
    }

    __m128i m_edge[3][kMaxRegisters];
    __m128i m_rowStep[3];
    uint32_t m_lanes = 0;
    int m_registers = 1, m_minX = 0, m_row = 0;
};

#pragma GCC push_options
#pragma GCC target("avx2")

// SmallTriangleRows eight pixels to a register, so boxes up to 32 pixels wide (most of the
// walker's triangles in a typical frame) skip its divisions too. The extent bound is the
// same, and the wider box still keeps every edge value within an int32: a lane lies less
// than 96 pixels from each vertex, so e's two terms stay under 64 x 64 and 96 x 64 square
// pixels in 1/256 units, under 2^30 together.
class WideTriangleRows {
public:
    static constexpr int kMaxRegisters = 4;
    static constexpr int kMaxWidth = 8 * kMaxRegisters;

    bool Setup(const int64_t* X, const int64_t* Y, int minX, int maxX, int minY)
    {
        const int width = maxX - minX + 1;
        if (width > kMaxWidth) return false;
        m_registers = (width + 7) / 8;
        m_minX = minX;
        m_row = minY;
        m_lanes = width == 32 ? ~0u : (1u << width) - 1;
        for (int i = 0; i < 3; ++i) {
            const EdgeStart e = StartEdge(X, Y, i, minX, minY);
            const __m128i low = _mm_setr_epi32(e.base, e.base + e.step, e.base + 2 * e.step, e.base + 3 * e.step);
            m_edge[i][0] = _mm256_set_m128i(_mm_add_epi32(low, _mm_set1_epi32(4 * e.step)), low);
            for (int r = 1; r < m_registers; ++r)
                m_edge[i][r] = _mm256_add_epi32(m_edge[i][r - 1], _mm256_set1_epi32(8 * e.step));
            m_rowStep[i] = _mm256_set1_epi32(e.rowStep);
        }
        return true;
    }

    void Fill(RowRange* out, int count)
    {
        switch (m_registers) {
        case 1: FillWith<1>(out, count); break;
        case 2: FillWith<2>(out, count); break;
        case 3: FillWith<3>(out, count); break;
        default: FillWith<4>(out, count); break;
        }
    }

private:
    template <int kRegisters>
    void FillWith(RowRange* out, int count)
    {
        __m256i e[3][kRegisters];
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < kRegisters; ++r) e[i][r] = m_edge[i][r];
        for (int k = 0; k < count; ++k) {
            uint32_t outside = 0;
            for (int r = 0; r < kRegisters; ++r) {
                const __m256i any = _mm256_or_si256(_mm256_or_si256(e[0][r], e[1][r]), e[2][r]);
                outside |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(any))) << (8 * r);
            }
            for (int i = 0; i < 3; ++i)
                for (int r = 0; r < kRegisters; ++r) e[i][r] = _mm256_add_epi32(e[i][r], m_rowStep[i]);
            RowFromLanes(~outside & m_lanes, m_minX, m_row++, &out[k]);
        }
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < kRegisters; ++r) m_edge[i][r] = e[i][r];
    }

    __m256i m_edge[3][kMaxRegisters];
    __m256i m_rowStep[3];
    uint32_t m_lanes = 0;
    int m_registers = 1, m_minX = 0, m_row = 0;
};

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")

// WideTriangleRows sixteen pixels to a register, for processors with AVX-512: boxes up to 64
// pixels wide, the most the extent bound lets through, in at most four registers. Every edge
// value still fits an int32: a lane lies within the box or less than 16 pixels past it, so
// less than 80 pixels from each vertex across and 64 down, and e's two terms stay under
// 64 x 64 and 80 x 64 square pixels in 1/256 units, under 2^30 together.
class WideTriangleRows16 {
public:
    static constexpr int kMaxRegisters = 4;
    static constexpr int kMaxWidth = 16 * kMaxRegisters;

    bool Setup(const int64_t* X, const int64_t* Y, int minX, int maxX, int minY)
    {
        const int width = maxX - minX + 1;
        if (width > kMaxWidth) return false;
        m_registers = (width + 15) / 16;
        m_minX = minX;
        m_row = minY;
        m_lanes = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
        const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        for (int i = 0; i < 3; ++i) {
            const EdgeStart e = StartEdge(X, Y, i, minX, minY);
            m_edge[i][0] = _mm512_add_epi32(_mm512_set1_epi32(e.base), _mm512_mullo_epi32(lane, _mm512_set1_epi32(e.step)));
            for (int r = 1; r < m_registers; ++r)
                m_edge[i][r] = _mm512_add_epi32(m_edge[i][r - 1], _mm512_set1_epi32(16 * e.step));
            m_rowStep[i] = _mm512_set1_epi32(e.rowStep);
        }
        return true;
    }

    void Fill(RowRange* out, int count)
    {
        switch (m_registers) {
        case 1: FillWith<1>(out, count); break;
        case 2: FillWith<2>(out, count); break;
        case 3: FillWith<3>(out, count); break;
        default: FillWith<4>(out, count); break;
        }
    }

private:
    template <int kRegisters>
    void FillWith(RowRange* out, int count)
    {
        __m512i e[3][kRegisters];
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < kRegisters; ++r) e[i][r] = m_edge[i][r];
        for (int k = 0; k < count; ++k) {
            uint64_t outside = 0;
            for (int r = 0; r < kRegisters; ++r) {
                const __m512i any = _mm512_or_si512(_mm512_or_si512(e[0][r], e[1][r]), e[2][r]);
                outside |= static_cast<uint64_t>(_mm512_cmplt_epi32_mask(any, _mm512_setzero_si512())) << (16 * r);
            }
            for (int i = 0; i < 3; ++i)
                for (int r = 0; r < kRegisters; ++r) e[i][r] = _mm512_add_epi32(e[i][r], m_rowStep[i]);
            RowFromLanes(~outside & m_lanes, m_minX, m_row++, &out[k]);
        }
        for (int i = 0; i < 3; ++i)
            for (int r = 0; r < kRegisters; ++r) m_edge[i][r] = e[i][r];
    }

    __m512i m_edge[3][kMaxRegisters];
    __m512i m_rowStep[3];
    uint64_t m_lanes = 0;
    int m_registers = 1, m_minX = 0, m_row = 0;
};

#pragma GCC pop_options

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
    int k = 0;
    if (attrCount >= 4 && attrs[0] == kAttrDiffuse && attrs[1] == kAttrDiffuse + 1 && attrs[2] == kAttrDiffuse + 2 &&
        attrs[3] == kAttrDiffuse + 3) {
        // The four colour channels at once; min and max take their operands in std::min's
        // and std::max's order, so a NaN is dropped or kept as there.
        __m128 amin = _mm_loadu_ps(v[0]->attr + kAttrDiffuse), amax = amin;
        for (int i = 1; i < n; ++i) {
            const __m128 a = _mm_loadu_ps(v[i]->attr + kAttrDiffuse);
            amin = _mm_min_ps(a, amin);
            amax = _mm_max_ps(a, amax);
        }
        const __m128 t = _mm_mul_ps(_mm_set1_ps(ratio), _mm_sub_ps(amax, amin));
        if (_mm_movemask_ps(_mm_cmple_ps(t, _mm_set1_ps(1.f))) != 0xF) return true;
        k = 4;
    }
    for (; k < attrCount; ++k) {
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
    int64_t X[3], Y[3];
    ToFixed3(a, b, c, X, Y);
    return (Y[2] - Y[0]) * (X[1] - X[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
}

// The last pixel before the span grid's next line after x; x lies at or right of the grid's origin.
inline int GridEnd(int x, int origin) { return origin + ((x - origin) / kSpanGrid + 1) * kSpanGrid - 1; }

void TriangleRasterizer::Draw(const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc,
                              FragmentPipeline& pixels)
{
    const ScreenVertex* v[3] = {&va, &vb, &vc};
    int64_t X[3], Y[3];
    ToFixed3(va, vb, vc, X, Y);
    int64_t area = (Y[2] - Y[0]) * (X[1] - X[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    const PixelRect clip = pixels.ClipRect();
    const int64_t xLo = std::min({X[0], X[1], X[2]}), xHi = std::max({X[0], X[1], X[2]});
    const int64_t yLo = std::min({Y[0], Y[1], Y[2]}), yHi = std::max({Y[0], Y[1], Y[2]});
    int minX = CeilDiv(xLo, kOne);
    int maxX = FloorDiv(xHi, kOne);
    int minY = CeilDiv(yLo, kOne);
    int maxY = FloorDiv(yHi, kOne);
    minX = std::max(minX, clip.left);
    maxX = std::min(maxX, clip.right - 1);
    minY = std::max(minY, clip.top);
    maxY = std::min(maxY, clip.bottom - 1);
    if (minX > maxX || minY > maxY) return;

    SmallTriangleRows small;
    WideTriangleRows wide;
    WideTriangleRows16 wide16;
    RowWalker walker;
    enum class Rows { kSmall, kWide, kWide16, kWalker };
    Rows source = Rows::kWalker;
    const bool compact = xHi - xLo < SmallTriangleRows::kMaxExtent && yHi - yLo < SmallTriangleRows::kMaxExtent;
    // Narrow boxes stay in the four-pixel registers even with AVX2: the wide rows' set-up is a
    // call away (it is compiled apart) and costs more than their fewer registers save.
    const int width = maxX - minX + 1;
    if (compact && width > kNarrowWidth && Avx512KernelsEnabled() && wide16.Setup(X, Y, minX, maxX, minY))
        source = Rows::kWide16;
    else if (compact && width > kNarrowWidth && Avx2KernelsEnabled() && wide.Setup(X, Y, minX, maxX, minY))
        source = Rows::kWide;
    else if (compact && small.Setup(X, Y, minX, maxX, minY))
        source = Rows::kSmall;
    if (source == Rows::kWalker && !walker.Setup(X, Y, minX, maxX, &minY, &maxY)) return;
    auto fill = [&](RowRange* out, int count) {
        if (source == Rows::kWide16) wide16.Fill(out, count);
        else if (source == Rows::kWide) wide.Fill(out, count);
        else if (source == Rows::kSmall) small.Fill(out, count);
        else walker.Fill(out, count);
    };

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
    // Two attributes at a time, each lane the same double arithmetic as one alone.
    const __m128d pe1x = _mm_set1_pd(e1x), pe1y = _mm_set1_pd(e1y), pe2x = _mm_set1_pd(e2x), pe2y = _mm_set1_pd(e2y);
    const __m128d pinv = _mm_set1_pd(inv);
    __m128d rhw[3];
    for (int i = 0; i < 3; ++i) rhw[i] = _mm_set1_pd(v[i]->rhw);
    auto planePair = [&](int a) {
        __m128d f[3];
        for (int i = 0; i < 3; ++i) {
            f[i] = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v[i]->attr + a))));
            if (perspective) f[i] = _mm_mul_pd(f[i], rhw[i]);
        }
        const __m128d d1 = _mm_sub_pd(f[1], f[0]), d2 = _mm_sub_pd(f[2], f[0]);
        const __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d1, pe2y), _mm_mul_pd(d2, pe1y)), pinv);
        const __m128d dy = _mm_mul_pd(_mm_sub_pd(_mm_mul_pd(d2, pe1x), _mm_mul_pd(d1, pe2x)), pinv);
        _mm_storel_pi(reinterpret_cast<__m64*>(adx + a), _mm_cvtpd_ps(dx));
        _mm_storel_pi(reinterpret_cast<__m64*>(ady + a), _mm_cvtpd_ps(dy));
        _mm_storel_pi(reinterpret_cast<__m64*>(a0 + a), _mm_cvtpd_ps(f[0]));
    };
    for (int k = 0; k < attrCount;) {
        const int a = attrs[k];
        if (k + 1 < attrCount && attrs[k + 1] == a + 1) {
            planePair(a);
            k += 2;
            continue;
        }
        double f[3];
        for (int i = 0; i < 3; ++i) f[i] = perspective ? double(v[i]->attr[a]) * v[i]->rhw : v[i]->attr[a];
        plane(f[0], f[1], f[2], &adx[a], &ady[a]);
        a0[a] = static_cast<float>(f[0]);
        ++k;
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
            return static_cast<int64_t>(v + std::copysign(0.5, v));  // v - 0.5 below zero, without a branch
        };
        // The colours two at a time, each lane as fix() does it.
        auto fixPair = [](__m128d v, int64_t* out) {
            const __m128d in = _mm_and_pd(_mm_cmpgt_pd(v, _mm_set1_pd(-4.0e12)), _mm_cmplt_pd(v, _mm_set1_pd(4.0e12)));
            v = _mm_and_pd(in, _mm_mul_pd(v, _mm_set1_pd(65536.0)));
            const __m128d half = _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
            v = _mm_add_pd(v, half);
            out[0] = _mm_cvttsd_si64(v);
            out[1] = _mm_cvttsd_si64(_mm_unpackhi_pd(v, v));
        };
        auto pairOf = [](const float* f) {
            return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f))));
        };
        const __m128d pox = _mm_set1_pd(ox), poy = _mm_set1_pd(oy);
        for (int c = 0; c < 4; c += 2) {
            const int a = kAttrDiffuse + c;
            const __m128d dx = pairOf(adx + a), dy = pairOf(ady + a);
            fixPair(_mm_add_pd(_mm_add_pd(pairOf(a0 + a), _mm_mul_pd(dx, pox)), _mm_mul_pd(dy, poy)), p.color + c);
            fixPair(dx, p.colorDx + c);
            fixPair(dy, p.colorDy + c);
        }
        for (int c = 0; c < 4; ++c) {
            p.color[c] += 0x8000;
            // Both ends of a row lie inside the triangle, so a real step is at most 255 per
            // pixel; the bound only matters for slivers whose gradients are noise.
            p.colorDx[c] = std::clamp<int64_t>(p.colorDx[c], -(int64_t(256) << 16), int64_t(256) << 16);
        }
        const double scale = pixels.DepthScale();
        p.depth = fix((v[0]->z + zdx * ox + zdy * oy) * scale) + 0x8000;
        p.depthDx = fix(zdx * scale);
        p.depthDy = fix(zdy * scale);
        RowRange rows[kBatchSize];
        for (int y = minY; y <= maxY; y += kBatchSize) {
            const int count = std::min(kBatchSize, maxY - y + 1);
            fill(rows, count);
            pixels.DrawRows(p, rows, count);
        }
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
        const int grid = pixels.ViewportRect().left;
        RowRange rows[kBatchSize], cut[kBatchSize];
        int pieces = 0;
        for (int y = minY; y <= maxY; y += kBatchSize) {
            const int count = std::min(kBatchSize, maxY - y + 1);
            fill(rows, count);
            for (int r = 0; r < count; ++r)
                for (int x = rows[r].left; x <= rows[r].right;) {
                    const int end = std::min(rows[r].right, GridEnd(x, grid));
                    cut[pieces++] = RowRange{rows[r].y, x, end};
                    if (pieces == kBatchSize) {
                        pixels.DrawSpanRows(sp, cut, pieces);
                        pieces = 0;
                    }
                    x = end + 1;
                }
        }
        if (pieces > 0) pixels.DrawSpanRows(sp, cut, pieces);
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

    // Span starts four attributes at a time, in the same float operations as one by one; the
    // groups of four the pixel stage does not read are left out.
    const bool specularGroup = attrCount > 4 && attrs[4] == kAttrSpecular;
    const bool textureGroup = attrs[attrCount - 1] >= kAttrTex0;
    alignas(16) float base[kAttrCount] = {}, stepX[kAttrCount] = {}, stepY[kAttrCount] = {};
    for (int k = 0; k < attrCount; ++k) {
        const int a = attrs[k];
        base[a] = a0[a];
        stepX[a] = adx[a];
        stepY[a] = ady[a];
    }
    // Depth and q ride in one more register.
    const __m128 zqBase = _mm_setr_ps(v[0]->z, q0, 0.f, 0.f), zqX = _mm_setr_ps(zdx, qdx, 0.f, 0.f),
                 zqY = _mm_setr_ps(zdy, qdy, 0.f, 0.f);
    auto at = [&](__m128 b, __m128 sx, __m128 sy, __m128 rx, __m128 ry) {
        return _mm_add_ps(_mm_add_ps(b, _mm_mul_ps(sx, rx)), _mm_mul_ps(sy, ry));
    };
    auto group = [&](int g, __m128 rx, __m128 ry) {
        _mm_storeu_ps(in.a0 + 4 * g, at(_mm_load_ps(base + 4 * g), _mm_load_ps(stepX + 4 * g), _mm_load_ps(stepY + 4 * g), rx, ry));
    };
    const int grid = pixels.ViewportRect().left;
    RowRange rows[kBatchSize];
    for (int first = minY; first <= maxY; first += kBatchSize) {
        const int count = std::min(kBatchSize, maxY - first + 1);
        fill(rows, count);
        for (int r = 0; r < count; ++r) {
            const int y = rows[r].y, left = rows[r].left, right = rows[r].right;
            const __m128 vry = _mm_set1_ps(static_cast<float>(y - y0));
            for (int x = left, n = 0; x <= right; x += n) {
                n = std::min(right, GridEnd(x, grid)) - x + 1;
                const __m128 vrx = _mm_set1_ps(static_cast<float>(x - x0));
                const __m128 zq = at(zqBase, zqX, zqY, vrx, vry);
                in.z0 = _mm_cvtss_f32(zq);
                in.q0 = _mm_cvtss_f32(_mm_shuffle_ps(zq, zq, _MM_SHUFFLE(1, 1, 1, 1)));
                group(0, vrx, vry);
                if (specularGroup) group(1, vrx, vry);
                if (textureGroup) group(2, vrx, vry);
                pixels.Span(x, y, n, in);
            }
        }
    }
}

}  // namespace d3d8ref
