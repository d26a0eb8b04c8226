// Vertex processing, vertex by vertex: every output of ProcessVertices must be the bytes a
// plain evaluation of the transform and lighting formulas gives for that vertex alone, in
// float, in the formulas' order. Any reordering would move colours and edges by an LSB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "raster_test_support.h"
#include "ref_common.h"
#include "span_kernels.h"
#include "vertex_processing.h"

using namespace reftest;
using d3d8ref::ClipVertex;
using d3d8ref::VertexProgram;
using d3d8ref::ViewLight;

namespace {

// Copies the bytes rather than casting the pointer, since a vertex field sits at an arbitrary
// offset in a byte buffer and a cast would break the alignment and aliasing rules.
float F(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Same byte copy as F, for packed colours.
DWORD D(const uint8_t* p)
{
    DWORD d;
    std::memcpy(&d, p, 4);
    return d;
}

// Scales by the reciprocal length instead of dividing each component; the two round differently,
// and the comparisons are on bits. A zero vector is left as it is, so later dot products with it
// give 0 rather than NaN.
void Unit3(float v[3])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0.f) {
        const float inv = 1.f / len;
        for (int c = 0; c < 3; ++c) v[c] *= inv;
    }
}

// The sum runs left to right. Grouping the terms differently could change the last bit.
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Splits an ARGB colour into red, green, blue, alpha order. For 0x80FF0000 the result is {1, 0, 0,
// 128/255}, about 0.502 in alpha.
void Unpack(DWORD c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.f;
    out[1] = ((c >> 8) & 0xFF) / 255.f;
    out[2] = (c & 0xFF) / 255.f;
    out[3] = (c >> 24) / 255.f;
}

// Picks the colour for one material term. A null vd or vs means the vertex format has no such
// colour, and the material value is then used even if the source asks for a vertex colour.
void Source(int source, const D3DCOLORVALUE& m, const float* vd, const float* vs, float out[4])
{
    if (source == D3DMCS_COLOR1 && vd) {
        std::memcpy(out, vd, 16);
    } else if (source == D3DMCS_COLOR2 && vs) {
        std::memcpy(out, vs, 16);
    } else {
        out[0] = m.r; out[1] = m.g; out[2] = m.b; out[3] = m.a;
    }
}

// One vertex from the program's per-draw values: emissive + ambient x (global + sum of
// attenuated light ambients) + diffuse x sum(atten x spot x N.L x Ld), specular x
// sum(atten x spot x (N.H)^power x Ls), clamped; clip codes against the view volume and
// the guard band.
ClipVertex Expected(const VertexProgram& p, const uint8_t* v)
{
    const d3d8ref::FvfLayout& l = p.layout;
    // Zeroed so that the clip code starts empty and the texture slots of unused stages compare as
    // 0; the test checks every attribute slot.
    ClipVertex o{};
    const float x = F(v), y = F(v + 4), z = F(v + 8);
    // White diffuse and black specular stand in for colours the format lacks. They reach the
    // output only with lighting off, because the lit path passes null to Source instead.
    float vd[4] = {1.f, 1.f, 1.f, 1.f}, vs[4] = {0.f, 0.f, 0.f, 0.f};
    if (l.diffuse >= 0) Unpack(D(v + l.diffuse), vd);
    if (l.specular >= 0) Unpack(D(v + l.specular), vs);
    // Positions here are already in screen space, where y grows downwards, so a small y is the
    // top. Each side sets its guard and clip bits together. A NaN fails all four comparisons and
    // is caught by the finiteness loop.
    if (l.pretransformed) {
        o.pos[0] = x; o.pos[1] = y; o.pos[2] = z; o.pos[3] = F(v + 12);
        const float g = p.screenGuard;
        if (x < -g) o.clipCode |= d3d8ref::kGuardLeft | d3d8ref::kClipLeft;
        if (x > g) o.clipCode |= d3d8ref::kGuardRight | d3d8ref::kClipRight;
        if (y < -g) o.clipCode |= d3d8ref::kGuardTop | d3d8ref::kClipTop;
        if (y > g) o.clipCode |= d3d8ref::kGuardBottom | d3d8ref::kClipBottom;
        for (float c : o.pos)
            if (!std::isfinite(c)) o.clipCode |= d3d8ref::kNonFinite;
    } else {
        // Row vector times matrix with an implied w of 1, so the fourth row is added unscaled and
        // last.
        for (int c = 0; c < 4; ++c) o.pos[c] = x * p.wvp[0][c] + y * p.wvp[1][c] + z * p.wvp[2][c] + p.wvp[3][c];
        const float px = o.pos[0], py = o.pos[1], pz = o.pos[2], w = o.pos[3];
        // Clip space has y upwards, so py < -w is the bottom, the reverse of the branch above. The
        // guard tests repeat the side planes, widened by guardX and guardY: with w = 2 and a
        // guardX of 4, px = 3 sets kClipRight (3 > 2) but not kGuardRight (3 > 8 is false).
        const struct {
            bool out;
            uint32_t bit;
        } tests[] = {{px < -w, d3d8ref::kClipLeft},
                     {px > w, d3d8ref::kClipRight},
                     {py < -w, d3d8ref::kClipBottom},
                     {py > w, d3d8ref::kClipTop},
                     {pz < 0.f, d3d8ref::kClipNear},
                     {pz > w, d3d8ref::kClipFar},
                     {px < -p.guardX * w, d3d8ref::kGuardLeft},
                     {px > p.guardX * w, d3d8ref::kGuardRight},
                     {py < -p.guardY * w, d3d8ref::kGuardBottom},
                     {py > p.guardY * w, d3d8ref::kGuardTop}};
        for (const auto& t : tests)
            if (t.out) o.clipCode |= t.bit;
        // Finiteness is tested first, so a NaN w counts as non-finite and not as near. The w test
        // is needed as well: a vertex at (0, 0, 0, 0) passes all ten plane tests, yet cannot be
        // divided by w.
        if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pz) || !std::isfinite(w))
            o.clipCode |= d3d8ref::kNonFinite;
        else if (!(w > 0.f))
            o.clipCode |= d3d8ref::kClipNear;
    }

    float diffuseOut[4], specularOut[3];
    if (p.lighting) {
        // Without a normal in the format n stays zero, every N.L is 0, and only the emissive and
        // ambient terms remain.
        float pos[3], n[3] = {0.f, 0.f, 0.f};
        // View-space position, since the program's lights are compared with it in that space.
        for (int c = 0; c < 3; ++c) pos[c] = x * p.wv[0][c] + y * p.wv[1][c] + z * p.wv[2][c] + p.wv[3][c];
        if (l.normal >= 0) {
            const float nx = F(v + l.normal), ny = F(v + l.normal + 4), nz = F(v + l.normal + 8);
            for (int c = 0; c < 3; ++c)
                n[c] = nx * p.normalMatrix[0][c] + ny * p.normalMatrix[1][c] + nz * p.normalMatrix[2][c];
        }
        const float* cd = l.diffuse >= 0 ? vd : nullptr;
        const float* cs = l.specular >= 0 ? vs : nullptr;
        float md[4], ma[4], ms[4], me[4];
        Source(p.diffuseSource, p.material.Diffuse, cd, cs, md);
        Source(p.ambientSource, p.material.Ambient, cd, cs, ma);
        Source(p.specularSource, p.material.Specular, cd, cs, ms);
        Source(p.emissiveSource, p.material.Emissive, cd, cs, me);
        // Normals keep the length the normal matrix gives them unless the program asks for this,
        // so a scaled world changes the brightness.
        if (p.normalize) Unit3(n);
        float amb[3] = {p.globalAmbient[0], p.globalAmbient[1], p.globalAmbient[2]};
        float dif[3] = {0.f, 0.f, 0.f}, spe[3] = {0.f, 0.f, 0.f};
        // For a viewer at infinity the direction to the eye is the constant -z axis of view space,
        // already of unit length.
        float eye[3] = {0.f, 0.f, -1.f};
        // In view space the eye is the origin, so the vector towards it is the negated position.
        // It feeds only the half vector, hence the specularEnable condition.
        if (p.localViewer && p.specularEnable) {
            eye[0] = -pos[0]; eye[1] = -pos[1]; eye[2] = -pos[2];
            Unit3(eye);
        }
        // Lights are summed in array order, because float addition gives different low bits in
        // another order.
        for (int i = 0; i < p.lightCount; ++i) {
            const ViewLight& li = p.lights[i];
            float toLight[3];
            float atten = 1.f;
            if (li.type == D3DLIGHT_DIRECTIONAL) {
                for (int c = 0; c < 3; ++c) toLight[c] = -li.direction[c];
            } else {
                for (int c = 0; c < 3; ++c) toLight[c] = li.position[c] - pos[c];
                const float dist = std::sqrt(Dot(toLight, toLight));
                // Beyond its range a light adds nothing, not even ambient. A vertex at exactly the
                // range is still lit.
                if (dist > li.range) continue;
                const float denom = li.att0 + li.att1 * dist + li.att2 * dist * dist;
                // With attenuation terms 0.4, 0.3 and 0.2 at distance 2, the divisor is 0.4 + 0.6
                // + 0.8 = 1.8 and the factor about 0.556. All-zero terms would divide by zero, so
                // the factor is then 1.
                atten = denom > 0.f ? 1.f / denom : 1.f;
                // A vertex exactly at the light keeps a zero toLight. Its N.L is then 0 and it
                // receives the light's ambient only.
                if (dist > 0.f) {
                    const float inv = 1.f / dist;
                    for (float& c : toLight) c *= inv;
                }
                if (li.type == D3DLIGHT_SPOT) {
                    // toLight runs from vertex to light, so the sign is flipped to compare the
                    // light's axis with the ray that leaves it. A larger rho is nearer the axis.
                    const float rho = -Dot(toLight, li.direction);
                    float spot = 0.f;
                    if (rho > li.cosHalfTheta) {
                        spot = 1.f;
                    } else if (!(rho <= li.cosHalfPhi)) {
                        // Fraction of the way from the outer cone to the inner one. With cosines
                        // 0.9 and 0.98 and rho = 0.94, t is 0.5; a falloff of 2.5 turns that into
                        // about 0.177, while a falloff of 1 uses t directly without calling pow.
                        const float t = (rho - li.cosHalfPhi) / (li.cosHalfTheta - li.cosHalfPhi);
                        spot = li.falloff == 1.f ? t : std::pow(t, li.falloff);
                    }
                    // Folding the cone into atten dims ambient along with diffuse and specular.
                    atten *= spot;
                }
            }
            // Added before the facing test, so surfaces turned away from the light still get its
            // ambient.
            for (int c = 0; c < 3; ++c) amb[c] += atten * li.ambient[c];
            const float nl = Dot(n, toLight);
            // A surface facing away gets no specular either, whatever its half vector would give.
            if (nl <= 0.f) continue;
            for (int c = 0; c < 3; ++c) dif[c] += atten * nl * li.diffuse[c];
            if (!p.specularEnable) continue;
            // If the light and eye directions cancel, h is zero, Unit3 leaves it so, and nh fails
            // the test below.
            float h[3] = {toLight[0] + eye[0], toLight[1] + eye[1], toLight[2] + eye[2]};
            Unit3(h);
            const float nh = Dot(n, h);
            if (nh > 0.f) {
                const float s = atten * std::pow(nh, p.material.Power);
                for (int c = 0; c < 3; ++c) spe[c] += s * li.specular[c];
            }
        }
        // Clamping happens once, after all lights are summed, so intermediate sums may exceed 1.
        // The order of emissive, ambient and diffuse is part of the expected result.
        for (int c = 0; c < 3; ++c) {
            diffuseOut[c] = d3d8ref::Clamp01(me[c] + ma[c] * amb[c] + md[c] * dif[c]);
            specularOut[c] = d3d8ref::Clamp01(ms[c] * spe[c]);
        }
        // Lit alpha comes from the diffuse source alone; lights do not change it.
        diffuseOut[3] = d3d8ref::Clamp01(md[3]);
    } else {
        // Unlit vertices pass their colours through. Specular copies 12 bytes, leaving its alpha
        // behind.
        std::memcpy(diffuseOut, vd, 16);
        std::memcpy(specularOut, vs, 12);
    }
    // Colours are carried as floats on a 0 to 255 scale and are not rounded here.
    for (int c = 0; c < 4; ++c) o.attr[d3d8ref::kAttrDiffuse + c] = diffuseOut[c] * 255.f;
    for (int c = 0; c < 3; ++c) o.attr[d3d8ref::kAttrSpecular + c] = specularOut[c] * 255.f;
    // Two stages may name the same coordinate set and then carry equal values. A negative set
    // leaves the stage at zero, and a one-component set gets 0 as its second coordinate.
    for (int s = 0; s < d3d8ref::kStageCount; ++s) {
        const int set = p.texSet[s];
        if (set < 0) continue;
        o.attr[d3d8ref::kAttrTex0 + 2 * s] = F(v + l.tex[set]);
        o.attr[d3d8ref::kAttrTex0 + 2 * s + 1] = l.texDims[set] > 1 ? F(v + l.tex[set] + 4) : 0.f;
    }
    return o;
}

