/*
 * Draws fragment spans into 32-bit colour rows with loops specialised at compile time by format,
 * depth test and blend. The Find functions turn a run-time key into a function pointer, or null
 * when no loop here fits. Kernels come in two shapes: one takes a single run, the other takes a
 * triangle's rows, does its setup once and visits each span. Within a span, groups of eight or
 * four pixels go first where allowed and a one-pixel loop finishes. All widths must perform the
 * same float operations in the same order, or their bytes would differ.
 */
#include "blend_span_kernels.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>

#include "simd_depth.h"
#include "simd_depth8.h"
#include "simd_texels8.h"
#include "span_kernels.h"

namespace d3d8ref {

namespace {

// Gates the lookups only: a kernel pointer already handed out goes on working after this turns
// false.
std::atomic<bool> s_enabled{true};

// ToByte on four channels at once (lanes b, g, r, a): the same float operations in the
// same order, so the same bytes. max before min turns NaN into 0 as ToByte does.
inline uint32_t PackChannels(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
    // Values are already within 0..255, so the saturating packs merely narrow them. Lane 0, blue,
    // lands in the lowest byte, which gives ARGB order.
    i = _mm_packs_epi32(i, i);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
}

// ONE, INVSRCALPHA: min(255, Div255(255 s + d (255 - sa))) equals the saturated
// s + Div255(d (255 - sa)) for every byte triple, so two channels share each multiply.
inline uint32_t BlendOneInvSrcAlpha(uint32_t src, uint32_t dst)
{
    // Red and blue share one word and alpha and green another, each channel in 16 bits. A product
    // plus 128 reaches at most 65153, so nothing carries into the upper channel.
    const uint32_t ia = 255 - (src >> 24);
    const uint32_t rb = (dst & 0x00FF00FFu) * ia + 0x00800080u;
    const uint32_t ag = ((dst >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
    // This is Div255 on two channels at once. For d = 200 and sa = 128, 200 * 127 + 128 = 25528,
    // and (25528 + 99) >> 8 = 100. The alpha and green pair stays in the high bytes, where it
    // belongs, and needs no shift back.
    const uint32_t scaled = (((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) | ((ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u);
    // The bytes must be added with saturation: 200 + 100 stops at 255, where a plain 32-bit
    // addition would carry into the next channel.
    const __m128i sum = _mm_adds_epu8(_mm_cvtsi32_si128(static_cast<int>(src)), _mm_cvtsi32_si128(static_cast<int>(scaled)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

// Chooses the blend at compile time. A kSrc of 0 means the factors and operation come from
// `runtime`; no D3DBLEND value is 0, so the marker cannot collide with a real factor.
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

// Four pixels from their channels in 32-bit lanes, saturated to bytes: the bytes of all
// pixels b b b b r r r r g g g g a a a a, then interleaved to b g r a per pixel.
inline __m128i InterleaveChannels(__m128i r, __m128i g, __m128i b, __m128i a)
{
    // Both packs saturate, so lanes below 0 become 0 and lanes above 255 become 255.
    // SpanGroupsLoop relies on this for its lower clamp.
    const __m128i planar = _mm_packus_epi16(_mm_packs_epi32(b, r), _mm_packs_epi32(g, a));
    const __m128i pairs = _mm_unpacklo_epi8(planar, _mm_srli_si128(planar, 8));  // b g pairs, then r a pairs
    return _mm_unpacklo_epi16(pairs, _mm_srli_si128(pairs, 8));
}

// ONE, INVSRCALPHA on four pixels: Div255(d (255 - sa)) per 16-bit lane, then a saturated add.
inline __m128i BlendOneInvSrcAlpha4(__m128i src, __m128i dst)
{
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    // 255 - alpha of each pixel, then spread over its four 16-bit lanes.
    const __m128i inverse = _mm_xor_si128(_mm_srli_epi32(src, 24), _mm_set1_epi32(0xFF));
    // Packing gives i0 i1 i2 i3 twice, and unpacking that with itself gives i0 i0 i1 i1 i2 i2 i3
    // i3. The 32-bit unpacks below double each pair again, so all four channels of a pixel meet
    // the same factor.
    const __m128i pairs = _mm_unpacklo_epi16(_mm_packs_epi32(inverse, inverse), _mm_packs_epi32(inverse, inverse));
    // The product plus 128 can reach 65153, which fits 16 bits only as an unsigned number.
    auto scale = [&](__m128i ia, __m128i d) { return DivideBy255(_mm_add_epi16(_mm_mullo_epi16(d, ia), half)); };
    const __m128i lo = scale(_mm_unpacklo_epi32(pairs, pairs), _mm_unpacklo_epi8(dst, zero));
    const __m128i hi = scale(_mm_unpackhi_epi32(pairs, pairs), _mm_unpackhi_epi8(dst, zero));
    return _mm_adds_epu8(src, _mm_packus_epi16(lo, hi));
}

// The first n & ~3 pixels of a ONE, INVSRCALPHA span four at a time; every float step is
// the one-pixel loop's, lane by lane. Returns how many it drew (0: the depth does not fit
// 32-bit lanes and the one-pixel loop draws the span).
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite>
int SpanSimd(const FastTarget& t, const Interpolants& in, const DepthStepper& stepper, uint32_t* px, uint8_t* dp, int n)
{
    // Only complete groups are drawn here; the remaining n & 3 pixels are left to SpanPixels,
    // which starts at the returned count.
    const int groups = n >> 2;
    if (groups == 0) return 0;
    DepthLanes depth;
    // Depth is prepared before the first store, so a refusal leaves the span untouched for the
    // one-pixel loop.
    if constexpr (kDepthBytes != 0)
        if (!depth.Start(stepper.start, stepper.step, n, t.depthLayout.maxDepth)) return 0;
    const float* a0 = in.a0 + kAttrDiffuse;
    const float* da = in.da + kAttrDiffuse;
    const __m128 zero = _mm_setzero_ps(), max = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
    const __m128i destAlpha = _mm_set1_epi32(static_cast<int32_t>(t.destAlpha));
    __m128 fi = _mm_setr_ps(0.f, 1.f, 2.f, 3.f);  // whole numbers: stepping by 4 is exact
    for (int k = 0; k < groups; ++k, fi = _mm_add_ps(fi, _mm_set1_ps(4.f))) {
        __m128 w = _mm_set1_ps(1.f);
        // Perspective attributes are interpolated already multiplied by q, so one reciprocal per
        // pixel restores them all.
        if constexpr (kPerspective) w = _mm_div_ps(_mm_set1_ps(1.f), _mm_add_ps(_mm_set1_ps(in.q0), _mm_mul_ps(_mm_set1_ps(in.dq), fi)));
        __m128i color = _mm_setzero_si128();
        for (int ch = 0; ch < 4; ++ch) {
            // Each value is start + step * i, not a running sum. A running sum would round
            // differently and drift away from SpanPixels.
            __m128 v = _mm_add_ps(_mm_set1_ps(a0[ch]), _mm_mul_ps(_mm_set1_ps(da[ch]), fi));
            if constexpr (kPerspective) v = _mm_mul_ps(v, w);
            v = _mm_min_ps(_mm_max_ps(v, zero), max);
            const __m128i byte = _mm_cvttps_epi32(_mm_add_ps(v, half));
            // Channels come in the order r, g, b, a and go to bits 16, 8, 0 and 24.
            color = _mm_or_si128(color, _mm_slli_epi32(byte, ch == 3 ? 24 : 16 - 8 * ch));
        }
        // Without a depth buffer all four lanes pass.
        __m128i pass = _mm_set1_epi32(-1);
        if constexpr (kDepthBytes != 0) {
            pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite>(dp);
            dp += 4 * kDepthBytes;
        }
        __m128i* target = reinterpret_cast<__m128i*>(px);
        const __m128i old = _mm_loadu_si128(target);
        // destAlpha is ORed in for the blend only. Lanes that fail the depth test get back `old`
        // as it was read, without those bits.
        const __m128i out = BlendOneInvSrcAlpha4(color, _mm_or_si128(old, destAlpha));
        _mm_storeu_si128(target, Select(pass, out, old));
        px += 4;
    }
    return groups * 4;
}

// The one-pixel loop from pixel `first` of a span on; c0 and dc hold b g r a.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void SpanPixels(const FastTarget& t, __m128 c0, __m128 dc, float q0, float dq, const DepthStepper& depth, uint32_t* px,
                uint8_t* dp, int first, int n)
{
    // Marks the bits of a depth word that do not hold depth. With maxDepth 0xFFFFFF and a shift of
    // 8 it is 0x000000FF, so a depth write keeps the low byte.
    const uint32_t keep = ~(t.depthLayout.maxDepth << kDepthShift);
    for (int i = first; i < n; ++i) {
        if constexpr (kDepthBytes == 2) {
            uint16_t* d = reinterpret_cast<uint16_t*>(dp) + i;
            const uint32_t z = depth.At(i), stored = static_cast<uint32_t>(*d) >> kDepthShift;
            // A failing pixel leaves before either buffer is written. The comparison is on the
            // shifted value, so the other bits of the word play no part in it.
            if (!(kLessEqual ? z <= stored : z < stored)) continue;
            if constexpr (kZWrite) *d = static_cast<uint16_t>((*d & keep) | (z << kDepthShift));
        } else if constexpr (kDepthBytes == 4) {
            uint32_t* d = reinterpret_cast<uint32_t*>(dp) + i;
            const uint32_t z = depth.At(i), stored = *d >> kDepthShift;
            if (!(kLessEqual ? z <= stored : z < stored)) continue;
            if constexpr (kZWrite) *d = (*d & keep) | (z << kDepthShift);
        }
        // i counts from the start of the span even when `first` is above 0, so the values continue
        // exactly where the grouped loops stopped.
        const float fi = static_cast<float>(i);
        __m128 c = _mm_add_ps(c0, _mm_mul_ps(dc, _mm_set1_ps(fi)));
        // The reciprocal is taken first and then multiplied, as in the grouped loops; dividing c
        // directly could round differently.
        if constexpr (kPerspective) c = _mm_mul_ps(c, _mm_set1_ps(1.f / (q0 + dq * fi)));
        const uint32_t color = PackChannels(c);
        px[i] = Blend<kSrc, kDest>(t.blend, color, px[i] | t.destAlpha);
    }
}

// Tells which depth layouts DepthLanes is used for: none, 16-bit with either shift, and 32-bit
// with depth in the upper 24 bits. Because it is constexpr, the callers do not instantiate the
// lane code for other layouts.
constexpr bool HasDepthLanes(int depthBytes, int depthShift)
{
    return depthBytes == 0 || depthBytes == 2 || (depthBytes == 4 && depthShift == 8);
}

// Draws one run given by its start values and steps. It tries the four-pixel loop where blend and
// depth layout allow, then hands the rest, or the whole run after a refusal, to SpanPixels.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void Span(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    const int n = run.count;
    // Pitches count bytes, so the row is found on the byte pointer before the cast, and x0 is then
    // added in whole pixels.
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(run.y0) * t.colorPitch) + run.x0;
    uint8_t* dp = nullptr;
    if constexpr (kDepthBytes != 0)
        dp = t.depth + static_cast<ptrdiff_t>(run.y0) * t.depthPitch + static_cast<ptrdiff_t>(run.x0) * kDepthBytes;
    // Without fixed steps, as the general depth test steps.
    const DepthStepper depth(t.depthLayout, in.z0, in.dz);
    const float* a0 = in.a0 + kAttrDiffuse;
    const float* da = in.da + kAttrDiffuse;
    // The r g b a attributes are reordered to b g r a, the lane order PackChannels needs.
    const __m128 c0 = _mm_setr_ps(a0[2], a0[1], a0[0], a0[3]), dc = _mm_setr_ps(da[2], da[1], da[0], da[3]);
    int first = 0;
    if constexpr (kSrc == D3DBLEND_ONE && kDest == D3DBLEND_INVSRCALPHA && HasDepthLanes(kDepthBytes, kDepthShift))
        first = SpanSimd<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite>(t, in, depth, px, dp, n);
    // `first` is 0 when no group was drawn and n when the groups covered everything, in which case
    // this loop does nothing.
    SpanPixels<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, c0, dc, in.q0, in.dq, depth, px,
                                                                                         dp, first, n);
}

// Tests the perspective flag once per run, so the pixel loops carry no branch for it.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void SpanEither(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    if (in.perspective) Span<true, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, in, run);
    else Span<false, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, in, run);
}

// What the spans of one triangle share in the four-pixel loop: the steps along x broadcast,
// and the depth's i * step split as DepthLanes takes it.
struct GroupSteps {
    __m128 da[4];  // r g b a
    __m128 dq;
    __m128i depthWhole, depthFraction;
    GroupSteps(const SpanPlanes& p, int64_t depthStep)
    {
        for (int ch = 0; ch < 4; ++ch) da[ch] = _mm_set1_ps(p.adx[kAttrDiffuse + ch]);
        dq = _mm_set1_ps(p.qdx);
        // The step is split into a signed whole part and an unsigned 16-bit fraction. The
        // arithmetic shift makes this right for negative steps too: -1 becomes whole -1 and
        // fraction 65535, and -65536 + 65535 = -1.
        depthWhole = DepthLanes::Ramp(0, static_cast<int32_t>(depthStep >> 16));
        depthFraction = DepthLanes::Ramp(0, static_cast<int32_t>(depthStep & 0xFFFF));
    }
};

// SpanSimd with the triangle's steps made once, and the last one to three pixels as a
// masked group when `whole` says the group may read and rewrite the pixels past the span.
// Returns how many pixels it drew.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClampDepth>
void SpanGroupsLoop(const FastTarget& t, const GroupSteps& s, const float a0[4], float q0, DepthLanes& depth, uint32_t* px,
                    uint8_t* dp, int n, int groups)
{
    // `groups` may be one more than `full`; that extra group is the masked one. For n = 6 there is
    // one full group, then a group with lanes 0 and 1 live. When n is a multiple of four, no
    // masked group occurs.
    const int full = n >> 2;
    const __m128 max = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
    const __m128i destAlpha = _mm_set1_epi32(static_cast<int32_t>(t.destAlpha));
    const __m128 start[4] = {_mm_set1_ps(a0[0]), _mm_set1_ps(a0[1]), _mm_set1_ps(a0[2]), _mm_set1_ps(a0[3])};
    const __m128 q = _mm_set1_ps(q0);
    __m128 fi = _mm_setr_ps(0.f, 1.f, 2.f, 3.f);  // whole numbers: stepping by 4 is exact
    for (int k = 0; k < groups; ++k, fi = _mm_add_ps(fi, _mm_set1_ps(4.f)), px += 4) {
        __m128 w = _mm_set1_ps(1.f);
        if constexpr (kPerspective) w = _mm_div_ps(_mm_set1_ps(1.f), _mm_add_ps(q, _mm_mul_ps(s.dq, fi)));
        // ToByte with the lower clamp left to the saturating packs: whatever is below 0
        // (NaN too, which min(255, v) keeps) truncates to 0 or less.
        __m128i bytes[4];
        for (int ch = 0; ch < 4; ++ch) {
            // The same start + step * i as in SpanPixels, with the broadcasts of the step taken
            // from GroupSteps.
            __m128 v = _mm_add_ps(start[ch], _mm_mul_ps(s.da[ch], fi));
            if constexpr (kPerspective) v = _mm_mul_ps(v, w);
            bytes[ch] = _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(max, v), half));
        }
        const __m128i color = InterleaveChannels(bytes[0], bytes[1], bytes[2], bytes[3]);
        // Lanes past the span in the last group keep what they hold.
        const __m128i live = k < full ? _mm_set1_epi32(-1) : _mm_cmpgt_epi32(_mm_set1_epi32(n & 3), _mm_setr_epi32(0, 1, 2, 3));
        __m128i pass = live;
        if constexpr (kDepthBytes != 0) {
            // The returned mask alone decides what is drawn, so it has to leave out the lanes that
            // `live` leaves out. That is why `live` goes into the test.
            pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kClampDepth>(dp, live);
            dp += 4 * kDepthBytes;
        }
        __m128i* target = reinterpret_cast<__m128i*>(px);
        const __m128i old = _mm_loadu_si128(target);
        const __m128i out = BlendOneInvSrcAlpha4(color, _mm_or_si128(old, destAlpha));
        // All four pixels are stored, dead ones with their old value. Memory past the span is
        // therefore touched, which is what `whole` has to permit.
        _mm_storeu_si128(target, Select(pass, out, old));
    }
}

// SpanSimd with the triangle's steps made once, and the last one to three pixels as a
// masked group when `whole` says the group may read and rewrite the pixels past the span.
// Returns how many pixels it drew.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite>
int SpanGroups(const FastTarget& t, const GroupSteps& s, const float a0[4], float q0, const DepthStepper& stepper,
               uint32_t* px, uint8_t* dp, int n, bool whole)
{
    // For n = 6 this is 2 groups when `whole` is set and 1 when it is not; the second case leaves
    // pixels 4 and 5 to the caller.
    const int groups = whole ? (n + 3) >> 2 : n >> 2;
    if (groups == 0) return 0;
    DepthLanes depth;
    if constexpr (kDepthBytes != 0) {
        const uint32_t maxDepth = t.depthLayout.maxDepth;
        // A refusal comes before any drawing, so returning 0 makes the caller draw the full span
        // pixel by pixel.
        if (!depth.Start(stepper.start, stepper.step, n, maxDepth, s.depthWhole, s.depthFraction)) return 0;
        // The range is checked once per span to pick the loop without per-pixel depth clamping;
        // other spans take the clamping loop below.
        if (DepthLanes::InRange(stepper.start, stepper.step, n, maxDepth)) {
            SpanGroupsLoop<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite, false>(t, s, a0, q0, depth, px, dp, n,
                                                                                            groups);
            // The masked group covers fewer than four pixels, so the count is cut back to n: 2
            // groups for n = 6 report 6, not 8.
            return std::min(n, groups * 4);
        }
    }
    // Spans without a depth buffer come here as well; kClampDepth has no effect on them, because
    // the test is not compiled in.
    SpanGroupsLoop<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite, true>(t, s, a0, q0, depth, px, dp, n, groups);
    return std::min(n, groups * 4);
}

// SpanGroups eight pixels a step for processors with AVX2: the same float operations lane
// for lane, and packs and unpacks that work within each 128-bit half, pixels 0-3 in the low
// half and 4-7 in the high. Only Rows' run-time check reaches it.
#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i InterleaveChannels8(__m256i r, __m256i g, __m256i b, __m256i a)
{
    // Each 128-bit half does what InterleaveChannels does. The inputs hold pixels 0-3 low and 4-7
    // high, and so does the result, so no permute across the halves is needed.
    const __m256i planar = _mm256_packus_epi16(_mm256_packs_epi32(b, r), _mm256_packs_epi32(g, a));
    const __m256i pairs = _mm256_unpacklo_epi8(planar, _mm256_srli_si256(planar, 8));
    return _mm256_unpacklo_epi16(pairs, _mm256_srli_si256(pairs, 8));
}

// Eight-pixel form of BlendOneInvSrcAlpha4. The factors are doubled twice within each half, which
// keeps them beside the destination bytes unpacked in the same half.
inline __m256i BlendOneInvSrcAlpha8(__m256i src, __m256i dst)
{
    const __m256i zero = _mm256_setzero_si256(), half = _mm256_set1_epi16(0x80);
    const __m256i inverse = _mm256_xor_si256(_mm256_srli_epi32(src, 24), _mm256_set1_epi32(0xFF));
    const __m256i packed = _mm256_packs_epi32(inverse, inverse);
    const __m256i pairs = _mm256_unpacklo_epi16(packed, packed);
    auto scale = [&](__m256i ia, __m256i d) {
        // The high half of x * 257 equals (x + (x >> 8)) >> 8, the last step of Div255: 25528
        // gives 100 either way. The multiplication must be unsigned, since x can reach 65153.
        return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(d, ia), half), _mm256_set1_epi16(257));
    };
    const __m256i lo = scale(_mm256_unpacklo_epi32(pairs, pairs), _mm256_unpacklo_epi8(dst, zero));
    const __m256i hi = scale(_mm256_unpackhi_epi32(pairs, pairs), _mm256_unpackhi_epi8(dst, zero));
    return _mm256_adds_epu8(src, _mm256_packus_epi16(lo, hi));
}

