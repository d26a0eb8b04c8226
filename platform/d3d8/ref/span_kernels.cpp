#include "span_kernels.h"

#include "line_setup.h"
#include "simd_depth.h"
#include "simd_depth8.h"
#include "simd_depth16.h"
#include "simd_texels8.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <type_traits>

namespace d3d8ref {

namespace {

constexpr int kSegment = 16;  // colours are exact at segment ends, linear between

// NaN, which a degenerate perspective division can produce, becomes 0.
inline float Clamp255(float v) { return v > 0.f ? (v < 255.f ? v : 255.f) : 0.f; }

// One pixel: the depth test and write, then the colour write. Branch-free: a failed
// fragment stores back what was there, which costs less than mispredicting the z test
// along the edges of a wireframe pass. kMasked selects with masks, where the compiler would
// otherwise turn the selections back into a branch.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kMasked = false>
inline void LinePixel(uint8_t* cp, uint8_t* dp, uint32_t z, uint32_t color)
{
    static_assert(kDepthBytes != 2 || kDepthShift == 0, "16-bit depth fills its whole word");
    auto select = [](bool pass, uint32_t yes, uint32_t no) {
        if constexpr (kMasked) return no ^ ((yes ^ no) & (0u - static_cast<uint32_t>(pass)));
        else return pass ? yes : no;
    };
    bool pass = true;
    if constexpr (kDepthBytes == 2) {
        uint16_t* d = reinterpret_cast<uint16_t*>(dp);
        const uint32_t old = *d;
        pass = kLessEqual ? z <= old : z < old;
        if constexpr (kZWrite) *d = static_cast<uint16_t>(select(pass, z, old));
    } else if constexpr (kDepthBytes == 4) {
        uint32_t* d = reinterpret_cast<uint32_t*>(dp);
        const uint32_t old = *d;
        const uint32_t stored = old >> kDepthShift;
        pass = kLessEqual ? z <= stored : z < stored;
        if constexpr (kZWrite) {
            uint32_t updated;
            if constexpr (kDepthShift == 0) updated = z;
            else updated = (old & ((1u << kDepthShift) - 1)) | (z << kDepthShift);
            *d = select(pass, updated, old);
        }
    }
    uint32_t* px = reinterpret_cast<uint32_t*>(cp);
    const uint32_t old = *px;
    uint32_t out;
    if constexpr (kBlend) out = BlendClassic(color, old);
    else out = color;
    *px = select(pass, out, old);
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
inline void ShadePixel(const FastTarget&, uint32_t* px, uint8_t* dp, uint32_t z, uint32_t color)
{
    LinePixel<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(reinterpret_cast<uint8_t*>(px), dp, z, color);
}

std::atomic<bool> s_simdKernels{true};

// Which rows kernels have a four-pixel loop: depth that fits signed 32-bit lanes.
template <int kDepthBytes, int kDepthShift>
constexpr bool kHasSimdRows = kDepthBytes == 0 || kDepthBytes == 2 || (kDepthBytes == 4 && kDepthShift == 8);

// What a triangle's rows share: each colour's and the depth's i * step for i = 0..3, so a
// row only adds its start values.
struct RowRamps {
    __m128i color[4], colorStep[4];  // i * step and 4 * step
    __m128i whole, fraction, wholeStep, fractionStep;
    RowRamps(const int32_t dc[4], int64_t dz)
    {
        for (int ch = 0; ch < 4; ++ch) {
            color[ch] = DepthLanes::Ramp(0, dc[ch]);
            colorStep[ch] = _mm_set1_epi32(static_cast<int32_t>(4u * static_cast<uint32_t>(dc[ch])));
        }
        whole = DepthLanes::Ramp(0, static_cast<int32_t>(dz >> 16));
        fraction = DepthLanes::Ramp(0, static_cast<int32_t>(dz & 0xFFFF));
        wholeStep = _mm_set1_epi32(static_cast<int32_t>(4 * (dz >> 16)));
        fractionStep = _mm_set1_epi32(static_cast<int32_t>(4 * (dz & 0xFFFF)));
    }
};

// A row's colours four pixels at a time, packed as the scalar loops pack them: each whole
// part shifted into its byte and ORed.
struct ColorLanes {
    __m128i r, g, b, a, dr, dg, db, da;
    ColorLanes(const int32_t c[4], const RowRamps& ramps)
    {
        auto start = [&](int ch) { return _mm_add_epi32(_mm_set1_epi32(c[ch]), ramps.color[ch]); };
        r = start(0), g = start(1), b = start(2), a = start(3);
        dr = ramps.colorStep[0], dg = ramps.colorStep[1], db = ramps.colorStep[2], da = ramps.colorStep[3];
    }
    __m128i Next()
    {
        // (r >> 16) << 16 is r's upper half.
        const __m128i color = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_srai_epi32(a, 16), 24), _mm_and_si128(r, _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u)))),
            _mm_or_si128(_mm_slli_epi32(_mm_srai_epi32(g, 16), 8), _mm_srai_epi32(b, 16)));
        r = _mm_add_epi32(r, dr), g = _mm_add_epi32(g, dg), b = _mm_add_epi32(b, db), a = _mm_add_epi32(a, da);
        return color;
    }
};

// `groups` whole groups of four fragments; kClamp false when the row's depth is known to
// stay in range.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kClamp>
inline void RowGroups(uint32_t* px, uint8_t* dp, int groups, ColorLanes& colors, DepthLanes& depth)
{
    for (int k = 0; k < groups; ++k, px += 4) {
        const __m128i color = colors.Next();
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        __m128i out;
        if constexpr (kBlend) out = BlendClassic4(color, old);
        else out = color;
        if constexpr (kDepthBytes != 0) {
            const __m128i mask = depth.TestAll<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kClamp>(dp);
            dp += 4 * kDepthBytes;
            out = DepthLanes::Keep<kLessEqual>(mask, out, old);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
    }
}

// The first n & ~3 pixels of a row, four at a time, or all n when `whole` says the pixels up
// to the next multiple of four may be read and rewritten; returns how many it drew (0 when
// the row's depth does not fit 32-bit lanes, and the scalar loop draws it all).
// Inlined: a row is a few groups long, and a call would spill its start values through memory.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
[[gnu::always_inline]] inline int RowSimd(const FastTarget& t, uint32_t* px, uint8_t* dp, int n, const int32_t c[4], int64_t zf,
            int64_t dz, const RowRamps& ramps, bool whole = false)
{
    const int full = n >> 2;
    const int groups = whole ? (n + 3) >> 2 : full;
    if (groups == 0) return 0;
    DepthLanes depth;
    bool clamp = false;
    if constexpr (kDepthBytes != 0) {
        if (!depth.Start(zf, dz, n, t.depthLayout.maxDepth, ramps.whole, ramps.fraction, ramps.wholeStep, ramps.fractionStep))
            return 0;
        clamp = !DepthLanes::InRange(zf, dz, n, t.depthLayout.maxDepth);
    }
    ColorLanes colors(c, ramps);
    if (clamp) RowGroups<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(px, dp, full, colors, depth);
    else RowGroups<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(px, dp, full, colors, depth);
    if (groups > full) {
        // Lanes past the row's end keep what they hold.
        px += 4 * full;
        const __m128i color = colors.Next();
        const __m128i live = _mm_cmpgt_epi32(_mm_set1_epi32(n & 3), _mm_setr_epi32(0, 1, 2, 3));
        __m128i pass = live;
        if constexpr (kDepthBytes != 0)
            pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite>(dp + 4 * kDepthBytes * full, live);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
        __m128i out;
        if constexpr (kBlend) out = BlendClassic4(color, old);
        else out = color;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), Select(pass, out, old));
    }
    return std::min(n, groups * 4);
}

// A row of a whole triangle as both rows kernels start it: its length, the colours and
// depth of its first pixel from the fixed-point planes, and where its pixels lie.
struct FixedRow {
    int n;
    int32_t c[4];
    int64_t zf;
    uint32_t* px;
    uint8_t* dp;
};

// Rows come one below the other: the planes' values at the start of row y less the x
// term step down by the y steps, which leaves one multiply per value a row. The sums wrap
// as the products' sums would, so every row gets the bytes of the full products.
class FixedRowStarts {
public:
    explicit FixedRowStarts(const FixedPlanes& p) : m_p(p) {}

    template <int kDepthBytes>
    [[gnu::always_inline]] bool Start(const FastTarget& t, const RowRange& row, FixedRow* r)
    {
        r->n = row.right - row.left + 1;
        if (r->n <= 0) return false;
        const FixedPlanes& p = m_p;
        if (row.y != m_y) {
            if (row.y == m_y + 1) {
                for (int ch = 0; ch < 4; ++ch) m_color[ch] = Add(m_color[ch], p.colorDy[ch]);
                m_depth = Add(m_depth, p.depthDy);
            } else {
                const int64_t dy = row.y - p.originY;
                for (int ch = 0; ch < 4; ++ch) m_color[ch] = Add(p.color[ch], Mul(p.colorDy[ch], dy));
                m_depth = Add(p.depth, Mul(p.depthDy, dy));
            }
            m_y = row.y;
        }
        const int64_t dx = row.left - p.originX;
        for (int ch = 0; ch < 4; ++ch)
            r->c[ch] = static_cast<int32_t>(std::clamp<int64_t>(Add(m_color[ch], Mul(p.colorDx[ch], dx)), 0x8000, (255 << 16) + 0x7FFF));
        r->zf = Add(m_depth, Mul(p.depthDx, dx));
        r->px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(row.y) * t.colorPitch) + row.left;
        r->dp = nullptr;
        if constexpr (kDepthBytes != 0)
            r->dp = t.depth + static_cast<ptrdiff_t>(row.y) * t.depthPitch + static_cast<ptrdiff_t>(row.left) * kDepthBytes;
        return true;
    }

private:
    static int64_t Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
    static int64_t Mul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }

    const FixedPlanes& m_p;
    int64_t m_color[4] = {}, m_depth = 0;
    int m_y = INT32_MIN;  // no row yet: the first one multiplies
};

// The one-pixel loop from pixel `done` of a row to its end, with the sums the wider loops step.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
[[gnu::always_inline]] inline void FinishFixedRow(const FastTarget& t, const int32_t dc[4], int64_t dz, const FixedRow& row,
                                                  int done)
{
    uint32_t r = static_cast<uint32_t>(row.c[0]) + static_cast<uint32_t>(done) * static_cast<uint32_t>(dc[0]);
    uint32_t g = static_cast<uint32_t>(row.c[1]) + static_cast<uint32_t>(done) * static_cast<uint32_t>(dc[1]);
    uint32_t b = static_cast<uint32_t>(row.c[2]) + static_cast<uint32_t>(done) * static_cast<uint32_t>(dc[2]);
    uint32_t a = static_cast<uint32_t>(row.c[3]) + static_cast<uint32_t>(done) * static_cast<uint32_t>(dc[3]);
    int64_t zf = row.zf + dz * done;
    const uint32_t maxDepth = t.depthLayout.maxDepth;
    for (int i = done; i < row.n; ++i, r += dc[0], g += dc[1], b += dc[2], a += dc[3], zf += dz) {
        uint32_t z = 0;
        if constexpr (kDepthBytes != 0) {
            const int64_t zi = zf >> 16;
            z = zi < 0 ? 0u : (zi > maxDepth ? maxDepth : static_cast<uint32_t>(zi));
        }
        const uint32_t color = static_cast<uint32_t>(static_cast<int32_t>(a) >> 16) << 24 |
                               static_cast<uint32_t>(static_cast<int32_t>(r) >> 16) << 16 |
                               static_cast<uint32_t>(static_cast<int32_t>(g) >> 16) << 8 |
                               static_cast<uint32_t>(static_cast<int32_t>(b) >> 16);
        ShadePixel<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, row.px + i, row.dp + (kDepthBytes ? i * kDepthBytes : 0),
                                                                         z, color);
    }
}

inline void FixedSteps(const FixedPlanes& p, int32_t dc[4])
{
    for (int ch = 0; ch < 4; ++ch) dc[ch] = static_cast<int32_t>(p.colorDx[ch]);
}

