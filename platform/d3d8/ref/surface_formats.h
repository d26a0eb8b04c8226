// Pixel layouts of render targets, textures and depth buffers, converted to and from
// 8-bit ARGB (alpha in the top byte) and integer depth.
#pragma once

#include <cstdint>

#include "pipeline.h"

namespace d3d8ref {

int ColorBytesPerPixel(D3DFORMAT format);  // 0 for formats the pipeline does not know
bool FormatHasAlpha(D3DFORMAT format);

// Repeats the four bits in both halves of the byte, so 15 becomes 255 and 8 becomes 136. The
// argument must already be masked to 0..15.
inline uint32_t Expand4(uint32_t v) { return v * 17; }
// Fills the low bits with the top ones so that the full range is reached: 31 gives 248 | 7 = 255
// and 16 gives 128 | 4 = 132.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

template <D3DFORMAT F>
inline uint32_t DecodePixel(const uint8_t* p)
{
    if constexpr (F == D3DFMT_A8R8G8B8) {
        return *reinterpret_cast<const uint32_t*>(p);
    } else if constexpr (F == D3DFMT_X8R8G8B8) {
        return *reinterpret_cast<const uint32_t*>(p) | 0xFF000000u;
    } else if constexpr (F == D3DFMT_R5G6B5) {
        uint32_t v = *reinterpret_cast<const uint16_t*>(p);
        // Red needs no mask because v came from 16 bits. 0x8410 splits into 16, 32 and 16 and
        // decodes to 0xFF848284.
        return 0xFF000000u | Expand5(v >> 11) << 16 | Expand6((v >> 5) & 63) << 8 | Expand5(v & 31);
    } else if constexpr (F == D3DFMT_X1R5G5B5 || F == D3DFMT_A1R5G5B5) {
        uint32_t v = *reinterpret_cast<const uint16_t*>(p);
        uint32_t a = (F == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF000000u : 0u;
        return a | Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
    } else if constexpr (F == D3DFMT_A4R4G4B4 || F == D3DFMT_X4R4G4B4) {
        uint32_t v = *reinterpret_cast<const uint16_t*>(p);
        uint32_t a = F == D3DFMT_X4R4G4B4 ? 0xFF000000u : Expand4(v >> 12) << 24;
        return a | Expand4((v >> 8) & 15) << 16 | Expand4((v >> 4) & 15) << 8 | Expand4(v & 15);
    } else if constexpr (F == D3DFMT_A8) {
        // Alpha-only texels decode with their colour channels at 0.
        return static_cast<uint32_t>(*p) << 24;
    } else if constexpr (F == D3DFMT_L8) {
        uint32_t l = *p;
        return 0xFF000000u | l << 16 | l << 8 | l;
    } else if constexpr (F == D3DFMT_A8L8) {
        uint32_t l = p[0];
        return static_cast<uint32_t>(p[1]) << 24 | l << 16 | l << 8 | l;
    } else {
        // Reached only by formats with no branch above, for which the condition is false, so a
        // missing decoder stops the build.
        static_assert(F == D3DFMT_A8R8G8B8, "no decoder for this format");
        return 0;
    }
}

// Rounds each channel to the nearest value the format holds.
template <D3DFORMAT F>
inline void EncodePixel(uint8_t* p, uint32_t argb)
{
    // Scales 0..255 to 0..max, with 127 added so that the division rounds to nearest. For 5 bits,
    // 4 gives 251 / 255 = 0 and 5 gives 282 / 255 = 1. An expanded value returns to where it came
    // from: 132 gives 16.
    auto q = [argb](int shift, int bits) {
        uint32_t c = (argb >> shift) & 0xFF;
        uint32_t max = (1u << bits) - 1;
        return (c * max + 127) / 255;
    };
    // The top byte of X8R8G8B8 is stored as given; DecodePixel forces it to 0xFF on reading.
    if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
        *reinterpret_cast<uint32_t*>(p) = argb;
    } else if constexpr (F == D3DFMT_R5G6B5) {
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(q(16, 5) << 11 | q(8, 6) << 5 | q(0, 5));
    } else if constexpr (F == D3DFMT_X1R5G5B5 || F == D3DFMT_A1R5G5B5) {
        // The top bit of alpha decides, so 127 stores 0 and 128 stores 1, the same as rounding to
        // one bit.
        uint32_t a = (F == D3DFMT_X1R5G5B5 || (argb >> 31)) ? 0x8000u : 0u;
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(a | q(16, 5) << 10 | q(8, 5) << 5 | q(0, 5));
    } else if constexpr (F == D3DFMT_A4R4G4B4 || F == D3DFMT_X4R4G4B4) {
        uint32_t a = F == D3DFMT_X4R4G4B4 ? 0xF000u : q(24, 4) << 12;
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(a | q(16, 4) << 8 | q(8, 4) << 4 | q(0, 4));
    } else {
        static_assert(F == D3DFMT_A8R8G8B8, "no encoder for this format");
    }
}

uint32_t EncodeColor(D3DFORMAT format, uint32_t argb);   // raw bits as stored
uint32_t DecodeColor(D3DFORMAT format, const uint8_t* p);

// A stored depth word is the depth value shifted up by shift, with the stencil bits, if any, below
// it.
struct DepthLayout {
    int bytes = 0;          // 2 or 4
    int shift = 0;          // depth bits start here
    uint32_t maxDepth = 0;  // largest depth value
    uint32_t stencilMask = 0;
};
bool GetDepthLayout(D3DFORMAT format, DepthLayout* layout);
uint32_t DepthToInteger(const DepthLayout& layout, float z);

}  // namespace d3d8ref
