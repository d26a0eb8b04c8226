#include "blend_span_kernels.h"

#include <emmintrin.h>

#include <atomic>

#include "simd_depth.h"
#include "span_kernels.h"

namespace d3d8ref {

namespace {

std::atomic<bool> s_enabled{true};

// ToByte on four channels at once (lanes b, g, r, a): the same float operations in the
// same order, so the same bytes. max before min turns NaN into 0 as ToByte does.
inline uint32_t PackChannels(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
}

// ONE, INVSRCALPHA: min(255, Div255(255 s + d (255 - sa))) equals the saturated
// s + Div255(d (255 - sa)) for every byte triple, so two channels share each multiply.
inline uint32_t BlendOneInvSrcAlpha(uint32_t src, uint32_t dst)
{
    const uint32_t ia = 255 - (src >> 24);
    const uint32_t rb = (dst & 0x00FF00FFu) * ia + 0x00800080u;
    const uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    const uint32_t scaled = (((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) | ((ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u);
    const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(src)), _mm_cvtsi32_si128(static_cast<int>(scaled)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

template <DWORD kSrc, DWORD kDest>
inline uint32_t Blend(const BlendSetup& runtime, uint32_t src, uint32_t dst)
{
    if constexpr (kSrc == D3DBLEND_ONE && kDest == D3DBLEND_INVSRCALPHA) {
        return BlendOneInvSrcAlpha(src, dst);
    } else if constexpr (kSrc == 0) {
        return BlendPixel(runtime, src, dst);
    } else {
        // Constant factors let the compiler fold BlendPixel's switches away.
        constexpr BlendSetup fixed{kSrc, kDest, D3DBLENDOP_ADD, 0xFFFFFFFFu};
        return BlendPixel(fixed, src, dst);
    }
}

// ONE, INVSRCALPHA on four pixels: Div255(d (255 - sa)) per 16-bit lane, then a saturated add.
inline __m128i BlendOneInvSrcAlpha4(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xFF);
    auto scale = [&](__m128i s, __m128i d) {
        const __m128i ia = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF));
        const __m128i x = _mm_add_epi16(_mm_mullo_epi16(d, ia), half);
        return DivideBy255(x);
    };
    const __m128i lo = scale(_mm_unpacklo_epi8(src, zero), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = scale(_mm_unpackhi_epi8(src, zero), _mm_unpackhi_epi8(dst, zero));
    return _mm_adds_epu8(src, _mm_packus_epi16(lo, hi));
}

// The first n & ~3 pixels of a ONE, INVSRCALPHA span four at a time; every float step is
// the one-pixel loop's, lane by lane. Returns how many it drew (0: the depth does not fit
// 32-bit lanes and the one-pixel loop draws the span).
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite>
int SpanSimd(const FastTarget& t, const Interpolants& in, const DepthStepper& stepper, uint32_t* px, uint8_t* dp, int n)
{
    const int groups = n >> 2;
    if (groups == 0) return 0;
    DepthLanes depth;
    if constexpr (kDepthBytes != 0)
        if (!depth.Start(stepper.start, stepper.step, n, t.depthLayout.maxDepth)) return 0;
    const float* a0 = in.a0 + kAttrDiffuse;
    const float* da = in.da + kAttrDiffuse;
    const __m128 zero = _mm_setzero_ps(), max = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
    const __m128i destAlpha = _mm_set1_epi32(static_cast<int32_t>(t.destAlpha));
    __m128 fi = _mm_setr_ps(0.f, 1.f, 2.f, 3.f);  // whole numbers: stepping by 4 is exact
    for (int k = 0; k < groups; ++k, fi = _mm_add_ps(fi, _mm_set1_ps(4.f))) {
        __m128 w = _mm_set1_ps(1.f);
        if constexpr (kPerspective) w = _mm_div_ps(_mm_set1_ps(1.f), _mm_add_ps(_mm_set1_ps(in.q0), _mm_mul_ps(_mm_set1_ps(in.dq), fi)));
        __m128i color = _mm_setzero_si128();
        for (int ch = 0; ch < 4; ++ch) {
            __m128 v = _mm_add_ps(_mm_set1_ps(a0[ch]), _mm_mul_ps(_mm_set1_ps(da[ch]), fi));
            if constexpr (kPerspective) v = _mm_mul_ps(v, w);
            v = _mm_min_ps(_mm_max_ps(v, zero), max);
            const __m128i byte = _mm_cvttps_epi32(_mm_add_ps(v, half));
            color = _mm_or_si128(color, _mm_slli_epi32(byte, ch == 3 ? 24 : 16 - 8 * ch));
        }
        __m128i pass = _mm_set1_epi32(-1);
        if constexpr (kDepthBytes != 0) {
            pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite>(dp);
            dp += 4 * kDepthBytes;
        }
        __m128i* target = reinterpret_cast<__m128i*>(px);
        const __m128i old = _mm_loadu_si128(target);
        const __m128i out = BlendOneInvSrcAlpha4(color, _mm_or_si128(old, destAlpha));
        _mm_storeu_si128(target, Select(pass, out, old));
        px += 4;
    }
    return groups * 4;
}

template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void Span(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    const int n = run.count;
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(run.y0) * t.colorPitch) + run.x0;
    uint8_t* dp = nullptr;
    if constexpr (kDepthBytes != 0)
        dp = t.depth + static_cast<ptrdiff_t>(run.y0) * t.depthPitch + static_cast<ptrdiff_t>(run.x0) * kDepthBytes;
    // Without fixed steps, as the general depth test steps.
    const DepthStepper depth(t.depthLayout, in.z0, in.dz);
    const uint32_t keep = ~(t.depthLayout.maxDepth << kDepthShift);
    const float* a0 = in.a0 + kAttrDiffuse;
    const float* da = in.da + kAttrDiffuse;
    const __m128 c0 = _mm_setr_ps(a0[2], a0[1], a0[0], a0[3]), dc = _mm_setr_ps(da[2], da[1], da[0], da[3]);
    int first = 0;
    constexpr bool kLanes = kDepthBytes == 0 || kDepthBytes == 2 || (kDepthBytes == 4 && kDepthShift == 8);
    if constexpr (kSrc == D3DBLEND_ONE && kDest == D3DBLEND_INVSRCALPHA && kLanes)
        first = SpanSimd<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite>(t, in, depth, px, dp, n);
    for (int i = first; i < n; ++i) {
        if constexpr (kDepthBytes == 2) {
            uint16_t* d = reinterpret_cast<uint16_t*>(dp) + i;
            const uint32_t z = depth.At(i), stored = static_cast<uint32_t>(*d) >> kDepthShift;
            if (!(kLessEqual ? z <= stored : z < stored)) continue;
            if constexpr (kZWrite) *d = static_cast<uint16_t>((*d & keep) | (z << kDepthShift));
        } else if constexpr (kDepthBytes == 4) {
            uint32_t* d = reinterpret_cast<uint32_t*>(dp) + i;
            const uint32_t z = depth.At(i), stored = *d >> kDepthShift;
            if (!(kLessEqual ? z <= stored : z < stored)) continue;
            if constexpr (kZWrite) *d = (*d & keep) | (z << kDepthShift);
        }
        const float fi = static_cast<float>(i);
        __m128 c = _mm_add_ps(c0, _mm_mul_ps(dc, _mm_set1_ps(fi)));
        if constexpr (kPerspective) c = _mm_mul_ps(c, _mm_set1_ps(1.f / (in.q0 + in.dq * fi)));
        const uint32_t color = PackChannels(c);
        px[i] = Blend<kSrc, kDest>(t.blend, color, px[i] | t.destAlpha);
    }
}

template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void SpanEither(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    if (in.perspective) Span<true, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, in, run);
    else Span<false, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, in, run);
}

template <DWORD kSrc, DWORD kDest>
FastKernel PickDepth(const BlendSpanKey& k)
{
    if (k.depthBytes == 0) return &SpanEither<0, 0, true, false, kSrc, kDest>;
    const bool le = k.zFunc == D3DCMP_LESSEQUAL;
#define PV_DEPTH(bytes, shift)                                                                   \
    if (k.depthBytes == bytes && k.depthShift == shift) {                                        \
        if (le) return k.zWrite ? &SpanEither<bytes, shift, true, true, kSrc, kDest>               \
                                : &SpanEither<bytes, shift, true, false, kSrc, kDest>;            \
        return k.zWrite ? &SpanEither<bytes, shift, false, true, kSrc, kDest>                      \
                        : &SpanEither<bytes, shift, false, false, kSrc, kDest>;                   \
    }
    PV_DEPTH(2, 0)
    PV_DEPTH(4, 8)
    PV_DEPTH(4, 0)
#undef PV_DEPTH
    return nullptr;
}

// The general sampler's point lookup: coordinate times size, tamed, floored, wrapped.
inline int TexelIndex(float t, float size, int mask)
{
    float f = t * size;
    f = f > -1.0e8f && f < 1.0e8f ? f : (f >= 1.0e8f ? 1.0e8f : -1.0e8f);
    const int i = static_cast<int>(f);
    return (i - (static_cast<float>(i) > f)) & mask;
}

inline bool PassesAlpha(DWORD func, uint32_t a, uint32_t ref)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < ref;
    case D3DCMP_EQUAL: return a == ref;
    case D3DCMP_LESSEQUAL: return a <= ref;
    case D3DCMP_GREATER: return a > ref;
    case D3DCMP_NOTEQUAL: return a != ref;
    case D3DCMP_GREATEREQUAL: return a >= ref;
    default: return true;
    }
}

