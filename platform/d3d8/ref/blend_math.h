// Frame-buffer blending on 8-bit ARGB, shared by the general pixel stage and the fused
// loops so that both give the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>

#include <d3d8types.h>

namespace d3d8ref {

// A shaded float channel to a byte, rounded; NaN becomes 0.
inline uint32_t ToByte(float v)
{
    v = v > 0.f ? (v < 255.f ? v : 255.f) : 0.f;
    return static_cast<uint32_t>(v + 0.5f);
}

// x / 255 rounded to nearest up to 65535; past that it stays above 255, which callers clamp.
inline uint32_t Div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

inline uint32_t BlendFactor(DWORD factor, int channel, uint32_t s, uint32_t sa, uint32_t d, uint32_t da)
{
    switch (factor) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_ONE: return 255;
    case D3DBLEND_SRCCOLOR: return s;
    case D3DBLEND_INVSRCCOLOR: return 255 - s;
    case D3DBLEND_SRCALPHA: return sa;
    case D3DBLEND_INVSRCALPHA: return 255 - sa;
    case D3DBLEND_DESTALPHA: return da;
    case D3DBLEND_INVDESTALPHA: return 255 - da;
    case D3DBLEND_DESTCOLOR: return d;
    case D3DBLEND_INVDESTCOLOR: return 255 - d;
    case D3DBLEND_SRCALPHASAT: return channel == 3 ? 255 : std::min(sa, 255 - da);
    default: return 255;
    }
}

struct BlendSetup {
    DWORD src, dest, op;
    uint32_t writeMask;
};

inline uint32_t BlendPixel(const BlendSetup& b, uint32_t src, uint32_t dst)
{
    const uint32_t sa = src >> 24, da = dst >> 24;
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int shift = c == 3 ? 24 : 16 - 8 * c;
        const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        uint32_t v;
        switch (b.op) {
        case D3DBLENDOP_MIN: v = std::min(s, d); break;
        case D3DBLENDOP_MAX: v = std::max(s, d); break;
        default: {
            const int32_t ts = static_cast<int32_t>(s * BlendFactor(b.src, c, s, sa, d, da));
            const int32_t td = static_cast<int32_t>(d * BlendFactor(b.dest, c, s, sa, d, da));
            int32_t x = b.op == D3DBLENDOP_SUBTRACT ? ts - td : b.op == D3DBLENDOP_REVSUBTRACT ? td - ts : ts + td;
            x = x < 0 ? 0 : x;
            v = std::min<uint32_t>(255, Div255(static_cast<uint32_t>(x)));
        }
        }
        out |= v << shift;
    }
    return out;
}

// SRCALPHA, INVSRCALPHA, ADD per channel pair in one multiply.
inline uint32_t BlendClassic(uint32_t src, uint32_t dst)
{
    const uint32_t a = src >> 24, ia = 255 - a;
    const uint32_t rb = (src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * ia + 0x00800080u;
    const uint32_t ag = ((src >> 8) & 0x00FF00FFu) * a + ((dst >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    const uint32_t rb2 = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    const uint32_t ag2 = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb2 | ag2;
}

}  // namespace d3d8ref