// The viewport transform of a vertex inside the guard band.
void ExpectedScreen(const VertexProgram& p, const D3DVIEWPORT8& vp, const ClipVertex& v, float out[4])
{
    // Pre-transformed positions are copied without the viewport. An rhw that is zero, negative or
    // NaN becomes 1.
    if (p.layout.pretransformed) {
        out[0] = v.pos[0]; out[1] = v.pos[1]; out[2] = v.pos[2];
        out[3] = v.pos[3] > 0.f ? v.pos[3] : 1.f;
        return;
    }
    // One reciprocal is shared by all three axes and also becomes the output rhw; dividing each
    // axis by w would round differently.
    const float rhw = 1.f / v.pos[3];
    // With the test's viewport, x/w = 0.5 gives 16 + 1.5 * 300 = 466, y/w = 0.5 gives 8 + 0.5 *
    // 220 = 118 because y is flipped, and z/w = 0.5 gives 0.2 + 0.5 * 0.7 = 0.55.
    out[0] = vp.X + (1.f + v.pos[0] * rhw) * (vp.Width * 0.5f);
    out[1] = vp.Y + (1.f - v.pos[1] * rhw) * (vp.Height * 0.5f);
    out[2] = vp.MinZ + v.pos[2] * rhw * (vp.MaxZ - vp.MinZ);
    out[3] = rhw;
}