// Whole triangles: rows from the rasteriser, start values from fixed-point planes, so a
// row costs a few multiplies and no call.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void RowsKernel(const FastTarget& t, const FixedPlanes& p, const RowRange* rows, int count)
{
    const bool simd = s_simdKernels.load(std::memory_order_relaxed);
    int32_t dc[4];
    FixedSteps(p, dc);
    const RowRamps ramps(dc, p.depthDx);
    FixedRowStarts starts(p);
    for (int k = 0; k < count; ++k) {
        const RowRange& row = rows[k];
        FixedRow r;
        if (!starts.Start<kDepthBytes>(t, row, &r)) continue;
        int done = 0;
        const bool whole = row.left + ((r.n + 3) & ~3) <= t.clipRight;
        if constexpr (kHasSimdRows<kDepthBytes, kDepthShift>)
            if (simd)
                done = RowSimd<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, r.px, r.dp, r.n, r.c, r.zf, p.depthDx, ramps,
                                                                                      whole);
        if (done < r.n) FinishFixedRow<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, dc, p.depthDx, r, done);
    }
}

// The rows kernels again, eight pixels a step, for processors with AVX2: the same integer
// sums lane for lane, so the same bytes. Only FindFastRowsKernel's run-time check reaches
// them; the helpers above stay baseline code and are inlined here.
#pragma GCC push_options
#pragma GCC target("avx2")

// The colours' i * step for i = 0..7 and their eight-pixel steps.
struct ColorRamps8 {
    __m256i color[4], colorStep[4];
    explicit ColorRamps8(const int32_t dc[4])
    {
        for (int ch = 0; ch < 4; ++ch) {
            color[ch] = Ramp8(dc[ch]);
            colorStep[ch] = _mm256_set1_epi32(static_cast<int32_t>(8u * static_cast<uint32_t>(dc[ch])));
        }
    }
};

// RowRamps for eight lanes.
struct RowRamps8 : DepthRamps8, ColorRamps8 {
    RowRamps8(const int32_t dc[4], int64_t dz) : DepthRamps8(dz), ColorRamps8(dc) {}
};

// ColorLanes for eight lanes.
struct ColorLanes8 {
    __m256i r, g, b, a, dr, dg, db, da;
    ColorLanes8(const int32_t c[4], const ColorRamps8& ramps)
        : r(_mm256_add_epi32(_mm256_set1_epi32(c[0]), ramps.color[0])), g(_mm256_add_epi32(_mm256_set1_epi32(c[1]), ramps.color[1])),
          b(_mm256_add_epi32(_mm256_set1_epi32(c[2]), ramps.color[2])), a(_mm256_add_epi32(_mm256_set1_epi32(c[3]), ramps.color[3])),
          dr(ramps.colorStep[0]), dg(ramps.colorStep[1]), db(ramps.colorStep[2]), da(ramps.colorStep[3])
    {
    }
    __m256i Next()
    {
        const __m256i color = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_srai_epi32(a, 16), 24), _mm256_and_si256(r, _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u)))),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_srai_epi32(g, 16), 8), _mm256_srai_epi32(b, 16)));
        r = _mm256_add_epi32(r, dr), g = _mm256_add_epi32(g, dg), b = _mm256_add_epi32(b, db), a = _mm256_add_epi32(a, da);
        return color;
    }
};

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kClamp>
[[gnu::always_inline]] inline void RowGroups8(uint32_t* px, uint8_t* dp, int groups, ColorLanes8& colors, DepthLanes8& depth)
{
    for (int k = 0; k < groups; ++k, px += 8) {
        const __m256i color = colors.Next();
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
        __m256i out;
        if constexpr (kBlend) out = BlendClassic8(color, old);
        else out = color;
        if constexpr (kDepthBytes != 0) {
            const __m256i mask = depth.TestAll<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kClamp>(dp);
            dp += 8 * kDepthBytes;
            out = DepthLanes8::Keep<kLessEqual>(mask, out, old);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), out);
    }
}

// RowSimd eight pixels a step, for a row whose pixels up to the next multiple of eight may be
// read and rewritten. Returns how many it drew (0: the depth does not fit the lanes).
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
[[gnu::always_inline]] inline int RowSimd8(const FastTarget& t, const FixedRow& row, int64_t dz, const RowRamps8& ramps)
{
    const int n = row.n, full = n >> 3;
    uint32_t* px = row.px;
    uint8_t* dp = row.dp;
    DepthLanes8 depth;
    bool clamp = false;
    if constexpr (kDepthBytes != 0) {
        if (!depth.Start(row.zf, dz, n, t.depthLayout.maxDepth, ramps)) return 0;
        clamp = !DepthLanes::InRange(row.zf, dz, n, t.depthLayout.maxDepth);
    }
    ColorLanes8 colors(row.c, ramps);
    if (clamp) RowGroups8<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(px, dp, full, colors, depth);
    else RowGroups8<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(px, dp, full, colors, depth);
    if (n & 7) {
        // Lanes past the row's end keep what they hold.
        px += 8 * full;
        const __m256i color = colors.Next();
        const __m256i live = FirstLanes8(n & 7);
        __m256i pass = live;
        if constexpr (kDepthBytes != 0)
            pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite, true>(dp + 8 * kDepthBytes * full, live);
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px));
        __m256i out;
        if constexpr (kBlend) out = BlendClassic8(color, old);
        else out = color;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), Select8(pass, out, old));
    }
    return n;
}

// RowsKernel with eight-pixel steps; rows that end too close to the tile's right edge for
// a whole group of eight take the four-pixel loop.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void RowsKernelAvx2(const FastTarget& t, const FixedPlanes& p, const RowRange* rows, int count)
{
    const bool simd = s_simdKernels.load(std::memory_order_relaxed);
    int32_t dc[4];
    FixedSteps(p, dc);
    const RowRamps ramps(dc, p.depthDx);
    const RowRamps8 ramps8(dc, p.depthDx);
    FixedRowStarts starts(p);
    for (int k = 0; k < count; ++k) {
        const RowRange& row = rows[k];
        FixedRow r;
        if (!starts.Start<kDepthBytes>(t, row, &r)) continue;
        int done = 0;
        if (simd) {
            if (row.left + ((r.n + 7) & ~7) <= t.clipRight)
                done = RowSimd8<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, r, p.depthDx, ramps8);
            else
                done = RowSimd<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, r.px, r.dp, r.n, r.c, r.zf, p.depthDx, ramps,
                                                                                      row.left + ((r.n + 3) & ~3) <= t.clipRight);
        }
        if (done < r.n) FinishFixedRow<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, dc, p.depthDx, r, done);
    }
}

#pragma GCC pop_options

// The rows kernels sixteen pixels a step, for processors with AVX-512: the same integer sums
// lane for lane, so the same bytes, and lanes past a row's end masked off in every load and
// store, so a row of any length near the tile's edge takes one loop. AVX-512 brings FMA, which
// would round float sums differently: products and sums stay apart.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512dq")
#pragma GCC optimize("fp-contract=off")

// The colours' i * step for i = 0..15 and their sixteen-pixel steps.
struct ColorRamps16 {
    __m512i color[4], colorStep[4];
    explicit ColorRamps16(const int32_t dc[4])
    {
        for (int ch = 0; ch < 4; ++ch) {
            color[ch] = Ramp16(dc[ch]);
            colorStep[ch] = _mm512_set1_epi32(static_cast<int32_t>(16u * static_cast<uint32_t>(dc[ch])));
        }
    }
};

struct RowRamps16 : DepthRamps16, ColorRamps16 {
    RowRamps16(const int32_t dc[4], int64_t dz) : DepthRamps16(dz), ColorRamps16(dc) {}
};

// n pixels from px (and dp) sixteen at a time, the colours from c.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kClamp>
[[gnu::always_inline]] inline void RowGroups16(uint32_t* px, uint8_t* dp, int n, const int32_t c[4], const ColorRamps16& ramps,
                                               DepthLanes16& depth)
{
    __m512i r = _mm512_add_epi32(_mm512_set1_epi32(c[0]), ramps.color[0]);
    __m512i g = _mm512_add_epi32(_mm512_set1_epi32(c[1]), ramps.color[1]);
    __m512i b = _mm512_add_epi32(_mm512_set1_epi32(c[2]), ramps.color[2]);
    __m512i a = _mm512_add_epi32(_mm512_set1_epi32(c[3]), ramps.color[3]);
    for (int left = n; left > 0; left -= 16, px += 16, dp += 16 * kDepthBytes) {
        const __mmask16 live = FirstLanes16(left);
        // (r >> 16) << 16 is r's upper half.
        const __m512i color = _mm512_or_si512(
            _mm512_or_si512(ShiftLeft16<24>(ShiftRightSigned16<16>(a)), _mm512_and_si512(r, _mm512_set1_epi32(static_cast<int32_t>(0xFFFF0000u)))),
            _mm512_or_si512(ShiftLeft16<8>(ShiftRightSigned16<16>(g)), ShiftRightSigned16<16>(b)));
        r = _mm512_add_epi32(r, ramps.colorStep[0]), g = _mm512_add_epi32(g, ramps.colorStep[1]);
        b = _mm512_add_epi32(b, ramps.colorStep[2]), a = _mm512_add_epi32(a, ramps.colorStep[3]);
        __mmask16 pass = live;
        if constexpr (kDepthBytes != 0) pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kClamp>(dp, live);
        __m512i out = color;
        if constexpr (kBlend) out = BlendClassic16(color, _mm512_maskz_loadu_epi32(pass, px));
        _mm512_mask_storeu_epi32(px, pass, out);
    }
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
[[gnu::always_inline]] inline int RowSimd16(const FastTarget& t, const FixedRow& row, int64_t dz, const RowRamps16& ramps)
{
    DepthLanes16 depth;
    bool clamp = false;
    if constexpr (kDepthBytes != 0) {
        if (!depth.Start(row.zf, dz, row.n, t.depthLayout.maxDepth, ramps)) return 0;
        clamp = !DepthLanes::InRange(row.zf, dz, row.n, t.depthLayout.maxDepth);
    }
    if (clamp) RowGroups16<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(row.px, row.dp, row.n, row.c, ramps, depth);
    else RowGroups16<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(row.px, row.dp, row.n, row.c, ramps, depth);
    return row.n;
}

// FixedRowStarts with the four colours and the depth in the lanes of one register: a row's
// start is an add, a 64-bit multiply and a clamp. The sums wrap alike, so the values are the same.
class FixedRowStarts8x64 {
public:
    explicit FixedRowStarts8x64(const FixedPlanes& p)
        : m_p(p), m_origin(Lanes(p.color, p.depth)), m_dx(Lanes(p.colorDx, p.depthDx)), m_dy(Lanes(p.colorDy, p.depthDy))
    {
        const int64_t lo = 0x8000, hi = (255 << 16) + 0x7FFF;
        m_lo = _mm512_setr_epi64(lo, lo, lo, lo, INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN);
        m_hi = _mm512_setr_epi64(hi, hi, hi, hi, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX);
    }

    template <int kDepthBytes>
    [[gnu::always_inline]] bool Start(const FastTarget& t, const RowRange& row, FixedRow* r)
    {
        r->n = row.right - row.left + 1;
        if (r->n <= 0) return false;
        if (row.y != m_y) {
            if (row.y == m_y + 1) m_row = _mm512_add_epi64(m_row, m_dy);
            else m_row = _mm512_add_epi64(m_origin, _mm512_mullo_epi64(m_dy, _mm512_set1_epi64(row.y - m_p.originY)));
            m_y = row.y;
        }
        const __m512i v = _mm512_add_epi64(m_row, _mm512_mullo_epi64(m_dx, _mm512_set1_epi64(row.left - m_p.originX)));
        alignas(64) int64_t start[8];
        _mm512_store_si512(start, _mm512_maskz_min_epi64(0xFF, _mm512_maskz_max_epi64(0xFF, v, m_lo), m_hi));
        for (int ch = 0; ch < 4; ++ch) r->c[ch] = static_cast<int32_t>(start[ch]);
        r->zf = start[4];
        r->px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(row.y) * t.colorPitch) + row.left;
        r->dp = nullptr;
        if constexpr (kDepthBytes != 0)
            r->dp = t.depth + static_cast<ptrdiff_t>(row.y) * t.depthPitch + static_cast<ptrdiff_t>(row.left) * kDepthBytes;
        return true;
    }

private:
    static __m512i Lanes(const int64_t color[4], int64_t depth)
    {
        return _mm512_setr_epi64(color[0], color[1], color[2], color[3], depth, 0, 0, 0);
    }

    const FixedPlanes& m_p;
    __m512i m_origin, m_dx, m_dy, m_lo, m_hi, m_row = _mm512_setzero_si512();
    int m_y = INT32_MIN;  // no row yet: the first one multiplies
};

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void RowsKernelAvx512(const FastTarget& t, const FixedPlanes& p, const RowRange* rows, int count)
{
    const bool simd = s_simdKernels.load(std::memory_order_relaxed);
    int32_t dc[4];
    FixedSteps(p, dc);
    const RowRamps16 ramps(dc, p.depthDx);
    FixedRowStarts8x64 starts(p);
    for (int k = 0; k < count; ++k) {
        const RowRange& row = rows[k];
        FixedRow r;
        if (!starts.Start<kDepthBytes>(t, row, &r)) continue;
        const int done = simd ? RowSimd16<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, r, p.depthDx, ramps) : 0;
        if (done < r.n) FinishFixedRow<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, dc, p.depthDx, r, done);
    }
}

