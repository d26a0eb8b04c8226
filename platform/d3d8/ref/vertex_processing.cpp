/*
 * Turns raw vertex bytes into clip-space vertices, and optionally screen-space ones, with colours
 * at 0..255 and a pair of texture coordinates per stage. BuildVertexProgram runs first and boils
 * the draw state down to a VertexProgram: vertex layout, matrices, view-space lights, colour
 * sources and guard band. ProcessVertices then reads that program. Pretransformed vertices are
 * copied one by one and coded against the guard band in pixels; the others go through
 * BatchProcessor four at a time for transform, clip codes, projection and lighting. The scalar and
 * four-lane paths must yield the same values, so a change to a formula usually has to be made in
 * both.
 */
#include "vertex_processing.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ref_common.h"

namespace d3d8ref {

namespace {

// Vectors are rows, so Multiply(a, b) applies a first and b second. The result is written while
// both inputs are still being read, so out must not be the same array as a or b.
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
    // The nine cofactors, with the signs already folded into the order of each difference. For a
    // scale of 2 along x only, c00 = 1, c11 = c22 = 2 and det = 2, so the result is diag(0.5, 1,
    // 1): normals shrink along the axis that the surface stretches.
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
    // A matrix that flattens space has no inverse. Zero here makes every normal zero, which
    // lighting treats as unlit by diffuse and specular, instead of spreading infinities.
    float inv = std::fabs(det) > 1e-30f ? 1.f / det : 0.f;
    // Row-vector convention: n' = n * (M^-1)^T, and (M^-1)^T is the cofactor matrix / det.
    out[0][0] = c00 * inv; out[0][1] = c01 * inv; out[0][2] = c02 * inv;
    out[1][0] = c10 * inv; out[1][1] = c11 * inv; out[1][2] = c12 * inv;
    out[2][0] = c20 * inv; out[2][1] = c21 * inv; out[2][2] = c22 * inv;
}

// A zero vector stays zero, and a NaN length fails the test too, so neither reaches the division.
void Normalize3(float v[3])
{
    float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.f) {
        float inv = 1.f / len;
        v[0] *= inv; v[1] *= inv; v[2] *= inv;
    }
}

// Unpacks a D3DCOLOR, alpha in the top byte, into r, g, b, a order. 0xFF804020 gives about 0.502,
// 0.251, 0.125 and 1.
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
    // Row 3 of the view matrix is the translation: it moves the position but must not touch the
    // direction.
    for (int c = 0; c < 3; ++c) {
        v.position[c] = p[0] * view[0][c] + p[1] * view[1][c] + p[2] * view[2][c] + view[3][c];
        v.direction[c] = d[0] * view[0][c] + d[1] * view[1][c] + d[2] * view[2][c];
    }
    // Unit length is needed because the spot test in Light takes a dot product with this vector as
    // a cosine.
    Normalize3(v.direction);
    v.range = light.Range;
    v.falloff = light.Falloff;
    v.att0 = light.Attenuation0;
    v.att1 = light.Attenuation1;
    v.att2 = light.Attenuation2;
    // Theta and Phi are full cone angles, so half of each is measured from the axis. Storing
    // cosines lets the per-vertex test compare dot products directly; a wider cone has the smaller
    // cosine.
    v.cosHalfTheta = std::cos(light.Theta * 0.5f);
    v.cosHalfPhi = std::cos(light.Phi * 0.5f);
    return v;
}

// Codes for positions that are already in pixels. y grows downwards here, so a small y is the top,
// the reverse of ClipCodes. The clip bit is set together with the guard bit, so a vertex that is
// off the viewport but inside the guard band gets no code.
uint32_t ScreenCodeOf(const float p[4], float guard)
{
    uint32_t code = 0;
    if (p[0] < -guard) code |= kGuardLeft | kClipLeft;
    if (p[0] > guard) code |= kGuardRight | kClipRight;
    if (p[1] < -guard) code |= kGuardTop | kClipTop;
    if (p[1] > guard) code |= kGuardBottom | kClipBottom;
    // NaN fails each of the comparisons above and would otherwise pass as an inside vertex.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3]))
        code |= kNonFinite;
    return code;
}

// Vertex data has no guaranteed alignment, since offset and stride come from the caller; memcpy
// makes the read valid at any address.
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