// Per fragment what the general stage does for these states: interpolated diffuse and
// coordinates, the texel as floats, texel * diffuse * (1 / 255) per channel, ToByte, the
// alpha test, then the blend.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>  // kBlend: 0 off, 1 classic, 2 any
void ModulatedSpan(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    const Surface& tex = *t.texture;
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
    const int maskX = tex.width - 1, maskY = tex.height - 1;
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(run.y0) * t.colorPitch) + run.x0;
    const float* d0 = in.a0 + kAttrDiffuse;
    const float* dd = in.da + kAttrDiffuse;
    const float u0 = in.a0[kAttrTex0], du = in.da[kAttrTex0], v0 = in.a0[kAttrTex0 + 1], dv = in.da[kAttrTex0 + 1];
    constexpr float kInv255 = 1.f / 255.f;
    for (int i = 0; i < run.count; ++i) {
        const float fi = static_cast<float>(i);
        float diffuse[4], u = u0 + du * fi, v = v0 + dv * fi;
        for (int c = 0; c < 4; ++c) diffuse[c] = d0[c] + dd[c] * fi;
        if (in.perspective) {
            const float q = 1.f / (in.q0 + in.dq * fi);
            for (float& c : diffuse) c *= q;
            u *= q;
            v *= q;
        }
        const uint32_t texel = DecodePixel<F>(tex.bits + static_cast<ptrdiff_t>(TexelIndex(v, h, maskY)) * tex.pitch +
                                              TexelIndex(u, w, maskX) * kBytes);
        const float tr = static_cast<float>((texel >> 16) & 0xFF), tg = static_cast<float>((texel >> 8) & 0xFF);
        const float tb = static_cast<float>(texel & 0xFF), ta = static_cast<float>(texel >> 24);
        const uint32_t a = kAlphaModulate ? ToByte(ta * diffuse[3] * kInv255) : ToByte(ta);
        if constexpr (kAlphaTest)
            if (!PassesAlpha(t.alphaFunc, a, t.alphaRef)) continue;
        const uint32_t color = a << 24 | ToByte(tr * diffuse[0] * kInv255) << 16 | ToByte(tg * diffuse[1] * kInv255) << 8 |
                               ToByte(tb * diffuse[2] * kInv255);
        if constexpr (kBlend == 0) px[i] = color;
        else if constexpr (kBlend == 1) px[i] = BlendClassic(color, px[i] | t.destAlpha);
        else px[i] = BlendPixel(t.blend, color, px[i] | t.destAlpha);
    }
}