// Unlike SpanGroupsLoop it has no `whole` argument: it rounds up to full groups on its own, so the
// caller must have checked the room to the right.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, bool kClampDepth>
[[gnu::always_inline]] inline void SpanGroupsLoop8(const FastTarget& t, const float a0[4], const float da[4], float q0, float dq,
                                                   DepthLanes8& depth, uint32_t* px, uint8_t* dp, int n)
{
    // For n = 13 there are two groups, one of them full, and the second has n & 7 = 5 live lanes.
    const int groups = (n + 7) >> 3, full = n >> 3;
    const __m256 max = _mm256_set1_ps(255.f), half = _mm256_set1_ps(0.5f);
    const __m256i destAlpha = _mm256_set1_epi32(static_cast<int32_t>(t.destAlpha));
    const __m256 start[4] = {_mm256_set1_ps(a0[0]), _mm256_set1_ps(a0[1]), _mm256_set1_ps(a0[2]), _mm256_set1_ps(a0[3])};
    const __m256 step[4] = {_mm256_set1_ps(da[0]), _mm256_set1_ps(da[1]), _mm256_set1_ps(da[2]), _mm256_set1_ps(da[3])};
    const __m256 q = _mm256_set1_ps(q0), qStep = _mm256_set1_ps(dq);
    __m256 fi = _mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f);  // whole numbers: stepping by 8 is exact
    for (int k = 0; k < groups; ++k, fi = _mm256_add_ps(fi, _mm256_set1_ps(8.f)), px += 8) {
        __m256 w = _mm256_set1_ps(1.f);
        if constexpr (kPerspective) w = _mm256_div_ps(_mm256_set1_ps(1.f), _mm256_add_ps(q, _mm256_mul_ps(qStep, fi)));
        __m256i bytes[4];
        for (int ch = 0; ch < 4; ++ch) {
            __m256 v = _mm256_add_ps(start[ch], _mm256_mul_ps(step[ch], fi));
            if constexpr (kPerspective) v = _mm256_mul_ps(v, w);
            // With v as the second operand of min, a NaN survives to the conversion, becomes the
            // most negative integer and is packed to 0, as ToByte would give.
            bytes[ch] = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_min_ps(max, v), half));
        }
        const __m256i color = InterleaveChannels8(bytes[0], bytes[1], bytes[2], bytes[3]);
        const __m256i live = k < full ? _mm256_set1_epi32(-1) : FirstLanes8(n & 7);
        __m256i pass = live;
        if constexpr (kDepthBytes != 0) {
            // Depth advances by eight values per group, in step with px. Skipping the advance for
            // a failed group would pair later pixels with the wrong depths.
            pass = depth.Test<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kClampDepth>(dp, live);
            dp += 8 * kDepthBytes;
        }
        __m256i* target = reinterpret_cast<__m256i*>(px);
        const __m256i old = _mm256_loadu_si256(target);
        const __m256i out = BlendOneInvSrcAlpha8(color, _mm256_or_si256(old, destAlpha));
        _mm256_storeu_si256(target, Select8(pass, out, old));
    }
}