// Walks the components in the order they lie in memory, with offset as the running position, which
// ends up as the vertex size. Position, normal and one two-float set give the normal at 12, the
// set at 24 and a size of 32. *layout is written only on success, so a rejected format leaves the
// caller's copy as it was.
bool DecodeFvf(DWORD fvf, FvfLayout* layout)
{
    FvfLayout l;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.pretransformed = true; break;
    // The one to five extra values after x, y, z take four bytes each and are only stepped over.
    case D3DFVF_XYZB1: offset = 16; break;
    case D3DFVF_XYZB2: offset = 20; break;
    case D3DFVF_XYZB3: offset = 24; break;
    case D3DFVF_XYZB4: offset = 28; break;
    case D3DFVF_XYZB5: offset = 32; break;
    default: return false;  // no position
    }
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return false;
    if (fvf & D3DFVF_NORMAL) {
        // A pretransformed vertex skips lighting, so a normal beside it is refused as an invalid
        // combination.
        if (l.pretransformed) return false;
        l.normal = static_cast<int>(offset);
        offset += 12;
    }
    // Point size takes up room but is not recorded; without this step every later offset would be
    // four bytes short.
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
    // The count field can hold values above 8, so it is checked before the loop indexes the
    // per-set arrays with it.
    if (l.texCount > 8) return false;
    for (int i = 0; i < l.texCount; ++i) {
        // Two bits per set, starting at bit 16, give its size: code 0 means two floats, 1 three, 2
        // four and 3 one. Plain two-float sets therefore need no bits at all.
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

// 0 stands for a format that DecodeFvf rejects; a valid one is at least 12 bytes.
UINT VertexSizeOfFvf(DWORD fvf)
{
    FvfLayout layout;
    return DecodeFvf(fvf, &layout) ? layout.size : 0;
}

// Gathers everything that stays constant over a draw, so the per-vertex code does not look at
// render states. DecodeFvf comes first: on false the program is still unchanged.
bool BuildVertexProgram(const DrawState& state, DWORD fvf, VertexProgram* program)
{
    VertexProgram& p = *program;
    if (!DecodeFvf(fvf, &p.layout)) return false;
    const DWORD* rs = state.renderStates;
    Multiply(state.world.m, state.view.m, p.wv);
    // Uses p.wv from the line before. The normal matrix comes from world-view without the
    // projection, because lighting is done in view space.
    Multiply(p.wv, state.projection.m, p.wvp);
    InverseTranspose3(p.wv, p.normalMatrix);
    // Pretransformed vertices have no view-space position to light, so the render state is
    // overridden for them.
    p.lighting = !p.layout.pretransformed && rs[D3DRS_LIGHTING] != 0;
    p.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    p.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    p.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    // With vertex colours switched off, each term reads the material whatever its source state
    // says. A source that names a colour the vertex lacks is resolved later, in SourceOf.
    p.diffuseSource = colorVertex ? static_cast<int>(rs[D3DRS_DIFFUSEMATERIALSOURCE]) : D3DMCS_MATERIAL;
    p.specularSource = colorVertex ? static_cast<int>(rs[D3DRS_SPECULARMATERIALSOURCE]) : D3DMCS_MATERIAL;
    p.ambientSource = colorVertex ? static_cast<int>(rs[D3DRS_AMBIENTMATERIALSOURCE]) : D3DMCS_MATERIAL;
    p.emissiveSource = colorVertex ? static_cast<int>(rs[D3DRS_EMISSIVEMATERIALSOURCE]) : D3DMCS_MATERIAL;
    float ambient[4];
    // ColorFromDword writes four floats, so it fills a local first and the copy takes only as much
    // as globalAmbient holds.
    ColorFromDword(rs[D3DRS_AMBIENT], ambient);
    std::memcpy(p.globalAmbient, ambient, sizeof p.globalAmbient);
    p.material = state.material;
    p.lightCount = 0;
    // A null light array means no lights, which leaves ambient and emissive. Lights beyond
    // kMaxLights are ignored, since p.lights has no room for them.
    if (p.lighting && state.lights) {
        for (int i = 0; i < state.lightCount && p.lightCount < kMaxLights; ++i)
            p.lights[p.lightCount++] = ToViewSpace(state.lights[i], state.view.m);
    }
    for (int s = 0; s < kStageCount; ++s) {
        // The low 16 bits name the coordinate set; a stage without a state array uses the set of
        // its own number. A set the vertex does not have becomes -1 and reads as 0: with one set
        // in the layout, stage 1 on set 1 gets -1.
        int set = state.stageStates[s] ? static_cast<int>(state.stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF) : s;
        p.texSet[s] = set < p.layout.texCount ? set : -1;
    }
    // The fallback of 1 only protects the two divisions below; halfWidth and halfHeight keep the
    // real, possibly zero, size.
    float halfW = state.viewport.Width > 0 ? state.viewport.Width * 0.5f : 1.f;
    float halfH = state.viewport.Height > 0 ? state.viewport.Height * 0.5f : 1.f;
    // The guard band in units of the half viewport, so that clip-space x can be tested against
    // guardX * w without dividing. With a width of 640 the factor is kGuardBandPixels / 320.
    p.guardX = kGuardBandPixels / halfW;
    p.guardY = kGuardBandPixels / halfH;
    p.screenGuard = kGuardBandPixels;
    const D3DVIEWPORT8& vp = state.viewport;
    p.viewX = static_cast<float>(vp.X);
    p.viewY = static_cast<float>(vp.Y);
    p.halfWidth = static_cast<float>(vp.Width) * 0.5f;
    p.halfHeight = static_cast<float>(vp.Height) * 0.5f;
    p.minZ = vp.MinZ;
    // Projected depth 0..1 maps to minZ + z * depthRange: with limits 0.25 and 0.75, a depth of
    // 0.5 lands on 0.5.
    p.depthRange = vp.MaxZ - vp.MinZ;
    return true;
}

namespace {

// Four vertices at a time, one per lane. Every lane runs exactly the float operations of the
// one-vertex formulas, in the same order (SSE arithmetic rounds as the scalar instructions
// do), and per-vertex branches become lane masks, so each vertex comes out bit for bit as if
// it were processed alone.
using Lanes = __m128;
constexpr int kLanes = 4;

// One register per component, not per vertex: c[0] holds the x of all four vertices.
struct Vec3 {
    Lanes c[3];
};

struct Rgba {
    Lanes c[4];
};

Lanes Splat(float f) { return _mm_set1_ps(f); }
Lanes Add(Lanes a, Lanes b) { return _mm_add_ps(a, b); }
Lanes Sub(Lanes a, Lanes b) { return _mm_sub_ps(a, b); }
Lanes Mul(Lanes a, Lanes b) { return _mm_mul_ps(a, b); }
Lanes Div(Lanes a, Lanes b) { return _mm_div_ps(a, b); }
// Flips the sign bit, as scalar minus does, so 0 becomes -0; subtracting from zero would give +0
// and break the bit-for-bit match.
Lanes Negate(Lanes a) { return _mm_xor_ps(a, _mm_set1_ps(-0.f)); }
// Works bit by bit, so each lane of mask must be all ones or all zeros, as the compare
// instructions produce. Both operands have been computed by then; only the choice between them is
// per lane.
Lanes Select(Lanes mask, Lanes a, Lanes b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// Clamp01: v > 0 ? min(v, 1) : 0, NaN to 0; minps keeps v exactly when v < 1.
Lanes Clamp01(Lanes v) { return _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), _mm_min_ps(v, Splat(1.f))); }
Lanes Dot(const Vec3& a, const Vec3& b) { return Add(Add(Mul(a.c[0], b.c[0]), Mul(a.c[1], b.c[1])), Mul(a.c[2], b.c[2])); }

Vec3 SplatVec(const float v[3]) { return {{Splat(v[0]), Splat(v[1]), Splat(v[2])}}; }

// The division runs in zero-length lanes too and gives infinity there; Select throws that away and
// keeps the vector as it was.
void NormalizeLanes(Vec3& v)
{
    const Lanes len = _mm_sqrt_ps(Dot(v, v));
    const Lanes nonZero = _mm_cmpgt_ps(len, _mm_setzero_ps());
    const Lanes inv = Div(Splat(1.f), len);
    for (Lanes& c : v.c) c = Select(nonZero, Mul(c, inv), c);
}

// Each byte of a colour over 255, as the one-vertex formula computes it, and that value
// back at 0..255 for the unlit path.
struct ByteTables {
    float unit[256];
    // Goes through unit instead of storing i, so that a byte gets the same two roundings as on the
    // lit path, which multiplies unit values by 255.
    float scaled[256];
    ByteTables()
    {
        for (int i = 0; i < 256; ++i) {
            unit[i] = static_cast<float>(i) / 255.f;
            scaled[i] = unit[i] * 255.f;
        }
    }
};
// Filled during static initialisation and read-only afterwards. A static initialiser in another
// source file cannot rely on it being ready.
const ByteTables s_bytes;

// The per-draw constants of the matrices, one register per element.
struct MatrixLanes {
    Lanes m[4][4];
    explicit MatrixLanes(const float (&src)[4][4])
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = Splat(src[r][c]);
    }
    // Pads the 3x3 matrix with zeros so that normals can share Direction with the 4x4 matrices.
    explicit MatrixLanes(const float (&src)[3][3])
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = r < 3 && c < 3 ? Splat(src[r][c]) : _mm_setzero_ps();
    }
    // x*m0c + y*m1c + z*m2c (+ m3c for points), left to right.
    Lanes Point(const Vec3& p, int c) const
    {
        // The order of the additions is part of the result: regrouping them changes the rounding.
        return Add(Add(Add(Mul(p.c[0], m[0][c]), Mul(p.c[1], m[1][c])), Mul(p.c[2], m[2][c])), m[3][c]);
    }
    Lanes Direction(const Vec3& p, int c) const
    {
        return Add(Add(Mul(p.c[0], m[0][c]), Mul(p.c[1], m[1][c])), Mul(p.c[2], m[2][c]));
    }
};

