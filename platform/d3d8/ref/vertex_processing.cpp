/*
 * Turns raw Direct3D 8 vertices into clip-space vertices with clip codes, colours and texture
 * coordinates, and on request into screen-space ones too. BuildVertexProgram first condenses the
 * vertex format and draw state into a VertexProgram, which ProcessVertices then reads for a run of
 * vertices. Pretransformed vertices are copied one at a time; the rest go through vertex_batch.h,
 * compiled once for SSE and once for AVX and picked at run time. Both copies use the byte tables
 * and read helpers defined here, which must therefore stay above the two includes. ProjectVertex
 * does the screen mapping for a single vertex.
 */
#include "vertex_processing.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ref_common.h"
#include "span_kernels.h"

namespace d3d8ref {

namespace {

// Row-vector order: the product applies a first and then b. out must not be a or b, because it is
// written while both are still being read.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
}

// Normals go through the inverse transpose of the upper 3x3 so that non-uniform scaling
// keeps them perpendicular to the surface.
void InverseTranspose3(const float m[4][4], float out[3][3])
{
    // The cofactors of the 3x3, with the alternating signs already folded into the order of each
    // subtraction.
    float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    float c10 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    float c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    float c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    float c20 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    float c21 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    float c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // A matrix that flattens space has no inverse; the factor 0 then gives zero normals instead of
    // infinities. Scaling x by 2 gives det 2, c00 1 and c11 2, so the normal (1, 1, 0) becomes
    // (0.5, 1, 0).
    float inv = std::fabs(det) > 1e-30f ? 1.f / det : 0.f;
    // Row-vector convention: n' = n * (M^-1)^T, and (M^-1)^T is the cofactor matrix / det.
    out[0][0] = c00 * inv; out[0][1] = c01 * inv; out[0][2] = c02 * inv;
    out[1][0] = c10 * inv; out[1][1] = c11 * inv; out[1][2] = c12 * inv;
    out[2][0] = c20 * inv; out[2][1] = c21 * inv; out[2][2] = c22 * inv;
}

void Normalize3(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.f) {
        float inv = 1.f / len;
        v[0] *= inv; v[1] *= inv; v[2] *= inv;
    }
}

void ColorFromDword(DWORD c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.f;
    out[1] = ((c >> 8) & 0xFF) / 255.f;
    out[2] = (c & 0xFF) / 255.f;
    out[3] = (c >> 24) / 255.f;
}