#pragma GCC pop_options

// Whether every colour of the run stays in [0, 255] whole: then the four channels pack into
// bytes the way the scalar shifts and ORs combine them. Colours move one way, so the ends
// decide. Floats settle it unless an end lies within their rounding error of a bound (a
// relative 2^-22 is twice what two roundings can lose); then 64-bit sums do.
inline bool LineColorsInRange(const LineRun& l)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.color));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.colorStep));
    const __m128 first = _mm_cvtepi32_ps(c);  // exact: starts and steps are below 2^24 in size
    const __m128 travel = _mm_mul_ps(_mm_cvtepi32_ps(s), _mm_set1_ps(static_cast<float>(l.count - 1)));
    const __m128 last = _mm_add_ps(first, travel);
    const __m128 magnitude = _mm_add_ps(_mm_andnot_ps(_mm_set1_ps(-0.f), first), _mm_andnot_ps(_mm_set1_ps(-0.f), travel));
    const __m128 margin = _mm_add_ps(_mm_mul_ps(magnitude, _mm_set1_ps(1.f / 4194304.f)), _mm_set1_ps(2.f));
    const __m128 lo = _mm_min_ps(first, _mm_sub_ps(last, margin)), hi = _mm_max_ps(first, _mm_add_ps(last, margin));
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(lo, _mm_setzero_ps()), _mm_cmple_ps(hi, _mm_set1_ps(16777215.f)));
    if (_mm_movemask_ps(inside) == 0xF) return true;
    for (int ch = 0; ch < 4; ++ch) {
        const int64_t from = l.color[ch], to = from + static_cast<int64_t>(l.count - 1) * l.colorStep[ch];
        if (std::min(from, to) < 0 || std::max(from, to) > 0xFFFFFF) return false;
    }
    return true;
}

// The steps [*begin, *end) of the run whose minor coordinate lies inside [minorLo, minorHi].
// The minor coordinate moves one way along a run, so they are one range, found by dividing
// only when the run leaves the rectangle. False when there are none.
inline bool MinorSteps(const LineRun& l, int minorLo, int minorHi, int* begin, int* end)
{
    const int64_t lo = static_cast<int64_t>(minorLo) * 65536, hi = static_cast<int64_t>(minorHi) * 65536 + 0xFFFF;
    const int64_t first = l.minor, step = l.minorStep, last = first + step * (l.count - 1);
    *begin = 0;
    *end = l.count;
    if (first >= lo && first <= hi && last >= lo && last <= hi) return true;
    if (step == 0 || lo > hi) return false;
    int64_t b = 0, e = l.count;
    if (step > 0) {
        if (first > hi || last < lo) return false;
        if (first < lo) b = (lo - first + step - 1) / step;
        if (last > hi) e = (hi - first) / step + 1;
    } else {
        const int64_t s = -step;
        if (first < lo || last > hi) return false;
        if (first > hi) b = (first - hi + s - 1) / s;
        if (last < lo) e = (first - lo) / s + 1;
    }
    *begin = static_cast<int>(b);
    *end = static_cast<int>(e);
    return b < e;
}

inline bool VisibleSteps(const LineRun& l, int* begin, int* end)
{
    if (!MinorSteps(l, l.minorLo, l.minorHi, begin, end)) return false;
    *begin = std::max(*begin, l.skip);
    return *begin < *end;
}

// The visible steps [*begin, *end) cut to the target's row window: the minor axis's rows for
// x-major runs, the major axis's (one row a step) for y-major ones. The steps keep their
// values, so the pixels inside are those of the run drawn whole. Out of line: only bands of
// a line op drawn in pieces have a window.
[[gnu::noinline]] bool WindowSteps(const FastTarget& t, const LineRun& l, int* begin, int* end)
{
    int64_t lo, hi;
    if (l.xMajor) {
        int b = 0, e = 0;
        if (!MinorSteps(l, t.rowLo, t.rowHi - 1, &b, &e)) return false;
        lo = b, hi = e;
    } else {
        // Row major0 + i * dir for step i.
        lo = l.dir > 0 ? int64_t(t.rowLo) - l.major0 : int64_t(l.major0) - (int64_t(t.rowHi) - 1);
        hi = l.dir > 0 ? int64_t(t.rowHi) - l.major0 : int64_t(l.major0) - t.rowLo + 1;
    }
    *begin = static_cast<int>(std::max<int64_t>(*begin, lo));
    *end = static_cast<int>(std::min<int64_t>(*end, hi));
    return *begin < *end;
}

// Colours that stay in range: four 16.16 channels in one register, b g r a in lanes 0..3
// (the packed pixel's byte order), packed by two saturating packs.
struct PackedLineColor {
    __m128i c, dc;
    PackedLineColor(const LineRun& l, int begin)
    {
        __m128i rgba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.color));
        const __m128i rgbaStep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.colorStep));
        if (begin != 0) {
            // Stepping begin times in 32-bit lanes wraps as the scalar sums do.
            alignas(16) int32_t start[4];
            for (int ch = 0; ch < 4; ++ch)
                start[ch] = static_cast<int32_t>(static_cast<uint32_t>(l.color[ch]) +
                                                 static_cast<uint32_t>(begin) * static_cast<uint32_t>(l.colorStep[ch]));
            rgba = _mm_load_si128(reinterpret_cast<const __m128i*>(start));
        }
        c = _mm_shuffle_epi32(rgba, _MM_SHUFFLE(3, 0, 1, 2));
        dc = _mm_shuffle_epi32(rgbaStep, _MM_SHUFFLE(3, 0, 1, 2));
    }
    uint32_t Get() const
    {
        const __m128i whole = _mm_packs_epi32(_mm_srli_epi32(c, 16), _mm_setzero_si128());
        return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(whole, whole)));
    }
    void Step() { c = _mm_add_epi32(c, dc); }
};

// Any colours: each channel's whole part shifted into place and ORed, as the other fused
// loops pack them, whatever spills into the neighbouring byte.
struct ScalarLineColor {
    int32_t r, g, b, a, dr, dg, db, da;
    ScalarLineColor(const LineRun& l, int begin)
        : dr(l.colorStep[0]), dg(l.colorStep[1]), db(l.colorStep[2]), da(l.colorStep[3])
    {
        auto at = [begin](int32_t v, int32_t d) {
            return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(begin) * static_cast<uint32_t>(d));
        };
        r = at(l.color[0], dr), g = at(l.color[1], dg), b = at(l.color[2], db), a = at(l.color[3], da);
    }
    uint32_t Get() const
    {
        return static_cast<uint32_t>(a >> 16) << 24 | static_cast<uint32_t>(r >> 16) << 16 |
               static_cast<uint32_t>(g >> 16) << 8 | static_cast<uint32_t>(b >> 16);
    }
    void Step()
    {
        auto add = [](int32_t v, int32_t d) { return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(d)); };
        r = add(r, dr), g = add(g, dg), b = add(b, db), a = add(a, da);
    }
};