// The whole span of n pixels, whose pixels up to the next multiple of eight may be read and
// rewritten; false when its depth does not fit the lanes, and nothing was drawn.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite>
[[gnu::noinline]] bool SpanGroups8(const FastTarget& t, const float a0[4], const float da[4], float q0, float dq,
                                   const DepthStepper& stepper, uint32_t* px, uint8_t* dp, int n)
{
    // Unlike SpanGroups it draws all n pixels or none, so a bool is enough and Rows can still try
    // the four-pixel loop after false.
    DepthLanes8 depth;
    if constexpr (kDepthBytes != 0) {
        const uint32_t maxDepth = t.depthLayout.maxDepth;
        if (!depth.Start(stepper.start, stepper.step, n, maxDepth, DepthRamps8(stepper.step))) return false;
        // Same choice as in SpanGroups: clamping is dropped when the whole span's depth is in
        // range.
        if (DepthLanes::InRange(stepper.start, stepper.step, n, maxDepth)) {
            SpanGroupsLoop8<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite, false>(t, a0, da, q0, dq, depth, px, dp, n);
            return true;
        }
    }
    SpanGroupsLoop8<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite, true>(t, a0, da, q0, dq, depth, px, dp, n);
    return true;
}

#pragma GCC pop_options

// Draws all spans of a triangle. Steps along x are the same for each span and are prepared once;
// only the start values are evaluated per span. It lies outside the AVX2 region, so it can run on
// processors without AVX2 and choose at run time.
template <bool kPerspective, int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void Rows(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    // Only this blend has grouped loops here; with other blends `first` stays 0 and SpanPixels
    // draws the span.
    constexpr bool kGroups = kSrc == D3DBLEND_ONE && kDest == D3DBLEND_INVSRCALPHA && HasDepthLanes(kDepthBytes, kDepthShift);
    const int64_t depthStep = DepthStepper::StepOf(t.depthLayout, p.zdx);
    const GroupSteps steps(p, depthStep);
    const float* da = p.adx + kAttrDiffuse;
    const __m128 dc = _mm_setr_ps(da[2], da[1], da[0], da[3]);
    // The switches are read once per call, so all the spans of this call use the same choice. AVX2
    // is considered only while the SIMD kernels are enabled at all.
    const bool simd = SimdKernelsEnabled(), wide = simd && Avx2KernelsEnabled();
    ForEachSpan(p, rows, count, [&](int x, int y, int n, float rx, float ry) {
        float a0[4];
        for (int ch = 0; ch < 4; ++ch) {
            const int a = kAttrDiffuse + ch;
            // The start value is taken from the plane for each span and not carried on from the
            // span before, so rounding errors do not build up down the triangle.
            a0[ch] = PlaneAt(p.a[a], p.adx[a], p.ady[a], rx, ry);
        }
        const float q0 = PlaneAt(p.q, p.qdx, p.qdy, rx, ry);
        // The shared integer step goes in here, while `start` stays 0 until the depth branch below
        // sets it; without a depth buffer it is not read.
        DepthStepper depth{t.depthLayout, 0.f, 0.f, true, depthStep};
        uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(y) * t.colorPitch) + x;
        uint8_t* dp = nullptr;
        if constexpr (kDepthBytes != 0) {
            depth.start = DepthStepper::StartOf(t.depthLayout, PlaneAt(p.z, p.zdx, p.zdy, rx, ry));
            dp = t.depth + static_cast<ptrdiff_t>(y) * t.depthPitch + static_cast<ptrdiff_t>(x) * kDepthBytes;
        }
        int first = 0;
        if constexpr (kGroups) {
            // Eight at a time where the span's last group stays inside the clip rectangle.
            if (wide && x + ((n + 7) & ~7) <= t.clipRight &&
                SpanGroups8<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite>(t, a0, da, q0, p.qdx, depth, px, dp, n))
                first = n;
            else if (simd)
                first = SpanGroups<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite>(t, steps, a0, q0, depth, px, dp, n,
                                                                                             x + ((n + 3) & ~3) <= t.clipRight);
        }
        // Runs for the leftovers. With n = 6 and clipRight at x + 7, a group reaching x + 8 is not
        // allowed, so SpanGroups draws four pixels and this loop draws 4 and 5.
        if (first < n) {
            const __m128 c0 = _mm_setr_ps(a0[2], a0[1], a0[0], a0[3]);
            SpanPixels<kPerspective, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, c0, dc, q0, p.qdx, depth, px,
                                                                                                 dp, first, n);
        }
    });
}