// The vertices of one batch; lanes past the end repeat the last vertex and are not stored.
struct Batch {
    // All four pointers are dereferenced by the loaders whatever count is, so each must point to a
    // full vertex.
    const uint8_t* v[kLanes];
    int count;
};

Vec3 LoadVec3(const Batch& b, int offset)
{
    Vec3 r;
    for (int c = 0; c < 3; ++c)
        r.c[c] = _mm_setr_ps(ReadFloat(b.v[0] + offset + 4 * c), ReadFloat(b.v[1] + offset + 4 * c),
                             ReadFloat(b.v[2] + offset + 4 * c), ReadFloat(b.v[3] + offset + 4 * c));
    return r;
}

Rgba LoadColor(const Batch& b, int offset)
{
    // Each colour is split with table lookups; the shifts put the channels in r, g, b, a order.
    DWORD d[kLanes];
    for (int k = 0; k < kLanes; ++k) d[k] = ReadDword(b.v[k] + offset);
    Rgba r;
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c)
        r.c[c] = _mm_setr_ps(s_bytes.unit[(d[0] >> shifts[c]) & 0xFF], s_bytes.unit[(d[1] >> shifts[c]) & 0xFF],
                             s_bytes.unit[(d[2] >> shifts[c]) & 0xFF], s_bytes.unit[(d[3] >> shifts[c]) & 0xFF]);
    return r;
}