// Depth sums wrap rather than overflow: a step of up to 4 units of z a pixel on a 32-bit
// format is 2^50, and a long enough run of them passes 2^63.
inline int64_t WrappingAdd(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Steps [begin, end) of a run, all inside the clip rectangle. Each step moves the pixel by one
// major stride and by the minor coordinate's whole part times the minor stride, so x-major
// and y-major lines share the loop. kClampZ is off when the run's depth stays in range.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kClampZ, class Color>
[[gnu::always_inline]] inline void LineSteps(const FastTarget& t, const LineRun& l, int begin, int end, int64_t zf, int64_t depthStep, Color color)
{
    const ptrdiff_t colorPitch = t.colorPitch, depthPitch = t.depthPitch;
    const ptrdiff_t dir = l.dir;
    const ptrdiff_t colorMajor = l.xMajor ? 4 * dir : colorPitch * dir, colorMinor = l.xMajor ? colorPitch : 4;
    const ptrdiff_t depthMajor = l.xMajor ? kDepthBytes * dir : depthPitch * dir, depthMinor = l.xMajor ? depthPitch : kDepthBytes;
    const ptrdiff_t m0 = l.major0 + begin * dir;
    uint8_t* cp = t.color + (l.xMajor ? 4 * m0 : colorPitch * m0);
    uint8_t* dp = kDepthBytes != 0 ? t.depth + (l.xMajor ? kDepthBytes * m0 : depthPitch * m0) : nullptr;
    int64_t minor = l.minor + l.minorStep * begin;
    const int64_t minorStep = l.minorStep;
    const int64_t maxDepth = t.depthLayout.maxDepth;
    for (int i = begin; i < end; ++i) {
        const ptrdiff_t mi = minor >> 16;
        uint32_t z = 0;
        if constexpr (kDepthBytes != 0) {
            const int64_t zi = zf >> 16;
            if constexpr (kClampZ) z = zi < 0 ? 0u : (zi > maxDepth ? static_cast<uint32_t>(maxDepth) : static_cast<uint32_t>(zi));
            else z = static_cast<uint32_t>(zi);
        }
        LinePixel<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(cp + mi * colorMinor, dp + mi * depthMinor, z,
                                                                         color.Get());
        cp += colorMajor;
        if constexpr (kDepthBytes != 0) dp += depthMajor;
        minor += minorStep;
        zf = WrappingAdd(zf, depthStep);
        color.Step();
    }
}

// LineStepsShared four pixels a step for processors with AVX2, where the line loop writes
// plain colours into 32-bit depth or none: the positions, depths and colours of four steps at
// once, the depth and colour read by gathers, and four plain stores of what the selections keep.
// The steps of one line never meet, so none of the four reads waits for another's write. The
// values are the scalar loop's sums lane for lane, so the bytes are too.
#pragma GCC push_options
#pragma GCC target("avx2")
// v + k * d for lanes k = 0..3, and 4 * d, wrapping as the scalar sums do.
inline __m256i Ramp4(int64_t v, int64_t d)
{
    const uint64_t u = static_cast<uint64_t>(v), e = static_cast<uint64_t>(d);
    return _mm256_setr_epi64x(static_cast<int64_t>(u), static_cast<int64_t>(u + e), static_cast<int64_t>(u + 2 * e),
                              static_cast<int64_t>(u + 3 * e));
}
inline __m256i Times4(int64_t d) { return _mm256_set1_epi64x(static_cast<int64_t>(static_cast<uint64_t>(d) * 4)); }

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite>
[[gnu::noinline]] void LineStepsShared4(uint32_t* colorBase, uint32_t* depthBase, ptrdiff_t index, ptrdiff_t major,
                                        ptrdiff_t minorStride, int64_t minor, int64_t minorStep, int64_t zf, int64_t zStep,
                                        __m128i color, __m128i colorStep, int n)
{
    static_assert(kDepthBytes == 0 || kDepthBytes == 2 || kDepthBytes == 4, "depth words of 16 or 32 bits");
    __m256i pos = Ramp4(index, major), minors = Ramp4(minor, minorStep), depths = Ramp4(zf, zStep);
    const __m256i posStep = Times4(major), minorStep4 = Times4(minorStep), zStep4 = Times4(zStep);
    const __m256i stride = _mm256_set1_epi64x(minorStride);
    // Colours of steps 0 and 1 in one register, 2 and 3 in the other.
    const __m128i color1 = _mm_add_epi32(color, colorStep), twice = _mm_add_epi32(colorStep, colorStep);
    __m256i colors01 = _mm256_inserti128_si256(_mm256_castsi128_si256(color), color1, 1);
    __m256i colors23 = _mm256_add_epi32(colors01, _mm256_broadcastsi128_si256(twice));
    const __m256i colorStep4 = _mm256_broadcastsi128_si256(_mm_add_epi32(twice, twice));
    const __m256i evenWords = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6), pixelOrder = _mm256_setr_epi32(0, 4, 1, 5, 0, 4, 1, 5);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    for (int i = 0; i < n; i += 4) {
        const int left = n - i;
        // Rows (or columns) are whole and below 2^32 for visible steps, so the unsigned
        // 32-bit product is exact.
        const __m256i at = _mm256_add_epi64(pos, _mm256_mul_epu32(_mm256_srli_epi64(minors, 16), stride));
        // The scalar packs of each step's colour; they come out as steps 0 2 | 1 3.
        const __m256i words = _mm256_packs_epi32(_mm256_srli_epi32(colors01, 16), _mm256_srli_epi32(colors23, 16));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        __m128i out = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bytes, pixelOrder));
        __m128i depthOut = _mm_setzero_si128();
        alignas(32) int64_t where[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(where), at);
        const int m = left < 4 ? left : 4;
        if constexpr (kDepthBytes != 0) {
            const __m128i live = _mm_cmpgt_epi32(_mm_set1_epi32(left), lanes);
            // Depth in range all along (the caller checked), so the shift needs no sign.
            const __m128i z = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_srli_epi64(depths, 16), evenWords));
            __m128i old;
            if constexpr (kDepthBytes == 4) {
                old = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(depthBase), at, live, 4);
            } else {
                // No gather reads 16-bit words: one load a step, steps past the run's end
                // reading step 0's word, which is in the run.
                const uint16_t* words = reinterpret_cast<const uint16_t*>(depthBase);
                auto word = [&](int k) { return static_cast<int>(words[where[k < m ? k : 0]]); };
                old = _mm_setr_epi32(word(0), word(1), word(2), word(3));
            }
            const __m128i stored = kDepthShift ? _mm_srli_epi32(old, kDepthShift) : old;
            // Unsigned z <= stored is max(z, stored) == stored; z < stored is its converse's negation.
            const __m128i pass = kLessEqual ? _mm_cmpeq_epi32(_mm_max_epu32(z, stored), stored)
                                            : _mm_xor_si128(_mm_cmpeq_epi32(_mm_max_epu32(stored, z), z), _mm_set1_epi32(-1));
            if constexpr (kZWrite) {
                __m128i updated = z;
                if constexpr (kDepthShift != 0)
                    updated = _mm_or_si128(_mm_and_si128(old, _mm_set1_epi32((1 << kDepthShift) - 1)), _mm_slli_epi32(z, kDepthShift));
                depthOut = _mm_blendv_epi8(old, updated, pass);
            }
            const __m128i oldColor = _mm256_mask_i64gather_epi32(_mm_setzero_si128(), reinterpret_cast<const int*>(colorBase), at, live, 4);
            out = _mm_blendv_epi8(oldColor, out, pass);
        }
        alignas(16) uint32_t depth[4], pixel[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixel), out);
        if constexpr (kDepthBytes != 0 && kZWrite) _mm_store_si128(reinterpret_cast<__m128i*>(depth), depthOut);
        for (int k = 0; k < m; ++k) {
            if constexpr (kDepthBytes == 4 && kZWrite) depthBase[where[k]] = depth[k];
            if constexpr (kDepthBytes == 2 && kZWrite) reinterpret_cast<uint16_t*>(depthBase)[where[k]] = static_cast<uint16_t>(depth[k]);
            colorBase[where[k]] = pixel[k];
        }
        pos = _mm256_add_epi64(pos, posStep);
        minors = _mm256_add_epi64(minors, minorStep4);
        depths = _mm256_add_epi64(depths, zStep4);
        colors01 = _mm256_add_epi32(colors01, colorStep4);
        colors23 = _mm256_add_epi32(colors23, colorStep4);
    }
}
#pragma GCC pop_options

// The same where the depth surface's rows hold as many pixels as the colour rows, as when both
// are made for one size, and the depth needs no clamping: one pixel index, scaled by the
// address arithmetic, reaches both, which leaves the loop a register for each of its sums.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kWide>
[[gnu::always_inline]] inline void LineStepsShared(const FastTarget& t, const LineRun& l, int begin, int end, int64_t zf, int64_t depthStep,
                     PackedLineColor color)
{
    using DepthWord = std::conditional_t<kDepthBytes == 2, uint16_t, uint32_t>;
    const ptrdiff_t width = t.colorPitch / 4, dir = l.dir;
    // Masks rather than branches: the axis is as likely one as the other.
    const ptrdiff_t xMajor = -static_cast<ptrdiff_t>(l.xMajor);
    const ptrdiff_t majorStride = (width & ~xMajor) | (1 & xMajor), minorStride = (width & xMajor) | (1 & ~xMajor);
    const ptrdiff_t major = majorStride * dir;
    ptrdiff_t index = majorStride * (l.major0 + begin * dir);
    uint32_t* const colorBase = reinterpret_cast<uint32_t*>(t.color);
    DepthWord* const depthBase = reinterpret_cast<DepthWord*>(t.depth);
    int64_t minor = l.minor + l.minorStep * begin;
    const int64_t minorStep = l.minorStep;
    if constexpr (kWide && !kBlend) {
        LineStepsShared4<kDepthBytes, kDepthShift, kLessEqual, kZWrite>(colorBase, reinterpret_cast<uint32_t*>(depthBase), index, major,
                                                                        minorStride, minor, minorStep, zf, depthStep, color.c, color.dc,
                                                                        end - begin);
        return;
    }
    for (int n = end - begin; n > 0; --n) {
        const ptrdiff_t p = index + (minor >> 16) * minorStride;
        uint8_t* dp = nullptr;
        if constexpr (kDepthBytes != 0) dp = reinterpret_cast<uint8_t*>(depthBase + p);
        LinePixel<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(reinterpret_cast<uint8_t*>(colorBase + p), dp,
                                                                               static_cast<uint32_t>(zf >> 16), color.Get());
        index += major;
        minor += minorStep;
        zf = WrappingAdd(zf, depthStep);
        color.Step();
    }
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kWide>
[[gnu::always_inline]] inline void DrawLineRun(const FastTarget& t, const LineRun& l)
{
    int begin, end;
    if (!VisibleSteps(l, &begin, &end)) return;
    if (t.rowWindow && !WindowSteps(t, l, &begin, &end)) return;
    // The depth of step `begin` and the step, both 16.16 of the integer depth; the clamps
    // are the scalar comparisons' (NaN to the lower bound).
    int64_t zf = 0, dz = 0;
    bool clampZ = false;
    if constexpr (kDepthBytes != 0) {
        const double scale = static_cast<double>(t.depthLayout.maxDepth);
        const __m128 step = _mm_set_ss(l.depthGrad * static_cast<float>(l.dir));
        const float stepc = _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(step, _mm_set_ss(-4.f)), _mm_set_ss(4.f)));
        dz = static_cast<int64_t>(static_cast<double>(stepc) * scale * 65536.0);
        const __m128d z = _mm_set_sd(static_cast<double>(l.depthBase) + static_cast<double>(l.depthGrad) * l.depthAt);
        const double zc = _mm_cvtsd_f64(_mm_min_sd(_mm_max_sd(z, _mm_set_sd(-4.0)), _mm_set_sd(4.0)));
        zf = WrappingAdd(static_cast<int64_t>(zc * (scale * 65536.0) + 32768.0),
                         static_cast<int64_t>(static_cast<uint64_t>(dz) * static_cast<uint64_t>(begin)));
        // Depth moves one way too: when both ends are in range, every step is. Below 4096
        // steps the sums stay far inside 64 bits, so the ends tell the truth.
        const int n = end - 1 - begin;
        const uint64_t z0 = static_cast<uint64_t>(zf >> 16);
        const uint64_t z1 = static_cast<uint64_t>(WrappingAdd(zf, static_cast<int64_t>(static_cast<uint64_t>(dz) * static_cast<uint64_t>(n))) >> 16);
        const uint64_t tooLong = static_cast<uint64_t>(n >> 12) << 40;  // past any depth when n >= 4096
        clampZ = std::max(std::max(z0, z1), tooLong) > t.depthLayout.maxDepth;
    }
    if (!LineColorsInRange(l)) {
        LineSteps<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(t, l, begin, end, zf, dz, ScalarLineColor(l, begin));
        return;
    }
    const PackedLineColor color(l, begin);
    if (!clampZ && t.colorPitch % 4 == 0 && static_cast<int64_t>(t.depthPitch) * 4 == static_cast<int64_t>(t.colorPitch) * kDepthBytes)
        LineStepsShared<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, kWide>(t, l, begin, end, zf, dz, color);
    else
        LineSteps<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(t, l, begin, end, zf, dz, color);
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void LineKernel(const FastTarget& t, const LineRun& l)
{
    DrawLineRun<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(t, l);
}