// Rows counterpart of SpanEither: the perspective flag belongs to the triangle's planes, so one
// test serves all its rows.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
void RowsEither(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    if (p.perspective) Rows<true, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, p, rows, count);
    else Rows<false, kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, p, rows, count);
}

// One of the loops above for each depth format, function and write.
template <template <int, int, bool, bool, DWORD, DWORD> class Loop, DWORD kSrc, DWORD kDest>
struct LoopOf {
    // Leaves the depth parameters open while the blend factors are fixed, so PickByDepth can ask
    // for the address of the instance that matches a key. The return type is deduced because the
    // span and rows loops have different signatures.
    template <int kBytes, int kShift, bool kLessEqual, bool kZWrite>
    static auto Of() { return &Loop<kBytes, kShift, kLessEqual, kZWrite, kSrc, kDest>::Run; }
};

// A struct around the function template, since a template template parameter such as LoopOf's
// accepts class templates and not function templates.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
struct SpanLoop {
    static void Run(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
    {
        SpanEither<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, in, run);
    }
};

// The same wrapper for the rows signature.
template <int kDepthBytes, int kDepthShift, bool kLessEqual, bool kZWrite, DWORD kSrc, DWORD kDest>
struct RowsLoop {
    static void Run(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
    {
        RowsEither<kDepthBytes, kDepthShift, kLessEqual, kZWrite, kSrc, kDest>(t, p, rows, count);
    }
};

// The general sampler's point lookup: coordinate times size, tamed, floored, wrapped.
inline int TexelIndex(float t, float size, int mask)
{
    float f = t * size;
    // Limits the value to what converts to int. NaN fails each comparison and ends at -1.0e8, so
    // the cast below is defined for it too.
    f = f > -1.0e8f && f < 1.0e8f ? f : (f >= 1.0e8f ? 1.0e8f : -1.0e8f);
    const int i = static_cast<int>(f);
    // Truncation rounds negatives towards zero, so one is subtracted where that went up: -0.25
    // gives 0, then -1, and with mask 255 that wraps to texel 255. Masking equals wrapping only
    // for sizes that are powers of two.
    return (i - (static_cast<float>(i) > f)) & mask;
}

// Compares alpha with the reference in that order. Values not listed, D3DCMP_ALWAYS among them,
// let the fragment pass.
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

// A span's start values and steps for the modulated loops.
struct ModulatedRun {
    // Pixel i of the span has d0 + dd * i, and likewise for the others. ModulatedRows sets the
    // steps once per triangle and rewrites the start values for each span.
    float d0[4], dd[4];  // diffuse r g b a
    float u0, du, v0, dv;
    // Read only when the span is perspective.
    float q0, dq;
};

// Per fragment what the general stage does for these states: interpolated diffuse and
// coordinates, the texel as floats, texel * diffuse * (1 / 255) per channel, ToByte, the
// alpha test, then the blend. From pixel `first` of the span on.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>  // kBlend: 0 off, 1 classic, 2 any
void ModulatedPixels(const FastTarget& t, const ModulatedRun& r, bool perspective, uint32_t* px, int first, int n)
{
    const Surface& tex = *t.texture;
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
    // TexelIndex uses these as wrap masks, so both sizes must be powers of two.
    const int maskX = tex.width - 1, maskY = tex.height - 1;
    constexpr float kInv255 = 1.f / 255.f;
    for (int i = first; i < n; ++i) {
        const float fi = static_cast<float>(i);
        float diffuse[4], u = r.u0 + r.du * fi, v = r.v0 + r.dv * fi;
        for (int c = 0; c < 4; ++c) diffuse[c] = r.d0[c] + r.dd[c] * fi;
        // Here perspective is a run-time argument, so that the span and rows kernels share one
        // instance of this loop; the grouped loops take it as a template argument.
        if (perspective) {
            const float q = 1.f / (r.q0 + r.dq * fi);
            for (float& c : diffuse) c *= q;
            u *= q;
            v *= q;
        }
        // v selects the row and u the texel within it. Both indices are already wrapped, so they
        // stay inside the texture.
        const uint32_t texel = DecodePixel<F>(tex.bits + static_cast<ptrdiff_t>(TexelIndex(v, h, maskY)) * tex.pitch +
                                              TexelIndex(u, w, maskX) * kBytes);
        const float tr = static_cast<float>((texel >> 16) & 0xFF), tg = static_cast<float>((texel >> 8) & 0xFF);
        const float tb = static_cast<float>(texel & 0xFF), ta = static_cast<float>(texel >> 24);
        // Without modulation the texel's alpha is used alone. With it, texel 200 and diffuse 128
        // give 25600 / 255 = 100.4, so 100. The product is formed before the scaling, and the
        // grouped loops must keep that order to round alike.
        const uint32_t a = kAlphaModulate ? ToByte(ta * diffuse[3] * kInv255) : ToByte(ta);
        // A rejected fragment leaves the target as it is. The test uses the rounded byte, not the
        // float.
        if constexpr (kAlphaTest)
            if (!PassesAlpha(t.alphaFunc, a, t.alphaRef)) continue;
        const uint32_t color = a << 24 | ToByte(tr * diffuse[0] * kInv255) << 16 | ToByte(tg * diffuse[1] * kInv255) << 8 |
                               ToByte(tb * diffuse[2] * kInv255);
        // With blending off the colour is stored as computed, alpha included; destAlpha matters
        // only where the destination is read.
        if constexpr (kBlend == 0) px[i] = color;
        else if constexpr (kBlend == 1) px[i] = BlendClassic(color, px[i] | t.destAlpha);
        else px[i] = BlendPixel(t.blend, color, px[i] | t.destAlpha);
    }
}

// Copies one run's values into a ModulatedRun and draws it entirely with the one-pixel loop.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>
void ModulatedSpan(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
{
    uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(run.y0) * t.colorPitch) + run.x0;
    ModulatedRun r;
    for (int c = 0; c < 4; ++c) {
        r.d0[c] = in.a0[kAttrDiffuse + c];
        r.dd[c] = in.da[kAttrDiffuse + c];
    }
    r.u0 = in.a0[kAttrTex0], r.du = in.da[kAttrTex0], r.v0 = in.a0[kAttrTex0 + 1], r.dv = in.da[kAttrTex0 + 1];
    r.q0 = in.q0, r.dq = in.dq;
    ModulatedPixels<F, kAlphaModulate, kAlphaTest, kBlend>(t, r, in.perspective, px, 0, run.count);
}

// ToByte on four lanes: max before min turns NaN into 0 as ToByte does.
inline __m128i ToBytes(__m128 v)
{
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));
    // Each byte stays in its own 32-bit lane, ready to be shifted into place or compared in the
    // alpha test.
    return _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
}

