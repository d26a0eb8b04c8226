/*
 * Samples a run of texture coordinates into separate red, green, blue and alpha arrays of floats
 * in 0..255. SampleTexture picks one filter and one mip level for the whole run, then switches
 * once on the texel format to enter a SampleLevel instance. That loop scales the coordinates to
 * texels, applies the address modes, and fetches and blends the texels.
 */
#include "texture_sampler.h"

#include <algorithm>
#include <cmath>

namespace d3d8ref {

namespace {

// Texel index for an integer coordinate; -1 selects the border colour.
inline int Address(int i, int size, DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_CLAMP:
        return i < 0 ? 0 : (i >= size ? size - 1 : i);
    case D3DTADDRESS_BORDER:
        return (i < 0 || i >= size) ? -1 : i;
    // The pattern repeats every two sizes, the second half reversed. With size 4, 5 gives 7 - 5 =
    // 2, and -1 becomes 7 and gives 0.
    case D3DTADDRESS_MIRROR: {
        int period = 2 * size;
        int m = i % period;
        if (m < 0) m += period;
        return m < size ? m : period - 1 - m;
    }
    // Reflects once about 0, then clamps: with size 4, -1 gives 0, -3 gives 2 and 9 gives 3.
    case D3DTADDRESS_MIRRORONCE: {
        int m = i < 0 ? -i - 1 : i;
        return m >= size ? size - 1 : m;
    }
    default: {  // wrap
        // The remainder of a negative index is negative or 0, hence the correction: -1 with size 4
        // gives 3.
        int m = i % size;
        return m < 0 ? m + size : m;
    }
    }
}

// Keeps float-to-int conversion defined for wild coordinates.
inline float Tame(float t) { return t > -1.0e8f && t < 1.0e8f ? t : (t >= 1.0e8f ? 1.0e8f : -1.0e8f); }

inline int FloorToInt(float t)
{
    const int i = static_cast<int>(t);
    return i - (static_cast<float>(i) > t);
}

template <D3DFORMAT F>
inline uint32_t Fetch(const Surface& s, int x, int y, uint32_t border)
{
    // One axis outside under border addressing is enough to give the border colour.
    if (x < 0 || y < 0) return border;
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4
                           : (F == D3DFMT_A8 || F == D3DFMT_L8)              ? 1
                                                                             : 2;
    return DecodePixel<F>(s.bits + static_cast<ptrdiff_t>(y) * s.pitch + x * kBytes);
}

inline void Store(uint32_t c, float out[4][kBatchSize], int i)
{
    out[0][i] = static_cast<float>((c >> 16) & 0xFF);
    out[1][i] = static_cast<float>((c >> 8) & 0xFF);
    out[2][i] = static_cast<float>(c & 0xFF);
    out[3][i] = static_cast<float>(c >> 24);
}

template <D3DFORMAT F>
void SampleLevel(const Surface& s, bool linear, DWORD addressU, DWORD addressV, uint32_t border, const float* u,
                 const float* v, int n, float out[4][kBatchSize])
{
    const float w = static_cast<float>(s.width), h = static_cast<float>(s.height);
    if (!linear) {
        for (int i = 0; i < n; ++i) {
            const int x = Address(FloorToInt(Tame(u[i] * w)), s.width, addressU);
            const int y = Address(FloorToInt(Tame(v[i] * h)), s.height, addressV);
            Store(Fetch<F>(s, x, y, border), out, i);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        // Texel centres lie at half-integers, so the shift by 0.5 makes the whole part the left or
        // upper texel and the fraction the weight of the next. With u 0.5 and width 4, fu is 1.5:
        // texels 1 and 2, half each.
        const float fu = Tame(u[i] * w - 0.5f), fv = Tame(v[i] * h - 0.5f);
        const int x0 = FloorToInt(fu), y0 = FloorToInt(fv);
        const float tx = fu - static_cast<float>(x0), ty = fv - static_cast<float>(y0);
        // Each neighbour is addressed on its own so that edges blend correctly: at u 0 and width
        // 4, x0 is -1, and wrap mixes texels 3 and 0 while clamp uses 0 twice.
        const int xa = Address(x0, s.width, addressU), xb = Address(x0 + 1, s.width, addressU);
        const int ya = Address(y0, s.height, addressV), yb = Address(y0 + 1, s.height, addressV);
        const uint32_t c00 = Fetch<F>(s, xa, ya, border), c10 = Fetch<F>(s, xb, ya, border);
        const uint32_t c01 = Fetch<F>(s, xa, yb, border), c11 = Fetch<F>(s, xb, yb, border);
        for (int c = 0; c < 4; ++c) {
            const int shift = c == 3 ? 24 : 16 - 8 * c;
            const float a = static_cast<float>((c00 >> shift) & 0xFF), b = static_cast<float>((c10 >> shift) & 0xFF);
            const float d = static_cast<float>((c01 >> shift) & 0xFF), e = static_cast<float>((c11 >> shift) & 0xFF);
            const float top = a + (b - a) * tx, bottom = d + (e - d) * tx;
            out[c][i] = top + (bottom - top) * ty;
        }
    }
}

}  // namespace

// The sampler must have a texture with at least one level, and n may not exceed kBatchSize.
void SampleTexture(const SamplerConfig& sampler, float lod, const float* u, const float* v, int n,
                   float out[4][kBatchSize])
{
    const Texture& t = *sampler.texture;
    const bool minify = lod > 0.f;
    const DWORD filter = minify ? sampler.minFilter : sampler.magFilter;
    int level = 0;
    // Any mip filter other than none takes the nearest level, without blending two: lod 1.4 gives
    // 1 and 1.5 gives 2.
    if (minify && sampler.mipFilter != D3DTEXF_NONE)
        level = static_cast<int>(std::min(lod + 0.5f, 30.f));
    // maxMipLevel is the most detailed level allowed, and holds for magnification too. It is
    // capped before the cast so that a huge DWORD can't turn negative.
    level = std::max(level, static_cast<int>(std::min<DWORD>(sampler.maxMipLevel, 30)));
    // Comes last so that the index stays inside the chain: with 3 levels, a maxMipLevel of 5 ends
    // at level 2.
    level = std::min(level, t.levelCount - 1);
    const Surface& s = t.levels[level];
    const bool linear = filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
    const uint32_t border = sampler.border;
#define PV_SAMPLE(fmt) \
    case fmt: SampleLevel<fmt>(s, linear, sampler.addressU, sampler.addressV, border, u, v, n, out); return
    switch (s.format) {
        PV_SAMPLE(D3DFMT_A8R8G8B8);
        PV_SAMPLE(D3DFMT_X8R8G8B8);
        PV_SAMPLE(D3DFMT_R5G6B5);
        PV_SAMPLE(D3DFMT_X1R5G5B5);
        PV_SAMPLE(D3DFMT_A1R5G5B5);
        PV_SAMPLE(D3DFMT_A4R4G4B4);
        PV_SAMPLE(D3DFMT_X4R4G4B4);
        PV_SAMPLE(D3DFMT_A8);
        PV_SAMPLE(D3DFMT_L8);
        PV_SAMPLE(D3DFMT_A8L8);
    default:
        for (int c = 0; c < 4; ++c) std::fill(out[c], out[c] + n, 0.f);
        return;
    }
#undef PV_SAMPLE
}

}  // namespace d3d8ref