// From the ends to the pixels in one function, so that the run never leaves registers.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend, bool kWide>
[[gnu::always_inline]] inline LineOutcome LineFromEndsBody(const FastTarget& t, const ScreenVertex& a, const ScreenVertex& b,
                                                           bool lastPixel, const PixelRect& clip)
{
    LineGeometry g;
    switch (MeasureLine(a, b, lastPixel, clip, &g)) {
    case LineShape::kNone: return LineOutcome::kDone;
    case LineShape::kPoint: return LineOutcome::kPoint;
    case LineShape::kLine: break;
    }
    LineRun run;
    const int steps = StepsToLast(g);
    if (steps <= kBatchSize) {
        if (!ScreenLinearLineRun(a, b, g, &run)) return LineOutcome::kGeneral;
        DrawLineRun<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, kWide>(t, run);
        return LineOutcome::kDone;
    }
    // Whether the line needs perspective depends on its ends alone: the first piece tells.
    for (int k0 = FirstPiece(g); k0 < steps; k0 += kBatchSize) {
        if (!ScreenLinearLineRun(a, b, LinePiece(g, k0), &run)) return LineOutcome::kGeneral;
        DrawLineRun<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, kWide>(t, run);
    }
    return LineOutcome::kDone;
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
LineOutcome LineFromEnds(const FastTarget& t, const ScreenVertex& a, const ScreenVertex& b, bool lastPixel, const PixelRect& clip)
{
    return LineFromEndsBody<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(t, a, b, lastPixel, clip);
}

// The same code in AVX encodings, three operands and no FMA (which would round differently):
// the set-up's many moves and broadcasts shrink. FindDiffuseLineKernel's run-time check alone
// reaches it.
#pragma GCC push_options
#pragma GCC target("avx2")
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
LineOutcome LineFromEndsAvx2(const FastTarget& t, const ScreenVertex& a, const ScreenVertex& b, bool lastPixel,
                             const PixelRect& clip)
{
    return LineFromEndsBody<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(t, a, b, lastPixel, clip);
}
#pragma GCC pop_options

// A perspective segment [s, e] of a run: colours exact at its ends (attribute * rhw over rhw,
// both linear in the step), 16.16 with the rounding half added, and linear steps between.
// Spans and lines both take their segments from here, so they round alike.
[[gnu::always_inline]] inline void PerspectiveSegment(const float* a0, const float* da, float q0, float dq, int s, int e,
                                                      int32_t* color, int32_t* step)
{
    float c0[4], c1[4];
    const float w0 = 1.f / (q0 + dq * static_cast<float>(s));
    const float w1 = 1.f / (q0 + dq * static_cast<float>(e));
    for (int c = 0; c < 4; ++c) {
        c0[c] = Clamp255((a0[c] + da[c] * static_cast<float>(s)) * w0);
        c1[c] = Clamp255((a0[c] + da[c] * static_cast<float>(e)) * w1);
    }
    const int m = e - s + 1;
    const float inv = m > 1 ? 65536.f / static_cast<float>(m - 1) : 0.f;
    for (int c = 0; c < 4; ++c) {
        color[c] = static_cast<int32_t>(c0[c] * 65536.f) + 32768;
        step[c] = static_cast<int32_t>((c1[c] - c0[c]) * inv);
    }
}

template <bool kContiguous, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void Kernel(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    const int n = run.count;
    DepthStepper depth(t.depthLayout, in.z0, in.dz, in.fixedSteps, in.depthStep);
    uint32_t* colorRow = nullptr;
    uint8_t* depthRow = nullptr;
    if constexpr (kContiguous) {
        colorRow = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(run.y0) * t.colorPitch) + run.x0;
        if constexpr (kDepthBytes != 0)
            depthRow = t.depth + static_cast<ptrdiff_t>(run.y0) * t.depthPitch + static_cast<ptrdiff_t>(run.x0) * kDepthBytes;
    }
    // Affine runs step one set of values over the whole run; perspective runs are exact
    // at the ends of short segments and linear between.
    const int segment = in.perspective ? kSegment : n;
    for (int s = 0; s < n; s += segment) {
        const int m = std::min(segment, n - s);
        const int e = s + m - 1;
        int32_t r, g, b, a, dr, dg, db, da;
        if (in.perspective) {
            int32_t c[4], dc[4];
            PerspectiveSegment(in.a0 + kAttrDiffuse, in.da + kAttrDiffuse, in.q0, in.dq, s, e, c, dc);
            r = c[0], g = c[1], b = c[2], a = c[3];
            dr = dc[0], dg = dc[1], db = dc[2], da = dc[3];
        } else if (in.fixedSteps) {
            // Start values inside the primitive are in range; the clamp only guards rounding.
            auto start = [&](int c) {
                const float v = Clamp255(in.a0[kAttrDiffuse + c]);
                return static_cast<int32_t>(v * 65536.f) + 32768;
            };
            r = start(0), g = start(1), b = start(2), a = start(3);
            dr = in.colorStep[0], dg = in.colorStep[1], db = in.colorStep[2], da = in.colorStep[3];
        } else {
            // Ends clamped to 0..255 keep every value between them in range.
            float c0[4], c1[4];
            for (int c = 0; c < 4; ++c) {
                c0[c] = Clamp255(in.a0[kAttrDiffuse + c]);
                c1[c] = Clamp255(in.a0[kAttrDiffuse + c] + in.da[kAttrDiffuse + c] * static_cast<float>(e));
            }
            const float inv = m > 1 ? 65536.f / static_cast<float>(m - 1) : 0.f;
            r = static_cast<int32_t>(c0[0] * 65536.f) + 32768, dr = static_cast<int32_t>((c1[0] - c0[0]) * inv);
            g = static_cast<int32_t>(c0[1] * 65536.f) + 32768, dg = static_cast<int32_t>((c1[1] - c0[1]) * inv);
            b = static_cast<int32_t>(c0[2] * 65536.f) + 32768, db = static_cast<int32_t>((c1[2] - c0[2]) * inv);
            a = static_cast<int32_t>(c0[3] * 65536.f) + 32768, da = static_cast<int32_t>((c1[3] - c0[3]) * inv);
        }
        int first = s;
        if constexpr (kContiguous && kHasSimdRows<kDepthBytes, kDepthShift>) {
            if (s_simdKernels.load(std::memory_order_relaxed)) {
                const int32_t c[4] = {r, g, b, a}, dc[4] = {dr, dg, db, da};
                uint8_t* dps = kDepthBytes != 0 ? depthRow + s * kDepthBytes : nullptr;
                const int done = RowSimd<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(
                    t, colorRow + s, dps, m, c, depth.start + depth.step * s, depth.step, RowRamps(dc, depth.step));
                first = s + done;
                auto advance = [done](int32_t v, int32_t d) {
                    return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(done) * static_cast<uint32_t>(d));
                };
                r = advance(r, dr), g = advance(g, dg), b = advance(b, db), a = advance(a, da);
            }
        }
        for (int i = first; i <= e; ++i, r += dr, g += dg, b += db, a += da) {
            uint32_t* px;
            uint8_t* dp = nullptr;
            if constexpr (kContiguous) {
                px = colorRow + i;
                if constexpr (kDepthBytes != 0) dp = depthRow + i * kDepthBytes;
            } else {
                if (!run.mask[i]) continue;
                px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(run.ys[i]) * t.colorPitch) + run.xs[i];
                if constexpr (kDepthBytes != 0)
                    dp = t.depth + static_cast<ptrdiff_t>(run.ys[i]) * t.depthPitch + static_cast<ptrdiff_t>(run.xs[i]) * kDepthBytes;
            }
            uint32_t z = 0;
            if constexpr (kDepthBytes != 0) z = depth.At(i);
            const uint32_t color = static_cast<uint32_t>(a >> 16) << 24 | static_cast<uint32_t>(r >> 16) << 16 |
                                   static_cast<uint32_t>(g >> 16) << 8 | static_cast<uint32_t>(b >> 16);
            ShadePixel<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, px, dp, z, color);
        }
    }
}

// One batch of a perspective-correct line as the general stage draws it through Kernel's
// pixel lists: the same segments, depths and colour packing, with the steps inside the clip
// rectangle found once (the minor coordinate moves one way) and walked by the line loop.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void PerspectiveLineKernel(const FastTarget& t, const PerspectiveLineRun& p)
{
    LineRun l{};
    l.count = p.count;
    l.skip = p.skip;
    l.xMajor = p.xMajor;
    l.major0 = p.major0;
    l.dir = p.dir;
    l.minor = p.minor;
    l.minorStep = p.minorStep;
    l.minorLo = p.minorLo;
    l.minorHi = p.minorHi;
    int begin, end;
    if (!VisibleSteps(l, &begin, &end)) return;
    if (t.rowWindow && !WindowSteps(t, l, &begin, &end)) return;
    const DepthStepper depth(t.depthLayout, p.z0, p.dz);
    for (int s = begin - begin % kSegment; s < end; s += kSegment) {
        const int e = std::min(s + kSegment, p.span) - 1;
        PerspectiveSegment(p.a0, p.da, p.q0, p.dq, s, e, l.color, l.colorStep);
        const int from = std::max(s, begin), to = std::min(e + 1, end);
        LineSteps<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(t, l, from, to, depth.start + depth.step * from,
                                                                              depth.step, ScalarLineColor(l, from - s));
    }
}

// What Kernel steps a perspective-correct span of the planes by; StartPerspectiveSpan adds
// where each span starts, at its offsets (rx, ry) from vertex 0.
inline Interpolants PerspectiveSteps(const SpanPlanes& p)
{
    Interpolants in;
    in.perspective = true;
    in.dz = p.zdx;
    in.dq = p.qdx;
    for (int c = 0; c < 4; ++c) in.da[kAttrDiffuse + c] = p.adx[kAttrDiffuse + c];
    return in;
}

[[gnu::always_inline]] inline void StartPerspectiveSpan(const SpanPlanes& p, float rx, float ry, Interpolants* in)
{
    in->z0 = PlaneAt(p.z, p.zdx, p.zdy, rx, ry);
    in->q0 = PlaneAt(p.q, p.qdx, p.qdy, rx, ry);
    for (int c = 0; c < 4; ++c) {
        const int a = kAttrDiffuse + c;
        in->a0[a] = PlaneAt(p.a[a], p.adx[a], p.ady[a], rx, ry);
    }
}

// Perspective-correct triangles whole, each span drawn by Kernel from the planes' values.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void PerspectiveRows(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    Interpolants in = PerspectiveSteps(p);
    ForEachSpan(p, rows, count, [&](int x, int y, int n, float rx, float ry) {
        StartPerspectiveSpan(p, rx, ry, &in);
        Kernel<true, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, in, FragmentRun{n, x, y, nullptr, nullptr, nullptr});
    });
}

// PerspectiveRows eight pixels a step, for processors with AVX2. A span's depth lanes run
// through all its segments (depth is linear in screen space) and each segment of kSegment
// pixels restarts the colour lanes from its exact ends: Kernel's values pixel for pixel.
#pragma GCC push_options
#pragma GCC target("avx2")

static_assert(kSegment % 8 == 0, "segments are whole groups of eight");

// One span; false, with nothing drawn, when its depth does not fit the lanes.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
[[gnu::always_inline]] inline bool PerspectiveSpan8(const FastTarget& t, const Interpolants& in, int x, int y, int n,
                                                    const DepthRamps8& depthRamps)
{
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(y) * t.colorPitch) + x;
    uint8_t* dp = nullptr;
    const DepthStepper stepper(t.depthLayout, in.z0, in.dz);
    DepthLanes8 depth;
    bool clamp = false;
    if constexpr (kDepthBytes != 0) {
        dp = t.depth + static_cast<ptrdiff_t>(y) * t.depthPitch + static_cast<ptrdiff_t>(x) * kDepthBytes;
        if (!depth.Start(stepper.start, stepper.step, n, t.depthLayout.maxDepth, depthRamps)) return false;
        clamp = !DepthLanes::InRange(stepper.start, stepper.step, n, t.depthLayout.maxDepth);
    }
    for (int s = 0; s < n; s += kSegment) {
        const int m = std::min(kSegment, n - s), full = m >> 3;
        int32_t c[4], dc[4];
        PerspectiveSegment(in.a0 + kAttrDiffuse, in.da + kAttrDiffuse, in.q0, in.dq, s, s + m - 1, c, dc);
        ColorLanes8 colors(c, ColorRamps8(dc));
        uint32_t* segPx = px + s;
        uint8_t* segDp = kDepthBytes != 0 ? dp + s * kDepthBytes : nullptr;
        if (clamp) RowGroups8<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(segPx, segDp, full, colors, depth);
        else RowGroups8<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(segPx, segDp, full, colors, depth);
        const int done = 8 * full;
        if (done == m) continue;
        // Only the last segment has a tail: a masked group where the pixels up to the next
        // multiple of eight may be read and rewritten, else one pixel at a time.
        segPx += done;
        if (x + s + done + 8 <= t.clipRight) {
            const __m256i color = colors.Next();
            const __m256i live = FirstLanes8(m - done);
            __m256i pass = live;
            if constexpr (kDepthBytes != 0) pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite, true>(segDp + done * kDepthBytes, live);
            const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(segPx));
            __m256i out;
            if constexpr (kBlend) out = BlendClassic8(color, old);
            else out = color;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(segPx), Select8(pass, out, old));
            continue;
        }
        auto advance = [done](int32_t v, int32_t d) {
            return static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(done) * static_cast<uint32_t>(d));
        };
        int32_t r = advance(c[0], dc[0]), g = advance(c[1], dc[1]), b = advance(c[2], dc[2]), a = advance(c[3], dc[3]);
        for (int i = s + done; i < s + m; ++i, r += dc[0], g += dc[1], b += dc[2], a += dc[3]) {
            uint32_t z = 0;
            if constexpr (kDepthBytes != 0) z = stepper.At(i);
            const uint32_t color = static_cast<uint32_t>(a >> 16) << 24 | static_cast<uint32_t>(r >> 16) << 16 |
                                   static_cast<uint32_t>(g >> 16) << 8 | static_cast<uint32_t>(b >> 16);
            ShadePixel<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, px + i, kDepthBytes ? dp + i * kDepthBytes : nullptr, z,
                                                                             color);
        }
    }
    return true;
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void PerspectiveRowsAvx2(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    if (!s_simdKernels.load(std::memory_order_relaxed)) {
        PerspectiveRows<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, p, rows, count);
        return;
    }
    Interpolants in = PerspectiveSteps(p);
    const DepthRamps8 depthRamps(DepthStepper::StepOf(t.depthLayout, in.dz));
    ForEachSpan(p, rows, count, [&](int x, int y, int n, float rx, float ry) {
        StartPerspectiveSpan(p, rx, ry, &in);
        if (!PerspectiveSpan8<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, in, x, y, n, depthRamps))
            Kernel<true, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, in, FragmentRun{n, x, y, nullptr, nullptr, nullptr});
    });
}

#pragma GCC pop_options

