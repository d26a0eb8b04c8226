// Eight texels of one texture row as 8-bit ARGB, for the AVX2 textured loops.
// Compiled for AVX2; only code behind a run-time check may call it.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "surface_formats.h"

namespace d3d8ref {

#pragma GCC push_options
#pragma GCC target("avx2")

// The texels at columns xs8 of `row`; the lanes come from registers, one load each.
template <D3DFORMAT F>
inline __m256i FetchTexels8(const uint8_t* row, __m256i xs8)
{
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    alignas(32) int xs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), xs8);
    if constexpr (F == D3DFMT_A4R4G4B4) {
        // Each nibble to the low half of its own byte, then n * 17 = n << 4 | n for all at once.
        auto texel = [&](int j) { return static_cast<int>(*reinterpret_cast<const uint16_t*>(row + xs[j] * 2)); };
        const __m256i raw = _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6), texel(7));
        __m256i spread = _mm256_and_si256(raw, _mm256_set1_epi32(0x000F));
        spread = _mm256_or_si256(spread, _mm256_slli_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0x00F0)), 4));
        spread = _mm256_or_si256(spread, _mm256_slli_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0x0F00)), 8));
        spread = _mm256_or_si256(spread, _mm256_slli_epi32(_mm256_and_si256(raw, _mm256_set1_epi32(0xF000)), 12));
        return _mm256_or_si256(spread, _mm256_slli_epi32(spread, 4));
    } else {
        auto texel = [&](int j) { return static_cast<int>(DecodePixel<F>(row + xs[j] * kBytes)); };
        return _mm256_setr_epi32(texel(0), texel(1), texel(2), texel(3), texel(4), texel(5), texel(6), texel(7));
    }
}

#pragma GCC pop_options

}  // namespace d3d8ref