// Builds four clip codes at once. Clip bits compare with w, guard bits with a multiple of w: x =
// 3, w = 2 and guardX = 100 sets kClipRight, but not kGuardRight because 3 is below 200. Comparing
// against products avoids a division by a w that may be zero or negative.
Lanes ClipCodes(const Lanes p[4], Lanes guardX, Lanes negGuardX, Lanes guardY, Lanes negGuardY)
{
    const Lanes x = p[0], y = p[1], z = p[2], w = p[3];
    const Lanes zero = _mm_setzero_ps(), negW = Negate(w);
    // The codes are integers carried in float registers. Only bitwise operations touch them, so
    // the bits survive.
    auto bit = [](Lanes mask, uint32_t b) { return _mm_and_ps(mask, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(b)))); };
    Lanes code = _mm_or_ps(bit(_mm_cmplt_ps(x, negW), kClipLeft), bit(_mm_cmpgt_ps(x, w), kClipRight));
    // Clip-space y grows upwards, so a y below -w is the bottom of the screen.
    code = _mm_or_ps(code, _mm_or_ps(bit(_mm_cmplt_ps(y, negW), kClipBottom), bit(_mm_cmpgt_ps(y, w), kClipTop)));
    code = _mm_or_ps(code, _mm_or_ps(bit(_mm_cmplt_ps(z, zero), kClipNear), bit(_mm_cmpgt_ps(z, w), kClipFar)));
    code = _mm_or_ps(code, _mm_or_ps(bit(_mm_cmplt_ps(x, Mul(negGuardX, w)), kGuardLeft),
                                     bit(_mm_cmpgt_ps(x, Mul(guardX, w)), kGuardRight)));
    code = _mm_or_ps(code, _mm_or_ps(bit(_mm_cmplt_ps(y, Mul(negGuardY, w)), kGuardBottom),
                                     bit(_mm_cmpgt_ps(y, Mul(guardY, w)), kGuardTop)));
    // Finite when the magnitude's bits are below those of infinity.
    const __m128i absMask = _mm_set1_epi32(0x7FFFFFFF), inf = _mm_set1_epi32(0x7F800000);
    // Starts as all ones and loses a lane as soon as one of its four components is infinite or
    // NaN.
    __m128i finite = _mm_set1_epi32(-1);
    for (int c = 0; c < 4; ++c)
        finite = _mm_and_si128(finite, _mm_cmplt_epi32(_mm_and_si128(_mm_castps_si128(p[c]), absMask), inf));
    const Lanes finiteMask = _mm_castsi128_ps(finite);
    code = _mm_or_ps(code, _mm_andnot_ps(finiteMask, _mm_castsi128_ps(_mm_set1_epi32(kNonFinite))));
    // A finite vertex with w at or below zero lies at or behind the eye, where dividing by w gives
    // no usable position, so it counts as near-clipped even if its z passed.
    code = _mm_or_ps(code, bit(_mm_andnot_ps(_mm_cmpgt_ps(w, zero), finiteMask), kClipNear));
    return code;
}

// powf on the lanes selected by mask; the others keep `base`.
Lanes PowLanes(Lanes base, float exponent, Lanes mask)
{
    // There is no SSE power instruction, so the selected lanes go through std::pow one by one;
    // when none is selected the store and reload are skipped as well.
    const int bits = _mm_movemask_ps(mask);
    if (!bits) return base;
    alignas(16) float v[kLanes];
    _mm_store_ps(v, base);
    for (int k = 0; k < kLanes; ++k)
        if (bits & (1 << k)) v[k] = std::pow(v[k], exponent);
    return _mm_load_ps(v);
}

enum class ColorSource { kMaterial, kDiffuse, kSpecular };

// D3DMCS_COLOR1 is the vertex diffuse and D3DMCS_COLOR2 the vertex specular. If the layout lacks
// the requested colour, the material stands in.
ColorSource SourceOf(int source, const FvfLayout& l)
{
    if (source == D3DMCS_COLOR1 && l.diffuse >= 0) return ColorSource::kDiffuse;
    if (source == D3DMCS_COLOR2 && l.specular >= 0) return ColorSource::kSpecular;
    return ColorSource::kMaterial;
}