// Each colour has three different channel values, so swapped channels would show in the result.
// The direction is stored as given, not normalised.
D3DLIGHT8 Directional(float x, float y, float z)
{
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {0.9f, 0.8f, 0.7f, 1.f};
    l.Specular = {0.6f, 0.7f, 0.8f, 1.f};
    l.Ambient = {0.05f, 0.1f, 0.15f, 1.f};
    l.Direction = {x, y, z};
    return l;
}

// a0, a1 and a2 are the constant, linear and quadratic terms of the attenuation divisor.
D3DLIGHT8 Point(float x, float y, float z, float range, float a0, float a1, float a2)
{
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1.f, 0.7f, 0.4f, 1.f};
    l.Specular = {0.3f, 0.9f, 0.5f, 1.f};
    l.Ambient = {0.15f, 0.15f, 0.15f, 1.f};
    l.Position = {x, y, z};
    l.Range = range;
    l.Attenuation0 = a0;
    l.Attenuation1 = a1;
    l.Attenuation2 = a2;
    return l;
}

// Extends a point light with a cone. Theta and Phi are full angles in radians, so the inner and
// outer limits lie 0.15 and 0.45 from the axis. The direction is deliberately usable without unit
// length here.
D3DLIGHT8 Spot(float falloff)
{
    D3DLIGHT8 l = Point(0.5f, 2.f, -3.f, 40.f, 0.7f, 0.05f, 0.01f);
    l.Type = D3DLIGHT_SPOT;
    l.Direction = {-0.1f, -0.4f, 1.f};
    l.Theta = 0.3f;
    l.Phi = 0.9f;
    l.Falloff = falloff;
    return l;
}

