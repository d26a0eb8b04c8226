// Four-pixel helpers shared by the SSE2 loops: a select, the classic blend, and the depth
// test of four consecutive pixels with the one-pixel loops' exact depth values.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace d3d8ref {

inline __m128i Select(__m128i mask, __m128i a, __m128i b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

// (x + (x >> 8)) >> 8 per 16-bit lane in one multiply: x * 257 >> 16 is the same for every
// 16-bit x. With x = product + 128 this is the rounded product / 255 of the scalar loops.
inline __m128i DivideBy255(__m128i x) { return _mm_mulhi_epu16(x, _mm_set1_epi16(257)); }

// BlendClassic on four pixels: each channel in a 16-bit lane, the same products and
// rounding as the scalar pair arithmetic.
inline __m128i BlendClassic4(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xFF);
    auto half4 = [&](__m128i s, __m128i d) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);  // each pixel's alpha in its lanes
        __m128i x = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))), half);
        return DivideBy255(x);
    };
    const __m128i lo = half4(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = half4(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    return _mm_packus_epi16(lo, hi);
}

// Depth along a run in 16.16 fixed point of the integer depth, zf + i dz, as 32-bit lanes:
// (Z0 + i DZ) + ((F0 + i DF) >> 16) is floor((zf + i dz) / 65536) exactly while the whole
// parts stay far inside 32 bits.
class DepthLanes {
public:
    // False when the run's depth does not fit the lanes; the caller then draws it one pixel at a time.
    bool Start(int64_t zf, int64_t dz, int n, uint32_t maxDepth)
    {
        const int32_t dzw = static_cast<int32_t>(dz >> 16), dzf = static_cast<int32_t>(dz & 0xFFFF);
        return Start(zf, dz, n, maxDepth, Ramp(0, dzw), Ramp(0, dzf));
    }

    // The same from ramps made once for a whole triangle: wholeRamp and fractionRamp hold
    // i * (dz >> 16) and i * (dz & 0xFFFF) for i = 0..3, which only the start offsets.
    bool Start(int64_t zf, int64_t dz, int n, uint32_t maxDepth, __m128i wholeRamp, __m128i fractionRamp)
    {
        const int64_t dzw = dz >> 16, dzf = dz & 0xFFFF;
        return Start(zf, dz, n, maxDepth, wholeRamp, fractionRamp, _mm_set1_epi32(static_cast<int32_t>(4 * dzw)),
                     _mm_set1_epi32(static_cast<int32_t>(4 * dzf)));
    }

    // The same with the four-pixel steps made once too; they are 4 (dz >> 16) and 4 (dz & 0xFFFF).
    bool Start(int64_t zf, int64_t dz, int n, uint32_t maxDepth, __m128i wholeRamp, __m128i fractionRamp, __m128i wholeStep,
               __m128i fractionStep)
    {
        const int64_t z0 = zf >> 16, f0 = zf & 0xFFFF, dzw = dz >> 16;
        constexpr int64_t kBound = int64_t(1) << 28;
        // |dzw| <= kBound / n without dividing: a row's start should not cost a division.
        if (n <= 0 || n > 4096 || z0 < -kBound || z0 > kBound || dzw * n < -kBound || dzw * n > kBound) return false;
        m_whole = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(z0)), wholeRamp);
        m_fraction = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(f0)), fractionRamp);
        m_wholeStep = wholeStep;
        m_fractionStep = fractionStep;
        m_max = _mm_set1_epi32(static_cast<int32_t>(maxDepth));
        m_keep = ~maxDepth;
        return true;
    }

    // Tests the next four pixels at dp, stores the passing ones' depth when kZWrite and
    // returns the pass mask.
    template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite>
    __m128i Test(uint8_t* dp)
    {
        return Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite>(dp, _mm_set1_epi32(-1));
    }

    // Whether the depth of pixels 0..n-1 of a run stays inside [0, maxDepth], so that a run's
    // Test may leave out the clamp (kClamp false); lanes past n must then not be live.
    static bool InRange(int64_t zf, int64_t dz, int n, uint32_t maxDepth)
    {
        const int64_t first = zf >> 16, last = (zf + dz * (n - 1)) >> 16;
        return first >= 0 && last >= 0 && first <= maxDepth && last <= maxDepth;
    }

    // The same where only the `live` lanes are fragments: the others fail and keep their depth.
    template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClamp = true>
    __m128i Test(uint8_t* dp, __m128i live)
    {
        const __m128i z = NextDepth<kClamp>();
        const __m128i old = Load<kDepthBytes>(dp);
        const __m128i stored = _mm_srli_epi32(old, kDepthShift);
        const __m128i pass =
            kLessEqual ? _mm_andnot_si128(_mm_cmpgt_epi32(z, stored), live) : _mm_and_si128(live, _mm_cmplt_epi32(z, stored));
        if constexpr (kZWrite) {
            const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(m_keep << kDepthShift | ((1u << kDepthShift) - 1)));
            const __m128i out = Select(pass, _mm_or_si128(_mm_and_si128(old, keep), _mm_slli_epi32(z, kDepthShift)), old);
            Store<kDepthBytes>(dp, out);
        }
        return pass;
    }

    // Four pixels that are all fragments. Returns the fail mask for LESSEQUAL and the pass
    // mask for LESS, whichever one compare gives; Keep picks with it.
    template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClamp>
    __m128i TestAll(uint8_t* dp)
    {
        const __m128i z = NextDepth<kClamp>();
        const __m128i old = Load<kDepthBytes>(dp);
        const __m128i stored = _mm_srli_epi32(old, kDepthShift);
        const __m128i mask = kLessEqual ? _mm_cmpgt_epi32(z, stored) : _mm_cmplt_epi32(z, stored);
        if constexpr (kZWrite) {
            // z lies in [0, maxDepth], so only the depth bits differ: flip those that change.
            const __m128i bits = _mm_set1_epi32(static_cast<int32_t>(~m_keep << kDepthShift));
            const __m128i change = _mm_and_si128(_mm_xor_si128(old, _mm_slli_epi32(z, kDepthShift)), bits);
            const __m128i out = _mm_xor_si128(old, kLessEqual ? _mm_andnot_si128(mask, change) : _mm_and_si128(mask, change));
            Store<kDepthBytes>(dp, out);
        }
        return mask;
    }

    // With TestAll's mask: the lanes whose depth test failed keep `old`, the others take `out`.
    template <bool kLessEqual>
    static __m128i Keep(__m128i mask, __m128i out, __m128i old)
    {
        return kLessEqual ? Select(mask, old, out) : Select(mask, out, old);
    }

    // v + i d for i = 0..3, wrapping as scalar sums do.
    static __m128i Ramp(int32_t v, int32_t d)
    {
        const uint32_t uv = static_cast<uint32_t>(v), ud = static_cast<uint32_t>(d);
        return _mm_setr_epi32(static_cast<int32_t>(uv), static_cast<int32_t>(uv + ud), static_cast<int32_t>(uv + 2 * ud),
                              static_cast<int32_t>(uv + 3 * ud));
    }