Rgba MaterialLanes(ColorSource source, const D3DCOLORVALUE& material, const Rgba& vertexDiffuse,
                   const Rgba& vertexSpecular)
{
    if (source == ColorSource::kDiffuse) return vertexDiffuse;
    if (source == ColorSource::kSpecular) return vertexSpecular;
    return {{Splat(material.r), Splat(material.g), Splat(material.b), Splat(material.a)}};
}

// Lit colours clamped to 0..1, still one channel per register; Run scales and transposes them.
// Specular has no alpha.
struct LitLanes {
    Rgba diffuse;
    Vec3 specular;
};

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
        // A set of one float has no v. With a set at offset 24, one float gives u = 24 and v = -1,
        // two or more give 24 and 28.
        f.v[s] = set >= 0 && l.texDims[set] > 1 ? l.tex[set] + 4 : -1;
    }
    return f;
}

static_assert(kStageCount == 2, "the coordinates of both stages fill one register");
Lanes TexCoords(const TexFetch& f, const uint8_t* v)
{
    auto at = [v](int offset) { return offset >= 0 ? ReadFloat(v + offset) : 0.f; };
    return _mm_setr_ps(at(f.u[0]), at(f.v[0]), at(f.u[1]), at(f.v[1]));
}

// An unlit vertex's colours at 0..255: its own, or white and black.
void UnlitColors(const FvfLayout& l, const uint8_t* v, Lanes* diffuse, Lanes* specular)
{
    const float* scaled = s_bytes.scaled;
    if (l.diffuse >= 0) {
        const DWORD c = ReadDword(v + l.diffuse);
        *diffuse = _mm_setr_ps(scaled[(c >> 16) & 0xFF], scaled[(c >> 8) & 0xFF], scaled[c & 0xFF], scaled[c >> 24]);
    } else {
        *diffuse = Splat(255.f);
    }
    if (l.specular >= 0) {
        // The top byte of the specular colour is dropped and its slot set to 0, as on the lit
        // path.
        const DWORD c = ReadDword(v + l.specular);
        *specular = _mm_setr_ps(scaled[(c >> 16) & 0xFF], scaled[(c >> 8) & 0xFF], scaled[c & 0xFF], 0.f);
    } else {
        *specular = _mm_setzero_ps();
    }
}

// A light's constants, each in every lane, made once per call rather than once per batch.
struct LightLanes {
    Vec3 toLight;  // directional lights: towards the light
    Vec3 position, direction;
    Lanes range, att0, att1, att2;
    Vec3 ambient, diffuse, specular;
    Lanes cosTheta, cosPhi, cosSpan;

    void Set(const ViewLight& l)
    {
        for (int c = 0; c < 3; ++c) {
            // The stored direction points away from the light, while the shading needs the vector
            // from the surface to it.
            toLight.c[c] = Splat(-l.direction[c]);
            position.c[c] = Splat(l.position[c]);
            direction.c[c] = Splat(l.direction[c]);
            ambient.c[c] = Splat(l.ambient[c]);
            diffuse.c[c] = Splat(l.diffuse[c]);
            specular.c[c] = Splat(l.specular[c]);
        }
        range = Splat(l.range);
        att0 = Splat(l.att0);
        att1 = Splat(l.att1);
        att2 = Splat(l.att2);
        cosTheta = Splat(l.cosHalfTheta);
        cosPhi = Splat(l.cosHalfPhi);
        // The width of the spot's soft edge in cosines, the divisor for the falloff in Light.
        cosSpan = Splat(l.cosHalfTheta - l.cosHalfPhi);
    }
};

// Holds the draw's constants already spread over lanes; made once per ProcessVertices call. It
// keeps a reference to the program, which must outlive it.
class BatchProcessor {
public:
    explicit BatchProcessor(const VertexProgram& prog)
        : m_prog(prog), m_wvp(prog.wvp), m_wv(prog.wv), m_normal(prog.normalMatrix),
          m_guardX(Splat(prog.guardX)), m_negGuardX(Splat(-prog.guardX)), m_guardY(Splat(prog.guardY)),
          m_negGuardY(Splat(-prog.guardY)), m_diffuseSource(SourceOf(prog.diffuseSource, prog.layout)),
          m_ambientSource(SourceOf(prog.ambientSource, prog.layout)),
          m_specularSource(SourceOf(prog.specularSource, prog.layout)),
          m_emissiveSource(SourceOf(prog.emissiveSource, prog.layout)), m_tex(PlanTexFetch(prog))
    {
        // Without lighting m_lights stays unset, which is fine because Run calls Light only under
        // the same flag.
        if (prog.lighting)
            for (int i = 0; i < prog.lightCount; ++i) m_lights[i].Set(prog.lights[i]);
    }

    void Run(const Batch& b, ClipVertex* out, ScreenVertex* screen) const;

private:
    LitLanes Light(const Vec3& pos, Vec3 n, const Rgba& vertexDiffuse, const Rgba& vertexSpecular) const;