// One combination of vertex format, lights and render states. The defaulted members let an entry
// name only its format and lights and then override what differs.
struct Case {
    const char* name;
    DWORD fvf;
    std::vector<D3DLIGHT8> lights;
    DWORD lighting = TRUE, specular = FALSE, normalize = FALSE, localViewer = TRUE;
    DWORD diffuseSource = D3DMCS_COLOR1, ambientSource = D3DMCS_MATERIAL, specularSource = D3DMCS_COLOR2,
          emissiveSource = D3DMCS_MATERIAL;
    // Coordinate set read by texture stage 1.
    DWORD texIndex1 = 1;
    // Adds a non-uniform scale and a shear to the world matrix.
    bool scaledWorld = false;
};

constexpr DWORD kXyzN = D3DFVF_XYZ | D3DFVF_NORMAL;

std::vector<Case> Cases()
{
    std::vector<Case> c;
    c.push_back({"one directional light", kXyzN, {Directional(0.3f, -0.8f, 0.5f)}});
    c.push_back({"point light, constant attenuation", kXyzN | D3DFVF_TEX1, {Point(-3.f, 4.f, -1.f, 1000.f, 0.9f, 0.f, 0.f)}});
    c.push_back({"point light, short range, all attenuation terms", kXyzN,
                 {Point(0.5f, 0.5f, 1.f, 4.f, 0.4f, 0.3f, 0.2f)}});
    // The attenuation divisor is 0 at every distance, which exercises the fallback factor of 1.
    c.push_back({"point light, zero attenuation", kXyzN, {Point(0.5f, 0.5f, 1.f, 100.f, 0.f, 0.f, 0.f)}});
    {
        Case s{"spot light with falloff 1, specular, local viewer", kXyzN, {Spot(1.f)}};
        s.specular = TRUE;
        c.push_back(s);
        Case t{"spot light with falloff 2.5, specular at infinity", kXyzN, {Spot(2.5f)}};
        t.specular = TRUE;
        t.localViewer = FALSE;
        c.push_back(t);
    }
    {
        // The scaled world makes transformed normals lose unit length, so normalising has a
        // visible effect. The three light types also share one accumulation.
        Case m{"three lights, specular, normalised normals, scaled world", kXyzN | D3DFVF_DIFFUSE | D3DFVF_SPECULAR,
               {Directional(-0.2f, -0.5f, 0.9f), Point(1.f, 1.f, 0.f, 6.f, 0.5f, 0.2f, 0.f), Spot(2.f)}};
        m.specular = TRUE;
        m.normalize = TRUE;
        m.scaledWorld = true;
        c.push_back(m);
    }
    {
        Case v{"vertex colours into every material term", kXyzN | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
               {Directional(0.f, 0.f, 1.f), Point(0.f, 0.f, -2.f, 50.f, 1.f, 0.f, 0.1f)}};
        v.specular = TRUE;
        // Ambient reads the second vertex colour while diffuse, emissive and specular read the
        // first, so mixing up the two colours changes the output.
        v.ambientSource = D3DMCS_COLOR2;
        v.emissiveSource = D3DMCS_COLOR1;
        v.specularSource = D3DMCS_COLOR1;
        // Both stages now read set 0, although the format carries two sets.
        v.texIndex1 = 0;
        c.push_back(v);
    }
    {
        // With no lights only emissive plus ambient times the global ambient is left, whatever the
        // normals are.
        Case n{"normalised normals without lights", kXyzN, {}};
        n.normalize = TRUE;
        n.scaledWorld = true;
        c.push_back(n);
        // Lit without a normal, and with a one-component texture coordinate.
        Case p{"positions only, lit", D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0), {Directional(0.f, -1.f, 0.f)}};
        c.push_back(p);
    }
    {
        Case u{"lighting off with vertex colours", D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, {}};
        u.lighting = FALSE;
        c.push_back(u);
        // Two blend weights sit between position and normal. Expected reads only x, y and z, so
        // the weights must not affect the result.
        Case w{"lighting off without colours, skinned positions", D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_TEX1, {}};
        w.lighting = FALSE;
        c.push_back(w);
        // The case requests lighting and supplies a light; Expected follows the lighting flag of
        // the built program, not the one requested here.
        Case t{"pre-transformed with colours", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
               {Directional(0.f, 0.f, 1.f)}};
        c.push_back(t);
    }
    return c;
}

