// The sixteen-pixel forms of simd_depth8.h's helpers, for the AVX-512 loops: the classic blend,
// ramps, and the depth test of sixteen consecutive pixels with the one-pixel loops' exact depth
// values. Lanes past a row's end are masked off, in loads as in stores, so nothing past the row
// is read or written.
// Everything here is compiled for AVX-512 (F, BW, VL, DQ); only code behind a run-time check may
// call it.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace d3d8ref {

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512dq")

// GCC 12's plain forms of these pass an undefined vector through, which -Wall reports at every
// inlined use; their zero-masked forms with every lane on are the same instructions.
constexpr __mmask16 kAllLanes16 = 0xFFFF;
template <unsigned kBits>
inline __m512i ShiftLeft16(__m512i v) { return _mm512_maskz_slli_epi32(kAllLanes16, v, kBits); }
template <unsigned kBits>
inline __m512i ShiftRight16(__m512i v) { return _mm512_maskz_srli_epi32(kAllLanes16, v, kBits); }
template <unsigned kBits>
inline __m512i ShiftRightSigned16(__m512i v) { return _mm512_maskz_srai_epi32(kAllLanes16, v, kBits); }
inline __m512i Min16(__m512i a, __m512i b) { return _mm512_maskz_min_epi32(kAllLanes16, a, b); }
inline __m512i Max16(__m512i a, __m512i b) { return _mm512_maskz_max_epi32(kAllLanes16, a, b); }
inline __m512i AndNot16(__m512i a, __m512i b) { return _mm512_maskz_andnot_epi32(kAllLanes16, a, b); }
inline __m512i Widen16(__m256i words) { return _mm512_maskz_cvtepu16_epi32(kAllLanes16, words); }

// BlendClassic8 on sixteen pixels; unpacking and packing work within each 128-bit quarter,
// which keeps the pixels in order.
[[gnu::always_inline]] inline __m512i BlendClassic16(__m512i src, __m512i dst)
{
    const __m512i zero = _mm512_setzero_si512(), half = _mm512_set1_epi16(0x80), full = _mm512_set1_epi16(0xFF);
    const __m512i s[2] = {_mm512_unpacklo_epi8(src, zero), _mm512_unpackhi_epi8(src, zero)};
    const __m512i d[2] = {_mm512_unpacklo_epi8(dst, zero), _mm512_unpackhi_epi8(dst, zero)};
    __m512i out[2];
    for (int k = 0; k < 2; ++k) {
        const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s[k], 0xFF), 0xFF);
        const __m512i x = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(s[k], a), _mm512_mullo_epi16(d[k], _mm512_sub_epi16(full, a))), half);
        out[k] = _mm512_mulhi_epu16(x, _mm512_set1_epi16(257));
    }
    return _mm512_packus_epi16(out[0], out[1]);
}

// v + i d for i = 0..15, wrapping as scalar sums do.
inline __m512i Ramp16(int32_t d)
{
    return _mm512_mullo_epi32(_mm512_set1_epi32(d), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// Lanes [0, count) of sixteen.
inline __mmask16 FirstLanes16(int count) { return count >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << count) - 1); }

// The depth's i * step for i = 0..15 split as DepthLanes16 takes it, and its sixteen-pixel steps.
struct DepthRamps16 {
    __m512i whole, fraction, wholeStep, fractionStep;
    explicit DepthRamps16(int64_t dz)
        : whole(Ramp16(static_cast<int32_t>(dz >> 16))), fraction(Ramp16(static_cast<int32_t>(dz & 0xFFFF))),
          wholeStep(_mm512_set1_epi32(static_cast<int32_t>(16 * (dz >> 16)))),
          fractionStep(_mm512_set1_epi32(static_cast<int32_t>(16 * (dz & 0xFFFF))))
    {
    }
};

// DepthLanes8 for sixteen lanes: the same start bounds, sums, clamp and tests, with masks.
class DepthLanes16 {
public:
    bool Start(int64_t zf, int64_t dz, int n, uint32_t maxDepth, const DepthRamps16& ramps)
    {
        const int64_t z0 = zf >> 16, f0 = zf & 0xFFFF, dzw = dz >> 16;
        constexpr int64_t kBound = int64_t(1) << 28;
        if (n <= 0 || n > 4096 || z0 < -kBound || z0 > kBound || dzw * n < -kBound || dzw * n > kBound) return false;
        m_whole = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(z0)), ramps.whole);
        m_fraction = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(f0)), ramps.fraction);
        m_wholeStep = ramps.wholeStep;
        m_fractionStep = ramps.fractionStep;
        m_max = _mm512_set1_epi32(static_cast<int32_t>(maxDepth));
        m_bits = maxDepth;
        return true;
    }

    // The lanes of `live` that pass; with kZWrite their depth is written.
    template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClamp>
    __mmask16 Test(uint8_t* dp, __mmask16 live)
    {
        __m512i z = _mm512_add_epi32(m_whole, ShiftRight16<16>(m_fraction));
        if constexpr (kClamp) z = Min16(Max16(z, _mm512_setzero_si512()), m_max);
        m_whole = _mm512_add_epi32(m_whole, m_wholeStep);
        m_fraction = _mm512_add_epi32(m_fraction, m_fractionStep);
        __m512i old;
        if constexpr (kDepthBytes == 2) old = Widen16(_mm256_maskz_loadu_epi16(live, dp));
        else old = _mm512_maskz_loadu_epi32(live, dp);
        const __m512i stored = ShiftRight16<kDepthShift>(old);
        const __mmask16 pass = kLessEqual ? _mm512_mask_cmple_epi32_mask(live, z, stored) : _mm512_mask_cmplt_epi32_mask(live, z, stored);
        if constexpr (kZWrite) {
            // The depth bits change; the bits below them (the stencil) stay.
            const __m512i bits = _mm512_set1_epi32(static_cast<int32_t>(m_bits << kDepthShift));
            const __m512i out = _mm512_or_si512(AndNot16(bits, old), ShiftLeft16<kDepthShift>(z));
            if constexpr (kDepthBytes == 2) _mm512_mask_cvtepi32_storeu_epi16(dp, pass, out);
            else _mm512_mask_storeu_epi32(dp, pass, out);
        }
        return pass;
    }

private:
    __m512i m_whole, m_fraction, m_wholeStep, m_fractionStep, m_max;
    uint32_t m_bits = 0;
};

#pragma GCC pop_options

}  // namespace d3d8ref