// PerspectiveRowsAvx2 sixteen pixels a step, for processors with AVX-512: a segment is one
// group, its last one masked. AVX-512 brings FMA, which would round the planes and segment
// ends differently: products and sums stay apart.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512dq")
#pragma GCC optimize("fp-contract=off")

static_assert(kSegment == 16, "a segment is one group of sixteen");

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
[[gnu::always_inline]] inline bool PerspectiveSpan16(const FastTarget& t, const Interpolants& in, int x, int y, int n,
                                                     const DepthRamps16& depthRamps)
{
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(y) * t.colorPitch) + x;
    uint8_t* dp = nullptr;
    const DepthStepper stepper(t.depthLayout, in.z0, in.dz);
    DepthLanes16 depth;
    bool clamp = false;
    if constexpr (kDepthBytes != 0) {
        dp = t.depth + static_cast<ptrdiff_t>(y) * t.depthPitch + static_cast<ptrdiff_t>(x) * kDepthBytes;
        if (!depth.Start(stepper.start, stepper.step, n, t.depthLayout.maxDepth, depthRamps)) return false;
        clamp = !DepthLanes::InRange(stepper.start, stepper.step, n, t.depthLayout.maxDepth);
    }
    for (int s = 0; s < n; s += kSegment) {
        const int m = std::min(kSegment, n - s);
        int32_t c[4], dc[4];
        PerspectiveSegment(in.a0 + kAttrDiffuse, in.da + kAttrDiffuse, in.q0, in.dq, s, s + m - 1, c, dc);
        uint8_t* segDp = kDepthBytes != 0 ? dp + s * kDepthBytes : nullptr;
        if (clamp) RowGroups16<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, true>(px + s, segDp, m, c, ColorRamps16(dc), depth);
        else RowGroups16<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend, false>(px + s, segDp, m, c, ColorRamps16(dc), depth);
    }
    return true;
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kBlend>
void PerspectiveRowsAvx512(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    if (!s_simdKernels.load(std::memory_order_relaxed)) {
        PerspectiveRows<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, p, rows, count);
        return;
    }
    Interpolants in = PerspectiveSteps(p);
    const DepthRamps16 depthRamps(DepthStepper::StepOf(t.depthLayout, in.dz));
    for (int k = 0; k < count; ++k) {
        const RowRange& row = rows[k];
        const float ry = static_cast<float>(row.y - p.y0);
        for (int x = row.left; x <= row.right; x += kBatchSize) {
            // The spans ForEachSpan gives, written out so that the loop inlines.
            const int n = std::min(kBatchSize, row.right - x + 1);
            StartPerspectiveSpan(p, static_cast<float>(x - p.x0), ry, &in);
            if (!PerspectiveSpan16<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, in, x, row.y, n, depthRamps))
                Kernel<true, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kBlend>(t, in, FragmentRun{n, x, row.y, nullptr, nullptr, nullptr});
        }
    }
}

#pragma GCC pop_options

template <bool kBlend>
struct PerspectiveRowsOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static SpanRowsKernel Of() { return &PerspectiveRows<kBytes, kShift, kLessEqual, kZWrite, kBlend>; }
};

// PerspectiveRows eight (AVX2) or sixteen (AVX-512) pixels a step, as RowsWideOf.
template <bool kBlend, int kLanes>
struct PerspectiveRowsWideOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static SpanRowsKernel Of()
    {
        if constexpr (!kHasSimdRows<kBytes, kShift>) return &PerspectiveRows<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
        else if constexpr (kLanes == 16) return &PerspectiveRowsAvx512<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
        else return &PerspectiveRowsAvx2<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
    }
};

template <bool kContiguous, bool kBlend>
struct SpanKernelOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static FastKernel Of() { return &Kernel<kContiguous, kBytes, kShift, kLessEqual, kZWrite, kBlend>; }
};

// A diffuse colour that is the same over a whole triangle: its 8.8 channels as the runs
// start them, and its bytes as the four-pixel loop modulates with them.
struct FlatDiffuse {
    int32_t c[4];
    __m128i bytes;
};

// The four-pixel loop's diffuse bytes for a flat colour: each channel rounded to 8 bits and
// kept to 255, alpha 255 when the texel's alpha passes through.
template <bool kAlphaModulate>
inline __m128i FlatDiffuseBytes(const int32_t c[4])
{
    __m128i d8 = _mm_setzero_si128();
    for (int ch = 0; ch < 4; ++ch) {
        int32_t d = 255;
        if (ch != 3 || kAlphaModulate) {
            d = static_cast<int32_t>(static_cast<uint32_t>(c[ch] + 0x80) >> 8);
            d = d > 255 ? 255 : d;
        }
        d8 = _mm_or_si128(d8, _mm_slli_epi32(_mm_set1_epi32(d), ch == 3 ? 24 : 16 - 8 * ch));
    }
    return d8;
}

// A textured run four pixels at a time, with the scalar loop's float coordinates, flooring
// and rounding; power-of-two textures only. The last one to three pixels are a masked group
// when the `room` pixels from px may be read and rewritten that far, else they go through a
// local copy, so nothing past the run is read or written. Returns how many it drew.
template <D3DFORMAT F, bool kBlend, bool kAlphaModulate>
int TexturedSimd(const Surface& tex, uint32_t* px, int n, const int32_t c[4], const int32_t dc[4], float u0, float du,
                 float v0, float dv, int room, const FlatDiffuse* flatDiffuse)
{
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    const int groups = (n + 3) >> 2;
    const __m128 w = _mm_set1_ps(static_cast<float>(tex.width)), h = _mm_set1_ps(static_cast<float>(tex.height));
    const __m128 lo = _mm_set1_ps(-1.0e8f), hi = _mm_set1_ps(1.0e8f);
    const __m128i wrapX = _mm_set1_epi32(tex.width - 1), wrapY = _mm_set1_epi32(tex.height - 1);
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), round = _mm_set1_epi32(0x80);
    const __m128i max255 = _mm_set1_epi32(255);
    auto texel = [&](__m128 f, __m128 scale, __m128i wrap) {
        const __m128 v = _mm_mul_ps(f, scale);
        const __m128 tame = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(v, lo), _mm_cmplt_ps(v, hi)), v);
        __m128i i = _mm_cvttps_epi32(tame);
        i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), v)));  // floor: -1 where truncation went up
        return _mm_and_si128(i, wrap);
    };
    __m128 fi = _mm_setr_ps(0.f, 1.f, 2.f, 3.f);  // whole numbers: stepping by 4 is exact
    // A flat diffuse colour (the font's) is the same bytes all along the run.
    const bool flat = flatDiffuse || (dc[0] | dc[1] | dc[2] | (kAlphaModulate ? dc[3] : 0)) == 0;
    __m128i diffuse[4], diffuseStep[4];
    for (int ch = 0; ch < 4 && !flatDiffuse; ++ch) {
        if (flat) {
            diffuse[ch] = _mm_set1_epi32(c[ch]);
            diffuseStep[ch] = _mm_setzero_si128();
            continue;
        }
        diffuse[ch] = _mm_setr_epi32(c[ch], c[ch] + dc[ch], c[ch] + 2 * dc[ch], c[ch] + 3 * dc[ch]);
        diffuseStep[ch] = _mm_set1_epi32(4 * dc[ch]);
    }
    // Diffuse per channel rounded to 8 bits, then one byte per channel as the texel is laid out.
    auto diffuseBytes = [&] {
        __m128i d8 = zero;
        for (int ch = 0; ch < 4; ++ch) {
            __m128i d;
            if (ch == 3 && !kAlphaModulate) {
                d = max255;  // texel * 255 / 255 rounded is the texel: its alpha passes through
            } else {
                d = _mm_srli_epi32(_mm_add_epi32(diffuse[ch], round), 8);
                d = Select(_mm_cmpgt_epi32(d, max255), max255, d);
                diffuse[ch] = _mm_add_epi32(diffuse[ch], diffuseStep[ch]);
            }
            const int shift = ch == 3 ? 24 : 16 - 8 * ch;  // r g b a
            d8 = _mm_or_si128(d8, _mm_slli_epi32(d, shift));
        }
        return d8;
    };
    const __m128i flatBytes = flatDiffuse ? flatDiffuse->bytes : flat ? diffuseBytes() : zero;
    const __m128i flatLo = _mm_unpacklo_epi8(flatBytes, zero), flatHi = _mm_unpackhi_epi8(flatBytes, zero);
    for (int k = 0; k < groups; ++k, fi = _mm_add_ps(fi, _mm_set1_ps(4.f))) {
        const int i0 = 4 * k;
        alignas(16) int xs[4], ys[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), texel(_mm_add_ps(_mm_set1_ps(u0), _mm_mul_ps(_mm_set1_ps(du), fi)), w, wrapX));
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), texel(_mm_add_ps(_mm_set1_ps(v0), _mm_mul_ps(_mm_set1_ps(dv), fi)), h, wrapY));
        alignas(16) uint32_t texels[4];
        if constexpr (F == D3DFMT_A4R4G4B4) {
            // Each nibble to the low half of its own byte, then n * 17 = n << 4 | n for all at once.
            for (int j = 0; j < 4; ++j)
                texels[j] = *reinterpret_cast<const uint16_t*>(tex.bits + static_cast<ptrdiff_t>(ys[j]) * tex.pitch + xs[j] * 2);
            const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
            __m128i spread = _mm_and_si128(raw, _mm_set1_epi32(0x000F));
            spread = _mm_or_si128(spread, _mm_slli_epi32(_mm_and_si128(raw, _mm_set1_epi32(0x00F0)), 4));
            spread = _mm_or_si128(spread, _mm_slli_epi32(_mm_and_si128(raw, _mm_set1_epi32(0x0F00)), 8));
            spread = _mm_or_si128(spread, _mm_slli_epi32(_mm_and_si128(raw, _mm_set1_epi32(0xF000)), 12));
            _mm_store_si128(reinterpret_cast<__m128i*>(texels), _mm_or_si128(spread, _mm_slli_epi32(spread, 4)));
        } else {
            for (int j = 0; j < 4; ++j)
                texels[j] = DecodePixel<F>(tex.bits + static_cast<ptrdiff_t>(ys[j]) * tex.pitch + xs[j] * kBytes);
        }
        __m128i dLo = flatLo, dHi = flatHi;
        if (!flat) {
            const __m128i d8 = diffuseBytes();
            dLo = _mm_unpacklo_epi8(d8, zero);
            dHi = _mm_unpackhi_epi8(d8, zero);
        }
        const __m128i t4 = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
        auto modulate = [&](__m128i t16, __m128i d16) {
            const __m128i x = _mm_add_epi16(_mm_mullo_epi16(t16, d16), half);
            return DivideBy255(x);
        };
        const __m128i color =
            _mm_packus_epi16(modulate(_mm_unpacklo_epi8(t4, zero), dLo), modulate(_mm_unpackhi_epi8(t4, zero), dHi));
        const int m = std::min(4, n - i0);
        if (m < 4 && i0 + 4 <= room) {
            // Lanes past the run keep what they hold.
            __m128i* dst = reinterpret_cast<__m128i*>(px + i0);
            const __m128i old = _mm_loadu_si128(dst);
            const __m128i live = _mm_cmpgt_epi32(_mm_set1_epi32(m), _mm_setr_epi32(0, 1, 2, 3));
            if constexpr (kBlend) _mm_storeu_si128(dst, Select(live, BlendClassic4(color, old), old));
            else _mm_storeu_si128(dst, Select(live, color, old));
            continue;
        }
        alignas(16) uint32_t tail[4] = {};
        uint32_t* out = m == 4 ? px + i0 : tail;
        if (m < 4) std::copy(px + i0, px + i0 + m, tail);
        __m128i* dst = reinterpret_cast<__m128i*>(out);
        if constexpr (kBlend) _mm_storeu_si128(dst, BlendClassic4(color, _mm_loadu_si128(dst)));
        else _mm_storeu_si128(dst, color);
        if (m < 4) std::copy(tail, tail + m, px + i0);
    }
    return n;
}