// Vertices of FVF `fvf` with `stride` bytes each, in view of the camera and around it:
// some behind the eye, beyond the guard band, out of a light's range, with zero or
// backward normals, and a few with non-finite positions.
std::vector<uint8_t> MakeVertices(const d3d8ref::FvfLayout& layout, UINT stride, int count, bool pretransformed)
{
    // The fixed seed gives repeated runs of a build the same vertices, so a reported vertex number
    // can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-6.f, 6.f), unit(-1.f, 1.f), screen(-6000.f, 6000.f), w(0.01f, 2.f);
    std::uniform_int_distribution<uint32_t> colour;
    // Bytes that no field overwrites, including the stride's padding, keep the 0xA5 pattern.
    std::vector<uint8_t> bytes(static_cast<size_t>(stride) * count, 0xA5);
    auto put = [&](int i, int offset, float f) { std::memcpy(&bytes[static_cast<size_t>(i) * stride + offset], &f, 4); };
    auto putDword = [&](int i, int offset, DWORD d) { std::memcpy(&bytes[static_cast<size_t>(i) * stride + offset], &d, 4); };
    for (int i = 0; i < count; ++i) {
        if (pretransformed) {
            // Every third vertex spans the full ±6000 range; the others stay within ±600.
            put(i, 0, i % 3 ? screen(rng) * 0.1f : screen(rng));
            put(i, 4, i % 3 ? screen(rng) * 0.1f : screen(rng));
            put(i, 8, unit(rng));
            put(i, 12, w(rng));
        } else {
            put(i, 0, pos(rng));
            put(i, 4, pos(rng));
            // Every fifth vertex gets z between -5.5 and -3.5, close to the test camera at z = -6.
            // The rest fall between -3 and 9.
            put(i, 8, i % 5 == 0 ? unit(rng) - 4.5f : pos(rng) + 3.f);
            // Fills whatever lies between the position and the normal: offsets 12 and 16 for two
            // weights, nothing when the normal starts at 12 or is absent.
            for (int k = 12; k < layout.normal; k += 4) put(i, k, unit(rng));  // blend weights
        }
        if (layout.normal >= 0) {
            float n[3] = {unit(rng), unit(rng), unit(rng)};
            // Vertices 3, 10, 17 and so on get a zero normal, which normalising must leave alone.
            if (i % 7 == 3) n[0] = n[1] = n[2] = 0.f;
            for (int c = 0; c < 3; ++c) put(i, layout.normal + 4 * c, n[c]);
        }
        if (layout.diffuse >= 0) putDword(i, layout.diffuse, colour(rng));
        if (layout.specular >= 0) putDword(i, layout.specular, colour(rng));
        for (int t = 0; t < layout.texCount; ++t)
            for (int c = 0; c < layout.texDims[t]; ++c) put(i, layout.tex[t] + 4 * c, pos(rng));
    }
    const float inf = INFINITY, nan = NAN;
    // Overwrites one coordinate in each of three vertices, one per axis. The count check keeps
    // index 29 inside the buffer.
    if (count > 30) {
        put(11, 0, inf);
        put(17, 4, nan);
        put(29, 8, -inf);
    }
    return bytes;
}

}  // namespace

