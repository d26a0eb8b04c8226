#include "blend_span_kernels.h"

#include <emmintrin.h>

#include <atomic>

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
    for (int i = 0; i < n; ++i) {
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

}  // namespace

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