// TexelIndex on four lanes.
inline __m128i TexelIndices(__m128 t, __m128 size, __m128i mask)
{
    const __m128 lo = _mm_set1_ps(-1.0e8f), hi = _mm_set1_ps(1.0e8f);
    const __m128 f = _mm_mul_ps(t, size);
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(f, lo), _mm_cmplt_ps(f, hi));
    const __m128 above = _mm_cmpge_ps(f, hi);
    // A select without branches: f where it is inside, hi where it is too large, lo otherwise. NaN
    // is neither inside nor above, so it becomes lo, as in TexelIndex.
    const __m128 tamed = _mm_or_ps(_mm_and_ps(inside, f), _mm_andnot_ps(inside, _mm_or_ps(_mm_and_ps(above, hi), _mm_andnot_ps(above, lo))));
    __m128i i = _mm_cvttps_epi32(tamed);
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), tamed)));  // floor: -1 where truncation went up
    return _mm_and_si128(i, mask);
}

// PassesAlpha on four lanes of 0..255.
inline __m128i PassesAlpha4(DWORD func, __m128i a, __m128i ref)
{
    const __m128i all = _mm_set1_epi32(-1);
    switch (func) {
    case D3DCMP_NEVER: return _mm_setzero_si128();
    case D3DCMP_LESS: return _mm_cmplt_epi32(a, ref);
    case D3DCMP_EQUAL: return _mm_cmpeq_epi32(a, ref);
    // There is no less-or-equal comparison for these lanes, so it is the inverse of greater;
    // D3DCMP_GREATEREQUAL inverts less in the same way. Signed comparison is fine for values of
    // 0..255.
    case D3DCMP_LESSEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(a, ref), all);
    case D3DCMP_GREATER: return _mm_cmpgt_epi32(a, ref);
    case D3DCMP_NOTEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(a, ref), all);
    case D3DCMP_GREATEREQUAL: return _mm_xor_si128(_mm_cmplt_epi32(a, ref), all);
    default: return all;
    }
}

// Four texels as 8-bit ARGB, from four rows (rows[j] the row of lane j) or one.
template <D3DFORMAT F>
inline __m128i FetchTexels(const uint8_t* const rows[4], __m128i xs4)
{
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    alignas(16) int xs[4];
    alignas(16) uint32_t texels[4];
    // The lanes go through memory because SSE2 has no gather instruction, so each texel is loaded
    // by itself.
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), xs4);
    if constexpr (F == D3DFMT_A4R4G4B4) {
        // Each nibble to the low half of its own byte, then n * 17 = n << 4 | n for all at once.
        for (int j = 0; j < 4; ++j) texels[j] = *reinterpret_cast<const uint16_t*>(rows[j] + xs[j] * 2);
        const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
        // For 0xF84C the four masks and shifts build 0x0F08040C, and the final OR with itself
        // shifted by 4 gives 0xFF8844CC.
        __m128i spread = _mm_and_si128(raw, _mm_set1_epi32(0x000F));
        spread = _mm_or_si128(spread, _mm_slli_epi32(_mm_and_si128(raw, _mm_set1_epi32(0x00F0)), 4));
        spread = _mm_or_si128(spread, _mm_slli_epi32(_mm_and_si128(raw, _mm_set1_epi32(0x0F00)), 8));
        spread = _mm_or_si128(spread, _mm_slli_epi32(_mm_and_si128(raw, _mm_set1_epi32(0xF000)), 12));
        return _mm_or_si128(spread, _mm_slli_epi32(spread, 4));
    } else {
        for (int j = 0; j < 4; ++j) texels[j] = DecodePixel<F>(rows[j] + xs[j] * kBytes);
        return _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
    }
}

// For spans where v changes from pixel to pixel: finds a row for each lane, then fetches through
// the overload above. The y values must already be wrapped into the texture.
template <D3DFORMAT F>
inline __m128i FetchTexels(const Surface& tex, __m128i xs4, __m128i ys4)
{
    alignas(16) int ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), ys4);
    const uint8_t* const rows[4] = {tex.bits + static_cast<ptrdiff_t>(ys[0]) * tex.pitch,
                                    tex.bits + static_cast<ptrdiff_t>(ys[1]) * tex.pitch,
                                    tex.bits + static_cast<ptrdiff_t>(ys[2]) * tex.pitch,
                                    tex.bits + static_cast<ptrdiff_t>(ys[3]) * tex.pitch};
    return FetchTexels<F>(rows, xs4);
}