// For each case, builds the program once, then runs the batch code over many start and length
// pairs at each register width and compares every result with Expected and ExpectedScreen.
TEST(VertexProcessing, EveryVertexIsItsOwnFormulaBitForBit)
{
    for (const Case& c : Cases()) {
        // A fresh target per case keeps one case's states from leaking into the next.
        TestTarget t(640, 480);
        t.State().view = LookAtLH({1.f, 2.f, -6.f}, {0.f, 0.f, 2.f}, {0.f, 1.f, 0.f});
        t.State().projection = PerspectiveFovLH(1.f, 4.f / 3.f, 0.5f, 30.f);
        t.State().world = Translation(0.2f, -0.3f, 0.4f);
        if (c.scaledWorld) {
            // Unequal scales and a shear from z into y mean normals cannot simply reuse the world
            // matrix.
            t.State().world.m[0][0] = 1.5f;
            t.State().world.m[1][1] = 0.5f;
            t.State().world.m[2][1] = 0.25f;
        }
        D3DMATERIAL8& m = t.State().material;
        m.Diffuse = {0.8f, 0.6f, 0.4f, 0.7f};
        m.Ambient = {0.5f, 0.4f, 0.3f, 1.f};
        m.Specular = {0.9f, 0.9f, 1.f, 1.f};
        m.Emissive = {0.05f, 0.f, 0.1f, 1.f};
        m.Power = 12.f;
        // The state holds a pointer into the case's own vector, so the case must stay alive while
        // the state is used.
        t.State().lights = c.lights.data();
        t.State().lightCount = static_cast<int>(c.lights.size());
        t.RenderState(D3DRS_LIGHTING) = c.lighting;
        t.RenderState(D3DRS_SPECULARENABLE) = c.specular;
        t.RenderState(D3DRS_NORMALIZENORMALS) = c.normalize;
        t.RenderState(D3DRS_LOCALVIEWER) = c.localViewer;
        // Without this the material source states would be ignored in favour of the material.
        t.RenderState(D3DRS_COLORVERTEX) = TRUE;
        t.RenderState(D3DRS_DIFFUSEMATERIALSOURCE) = c.diffuseSource;
        t.RenderState(D3DRS_AMBIENTMATERIALSOURCE) = c.ambientSource;
        t.RenderState(D3DRS_SPECULARMATERIALSOURCE) = c.specularSource;
        t.RenderState(D3DRS_EMISSIVEMATERIALSOURCE) = c.emissiveSource;
        // Red, green and blue are 32, 48 and 64, so about 0.125, 0.188 and 0.251 of global
        // ambient.
        t.RenderState(D3DRS_AMBIENT) = 0x00203040u;
        t.StageState(1, D3DTSS_TEXCOORDINDEX) = c.texIndex1;
        // An offset origin and a narrowed depth range make every term of the viewport transform
        // count.
        t.State().viewport = {16, 8, 600, 440, 0.2f, 0.9f};

        VertexProgram program;
        // An assertion, not an expectation, since everything after it relies on the built program.
        ASSERT_TRUE(d3d8ref::BuildVertexProgram(t.State(), c.fvf, &program)) << c.name;
        const UINT stride = program.layout.size + 8;  // padding the vertex must not read
        const int total = 64;
        const std::vector<uint8_t> vertices = MakeVertices(program.layout, stride, total, program.layout.pretransformed);

        // Every start and length up to a few groups of four or eight, so no lane of a batch is
        // skipped, with four vertices to a register and, where the processor has AVX2, eight.
        for (bool avx2 : {false, true}) {
            if (avx2 && !d3d8ref::Avx2Supported()) continue;
            // This switch outlives the loop, so it is set on each pass and restored after the
            // case.
            d3d8ref::SetAvx2KernelsEnabled(avx2);
            const char* width = avx2 ? " (eight lanes)" : " (four lanes)";
            for (UINT first : {0u, 1u, 3u, 6u}) {
                // The last length, total - first, runs up to the final vertex: 58 vertices when
                // first is 6.
                for (UINT count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 15u, 16u, 17u, total - first}) {
                    if (first + count > total) continue;
                    // One spare slot in each array serves to detect writes past the requested
                    // count.
                    std::vector<ClipVertex> out(count + 1);
                    std::vector<d3d8ref::ScreenVertex> screen(count + 1);
                    std::memset(out.data(), 0x5A, out.size() * sizeof(ClipVertex));
                    std::memset(static_cast<void*>(screen.data()), 0x5A, screen.size() * sizeof(d3d8ref::ScreenVertex));
                    // Snapshot of the spare slot's fill pattern, taken before the call and
                    // compared after it.
                    const std::vector<uint8_t> guard(reinterpret_cast<const uint8_t*>(&out[count]),
                                                     reinterpret_cast<const uint8_t*>(&out[count]) + sizeof(ClipVertex));
                    d3d8ref::ProcessVertices(program, vertices.data(), stride, first, count, out.data(), screen.data());
                    for (UINT i = 0; i < count; ++i) {
                        // Input is indexed from first but output from 0, so out[i] belongs to
                        // vertex first + i.
                        const ClipVertex e = Expected(program, vertices.data() + static_cast<size_t>(first + i) * stride);
                        const ClipVertex& g = out[i];
                        const std::string where = std::string(c.name) + width + ", vertex " + std::to_string(first + i);
                        EXPECT_EQ(g.clipCode, e.clipCode) << where;
                        // Comparing bytes tells -0 from +0 and lets identical NaNs match, neither
                        // of which == would do. Non-finite vertices are included.
                        EXPECT_EQ(std::memcmp(g.pos, e.pos, sizeof e.pos), 0) << where << ": position";
                        // A dropped vertex's colours are never read, nor the screen slot of one that is clipped.
                        if (e.clipCode & d3d8ref::kNonFinite) continue;
                        for (int a = 0; a < d3d8ref::kAttrCount; ++a)
                            EXPECT_EQ(std::memcmp(&g.attr[a], &e.attr[a], 4), 0)
                                << where << ": attribute " << a << " is " << g.attr[a] << ", expected " << e.attr[a];
                        if (e.clipCode & d3d8ref::kMustClip) continue;
                        float xyzw[4];
                        ExpectedScreen(program, t.State().viewport, e, xyzw);
                        // Compares 16 bytes from x onwards, which relies on x, y, z and rhw being
                        // adjacent floats in that order.
                        EXPECT_EQ(std::memcmp(&screen[i].x, xyzw, sizeof xyzw), 0)
                            << where << ": screen " << screen[i].x << "," << screen[i].y << "," << screen[i].z << ","
                            << screen[i].rhw << ", expected " << xyzw[0] << "," << xyzw[1] << "," << xyzw[2] << "," << xyzw[3];
                        // Attributes must reach the screen vertex unchanged, not multiplied by
                        // rhw.
                        EXPECT_EQ(std::memcmp(screen[i].attr, e.attr, sizeof e.attr), 0) << where << ": screen attributes";
                        // Clipped polygons go through the one-vertex projection; it must meet the batch's
                        // vertices exactly or shared edges would crack.
                        const d3d8ref::ScreenVertex one = d3d8ref::ProjectVertex(program, g);
                        EXPECT_EQ(std::memcmp(&one.x, xyzw, sizeof xyzw), 0) << where << ": one-vertex projection";
                    }
                    EXPECT_EQ(std::memcmp(&out[count], guard.data(), guard.size()), 0) << c.name << width << ": wrote past the end";
                    const std::vector<uint8_t> untouched(sizeof(d3d8ref::ScreenVertex), 0x5A);
                    EXPECT_EQ(std::memcmp(&screen[count], untouched.data(), untouched.size()), 0)
                        << c.name << width << ": wrote a screen vertex past the end";
                }
            }
        }
        // Leaves the wide kernels enabled for whatever runs next in the process.
        d3d8ref::SetAvx2KernelsEnabled(true);
    }
}