template <D3DFORMAT F>
FastKernel PickModulated(const ModulatedSpanKey& k, int blend)
{
#define PV_BLEND(am, at)                                            \
    if (k.alphaModulate == am && k.alphaTest == at) {               \
        if (blend == 0) return &ModulatedSpan<F, am, at, 0>;        \
        if (blend == 1) return &ModulatedSpan<F, am, at, 1>;        \
        return &ModulatedSpan<F, am, at, 2>;                        \
    }
    PV_BLEND(true, true)
    PV_BLEND(true, false)
    PV_BLEND(false, true)
    PV_BLEND(false, false)
#undef PV_BLEND
    return nullptr;
}

}  // namespace

FastKernel FindModulatedSpanKernel(const ModulatedSpanKey& key)
{
    if (!s_enabled.load(std::memory_order_relaxed) || key.blend.writeMask != 0xFFFFFFFFu) return nullptr;
    const BlendSetup& b = key.blend;
    const int blend = b.op == D3DBLENDOP_ADD && b.src == D3DBLEND_ONE && b.dest == D3DBLEND_ZERO                  ? 0
                      : b.op == D3DBLENDOP_ADD && b.src == D3DBLEND_SRCALPHA && b.dest == D3DBLEND_INVSRCALPHA ? 1
                                                                                                                : 2;
    switch (key.textureFormat) {
    case D3DFMT_A4R4G4B4: return PickModulated<D3DFMT_A4R4G4B4>(key, blend);
    case D3DFMT_A8R8G8B8: return PickModulated<D3DFMT_A8R8G8B8>(key, blend);
    case D3DFMT_X8R8G8B8: return PickModulated<D3DFMT_X8R8G8B8>(key, blend);
    default: return nullptr;
    }
}

FastKernel FindBlendSpanKernel(const BlendSpanKey& key)
{
    if (!s_enabled.load(std::memory_order_relaxed)) return nullptr;
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    if (key.blend.writeMask != 0xFFFFFFFFu) return nullptr;
    if (key.blend.op == D3DBLENDOP_ADD && key.blend.src == D3DBLEND_ONE && key.blend.dest == D3DBLEND_INVSRCALPHA)
        return PickDepth<D3DBLEND_ONE, D3DBLEND_INVSRCALPHA>(key);
    return PickDepth<0, 0>(key);
}

void SetBlendSpanKernelsEnabled(bool enabled) { s_enabled.store(enabled, std::memory_order_relaxed); }
bool BlendSpanKernelsEnabled() { return s_enabled.load(std::memory_order_relaxed); }

}  // namespace d3d8ref