// What the spans of one triangle share in the modulated four-pixel loop.
struct ModulatedSteps {
    // Broadcast copies of the steps in ModulatedRun and of values from the texture and target.
    // They must describe the same triangle and texture as the run passed beside them.
    __m128 dd[4], du, dv, dq;
    __m128 width, height;
    __m128i maskX, maskY, alphaRef, destAlpha;
};

// ModulatedPixels four at a time, lane by lane the same float steps; the last one to three
// pixels are a masked group when `whole` allows reading and rewriting past the span.
// kLevel: a screen-linear span whose diffuse and v do not step along x (the font's quads),
// where d0 + 0 i is d0 and v0 + 0 i is v0 (a zero of either sign samples and shades alike),
// so both come once per span. Returns how many pixels it drew.
template <D3DFORMAT F, bool kPerspective, bool kAlphaModulate, bool kAlphaTest, int kBlend, bool kLevel>
int ModulatedGroups(const FastTarget& t, const ModulatedSteps& s, const ModulatedRun& r, uint32_t* px, int n, bool whole)
{
    // Rows instantiates kLevel with kPerspective set to false, which this check enforces: with a
    // varying q, neither diffuse nor v would be constant.
    static_assert(!(kLevel && kPerspective), "a level span is screen-linear");
    const int full = n >> 2;
    const int groups = whole ? (n + 3) >> 2 : full;
    const __m128 inv255 = _mm_set1_ps(1.f / 255.f);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    const __m128 d0[4] = {_mm_set1_ps(r.d0[0]), _mm_set1_ps(r.d0[1]), _mm_set1_ps(r.d0[2]), _mm_set1_ps(r.d0[3])};
    const __m128 u0 = _mm_set1_ps(r.u0), v0 = _mm_set1_ps(r.v0), q0 = _mm_set1_ps(r.q0);
    const Surface& tex = *t.texture;
    const uint8_t* levelRow = nullptr;
    if constexpr (kLevel)
        levelRow = tex.bits + static_cast<ptrdiff_t>(_mm_cvtsi128_si32(TexelIndices(v0, s.height, s.maskY))) * tex.pitch;
    const uint8_t* const levelRows[4] = {levelRow, levelRow, levelRow, levelRow};
    __m128 fi = _mm_setr_ps(0.f, 1.f, 2.f, 3.f);  // whole numbers: stepping by 4 is exact
    for (int k = 0; k < groups; ++k, fi = _mm_add_ps(fi, _mm_set1_ps(4.f))) {
        // For a level span these start values are already final; the steps are added only in the
        // branch below.
        __m128 diffuse[4] = {d0[0], d0[1], d0[2], d0[3]};
        __m128 u = _mm_add_ps(u0, _mm_mul_ps(s.du, fi)), v = v0;
        if constexpr (!kLevel) {
            for (int c = 0; c < 4; ++c) diffuse[c] = _mm_add_ps(d0[c], _mm_mul_ps(s.dd[c], fi));
            v = _mm_add_ps(v0, _mm_mul_ps(s.dv, fi));
        }
        if constexpr (kPerspective) {
            const __m128 q = _mm_div_ps(_mm_set1_ps(1.f), _mm_add_ps(q0, _mm_mul_ps(s.dq, fi)));
            for (__m128& c : diffuse) c = _mm_mul_ps(c, q);
            u = _mm_mul_ps(u, q);
            v = _mm_mul_ps(v, q);
        }
        __m128i texel;
        if constexpr (kLevel) texel = FetchTexels<F>(levelRows, TexelIndices(u, s.width, s.maskX));
        else texel = FetchTexels<F>(tex, TexelIndices(u, s.width, s.maskX), TexelIndices(v, s.height, s.maskY));
        auto channel = [&](int shift) { return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(texel, shift), byteMask)); };
        // The logical shift leaves nothing above the alpha byte, so this channel needs no mask.
        const __m128 ta = _mm_cvtepi32_ps(_mm_srli_epi32(texel, 24));
        const __m128i a = kAlphaModulate ? ToBytes(_mm_mul_ps(_mm_mul_ps(ta, diffuse[3]), inv255)) : ToBytes(ta);
        __m128i live = k < full ? _mm_set1_epi32(-1) : _mm_cmpgt_epi32(_mm_set1_epi32(n & 3), _mm_setr_epi32(0, 1, 2, 3));
        // The alpha test narrows the live lanes. Rejected lanes and lanes past the span are then
        // treated alike: Select puts their old pixel back.
        if constexpr (kAlphaTest) live = _mm_and_si128(live, PassesAlpha4(t.alphaFunc, a, s.alphaRef));
        // Texel times diffuse first, then the scaling, as in ModulatedPixels; another order could
        // change the last bit and with it a rounded byte.
        const __m128i red = ToBytes(_mm_mul_ps(_mm_mul_ps(channel(16), diffuse[0]), inv255));
        const __m128i green = ToBytes(_mm_mul_ps(_mm_mul_ps(channel(8), diffuse[1]), inv255));
        const __m128i blue = ToBytes(_mm_mul_ps(_mm_mul_ps(channel(0), diffuse[2]), inv255));
        const __m128i color = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(red, 16)),
                                           _mm_or_si128(_mm_slli_epi32(green, 8), blue));
        __m128i* target = reinterpret_cast<__m128i*>(px + 4 * k);
        const __m128i old = _mm_loadu_si128(target);
        __m128i out;
        if constexpr (kBlend == 0) {
            out = color;
        } else if constexpr (kBlend == 1) {
            out = BlendClassic4(color, _mm_or_si128(old, s.destAlpha));
        } else {
            // Other blends go through BlendPixel one lane at a time. Dead lanes are blended too,
            // but their results are dropped by the Select below.
            alignas(16) uint32_t src[4], dst[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(src), color);
            _mm_store_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(old, s.destAlpha));
            for (int j = 0; j < 4; ++j) dst[j] = BlendPixel(t.blend, src[j], dst[j]);
            out = _mm_load_si128(reinterpret_cast<const __m128i*>(dst));
        }
        _mm_storeu_si128(target, Select(live, out, old));
    }
    // The masked group may be only partly live, so the count stops at n and the caller finds
    // nothing left to draw.
    return std::min(n, groups * 4);
}

// ModulatedGroups on a level span eight pixels a step, for processors with AVX2: the same float
// operations lane for lane. Blends other than the classic one keep the four-pixel loop.
#pragma GCC push_options
#pragma GCC target("avx2")

inline __m256i ToBytes8(__m256 v)
{
    // The operand order matters: max returns its second operand when v is NaN, which is the zero.
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.f));
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
}

inline __m256i TexelIndices8(__m256 t, __m256 size, __m256i mask)
{
    // The comparisons are ordered, so NaN is false in each of them and ends at lo, like in the
    // four-lane version.
    const __m256 lo = _mm256_set1_ps(-1.0e8f), hi = _mm256_set1_ps(1.0e8f);
    const __m256 f = _mm256_mul_ps(t, size);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(f, lo, _CMP_GT_OQ), _mm256_cmp_ps(f, hi, _CMP_LT_OQ));
    const __m256 above = _mm256_cmp_ps(f, hi, _CMP_GE_OQ);
    const __m256 tamed = _mm256_or_ps(_mm256_and_ps(inside, f),
                                      _mm256_andnot_ps(inside, _mm256_or_ps(_mm256_and_ps(above, hi), _mm256_andnot_ps(above, lo))));
    __m256i i = _mm256_cvttps_epi32(tamed);
    i = _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), tamed, _CMP_GT_OQ)));
    return _mm256_and_si256(i, mask);
}