// A textured span of n pixels from (x, y): diffuse d0 + dd i, coordinates (u0 + du i, v0 + dv i).
template <D3DFORMAT F, bool kBlend, bool kAlphaModulate>
void TexturedRun(const FastTarget& t, int x, int y, int n, const float d0[4], const float dd[4], float u0, float du,
                 float v0, float dv, bool simd, const FlatDiffuse* flatDiffuse = nullptr)
{
    const Surface& tex = *t.texture;
    const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
    const bool pow2 = (tex.width & (tex.width - 1)) == 0 && (tex.height & (tex.height - 1)) == 0;
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(y) * t.colorPitch) + x;
    int32_t c[4], dc[4];
    for (int k = 0; k < 4 && flatDiffuse; ++k) c[k] = flatDiffuse->c[k], dc[k] = 0;
    for (int k = 0; k < 4 && !flatDiffuse; ++k) {
        const float start = Clamp255(d0[k]) * 256.f;
        c[k] = static_cast<int32_t>(start);  // 8.8
        // A flat channel (the font's) steps by less than one over the run: no division needed.
        if (n <= 1 || dd[k] == 0.f) {
            dc[k] = 0;
            continue;
        }
        const float e = Clamp255(d0[k] + dd[k] * static_cast<float>(n - 1)) * 256.f;
        dc[k] = static_cast<int32_t>((e - static_cast<float>(c[k])) / static_cast<float>(n - 1));
    }
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    int first = 0;
    if (pow2 && simd) first = TexturedSimd<F, kBlend, kAlphaModulate>(tex, px, n, c, dc, u0, du, v0, dv, t.clipRight - x, flatDiffuse);
    for (int i = first; i < n; ++i) {
        const float fu = (u0 + du * static_cast<float>(i)) * w, fv = (v0 + dv * static_cast<float>(i)) * h;
        int x = static_cast<int>(fu > -1.0e8f && fu < 1.0e8f ? fu : 0.f);
        int y = static_cast<int>(fv > -1.0e8f && fv < 1.0e8f ? fv : 0.f);
        x -= static_cast<float>(x) > fu;
        y -= static_cast<float>(y) > fv;
        if (pow2) {
            x &= tex.width - 1;
            y &= tex.height - 1;
        } else {
            x %= tex.width;
            y %= tex.height;
            x += x < 0 ? tex.width : 0;
            y += y < 0 ? tex.height : 0;
        }
        const uint32_t texel = DecodePixel<F>(tex.bits + static_cast<ptrdiff_t>(y) * tex.pitch + x * kBytes);
        // Diffuse in 8.8, rounded to 8 bits, then texel * diffuse / 255 rounded.
        auto modulate = [](uint32_t texelChannel, int32_t diffuse88) {
            const uint32_t d = static_cast<uint32_t>(diffuse88 + 0x80) >> 8;
            const uint32_t x = texelChannel * (d > 255 ? 255 : d) + 128;
            return (x + (x >> 8)) >> 8;
        };
        const uint32_t r = modulate((texel >> 16) & 0xFF, c[0] + dc[0] * i);
        const uint32_t g = modulate((texel >> 8) & 0xFF, c[1] + dc[1] * i);
        const uint32_t b = modulate(texel & 0xFF, c[2] + dc[2] * i);
        const uint32_t a = kAlphaModulate ? modulate(texel >> 24, c[3] + dc[3] * i) : texel >> 24;
        const uint32_t color = a << 24 | r << 16 | g << 8 | b;
        if constexpr (kBlend) px[i] = BlendClassic(color, px[i]);
        else px[i] = color;
    }
}

template <D3DFORMAT F, bool kBlend, bool kAlphaModulate>
void TexturedKernel(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    TexturedRun<F, kBlend, kAlphaModulate>(t, run.x0, run.y0, run.count, in.a0 + kAttrDiffuse, in.da + kAttrDiffuse,
                                           in.a0[kAttrTex0], in.da[kAttrTex0], in.a0[kAttrTex0 + 1], in.da[kAttrTex0 + 1],
                                           s_simdKernels.load(std::memory_order_relaxed));
}

// The texel row of a span whose v does not step along x, as the one-pixel loop finds it:
// v0 + 0 i is v0. Power-of-two textures only.
inline const uint8_t* LevelTexelRow(const Surface& tex, float v0)
{
    const float fv = v0 * static_cast<float>(tex.height);
    int ty = static_cast<int>(fv > -1.0e8f && fv < 1.0e8f ? fv : 0.f);
    ty -= static_cast<float>(ty) > fv;
    return tex.bits + static_cast<ptrdiff_t>(ty & (tex.height - 1)) * tex.pitch;
}

// The textured rows of a flat-coloured triangle whose v does not step along x (the font's
// quads), eight pixels a step, for processors with AVX2: each span's texel row comes once,
// and every lane takes TexturedSimd's float coordinates, rounding and integer products.
// Spans without room for a whole last group of eight take TexturedRun.
#pragma GCC push_options
#pragma GCC target("avx2")

template <D3DFORMAT F, bool kBlend>
[[gnu::always_inline]] inline void TexturedLevel8(const Surface& tex, const uint8_t* row, uint32_t* px, int n, float u0, float du,
                                                  __m256i flatLo, __m256i flatHi)
{
    const __m256 w = _mm256_set1_ps(static_cast<float>(tex.width));
    const __m256 lo = _mm256_set1_ps(-1.0e8f), hi = _mm256_set1_ps(1.0e8f);
    const __m256i wrapX = _mm256_set1_epi32(tex.width - 1);
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80);
    const __m256 vu0 = _mm256_set1_ps(u0), vdu = _mm256_set1_ps(du);
    __m256 fi = _mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f);  // whole numbers: stepping by 8 is exact
    const int groups = (n + 7) >> 3;
    for (int k = 0; k < groups; ++k, fi = _mm256_add_ps(fi, _mm256_set1_ps(8.f))) {
        const __m256 v = _mm256_mul_ps(_mm256_add_ps(vu0, _mm256_mul_ps(vdu, fi)), w);
        const __m256 tame = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(v, lo, _CMP_GT_OQ), _mm256_cmp_ps(v, hi, _CMP_LT_OQ)), v);
        __m256i i = _mm256_cvttps_epi32(tame);
        i = _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), v, _CMP_GT_OQ)));  // floor
        const __m256i t8 = FetchTexels8<F>(row, _mm256_and_si256(i, wrapX));
        auto modulate = [&](__m256i t16, __m256i d16) {
            return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(t16, d16), half), _mm256_set1_epi16(257));
        };
        const __m256i color =
            _mm256_packus_epi16(modulate(_mm256_unpacklo_epi8(t8, zero), flatLo), modulate(_mm256_unpackhi_epi8(t8, zero), flatHi));
        __m256i* dst = reinterpret_cast<__m256i*>(px + 8 * k);
        const __m256i old = _mm256_loadu_si256(dst);
        __m256i out = color;
        if constexpr (kBlend) out = BlendClassic8(color, old);
        if (8 * k + 8 > n) out = Select8(FirstLanes8(n - 8 * k), out, old);  // lanes past the run keep what they hold
        _mm256_storeu_si256(dst, out);
    }
}

template <D3DFORMAT F, bool kBlend, bool kAlphaModulate>
[[gnu::noinline]] void TexturedLevelRows(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count,
                                         const FlatDiffuse& flat)
{
    const Surface& tex = *t.texture;
    const float du = p.adx[kAttrTex0], dv = p.adx[kAttrTex0 + 1];
    const __m256i bytes = _mm256_broadcastsi128_si256(flat.bytes), zero = _mm256_setzero_si256();
    const __m256i flatLo = _mm256_unpacklo_epi8(bytes, zero), flatHi = _mm256_unpackhi_epi8(bytes, zero);
    ForEachSpan(p, rows, count, [&](int x, int y, int n, float rx, float ry) {
        const float u0 = PlaneAt(p.a[kAttrTex0], du, p.ady[kAttrTex0], rx, ry);
        const float v0 = PlaneAt(p.a[kAttrTex0 + 1], dv, p.ady[kAttrTex0 + 1], rx, ry);
        if (x + ((n + 7) & ~7) > t.clipRight) {
            TexturedRun<F, kBlend, kAlphaModulate>(t, x, y, n, nullptr, nullptr, u0, du, v0, dv, true, &flat);
            return;
        }
        const uint8_t* row = LevelTexelRow(tex, v0);
        uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(y) * t.colorPitch) + x;
        TexturedLevel8<F, kBlend>(tex, row, px, n, u0, du, flatLo, flatHi);
    });
}

#pragma GCC pop_options

// TexturedLevelRows for 16-bit texels (the font's), sixteen pixels a step, for processors with
// AVX-512. A span's texels usually lie within 32 of its first one: they come from one load of
// those 32 and one permute, in place of a load per pixel. Other spans take the eight-pixel
// loop. AVX-512 brings FMA, which would round the coordinates differently: products and sums
// stay apart.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512dq")
#pragma GCC optimize("fp-contract=off")

// A span of at most 16 pixels; false, with nothing drawn, when its texels are not within 32 of
// the first one's.
template <D3DFORMAT F, bool kBlend>
[[gnu::always_inline]] inline bool TexturedLevel16(const Surface& tex, const uint8_t* row, uint32_t* px, int n, float u0, float du,
                                                   __m512i flatLo, __m512i flatHi)
{
    static_assert(F == D3DFMT_A4R4G4B4, "16-bit texels");
    const __mmask16 live = FirstLanes16(n);
    // TexturedLevel8's coordinates lane for lane: u0 + du i, times the width, tamed and floored.
    const __m512 fi = _mm512_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f, 8.f, 9.f, 10.f, 11.f, 12.f, 13.f, 14.f, 15.f);
    const __m512 v = _mm512_mul_ps(_mm512_add_ps(_mm512_set1_ps(u0), _mm512_mul_ps(_mm512_set1_ps(du), fi)),
                                   _mm512_set1_ps(static_cast<float>(tex.width)));
    const __mmask16 inside = _mm512_cmp_ps_mask(v, _mm512_set1_ps(-1.0e8f), _CMP_GT_OQ) & _mm512_cmp_ps_mask(v, _mm512_set1_ps(1.0e8f), _CMP_LT_OQ);
    __m512i i = _mm512_maskz_cvttps_epi32(kAllLanes16, _mm512_maskz_mov_ps(inside, v));
    const __mmask16 above = _mm512_cmp_ps_mask(_mm512_maskz_cvtepi32_ps(kAllLanes16, i), v, _CMP_GT_OQ);
    i = _mm512_mask_sub_epi32(i, above, i, _mm512_set1_epi32(1));
    const __m512i xs = _mm512_and_si512(i, _mm512_set1_epi32(tex.width - 1));
    const int first = _mm512_cvtsi512_si32(xs);
    const __m512i offset = _mm512_sub_epi32(xs, _mm512_set1_epi32(first));
    if (_mm512_mask_cmplt_epu32_mask(live, offset, _mm512_set1_epi32(32)) != live) return false;
    // The 32 texels from the first, no further than the row's end; each lane's offset picks
    // its word into the low half of its own lane.
    const int inRow = tex.width - first;
    const __mmask32 words = inRow >= 32 ? ~__mmask32(0) : static_cast<__mmask32>((uint32_t(1) << inRow) - 1);
    const __m512i line = _mm512_maskz_loadu_epi16(words, row + static_cast<ptrdiff_t>(first) * 2);
    const __m512i raw = _mm512_and_si512(_mm512_maskz_permutexvar_epi16(~__mmask32(0), offset, line), _mm512_set1_epi32(0xFFFF));
    // Each nibble to the low half of its own byte, then n * 17 = n << 4 | n for all at once.
    __m512i spread = _mm512_and_si512(raw, _mm512_set1_epi32(0x000F));
    spread = _mm512_or_si512(spread, ShiftLeft16<4>(_mm512_and_si512(raw, _mm512_set1_epi32(0x00F0))));
    spread = _mm512_or_si512(spread, ShiftLeft16<8>(_mm512_and_si512(raw, _mm512_set1_epi32(0x0F00))));
    spread = _mm512_or_si512(spread, ShiftLeft16<12>(_mm512_and_si512(raw, _mm512_set1_epi32(0xF000))));
    const __m512i t16 = _mm512_or_si512(spread, ShiftLeft16<4>(spread));
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi16(0x80);
    auto modulate = [&](__m512i t, __m512i d) {
        return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(t, d), half), _mm512_set1_epi16(257));
    };
    const __m512i color =
        _mm512_packus_epi16(modulate(_mm512_unpacklo_epi8(t16, zero), flatLo), modulate(_mm512_unpackhi_epi8(t16, zero), flatHi));
    __m512i out = color;
    if constexpr (kBlend) out = BlendClassic16(color, _mm512_maskz_loadu_epi32(live, px));
    _mm512_mask_storeu_epi32(px, live, out);
    return true;
}