ViewLight ToViewSpace(const D3DLIGHT8& light, const float view[4][4])
{
    ViewLight v{};
    v.type = light.Type;
    v.diffuse[0] = light.Diffuse.r; v.diffuse[1] = light.Diffuse.g; v.diffuse[2] = light.Diffuse.b;
    v.specular[0] = light.Specular.r; v.specular[1] = light.Specular.g; v.specular[2] = light.Specular.b;
    v.ambient[0] = light.Ambient.r; v.ambient[1] = light.Ambient.g; v.ambient[2] = light.Ambient.b;
    const float p[3] = {light.Position.x, light.Position.y, light.Position.z};
    const float d[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
    for (int c = 0; c < 3; ++c) {
        v.position[c] = p[0] * view[0][c] + p[1] * view[1][c] + p[2] * view[2][c] + view[3][c];
        v.direction[c] = d[0] * view[0][c] + d[1] * view[1][c] + d[2] * view[2][c];
    }
    // Normalised after the transform, since a scaling view matrix changes the length and the spot
    // test uses dot products with it as cosines.
    Normalize3(v.direction);
    v.range = light.Range;
    v.falloff = light.Falloff;
    v.att0 = light.Attenuation0;
    v.att1 = light.Attenuation1;
    v.att2 = light.Attenuation2;
    // Theta and Phi are full cone angles, while the spot test measures from the axis, hence the
    // halves. A Theta of 60 degrees gives cos 30, about 0.866.
    v.cosHalfTheta = std::cos(light.Theta * 0.5f);
    v.cosHalfPhi = std::cos(light.Phi * 0.5f);
    return v;
}

// Codes for vertices that arrive in pixels. The clip bits are set only together with the guard
// bits, so a vertex outside the viewport but within the guard distance of 0 gets neither. Here y
// grows downwards, so a small y is the top, whereas in ClipCodes a small y is the bottom.
uint32_t ScreenCodeOf(const float p[4], float guard)
{
    uint32_t code = 0;
    if (p[0] < -guard) code |= kGuardLeft | kClipLeft;
    if (p[0] > guard) code |= kGuardRight | kClipRight;
    if (p[1] < -guard) code |= kGuardTop | kClipTop;
    if (p[1] > guard) code |= kGuardBottom | kClipBottom;
    // NaN fails the four comparisons above, so it has to be looked for separately.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3]))
        code |= kNonFinite;
    return code;
}

// memcpy because a vertex stride need not keep floats aligned, and reading bytes through a float
// pointer breaks the aliasing rules.
float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

DWORD ReadDword(const uint8_t* p)
{
    DWORD d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

}  // namespace

// Walks the format flags in the fixed order in which Direct3D lays out the vertex fields and adds
// up their sizes. XYZ, NORMAL, DIFFUSE and one 2D texture set put the normal at 12, the diffuse
// colour at 24 and the coordinates at 28, for a size of 36. A format it rejects leaves *layout
// untouched.
bool DecodeFvf(DWORD fvf, FvfLayout* layout)
{
    FvfLayout l;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.pretransformed = true; break;
    // Each blend weight adds 4 bytes after the three position floats; the offset skips them and
    // nothing here records them.
    case D3DFVF_XYZB1: offset = 16; break;
    case D3DFVF_XYZB2: offset = 20; break;
    case D3DFVF_XYZB3: offset = 24; break;
    case D3DFVF_XYZB4: offset = 28; break;
    case D3DFVF_XYZB5: offset = 32; break;
    default: return false;  // no position
    }
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return false;
    if (fvf & D3DFVF_NORMAL) {
        if (l.pretransformed) return false;
        l.normal = static_cast<int>(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int>(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = static_cast<int>(offset);
        offset += 4;
    }
    l.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The count field can hold up to 15, but the format bits read below cover only eight sets; a
    // ninth would shift the 32-bit fvf by 32, which is undefined.
    if (l.texCount > 8) return false;
    for (int i = 0; i < l.texCount; ++i) {
        // Two bits per set, starting at bit 16, in Direct3D's own order: 0 means two components, 1
        // three, 2 four and 3 one.
        static const int kDims[4] = {2, 3, 4, 1};
        int dims = kDims[(fvf >> (16 + 2 * i)) & 3];
        l.tex[i] = static_cast<int>(offset);
        l.texDims[i] = dims;
        offset += 4 * dims;
    }
    l.size = offset;
    *layout = l;
    return true;
}

UINT VertexSizeOfFvf(DWORD fvf)
{
    FvfLayout layout;
    return DecodeFvf(fvf, &layout) ? layout.size : 0;
}

// Gathers what vertex processing needs from the draw state, so the per-vertex code reads only the
// program. On false the program has not been filled in and must not be used.
bool BuildVertexProgram(const DrawState& state, DWORD fvf, VertexProgram* program)
{
    VertexProgram& p = *program;
    if (!DecodeFvf(fvf, &p.layout)) return false;
    const DWORD* rs = state.renderStates;
    // wv must come first: wvp and the normal matrix are both built from it.
    Multiply(state.world.m, state.view.m, p.wv);
    Multiply(p.wv, state.projection.m, p.wvp);
    InverseTranspose3(p.wv, p.normalMatrix);
    p.lighting = !p.layout.pretransformed && rs[D3DRS_LIGHTING] != 0;
    p.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    p.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    p.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    // With colour vertex off all four terms come from the material, whatever the source states
    // hold.
    p.diffuseSource = colorVertex ? static_cast<int>(rs[D3DRS_DIFFUSEMATERIALSOURCE]) : D3DMCS_MATERIAL;
    p.specularSource = colorVertex ? static_cast<int>(rs[D3DRS_SPECULARMATERIALSOURCE]) : D3DMCS_MATERIAL;
    p.ambientSource = colorVertex ? static_cast<int>(rs[D3DRS_AMBIENTMATERIALSOURCE]) : D3DMCS_MATERIAL;
    p.emissiveSource = colorVertex ? static_cast<int>(rs[D3DRS_EMISSIVEMATERIALSOURCE]) : D3DMCS_MATERIAL;
    float ambient[4];
    ColorFromDword(rs[D3DRS_AMBIENT], ambient);
    std::memcpy(p.globalAmbient, ambient, sizeof p.globalAmbient);
    p.material = state.material;
    p.lightCount = 0;
    if (p.lighting && state.lights) {
        for (int i = 0; i < state.lightCount && p.lightCount < kMaxLights; ++i)
            p.lights[p.lightCount++] = ToViewSpace(state.lights[i], state.view.m);
    }
    for (int s = 0; s < kStageCount; ++s) {
        // The low 16 bits are the set index; the upper ones hold coordinate generation flags,
        // which would spoil the comparison below. A stage without states uses the set with its own
        // number.
        int set = state.stageStates[s] ? static_cast<int>(state.stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF) : s;
        p.texSet[s] = set < p.layout.texCount ? set : -1;
    }
    // The 1 only prevents a division by zero for an empty viewport.
    float halfW = state.viewport.Width > 0 ? state.viewport.Width * 0.5f : 1.f;
    float halfH = state.viewport.Height > 0 ? state.viewport.Height * 0.5f : 1.f;
    // Turns the guard distance from pixels into multiples of w: at x = guardX * w the point lies
    // guardX * halfW = kGuardBandPixels pixels from the viewport's centre.
    p.guardX = kGuardBandPixels / halfW;
    p.guardY = kGuardBandPixels / halfH;
    p.screenGuard = kGuardBandPixels;
    const D3DVIEWPORT8& vp = state.viewport;
    p.viewX = static_cast<float>(vp.X);
    p.viewY = static_cast<float>(vp.Y);
    p.halfWidth = static_cast<float>(vp.Width) * 0.5f;
    p.halfHeight = static_cast<float>(vp.Height) * 0.5f;
    p.minZ = vp.MinZ;
    p.depthRange = vp.MaxZ - vp.MinZ;
    return true;
}

namespace {

// Each byte of a colour over 255, as the one-vertex formula computes it, and that value
// back at 0..255 for the unlit path.
struct ByteTables {
    float unit[256];
    float scaled[256];
    ByteTables()
    {
        for (int i = 0; i < 256; ++i) {
            unit[i] = static_cast<float>(i) / 255.f;
            scaled[i] = unit[i] * 255.f;
        }
    }
};
// Filled during static initialisation, so vertices must not be processed from another file's
// static constructors, which may run earlier.
const ByteTables s_bytes;

enum class ColorSource { kMaterial, kDiffuse, kSpecular };

// A vertex colour is used only if the vertex has one; otherwise the material takes its place. The
// batch constructor resolves this once, which spares a test per vertex.
ColorSource SourceOf(int source, const FvfLayout& l)
{
    if (source == D3DMCS_COLOR1 && l.diffuse >= 0) return ColorSource::kDiffuse;
    if (source == D3DMCS_COLOR2 && l.specular >= 0) return ColorSource::kSpecular;
    return ColorSource::kMaterial;
}

// Where each stage reads its coordinates: the offsets of u and v, -1 for a value that is 0
// (no set for the stage, or a one-component set).
struct TexFetch {
    int u[kStageCount], v[kStageCount];
};

TexFetch PlanTexFetch(const VertexProgram& prog)
{
    const FvfLayout& l = prog.layout;
    TexFetch f;
    for (int s = 0; s < kStageCount; ++s) {
        const int set = prog.texSet[s];
        f.u[s] = set < 0 ? -1 : l.tex[set];
        f.v[s] = set >= 0 && l.texDims[set] > 1 ? l.tex[set] + 4 : -1;
    }
    return f;
}

static_assert(kStageCount == 2, "the coordinates of both stages fill one register");
[[gnu::always_inline]] inline __m128 TexCoords(const TexFetch& f, const uint8_t* v)
{
    auto at = [v](int offset) { return offset >= 0 ? ReadFloat(v + offset) : 0.f; };
    return _mm_setr_ps(at(f.u[0]), at(f.v[0]), at(f.u[1]), at(f.v[1]));
}

// An unlit vertex's colours at 0..255: its own, or white and black.
[[gnu::always_inline]] inline void UnlitColors(const FvfLayout& l, const uint8_t* v, __m128* diffuse, __m128* specular)
{
    const float* scaled = s_bytes.scaled;
    if (l.diffuse >= 0) {
        const DWORD c = ReadDword(v + l.diffuse);
        *diffuse = _mm_setr_ps(scaled[(c >> 16) & 0xFF], scaled[(c >> 8) & 0xFF], scaled[c & 0xFF], scaled[c >> 24]);
    } else {
        *diffuse = _mm_set1_ps(255.f);
    }
    if (l.specular >= 0) {
        const DWORD c = ReadDword(v + l.specular);
        *specular = _mm_setr_ps(scaled[(c >> 16) & 0xFF], scaled[(c >> 8) & 0xFF], scaled[c & 0xFF], 0.f);
    } else {
        *specular = _mm_setzero_ps();
    }
}

// Four vertices to an SSE register, which every x86-64 processor runs.
namespace sse {

using Lanes = __m128;
constexpr int kLanes = 4;

// vertex_batch.h below is compiled against these names, so each must be defined with the same
// meaning here and in namespace avx.
Lanes Splat(float f) { return _mm_set1_ps(f); }
Lanes Zero() { return _mm_setzero_ps(); }
// As a float this pattern is a NaN, so it serves as a mask and not in arithmetic.
Lanes AllOnes() { return _mm_castsi128_ps(_mm_set1_epi32(-1)); }
Lanes Bits(uint32_t b) { return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(b))); }
Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
Lanes Sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
Lanes Mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
Lanes Div(Lanes a, Lanes b) { return _mm_div_ps(a, b); }
Lanes Sqrt(Lanes a) { return _mm_sqrt_ps(a); }
// Returns b when either operand is NaN; in Clamp01 that is the 1, which the comparison mask then
// clears to 0.
Lanes Min(Lanes a, Lanes b) { return _mm_min_ps(a, b); }
Lanes And(Lanes a, Lanes b) { return _mm_and_ps(a, b); }
Lanes AndNot(Lanes a, Lanes b) { return _mm_andnot_ps(a, b); }
Lanes Or(Lanes a, Lanes b) { return _mm_or_ps(a, b); }
Lanes Xor(Lanes a, Lanes b) { return _mm_xor_ps(a, b); }
Lanes CmpGt(Lanes a, Lanes b) { return _mm_cmpgt_ps(a, b); }
Lanes CmpLt(Lanes a, Lanes b) { return _mm_cmplt_ps(a, b); }
Lanes CmpLe(Lanes a, Lanes b) { return _mm_cmple_ps(a, b); }
// True when either operand is NaN, unlike CmpLe; Light depends on the difference.
Lanes CmpNgt(Lanes a, Lanes b) { return _mm_cmpngt_ps(a, b); }
Lanes CmpNle(Lanes a, Lanes b) { return _mm_cmpnle_ps(a, b); }
int MaskOf(Lanes a) { return _mm_movemask_ps(a); }
// The address must be a multiple of 16 here and of 32 in the AVX version, or the instruction can
// fault.
Lanes Load(const float* f) { return _mm_load_ps(f); }
void Store(float* f, Lanes a) { _mm_store_ps(f, a); }

// All four coordinates finite: the magnitude's bits below those of infinity.
[[gnu::always_inline]] inline Lanes FiniteMask(const Lanes p[4])
{
    // With the sign cleared, the bits of infinity and every NaN are at least 0x7F800000 and those
    // of finite floats are below it. Cleared signs also make the signed integer compare valid.
    const __m128i absMask = _mm_set1_epi32(0x7FFFFFFF), inf = _mm_set1_epi32(0x7F800000);
    __m128i finite = _mm_set1_epi32(-1);
    for (int c = 0; c < 4; ++c)
        finite = _mm_and_si128(finite, _mm_cmplt_epi32(_mm_and_si128(_mm_castps_si128(p[c]), absMask), inf));
    return _mm_castsi128_ps(finite);
}

// The float at `offset` in each lane's vertex.
[[gnu::always_inline]] inline Lanes Gather(const uint8_t* const* v, int offset)
{
    return _mm_setr_ps(ReadFloat(v[0] + offset), ReadFloat(v[1] + offset), ReadFloat(v[2] + offset),
                       ReadFloat(v[3] + offset));
}

[[gnu::always_inline]] inline Lanes FromTable(const float* table, const DWORD* d, int shift)
{
    return _mm_setr_ps(table[(d[0] >> shift) & 0xFF], table[(d[1] >> shift) & 0xFF], table[(d[2] >> shift) & 0xFF],
                       table[(d[3] >> shift) & 0xFF]);
}

// Four values of every lane to one register per vertex.
[[gnu::always_inline]] inline void ToVertices(const Lanes (&s)[4], __m128 (&v)[kLanes])
{
    for (int c = 0; c < 4; ++c) v[c] = s[c];
    // Before the transpose register c holds component c of four vertices; after it register k
    // holds the four components of vertex k.
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
}

#include "vertex_batch.h"

}  // namespace sse

#pragma GCC push_options
#pragma GCC target("avx2")

// Eight vertices to an AVX register, for processors that have AVX2. Only "avx2" is enabled,
// not "fma", so no multiply and add is ever fused and the lanes round as the SSE ones do.
namespace avx {

using Lanes = __m256;
constexpr int kLanes = 8;

Lanes Splat(float f) { return _mm256_set1_ps(f); }
Lanes Zero() { return _mm256_setzero_ps(); }
Lanes AllOnes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
Lanes Bits(uint32_t b) { return _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(b))); }
Lanes Add(Lanes a, Lanes b) { return _mm256_add_ps(a, b); }
Lanes Sub(Lanes a, Lanes b) { return _mm256_sub_ps(a, b); }
Lanes Mul(Lanes a, Lanes b) { return _mm256_mul_ps(a, b); }
Lanes Div(Lanes a, Lanes b) { return _mm256_div_ps(a, b); }
Lanes Sqrt(Lanes a) { return _mm256_sqrt_ps(a); }
Lanes Min(Lanes a, Lanes b) { return _mm256_min_ps(a, b); }
Lanes And(Lanes a, Lanes b) { return _mm256_and_ps(a, b); }
Lanes AndNot(Lanes a, Lanes b) { return _mm256_andnot_ps(a, b); }
Lanes Or(Lanes a, Lanes b) { return _mm256_or_ps(a, b); }
Lanes Xor(Lanes a, Lanes b) { return _mm256_xor_ps(a, b); }
// The predicates of the SSE compares, NaN included: ordered for the plain ones, unordered
// (true on NaN) for the negated ones.
Lanes CmpGt(Lanes a, Lanes b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
Lanes CmpLt(Lanes a, Lanes b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
Lanes CmpLe(Lanes a, Lanes b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
Lanes CmpNgt(Lanes a, Lanes b) { return _mm256_cmp_ps(a, b, _CMP_NGT_US); }
Lanes CmpNle(Lanes a, Lanes b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
int MaskOf(Lanes a) { return _mm256_movemask_ps(a); }
Lanes Load(const float* f) { return _mm256_load_ps(f); }
void Store(float* f, Lanes a) { _mm256_store_ps(f, a); }

[[gnu::always_inline]] inline Lanes FiniteMask(const Lanes p[4])
{
    const __m256i absMask = _mm256_set1_epi32(0x7FFFFFFF), inf = _mm256_set1_epi32(0x7F800000);
    __m256i finite = _mm256_set1_epi32(-1);
    for (int c = 0; c < 4; ++c)
        finite = _mm256_and_si256(finite, _mm256_cmpgt_epi32(inf, _mm256_and_si256(_mm256_castps_si256(p[c]), absMask)));
    return _mm256_castsi256_ps(finite);
}

[[gnu::always_inline]] inline Lanes Gather(const uint8_t* const* v, int offset)
{
    return _mm256_setr_ps(ReadFloat(v[0] + offset), ReadFloat(v[1] + offset), ReadFloat(v[2] + offset),
                          ReadFloat(v[3] + offset), ReadFloat(v[4] + offset), ReadFloat(v[5] + offset),
                          ReadFloat(v[6] + offset), ReadFloat(v[7] + offset));
}

[[gnu::always_inline]] inline Lanes FromTable(const float* table, const DWORD* d, int shift)
{
    return _mm256_setr_ps(table[(d[0] >> shift) & 0xFF], table[(d[1] >> shift) & 0xFF], table[(d[2] >> shift) & 0xFF],
                          table[(d[3] >> shift) & 0xFF], table[(d[4] >> shift) & 0xFF], table[(d[5] >> shift) & 0xFF],
                          table[(d[6] >> shift) & 0xFF], table[(d[7] >> shift) & 0xFF]);
}

[[gnu::always_inline]] inline void ToVertices(const Lanes (&s)[4], __m128 (&v)[kLanes])
{
    // The low half of each register holds lanes 0 to 3 and the high half lanes 4 to 7, so two 4x4
    // transposes do the work.
    for (int c = 0; c < 4; ++c) {
        v[c] = _mm256_castps256_ps128(s[c]);
        v[4 + c] = _mm256_extractf128_ps(s[c], 1);
    }
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
    _MM_TRANSPOSE4_PS(v[4], v[5], v[6], v[7]);
}

#include "vertex_batch.h"

}  // namespace avx

#pragma GCC pop_options

// The colours of an unlit vertex: its own, or white and black.
void CopyColors(const FvfLayout& l, const uint8_t* v, ClipVertex& o)
{
    // Reads the same table as UnlitColors, so that unlit vertices with equal colours get equal
    // attributes, pretransformed or not.
    if (l.diffuse >= 0) {
        const DWORD c = ReadDword(v + l.diffuse);
        o.attr[kAttrDiffuse + 0] = s_bytes.scaled[(c >> 16) & 0xFF];
        o.attr[kAttrDiffuse + 1] = s_bytes.scaled[(c >> 8) & 0xFF];
        o.attr[kAttrDiffuse + 2] = s_bytes.scaled[c & 0xFF];
        o.attr[kAttrDiffuse + 3] = s_bytes.scaled[c >> 24];
    } else {
        for (int c = 0; c < 4; ++c) o.attr[kAttrDiffuse + c] = 255.f;
    }
    if (l.specular >= 0) {
        const DWORD c = ReadDword(v + l.specular);
        o.attr[kAttrSpecular + 0] = s_bytes.scaled[(c >> 16) & 0xFF];
        o.attr[kAttrSpecular + 1] = s_bytes.scaled[(c >> 8) & 0xFF];
        o.attr[kAttrSpecular + 2] = s_bytes.scaled[c & 0xFF];
    } else {
        for (int c = 0; c < 3; ++c) o.attr[kAttrSpecular + c] = 0.f;
    }
    o.attr[kAttrSpecular + 3] = 0.f;
}

void CopyTexCoords(const VertexProgram& prog, const uint8_t* v, ClipVertex& o)
{
    const FvfLayout& l = prog.layout;
    for (int s = 0; s < kStageCount; ++s) {
        float* uv = &o.attr[kAttrTex0 + 2 * s];
        const int set = prog.texSet[s];
        if (set < 0) {
            uv[0] = uv[1] = 0.f;
            continue;
        }
        uv[0] = ReadFloat(v + l.tex[set]);
        uv[1] = l.texDims[set] > 1 ? ReadFloat(v + l.tex[set] + 4) : 0.f;
    }
}

}  // namespace

ScreenVertex ProjectVertex(const VertexProgram& prog, const ClipVertex& v)
{
    ScreenVertex s;
    if (prog.layout.pretransformed) {
        s.x = v.pos[0];
        s.y = v.pos[1];
        s.z = v.pos[2];
        // A value that is zero, negative or NaN is replaced by 1, so rhw is positive on this path.
        s.rhw = v.pos[3] > 0.f ? v.pos[3] : 1.f;
    } else {
        // Expects w not to be 0; ClipCodes marks finite vertices with w <= 0 as kClipNear.
        const float rhw = 1.f / v.pos[3];
        // Same operations in the same order as in Run, so both round alike. Change the two
        // together.
        s.x = prog.viewX + (1.f + v.pos[0] * rhw) * prog.halfWidth;
        s.y = prog.viewY + (1.f - v.pos[1] * rhw) * prog.halfHeight;
        s.z = prog.minZ + v.pos[2] * rhw * prog.depthRange;
        s.rhw = rhw;
    }
    // The attributes pass through as they are, not divided by w.
    std::memcpy(s.attr, v.attr, sizeof s.attr);
    return s;
}

void ProcessVertices(const VertexProgram& prog, const uint8_t* vertices, UINT stride, UINT first,
                     UINT count, ClipVertex* out, ScreenVertex* screen)
{
    const FvfLayout& l = prog.layout;
    auto vertex = [&](UINT i) { return vertices + static_cast<size_t>(first + i) * stride; };
    if (l.pretransformed) {
        for (UINT i = 0; i < count; ++i) {
            const uint8_t* v = vertex(i);
            ClipVertex& o = out[i];
            for (int c = 0; c < 4; ++c) o.pos[c] = ReadFloat(v + 4 * c);
            o.clipCode = ScreenCodeOf(o.pos, prog.screenGuard);
            CopyColors(l, v, o);
            CopyTexCoords(prog, v, o);
            if (screen) screen[i] = ProjectVertex(prog, o);
        }
        return;
    }
    // The width is chosen per call and changes only speed, since both versions give the same bits.
    if (Avx2KernelsEnabled()) avx::ProcessBatches(prog, vertices, stride, first, count, out, screen);
    else sse::ProcessBatches(prog, vertices, stride, first, count, out, screen);
}

}  // namespace d3d8ref