inline __m256i PassesAlpha8(DWORD func, __m256i a, __m256i ref)
{
    const __m256i all = _mm256_set1_epi32(-1);
    switch (func) {
    case D3DCMP_NEVER: return _mm256_setzero_si256();
    // AVX2 compares 32-bit integers for equal and greater only, so a < ref is written as ref > a,
    // and greater-or-equal as the inverse of that.
    case D3DCMP_LESS: return _mm256_cmpgt_epi32(ref, a);
    case D3DCMP_EQUAL: return _mm256_cmpeq_epi32(a, ref);
    case D3DCMP_LESSEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), all);
    case D3DCMP_GREATER: return _mm256_cmpgt_epi32(a, ref);
    case D3DCMP_NOTEQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), all);
    case D3DCMP_GREATEREQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), all);
    default: return all;
    }
}

// A level span of n pixels whose pixels up to the next multiple of eight may be read and rewritten.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>
[[gnu::noinline]] void ModulatedLevelGroups8(const FastTarget& t, const ModulatedRun& r, uint32_t* px, int n)
{
    // Draws the complete span, including the masked last group, so it returns no count and the
    // caller has no remainder. The general blend is shut out because it has no eight-pixel form
    // here.
    static_assert(kBlend == 0 || kBlend == 1, "other blends take the four-pixel loop");
    const Surface& tex = *t.texture;
    const int groups = (n + 7) >> 3, full = n >> 3;
    const __m256 inv255 = _mm256_set1_ps(1.f / 255.f);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256 d0[4] = {_mm256_set1_ps(r.d0[0]), _mm256_set1_ps(r.d0[1]), _mm256_set1_ps(r.d0[2]), _mm256_set1_ps(r.d0[3])};
    const __m256 u0 = _mm256_set1_ps(r.u0), du = _mm256_set1_ps(r.du), width = _mm256_set1_ps(static_cast<float>(tex.width));
    const __m256i maskX = _mm256_set1_epi32(tex.width - 1);
    const __m256i alphaRef = _mm256_set1_epi32(static_cast<int32_t>(t.alphaRef));
    const __m256i destAlpha = _mm256_set1_epi32(static_cast<int32_t>(t.destAlpha));
    // The row is found with the four-lane TexelIndices from v0, just as ModulatedGroups does for a
    // level span, so both read the same texels.
    const uint8_t* row = tex.bits + static_cast<ptrdiff_t>(_mm_cvtsi128_si32(TexelIndices(
                                        _mm_set1_ps(r.v0), _mm_set1_ps(static_cast<float>(tex.height)), _mm_set1_epi32(tex.height - 1)))) *
                                        tex.pitch;
    __m256 fi = _mm256_setr_ps(0.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f);  // whole numbers: stepping by 8 is exact
    for (int k = 0; k < groups; ++k, fi = _mm256_add_ps(fi, _mm256_set1_ps(8.f))) {
        // Only u moves along a level span; diffuse and the texture row are fixed, which leaves one
        // interpolation per group.
        const __m256i texel = FetchTexels8<F>(row, TexelIndices8(_mm256_add_ps(u0, _mm256_mul_ps(du, fi)), width, maskX));
        auto channel = [&](int shift) { return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(texel, shift), byteMask)); };
        const __m256 ta = _mm256_cvtepi32_ps(_mm256_srli_epi32(texel, 24));
        const __m256i a = kAlphaModulate ? ToBytes8(_mm256_mul_ps(_mm256_mul_ps(ta, d0[3]), inv255)) : ToBytes8(ta);
        // For n = 13 the second group has 5 live lanes; the other three pixels are read and
        // written back unchanged.
        __m256i live = k < full ? _mm256_set1_epi32(-1) : FirstLanes8(n & 7);
        if constexpr (kAlphaTest) live = _mm256_and_si256(live, PassesAlpha8(t.alphaFunc, a, alphaRef));
        const __m256i red = ToBytes8(_mm256_mul_ps(_mm256_mul_ps(channel(16), d0[0]), inv255));
        const __m256i green = ToBytes8(_mm256_mul_ps(_mm256_mul_ps(channel(8), d0[1]), inv255));
        const __m256i blue = ToBytes8(_mm256_mul_ps(_mm256_mul_ps(channel(0), d0[2]), inv255));
        const __m256i color = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(red, 16)),
                                              _mm256_or_si256(_mm256_slli_epi32(green, 8), blue));
        __m256i* target = reinterpret_cast<__m256i*>(px + 8 * k);
        const __m256i old = _mm256_loadu_si256(target);
        __m256i out = color;
        // Without blending the destination is still loaded, because Select needs it for the lanes
        // that are not drawn.
        if constexpr (kBlend == 1) out = BlendClassic8(color, _mm256_or_si256(old, destAlpha));
        _mm256_storeu_si256(target, Select8(live, out, old));
    }
}

#pragma GCC pop_options

// Draws a triangle's textured spans. The steps are kept twice, broadcast in `s` for the groups and
// as plain floats in `r` for the one-pixel loop, and both must come from the same planes.
template <D3DFORMAT F, bool kPerspective, bool kAlphaModulate, bool kAlphaTest, int kBlend>
void ModulatedRows(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    const Surface& tex = *t.texture;
    ModulatedSteps s;
    for (int c = 0; c < 4; ++c) s.dd[c] = _mm_set1_ps(p.adx[kAttrDiffuse + c]);
    s.du = _mm_set1_ps(p.adx[kAttrTex0]);
    s.dv = _mm_set1_ps(p.adx[kAttrTex0 + 1]);
    s.dq = _mm_set1_ps(p.qdx);
    s.width = _mm_set1_ps(static_cast<float>(tex.width));
    s.height = _mm_set1_ps(static_cast<float>(tex.height));
    s.maskX = _mm_set1_epi32(tex.width - 1);
    s.maskY = _mm_set1_epi32(tex.height - 1);
    s.alphaRef = _mm_set1_epi32(static_cast<int32_t>(t.alphaRef));
    s.destAlpha = _mm_set1_epi32(static_cast<int32_t>(t.destAlpha));
    const bool simd = SimdKernelsEnabled(), wide = simd && Avx2KernelsEnabled();
    ModulatedRun r;
    for (int c = 0; c < 4; ++c) r.dd[c] = p.adx[kAttrDiffuse + c];
    r.du = p.adx[kAttrTex0], r.dv = p.adx[kAttrTex0 + 1], r.dq = p.qdx;
    // The comparison with zero is exact, since even a tiny step could change a byte further along
    // the span. A step of -0 counts as zero, and a NaN step does not.
    const bool level = !kPerspective && r.dd[0] == 0.f && r.dd[1] == 0.f && r.dd[2] == 0.f && r.dd[3] == 0.f && r.dv == 0.f;
    ForEachSpan(p, rows, count, [&](int x, int y, int n, float rx, float ry) {
        for (int c = 0; c < 4; ++c) {
            const int a = kAttrDiffuse + c;
            // The start values in `r` are overwritten for each span, while its steps stay as set
            // above.
            r.d0[c] = PlaneAt(p.a[a], p.adx[a], p.ady[a], rx, ry);
        }
        r.u0 = PlaneAt(p.a[kAttrTex0], p.adx[kAttrTex0], p.ady[kAttrTex0], rx, ry);
        r.v0 = PlaneAt(p.a[kAttrTex0 + 1], p.adx[kAttrTex0 + 1], p.ady[kAttrTex0 + 1], rx, ry);
        r.q0 = PlaneAt(p.q, p.qdx, p.qdy, rx, ry);
        uint32_t* px = reinterpret_cast<uint32_t*>(t.color + static_cast<ptrdiff_t>(y) * t.colorPitch) + x;
        // For x = 100 and n = 6 the last group of four ends at 108, so clipRight must be at least
        // 108; otherwise only pixels 0 to 3 go through the groups.
        const bool whole = x + ((n + 3) & ~3) <= t.clipRight;
        int first = 0;
        if constexpr (kBlend != 2) {
            if (wide && level && x + ((n + 7) & ~7) <= t.clipRight) {
                ModulatedLevelGroups8<F, kAlphaModulate, kAlphaTest, kBlend>(t, r, px, n);
                // Leaves the lambda, so only this span is finished; the next ones still follow.
                return;
            }
        }
        // `false` is spelled out instead of kPerspective because this call is compiled for
        // perspective triangles as well, where the static_assert would fail. `level` is false for
        // those, so the call is not made.
        if (simd && level) first = ModulatedGroups<F, false, kAlphaModulate, kAlphaTest, kBlend, true>(t, s, r, px, n, whole);
        else if (simd) first = ModulatedGroups<F, kPerspective, kAlphaModulate, kAlphaTest, kBlend, false>(t, s, r, px, n, whole);
        // Draws what the groups left: up to three pixels at the clip edge, or the whole span when
        // SIMD is off.
        if (first < n) ModulatedPixels<F, kAlphaModulate, kAlphaTest, kBlend>(t, r, kPerspective, px, first, n);
    });
}