template <D3DFORMAT F, bool kBlend, bool kAlphaModulate>
[[gnu::noinline]] void TexturedLevelRows16(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count,
                                           const FlatDiffuse& flat)
{
    const Surface& tex = *t.texture;
    const float du = p.adx[kAttrTex0], dv = p.adx[kAttrTex0 + 1];
    const __m256i bytes8 = _mm256_broadcastsi128_si256(flat.bytes), zero8 = _mm256_setzero_si256();
    const __m256i flatLo8 = _mm256_unpacklo_epi8(bytes8, zero8), flatHi8 = _mm256_unpackhi_epi8(bytes8, zero8);
    const __m512i bytes = _mm512_maskz_broadcast_i32x4(kAllLanes16, flat.bytes), zero = _mm512_setzero_si512();
    const __m512i flatLo = _mm512_unpacklo_epi8(bytes, zero), flatHi = _mm512_unpackhi_epi8(bytes, zero);
    for (int k = 0; k < count; ++k) {
        const RowRange& r = rows[k];
        const float ry = static_cast<float>(r.y - p.y0);
        for (int x = r.left; x <= r.right; x += kBatchSize) {
            // The spans ForEachSpan gives, written out so that the loop inlines.
            const int n = std::min(kBatchSize, r.right - x + 1);
            const float rx = static_cast<float>(x - p.x0);
            const float u0 = PlaneAt(p.a[kAttrTex0], du, p.ady[kAttrTex0], rx, ry);
            const float v0 = PlaneAt(p.a[kAttrTex0 + 1], dv, p.ady[kAttrTex0 + 1], rx, ry);
            const uint8_t* texels = LevelTexelRow(tex, v0);
            uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(r.y) * t.colorPitch) + x;
            if (n <= 16 && TexturedLevel16<F, kBlend>(tex, texels, px, n, u0, du, flatLo, flatHi)) continue;
            if (x + ((n + 7) & ~7) <= t.clipRight) TexturedLevel8<F, kBlend>(tex, texels, px, n, u0, du, flatLo8, flatHi8);
            else TexturedRun<F, kBlend, kAlphaModulate>(t, x, r.y, n, nullptr, nullptr, u0, du, v0, dv, true, &flat);
        }
    }
}

#pragma GCC pop_options

template <D3DFORMAT F, bool kBlend, bool kAlphaModulate>
void TexturedRows(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    const bool simd = s_simdKernels.load(std::memory_order_relaxed);
    const float* dd = p.adx + kAttrDiffuse;
    const float du = p.adx[kAttrTex0], dv = p.adx[kAttrTex0 + 1];
    // A diffuse colour without steps (the font's): a + 0 rx + 0 ry clamps and converts as a
    // does (a zero of either sign gives 0), so every span starts from the same values.
    FlatDiffuse flat;
    bool isFlat = true;
    for (int k = 0; k < 4; ++k) {
        const int a = kAttrDiffuse + k;
        isFlat = isFlat && p.adx[a] == 0.f && p.ady[a] == 0.f;
        flat.c[k] = static_cast<int32_t>(Clamp255(p.a[a]) * 256.f);
    }
    flat.bytes = FlatDiffuseBytes<kAlphaModulate>(flat.c);
    const FlatDiffuse* flatDiffuse = isFlat ? &flat : nullptr;
    const Surface& tex = *t.texture;
    const bool pow2 = (tex.width & (tex.width - 1)) == 0 && (tex.height & (tex.height - 1)) == 0;
    if (isFlat && dv == 0.f && pow2 && simd && Avx2KernelsEnabled()) {
        if constexpr (F == D3DFMT_A4R4G4B4)
            if (Avx512KernelsEnabled()) {
                TexturedLevelRows16<F, kBlend, kAlphaModulate>(t, p, rows, count, flat);
                return;
            }
        TexturedLevelRows<F, kBlend, kAlphaModulate>(t, p, rows, count, flat);
        return;
    }
    ForEachSpan(p, rows, count, [&](int x, int y, int n, float rx, float ry) {
        float d0[4];
        for (int k = 0; k < 4 && !isFlat; ++k) {
            const int a = kAttrDiffuse + k;
            d0[k] = PlaneAt(p.a[a], p.adx[a], p.ady[a], rx, ry);
        }
        const float u0 = PlaneAt(p.a[kAttrTex0], du, p.ady[kAttrTex0], rx, ry);
        const float v0 = PlaneAt(p.a[kAttrTex0 + 1], dv, p.ady[kAttrTex0 + 1], rx, ry);
        TexturedRun<F, kBlend, kAlphaModulate>(t, x, y, n, d0, dd, u0, du, v0, dv, simd, flatDiffuse);
    });
}

template <bool kBlend>
struct RowsOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static FastRowsKernel Of() { return &RowsKernel<kBytes, kShift, kLessEqual, kZWrite, kBlend>; }
};

// The eight- (AVX2) or sixteen-pixel (AVX-512) rows loops; only depth formats with a
// four-pixel loop have them.
template <bool kBlend, int kLanes>
struct RowsWideOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static FastRowsKernel Of()
    {
        if constexpr (!kHasSimdRows<kBytes, kShift>) return &RowsKernel<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
        else if constexpr (kLanes == 16) return &RowsKernelAvx512<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
        else return &RowsKernelAvx2<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
    }
};

template <bool kBlend>
struct LineOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static FastLineKernel Of() { return &LineKernel<kBytes, kShift, kLessEqual, kZWrite, kBlend>; }
};

template <bool kBlend>
struct PerspectiveLineOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static PerspectiveLineKernelFn Of() { return &PerspectiveLineKernel<kBytes, kShift, kLessEqual, kZWrite, kBlend>; }
};

template <bool kBlend, bool kAvx2>
struct LineFromEndsOf {
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static DiffuseLineKernel Of()
    {
        if constexpr (kAvx2) return &LineFromEndsAvx2<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
        else return &LineFromEnds<kBytes, kShift, kLessEqual, kZWrite, kBlend>;
    }
};

}  // namespace

namespace {
std::atomic<bool> s_fastLines{true};
}  // namespace

void SetFastLinesEnabled(bool enabled) { s_fastLines.store(enabled, std::memory_order_relaxed); }

PerspectiveLineKernelFn FindPerspectiveLineKernel(const FastKernelKey& key)
{
    if (!s_fastLines.load(std::memory_order_relaxed)) return nullptr;
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    return key.blend ? PickByDepth<PerspectiveLineOf<true>>(key) : PickByDepth<PerspectiveLineOf<false>>(key);
}

FastLineKernel FindFastLineKernel(const FastKernelKey& key)
{
    if (!s_fastLines.load(std::memory_order_relaxed)) return nullptr;
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    return key.blend ? PickByDepth<LineOf<true>>(key) : PickByDepth<LineOf<false>>(key);
}

namespace {
std::atomic<bool> s_avx2Kernels{true};
}  // namespace

bool Avx2Supported()
{
    static const bool s_supported = __builtin_cpu_supports("avx2");
    return s_supported;
}

void SetAvx2KernelsEnabled(bool enabled) { s_avx2Kernels.store(enabled, std::memory_order_relaxed); }
bool Avx2KernelsEnabled() { return Avx2Supported() && s_avx2Kernels.load(std::memory_order_relaxed); }

namespace {
std::atomic<bool> s_avx512Kernels{true};
}  // namespace

bool Avx512Supported()
{
    static const bool s_supported =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq");
    return s_supported;
}

void SetAvx512KernelsEnabled(bool enabled) { s_avx512Kernels.store(enabled, std::memory_order_relaxed); }
bool Avx512KernelsEnabled() { return Avx512Supported() && s_avx512Kernels.load(std::memory_order_relaxed) && Avx2KernelsEnabled(); }

DiffuseLineKernel FindDiffuseLineKernel(const FastKernelKey& key)
{
    if (!s_fastLines.load(std::memory_order_relaxed)) return nullptr;
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    if (Avx2Supported() && s_avx2Kernels.load(std::memory_order_relaxed))
        return key.blend ? PickByDepth<LineFromEndsOf<true, true>>(key) : PickByDepth<LineFromEndsOf<false, true>>(key);
    return key.blend ? PickByDepth<LineFromEndsOf<true, false>>(key) : PickByDepth<LineFromEndsOf<false, false>>(key);
}

FastRowsKernel FindFastRowsKernel(const FastKernelKey& key)
{
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    if (Avx512KernelsEnabled())
        return key.blend ? PickByDepth<RowsWideOf<true, 16>>(key) : PickByDepth<RowsWideOf<false, 16>>(key);
    if (Avx2KernelsEnabled())
        return key.blend ? PickByDepth<RowsWideOf<true, 8>>(key) : PickByDepth<RowsWideOf<false, 8>>(key);
    return key.blend ? PickByDepth<RowsOf<true>>(key) : PickByDepth<RowsOf<false>>(key);
}

#define PV_TEXTURED(loop, fmt)                                                                             \
    case fmt:                                                                                              \
        if (key.blend) return key.alphaModulate ? &loop<fmt, true, true> : &loop<fmt, true, false>;         \
        return key.alphaModulate ? &loop<fmt, false, true> : &loop<fmt, false, false>

FastKernel FindTexturedKernel(const TexturedKernelKey& key)
{
    switch (key.textureFormat) {
        PV_TEXTURED(TexturedKernel, D3DFMT_A4R4G4B4);
        PV_TEXTURED(TexturedKernel, D3DFMT_A8R8G8B8);
        PV_TEXTURED(TexturedKernel, D3DFMT_X8R8G8B8);
    default: return nullptr;
    }
}

SpanRowsKernel FindTexturedRowsKernel(const TexturedKernelKey& key)
{
    if (!SpanRowsEnabled()) return nullptr;
    switch (key.textureFormat) {
        PV_TEXTURED(TexturedRows, D3DFMT_A4R4G4B4);
        PV_TEXTURED(TexturedRows, D3DFMT_A8R8G8B8);
        PV_TEXTURED(TexturedRows, D3DFMT_X8R8G8B8);
    default: return nullptr;
    }
}
#undef PV_TEXTURED

void SetSimdKernelsEnabled(bool enabled) { s_simdKernels.store(enabled, std::memory_order_relaxed); }
bool SimdKernelsEnabled() { return s_simdKernels.load(std::memory_order_relaxed); }

namespace {
std::atomic<bool> s_spanRows{true};
}  // namespace

void SetSpanRowsEnabled(bool enabled) { s_spanRows.store(enabled, std::memory_order_relaxed); }
bool SpanRowsEnabled() { return s_spanRows.load(std::memory_order_relaxed); }

SpanRowsKernel FindPerspectiveRowsKernel(const FastKernelKey& key)
{
    if (!SpanRowsEnabled() || !key.contiguous) return nullptr;
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    if (Avx512KernelsEnabled())
        return key.blend ? PickByDepth<PerspectiveRowsWideOf<true, 16>>(key) : PickByDepth<PerspectiveRowsWideOf<false, 16>>(key);
    if (Avx2KernelsEnabled())
        return key.blend ? PickByDepth<PerspectiveRowsWideOf<true, 8>>(key) : PickByDepth<PerspectiveRowsWideOf<false, 8>>(key);
    return key.blend ? PickByDepth<PerspectiveRowsOf<true>>(key) : PickByDepth<PerspectiveRowsOf<false>>(key);
}

FastKernel FindFastKernel(const FastKernelKey& key)
{
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    if (key.contiguous) return key.blend ? PickByDepth<SpanKernelOf<true, true>>(key) : PickByDepth<SpanKernelOf<true, false>>(key);
    return key.blend ? PickByDepth<SpanKernelOf<false, true>>(key) : PickByDepth<SpanKernelOf<false, false>>(key);
}

}  // namespace d3d8ref