    const VertexProgram& m_prog;
    MatrixLanes m_wvp, m_wv, m_normal;
    Lanes m_guardX, m_negGuardX, m_guardY, m_negGuardY;
    ColorSource m_diffuseSource, m_ambientSource, m_specularSource, m_emissiveSource;
    TexFetch m_tex;
    LightLanes m_lights[kMaxLights];
};

// Sums the lights for four vertices in view space, then combines the sums with the material. Where
// scalar code would skip a light for one vertex, a mask keeps that lane's old sum; a light is
// skipped outright only when no lane needs it.
LitLanes BatchProcessor::Light(const Vec3& pos, Vec3 n, const Rgba& vd, const Rgba& vs) const
{
    const VertexProgram& prog = m_prog;
    const Lanes zero = _mm_setzero_ps(), one = Splat(1.f);
    if (prog.normalize) NormalizeLanes(n);
    Vec3 ambient = SplatVec(prog.globalAmbient);
    Vec3 diffuse = {{zero, zero, zero}};
    Vec3 specular = {{zero, zero, zero}};
    // Without a local viewer the eye counts as infinitely far away, so the direction to it is the
    // same for each vertex: -z, since view space looks along +z. With one, the eye is the origin
    // and the direction is -pos. Only specular uses it.
    Vec3 toEye = {{zero, zero, Splat(-1.f)}};
    if (prog.localViewer && prog.specularEnable) {
        for (int c = 0; c < 3; ++c) toEye.c[c] = Negate(pos.c[c]);
        NormalizeLanes(toEye);
    }

    for (int i = 0; i < prog.lightCount; ++i) {
        const ViewLight& light = prog.lights[i];
        const LightLanes& k = m_lights[i];
        Vec3 l;
        Lanes atten = one;
        Lanes active = _mm_castsi128_ps(_mm_set1_epi32(-1));
        if (light.type == D3DLIGHT_DIRECTIONAL) {
            l = k.toLight;
        } else {
            for (int c = 0; c < 3; ++c) l.c[c] = Sub(k.position.c[c], pos.c[c]);
            const Lanes dist = _mm_sqrt_ps(Dot(l, l));
            // Written as "not greater than" so that a NaN distance stays active, as it would with
            // a scalar test that skips when dist > range.
            active = _mm_cmpngt_ps(dist, k.range);
            if (!_mm_movemask_ps(active)) continue;
            const Lanes denom = Add(Add(k.att0, Mul(k.att1, dist)), Mul(Mul(k.att2, dist), dist));
            // A denominator that is not above zero means no attenuation. With att0 = 0, att1 =
            // 0.5, att2 = 0 and a distance of 4, the factor is 1 / 2 = 0.5.
            atten = Select(_mm_cmpgt_ps(denom, zero), Div(one, denom), one);
            // A vertex exactly at the light keeps a zero vector; its diffuse term is then 0, but
            // ambient still counts.
            const Lanes away = _mm_cmpgt_ps(dist, zero);
            const Lanes inv = Div(one, dist);
            for (Lanes& c : l.c) c = Select(away, Mul(c, inv), c);
            if (light.type == D3DLIGHT_SPOT) {
                // Cosine of the angle between the spot's axis and the line from the light to the
                // vertex; negated because l points the other way.
                const Lanes rho = Negate(Dot(l, k.direction));
                const Lanes inner = _mm_cmpgt_ps(rho, k.cosTheta), outer = _mm_cmple_ps(rho, k.cosPhi);
                // Falls from 1 at the inner cone to 0 at the outer. With cosines 0.9 and 0.5, rho
                // = 0.7 gives 0.2 / 0.4 = 0.5, and a falloff of 2 makes it 0.25. When both cones
                // are equal this divides by zero, but each ordinary rho is then inner or outer and
                // t is not selected.
                Lanes t = Div(Sub(rho, k.cosPhi), k.cosSpan);
                if (light.falloff != 1.f) t = PowLanes(t, light.falloff, _mm_andnot_ps(_mm_or_ps(inner, outer), active));
                atten = Mul(atten, Select(inner, one, Select(outer, zero, t)));
            }
        }
        // Ambient is added before the facing test, so surfaces turned away from the light receive
        // it too, reduced by distance and by the spot cone.
        for (int c = 0; c < 3; ++c)
            ambient.c[c] = Select(active, Add(ambient.c[c], Mul(atten, k.ambient.c[c])), ambient.c[c]);
        const Lanes nl = Dot(n, l);
        // "Not less or equal" keeps a NaN lane lit, as a scalar test that skips on nl <= 0 would.
        const Lanes lit = _mm_and_ps(active, _mm_cmpnle_ps(nl, zero));
        if (!_mm_movemask_ps(lit)) continue;
        const Lanes an = Mul(atten, nl);
        for (int c = 0; c < 3; ++c) diffuse.c[c] = Select(lit, Add(diffuse.c[c], Mul(an, k.diffuse.c[c])), diffuse.c[c]);
        if (prog.specularEnable) {
            // Halfway vector between the light and the eye; specular follows the angle between it
            // and the normal. It is considered only in lanes that the light already reaches.
            Vec3 h;
            for (int c = 0; c < 3; ++c) h.c[c] = Add(l.c[c], toEye.c[c]);
            NormalizeLanes(h);
            const Lanes nh = Dot(n, h);
            const Lanes shiny = _mm_and_ps(lit, _mm_cmpgt_ps(nh, zero));
            if (_mm_movemask_ps(shiny)) {
                // Lanes outside shiny come back from PowLanes as plain nh; the Select below
                // discards them.
                const Lanes s = Mul(atten, PowLanes(nh, prog.material.Power, shiny));
                for (int c = 0; c < 3; ++c)
                    specular.c[c] = Select(shiny, Add(specular.c[c], Mul(s, k.specular.c[c])), specular.c[c]);
            }
        }
    }

    const Rgba md = MaterialLanes(m_diffuseSource, prog.material.Diffuse, vd, vs);
    const Rgba ma = MaterialLanes(m_ambientSource, prog.material.Ambient, vd, vs);
    const Rgba ms = MaterialLanes(m_specularSource, prog.material.Specular, vd, vs);
    const Rgba me = MaterialLanes(m_emissiveSource, prog.material.Emissive, vd, vs);
    LitLanes r;
    for (int c = 0; c < 3; ++c) {
        // Clamping waits until everything is summed, so several lights may pass 1 on the way
        // without losing their balance early.
        r.diffuse.c[c] = Clamp01(Add(Add(me.c[c], Mul(ma.c[c], ambient.c[c])), Mul(md.c[c], diffuse.c[c])));
        r.specular.c[c] = Clamp01(Mul(ms.c[c], specular.c[c]));
    }
    // Alpha comes from the diffuse source alone; lights do not change it.
    r.diffuse.c[3] = Clamp01(md.c[3]);
    return r;
}

