// The eight-pixel forms of simd_depth.h's helpers, for the AVX2 loops: a select, the classic
// blend, and the depth test of eight consecutive pixels with the one-pixel loops' exact depth
// values.
// Everything here is compiled for AVX2; only code behind a run-time check may call it.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace d3d8ref {

#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i Select8(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

// BlendClassic4 on eight pixels; unpacking and packing work within each 128-bit half, which
// keeps the pixels in order.
inline __m256i BlendClassic8(__m256i src, __m256i dst)
{
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80), full = _mm256_set1_epi16(0xFF);
    const __m256i s[2] = {_mm256_unpacklo_epi8(src, zero), _mm256_unpackhi_epi8(src, zero)};
    const __m256i d[2] = {_mm256_unpacklo_epi8(dst, zero), _mm256_unpackhi_epi8(dst, zero)};
    __m256i out[2];
    for (int k = 0; k < 2; ++k) {
        const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s[k], 0xFF), 0xFF);
        const __m256i x = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s[k], a), _mm256_mullo_epi16(d[k], _mm256_sub_epi16(full, a))), half);
        out[k] = _mm256_mulhi_epu16(x, _mm256_set1_epi16(257));
    }
    return _mm256_packus_epi16(out[0], out[1]);
}

// v + i d for i = 0..7, wrapping as scalar sums do.
inline __m256i Ramp8(int32_t d)
{
    const uint32_t ud = static_cast<uint32_t>(d);
    return _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(ud)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// All ones in lanes [0, count), zero in the others.
inline __m256i FirstLanes8(int count) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)); }

// The depth's i * step for i = 0..7 split as DepthLanes8 takes it, and its eight-pixel steps.
struct DepthRamps8 {
    __m256i whole, fraction, wholeStep, fractionStep;
    explicit DepthRamps8(int64_t dz)
        : whole(Ramp8(static_cast<int32_t>(dz >> 16))), fraction(Ramp8(static_cast<int32_t>(dz & 0xFFFF))),
          wholeStep(_mm256_set1_epi32(static_cast<int32_t>(8 * (dz >> 16)))),
          fractionStep(_mm256_set1_epi32(static_cast<int32_t>(8 * (dz & 0xFFFF))))
    {
    }
};

// DepthLanes for eight lanes: the same start bounds, sums, clamp and tests.
class DepthLanes8 {
public:
    bool Start(int64_t zf, int64_t dz, int n, uint32_t maxDepth, const DepthRamps8& ramps)
    {
        const int64_t z0 = zf >> 16, f0 = zf & 0xFFFF, dzw = dz >> 16;
        constexpr int64_t kBound = int64_t(1) << 28;
        if (n <= 0 || n > 4096 || z0 < -kBound || z0 > kBound || dzw * n < -kBound || dzw * n > kBound) return false;
        m_whole = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(z0)), ramps.whole);
        m_fraction = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(f0)), ramps.fraction);
        m_wholeStep = ramps.wholeStep;
        m_fractionStep = ramps.fractionStep;
        m_max = _mm256_set1_epi32(static_cast<int32_t>(maxDepth));
        m_keep = ~maxDepth;
        return true;
    }

    template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClamp>
    __m256i Test(uint8_t* dp, __m256i live)
    {
        const __m256i z = NextDepth<kClamp>();
        const __m256i old = Load<kDepthBytes>(dp);
        const __m256i stored = _mm256_srli_epi32(old, kDepthShift);
        const __m256i pass = kLessEqual ? _mm256_andnot_si256(_mm256_cmpgt_epi32(z, stored), live)
                                        : _mm256_and_si256(live, _mm256_cmpgt_epi32(stored, z));
        if constexpr (kZWrite) {
            const __m256i keep = _mm256_set1_epi32(static_cast<int32_t>(m_keep << kDepthShift | ((1u << kDepthShift) - 1)));
            const __m256i out = Select8(pass, _mm256_or_si256(_mm256_and_si256(old, keep), _mm256_slli_epi32(z, kDepthShift)), old);
            Store<kDepthBytes>(dp, out);
        }
        return pass;
    }

    // All eight lanes fragments: the fail mask for LESSEQUAL, the pass mask for LESS.
    template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClamp>
    __m256i TestAll(uint8_t* dp)
    {
        const __m256i z = NextDepth<kClamp>();
        const __m256i old = Load<kDepthBytes>(dp);
        const __m256i stored = _mm256_srli_epi32(old, kDepthShift);
        const __m256i mask = kLessEqual ? _mm256_cmpgt_epi32(z, stored) : _mm256_cmpgt_epi32(stored, z);
        if constexpr (kZWrite) {
            const __m256i bits = _mm256_set1_epi32(static_cast<int32_t>(~m_keep << kDepthShift));
            const __m256i change = _mm256_and_si256(_mm256_xor_si256(old, _mm256_slli_epi32(z, kDepthShift)), bits);
            const __m256i out = _mm256_xor_si256(old, kLessEqual ? _mm256_andnot_si256(mask, change) : _mm256_and_si256(mask, change));
            Store<kDepthBytes>(dp, out);
        }
        return mask;
    }

    template <bool kLessEqual>
    static __m256i Keep(__m256i mask, __m256i out, __m256i old)
    {
        return kLessEqual ? Select8(mask, old, out) : Select8(mask, out, old);
    }

private:
    template <bool kClamp>
    __m256i NextDepth()
    {
        __m256i z = _mm256_add_epi32(m_whole, _mm256_srli_epi32(m_fraction, 16));
        if constexpr (kClamp) z = _mm256_min_epi32(_mm256_max_epi32(z, _mm256_setzero_si256()), m_max);
        m_whole = _mm256_add_epi32(m_whole, m_wholeStep);
        m_fraction = _mm256_add_epi32(m_fraction, m_fractionStep);
        return z;
    }

    template <int kDepthBytes>
    static __m256i Load(const uint8_t* dp)
    {
        if constexpr (kDepthBytes == 2) return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dp)));
        else return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
    }

    template <int kDepthBytes>
    static void Store(uint8_t* dp, __m256i out)
    {
        if constexpr (kDepthBytes == 2) {
            // Lanes hold 0..0xFFFF: pack each half, then the two halves' low quadwords together.
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), _MM_SHUFFLE(3, 1, 2, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), _mm256_castsi256_si128(packed));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), out);
        }
    }

    __m256i m_whole, m_fraction, m_wholeStep, m_fractionStep, m_max;
    uint32_t m_keep = 0;
};

#pragma GCC pop_options

}  // namespace d3d8ref