private:
    // The next four pixels' depth, clamped to [0, maxDepth] when kClamp.
    template <bool kClamp>
    __m128i NextDepth()
    {
        __m128i z = _mm_add_epi32(m_whole, _mm_srli_epi32(m_fraction, 16));
        if constexpr (kClamp) {
            z = _mm_andnot_si128(_mm_cmplt_epi32(z, _mm_setzero_si128()), z);
            z = Select(_mm_cmpgt_epi32(z, m_max), m_max, z);
        }
        m_whole = _mm_add_epi32(m_whole, m_wholeStep);
        m_fraction = _mm_add_epi32(m_fraction, m_fractionStep);
        return z;
    }

    template <int kDepthBytes>
    static __m128i Load(const uint8_t* dp)
    {
        if constexpr (kDepthBytes == 2)
            return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dp)), _mm_setzero_si128());
        else
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
    }

    template <int kDepthBytes>
    static void Store(uint8_t* dp, __m128i out)
    {
        if constexpr (kDepthBytes == 2) {
            // Lanes hold 0..0xFFFF: offset into the signed range, pack without saturating, offset back.
            const __m128i offset = _mm_set1_epi32(0x8000);
            const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(out, offset), _mm_sub_epi32(out, offset));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dp), _mm_xor_si128(packed, _mm_set1_epi16(-0x8000)));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), out);
        }
    }

    __m128i m_whole, m_fraction, m_wholeStep, m_fractionStep, m_max;
    uint32_t m_keep = 0;
};

}  // namespace d3d8ref