// Processes one batch: transform, clip codes, optional projection, then colours and coordinates.
// Work is done on four lanes, but only b.count vertices are stored, so out and screen need no room
// past the last vertex. screen may be null.
void BatchProcessor::Run(const Batch& b, ClipVertex* out, ScreenVertex* screen) const
{
    const FvfLayout& l = m_prog.layout;
    const Vec3 p = LoadVec3(b, 0);
    Lanes clip[4];
    for (int c = 0; c < 4; ++c) clip[c] = m_wvp.Point(p, c);
    alignas(16) uint32_t codes[kLanes];
    _mm_store_ps(reinterpret_cast<float*>(codes), ClipCodes(clip, m_guardX, m_negGuardX, m_guardY, m_negGuardY));
    if (screen) {
        // ProjectVertex's arithmetic in lanes.
        const Lanes one = Splat(1.f);
        // Computed in every lane whatever its clip code, so a w of 0 yields infinities or NaN
        // here. Such a vertex carries kClipNear or kNonFinite in its code.
        const Lanes rhw = Div(one, clip[3]);
        Lanes s[4] = {Add(Splat(m_prog.viewX), Mul(Add(one, Mul(clip[0], rhw)), Splat(m_prog.halfWidth))),
                      Add(Splat(m_prog.viewY), Mul(Sub(one, Mul(clip[1], rhw)), Splat(m_prog.halfHeight))),
                      Add(Splat(m_prog.minZ), Mul(Mul(clip[2], rhw), Splat(m_prog.depthRange))), rhw};
        // Turns four registers of x, y, z and rhw into one register per vertex. The store through
        // &screen[k].x fills all four fields, so they must stay adjacent and in this order.
        _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
        for (int k = 0; k < b.count; ++k) _mm_storeu_ps(&screen[k].x, s[k]);
    }
    // Has to come after the clip codes and the projection, which still need clip as one component
    // per register.
    _MM_TRANSPOSE4_PS(clip[0], clip[1], clip[2], clip[3]);
    for (int k = 0; k < b.count; ++k) {
        _mm_storeu_ps(out[k].pos, clip[k]);
        out[k].clipCode = codes[k];
    }

    static_assert(kAttrSpecular == kAttrDiffuse + 4 && kAttrTex0 == kAttrSpecular + 4 && kAttrCount == kAttrTex0 + 4,
                  "a vertex's attributes are three groups of four");
    Lanes d[kLanes], s[kLanes];  // per vertex: diffuse, specular
    if (m_prog.lighting) {
        const Lanes zero = _mm_setzero_ps(), one = Splat(1.f);
        // Without normals nv stays zero, so no light adds diffuse or specular and only the ambient
        // and emissive terms remain.
        Vec3 pv, nv = {{zero, zero, zero}};
        for (int c = 0; c < 3; ++c) pv.c[c] = m_wv.Point(p, c);
        if (l.normal >= 0) {
            const Vec3 n = LoadVec3(b, l.normal);
            for (int c = 0; c < 3; ++c) nv.c[c] = m_normal.Direction(n, c);
        }
        // The fill values only give the registers defined contents: SourceOf selects a vertex
        // colour only if the layout has one.
        const Rgba vd = l.diffuse >= 0 ? LoadColor(b, l.diffuse) : Rgba{{one, one, one, one}};
        const Rgba vs = l.specular >= 0 ? LoadColor(b, l.specular) : Rgba{{zero, zero, zero, zero}};
        LitLanes lit = Light(pv, nv, vd, vs);
        const Lanes scale = Splat(255.f);
        for (int c = 0; c < 4; ++c) d[c] = Mul(lit.diffuse.c[c], scale);
        for (int c = 0; c < 3; ++c) s[c] = Mul(lit.specular.c[c], scale);
        s[3] = zero;  // the unused slot after specular
        // From one register per channel to one per vertex, the form in which the unlit branch
        // already delivers its colours.
        _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
        _MM_TRANSPOSE4_PS(s[0], s[1], s[2], s[3]);
    } else {
        for (int k = 0; k < kLanes; ++k) UnlitColors(l, b.v[k], &d[k], &s[k]);
    }
    for (int k = 0; k < b.count; ++k) {
        const Lanes t = TexCoords(m_tex, b.v[k]);
        _mm_storeu_ps(&out[k].attr[kAttrDiffuse], d[k]);
        _mm_storeu_ps(&out[k].attr[kAttrSpecular], s[k]);
        _mm_storeu_ps(&out[k].attr[kAttrTex0], t);
        if (!screen) continue;
        _mm_storeu_ps(&screen[k].attr[kAttrDiffuse], d[k]);
        _mm_storeu_ps(&screen[k].attr[kAttrSpecular], s[k]);
        _mm_storeu_ps(&screen[k].attr[kAttrTex0], t);
    }
}