// Fixes perspective for the whole triangle, so that the grouped loops and the level test are
// compiled for it.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>
void ModulatedRowsEither(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
{
    if (p.perspective) ModulatedRows<F, true, kAlphaModulate, kAlphaTest, kBlend>(t, p, rows, count);
    else ModulatedRows<F, false, kAlphaModulate, kAlphaTest, kBlend>(t, p, rows, count);
}

// Turns two run-time flags and a blend class into one of twelve instances. They all share one
// signature, so any of them can name the return type.
template <template <D3DFORMAT, bool, bool, int> class Loop, D3DFORMAT F>
auto PickModulated(const ModulatedSpanKey& k, int blend) -> decltype(&Loop<F, true, true, 0>::Run)
{
#define PV_BLEND(am, at)                                              \
    if (k.alphaModulate == am && k.alphaTest == at) {                 \
        if (blend == 0) return &Loop<F, am, at, 0>::Run;              \
        if (blend == 1) return &Loop<F, am, at, 1>::Run;              \
        return &Loop<F, am, at, 2>::Run;                              \
    }
    // The four lines cover each combination of the two flags.
    PV_BLEND(true, true)
    PV_BLEND(true, false)
    PV_BLEND(false, true)
    PV_BLEND(false, false)
#undef PV_BLEND
    return nullptr;
}

// Struct wrapper that lets FindModulated take the loop as a template argument; its Run has the
// one-run signature.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>
struct ModulatedSpanLoop {
    static void Run(const FastTarget& t, const Interpolants& in, const FragmentRun& run)
    {
        ModulatedSpan<F, kAlphaModulate, kAlphaTest, kBlend>(t, in, run);
    }
};

// The same for the rows signature.
template <D3DFORMAT F, bool kAlphaModulate, bool kAlphaTest, int kBlend>
struct ModulatedRowsLoop {
    static void Run(const FastTarget& t, const SpanPlanes& p, const RowRange* rows, int count)
    {
        ModulatedRowsEither<F, kAlphaModulate, kAlphaTest, kBlend>(t, p, rows, count);
    }
};

template <template <D3DFORMAT, bool, bool, int> class Loop>
auto FindModulated(const ModulatedSpanKey& key) -> decltype(&Loop<D3DFMT_A8R8G8B8, true, true, 0>::Run)
{
    // Partial write masks are refused because the blends used here write all four channels and do
    // not look at the mask.
    if (!s_enabled.load(std::memory_order_relaxed) || key.blend.writeMask != 0xFFFFFFFFu) return nullptr;
    const BlendSetup& b = key.blend;
    // ONE, ZERO with ADD is a plain store: Div255(255 * s) is s again, so copying gives the same
    // byte as blending. Operations other than ADD fall to class 2, even with the classic factors.
    const int blend = b.op == D3DBLENDOP_ADD && b.src == D3DBLEND_ONE && b.dest == D3DBLEND_ZERO                  ? 0
                      : b.op == D3DBLENDOP_ADD && b.src == D3DBLEND_SRCALPHA && b.dest == D3DBLEND_INVSRCALPHA ? 1
                                                                                                                : 2;
    // Other texture formats get null, and the caller then has to draw the triangle another way.
    switch (key.textureFormat) {
    case D3DFMT_A4R4G4B4: return PickModulated<Loop, D3DFMT_A4R4G4B4>(key, blend);
    case D3DFMT_A8R8G8B8: return PickModulated<Loop, D3DFMT_A8R8G8B8>(key, blend);
    case D3DFMT_X8R8G8B8: return PickModulated<Loop, D3DFMT_X8R8G8B8>(key, blend);
    default: return nullptr;
    }
}

}  // namespace

// Lookup for the kernel that takes one run at a time.
FastKernel FindModulatedSpanKernel(const ModulatedSpanKey& key) { return FindModulated<ModulatedSpanLoop>(key); }
SpanRowsKernel FindModulatedRowsKernel(const ModulatedSpanKey& key)
{
    // Rows kernels have a switch of their own on top of the one FindModulated checks, so they can
    // be off while span kernels stay on.
    return SpanRowsEnabled() ? FindModulated<ModulatedRowsLoop>(key) : nullptr;
}

// Returns null unless the states fit these loops. The common ONE, INVSRCALPHA blend gets its own
// instances, which can run in groups; other blends share instances that read the factors at run
// time.
FastKernel FindBlendSpanKernel(const BlendSpanKey& key)
{
    if (!s_enabled.load(std::memory_order_relaxed)) return nullptr;
    // The loops know just two comparisons, told apart by kLessEqual. Without a depth buffer the
    // function in the key does not matter.
    if (key.depthBytes != 0 && key.zFunc != D3DCMP_LESS && key.zFunc != D3DCMP_LESSEQUAL) return nullptr;
    // BlendPixel carries the mask in its setup but does not apply it, so only a full mask may come
    // through.
    if (key.blend.writeMask != 0xFFFFFFFFu) return nullptr;
    if (key.blend.op == D3DBLENDOP_ADD && key.blend.src == D3DBLEND_ONE && key.blend.dest == D3DBLEND_INVSRCALPHA)
        return PickByDepth<LoopOf<SpanLoop, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA>>(key);
    // The zeros select the run-time branch of Blend, so one set of instances serves all other
    // factors and operations.
    return PickByDepth<LoopOf<SpanLoop, 0, 0>>(key);
}

// Asks the span lookup first, so rows kernels obey the same switch and the same limits on depth
// function and write mask. The choice between fixed and run-time blends has to mirror that lookup.
SpanRowsKernel FindBlendRowsKernel(const BlendSpanKey& key)
{
    if (!SpanRowsEnabled() || !FindBlendSpanKernel(key)) return nullptr;
    if (key.blend.op == D3DBLENDOP_ADD && key.blend.src == D3DBLEND_ONE && key.blend.dest == D3DBLEND_INVSRCALPHA)
        return PickByDepth<LoopOf<RowsLoop, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA>>(key);
    return PickByDepth<LoopOf<RowsLoop, 0, 0>>(key);
}

// Relaxed order is enough, because the flag guards no other data. A change affects later lookups
// only.
void SetBlendSpanKernelsEnabled(bool enabled) { s_enabled.store(enabled, std::memory_order_relaxed); }
bool BlendSpanKernelsEnabled() { return s_enabled.load(std::memory_order_relaxed); }

}  // namespace d3d8ref