// The colours of an unlit vertex: its own, or white and black.
void CopyColors(const FvfLayout& l, const uint8_t* v, ClipVertex& o)
{
    // Single-vertex counterpart of UnlitColors for the pretransformed path; both must produce the
    // same values.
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
        // Same rules as PlanTexFetch and TexCoords: a missing set gives 0, 0 and a one-float set
        // gives v = 0.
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
        // A pretransformed vertex without a usable rhw (zero, negative or NaN) counts as 1, so the
        // rasteriser's perspective test sees a positive value.
        s.rhw = v.pos[3] > 0.f ? v.pos[3] : 1.f;
    } else {
        // The caller must pass a vertex whose w is not zero. With a 640x480 viewport at 0, 0, x/w
        // = y/w = 0.5 gives x = 1.5 * 320 = 480 and y = 0.5 * 240 = 120, y being flipped. Run
        // repeats this arithmetic in lanes, so the two must change together.
        const float rhw = 1.f / v.pos[3];
        s.x = prog.viewX + (1.f + v.pos[0] * rhw) * prog.halfWidth;
        s.y = prog.viewY + (1.f - v.pos[1] * rhw) * prog.halfHeight;
        s.z = prog.minZ + v.pos[2] * rhw * prog.depthRange;
        s.rhw = rhw;
    }
    std::memcpy(s.attr, v.attr, sizeof s.attr);
    return s;
}

// Reads count vertices starting at index first and writes results from out[0] on, and from
// screen[0] on if screen is not null. The buffer must hold all of them at the given stride; a
// count of 0 writes nothing.
void ProcessVertices(const VertexProgram& prog, const uint8_t* vertices, UINT stride, UINT first,
                     UINT count, ClipVertex* out, ScreenVertex* screen)
{
    const FvfLayout& l = prog.layout;
    // Widened before the multiplication so that, where size_t has 64 bits, the byte offset does
    // not wrap at 32.
    auto vertex = [&](UINT i) { return vertices + static_cast<size_t>(first + i) * stride; };
    if (l.pretransformed) {
        for (UINT i = 0; i < count; ++i) {
            const uint8_t* v = vertex(i);
            ClipVertex& o = out[i];
            for (int c = 0; c < 4; ++c) o.pos[c] = ReadFloat(v + 4 * c);
            // Needs o.pos filled first. The limit is in pixels here, not the ratios guardX and
            // guardY that ClipCodes uses.
            o.clipCode = ScreenCodeOf(o.pos, prog.screenGuard);
            CopyColors(l, v, o);
            CopyTexCoords(prog, v, o);
            if (screen) screen[i] = ProjectVertex(prog, o);
        }
        return;
    }
    const BatchProcessor batches(prog);
    for (UINT i = 0; i < count; i += kLanes) {
        Batch b;
        b.count = static_cast<int>(std::min<UINT>(kLanes, count - i));
        // Pads a short last batch by repeating its last vertex, so no read goes past the buffer.
        // With count = 6 the second batch starts at 4, has a count of 2 and points at vertices 4,
        // 5, 5, 5.
        for (int k = 0; k < kLanes; ++k) b.v[k] = vertex(i + static_cast<UINT>(std::min(k, b.count - 1)));
        batches.Run(b, out + i, screen ? screen + i : nullptr);
    }
}

}  // namespace d3d8ref
