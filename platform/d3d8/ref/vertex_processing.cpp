#include "vertex_processing.h"

#include <cmath>
#include <cstring>

#include "ref_common.h"

namespace d3d8ref {

namespace {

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

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void ColorFromDword(DWORD c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.f;
    out[1] = ((c >> 8) & 0xFF) / 255.f;
    out[2] = (c & 0xFF) / 255.f;
    out[3] = (c >> 24) / 255.f;
}

void CopyValue(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r; out[1] = c.g; out[2] = c.b; out[3] = c.a;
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
    Normalize3(v.direction);
    v.range = light.Range;
    v.falloff = light.Falloff;
    v.att0 = light.Attenuation0;
    v.att1 = light.Attenuation1;
    v.att2 = light.Attenuation2;
    v.cosHalfTheta = std::cos(light.Theta * 0.5f);
    v.cosHalfPhi = std::cos(light.Phi * 0.5f);
    return v;
}

// The material colour a lighting term uses: the material's, or a vertex colour when the
// colour-vertex state routes one there and the vertex has it.
void MaterialColor(int source, const D3DCOLORVALUE& material, const float* vertexDiffuse,
                   const float* vertexSpecular, float out[4])
{
    if (source == D3DMCS_COLOR1 && vertexDiffuse) {
        std::memcpy(out, vertexDiffuse, 4 * sizeof(float));
    } else if (source == D3DMCS_COLOR2 && vertexSpecular) {
        std::memcpy(out, vertexSpecular, 4 * sizeof(float));
    } else {
        CopyValue(material, out);
    }
}

struct LightingResult {
    float diffuse[4];
    float specular[3];
};

LightingResult Light(const VertexProgram& prog, const float pos[3], const float normalIn[3],
                     const float* vertexDiffuse, const float* vertexSpecular)
{
    float md[4], ma[4], ms[4], me[4];
    MaterialColor(prog.diffuseSource, prog.material.Diffuse, vertexDiffuse, vertexSpecular, md);
    MaterialColor(prog.ambientSource, prog.material.Ambient, vertexDiffuse, vertexSpecular, ma);
    MaterialColor(prog.specularSource, prog.material.Specular, vertexDiffuse, vertexSpecular, ms);
    MaterialColor(prog.emissiveSource, prog.material.Emissive, vertexDiffuse, vertexSpecular, me);

    float n[3] = {normalIn[0], normalIn[1], normalIn[2]};
    if (prog.normalize) Normalize3(n);

    float ambient[3] = {prog.globalAmbient[0], prog.globalAmbient[1], prog.globalAmbient[2]};
    float diffuse[3] = {0.f, 0.f, 0.f};
    float specular[3] = {0.f, 0.f, 0.f};
    float toEye[3] = {0.f, 0.f, -1.f};
    // Only the specular half-vector needs the direction to the eye.
    if (prog.localViewer && prog.specularEnable) {
        toEye[0] = -pos[0]; toEye[1] = -pos[1]; toEye[2] = -pos[2];
        Normalize3(toEye);
    }

    for (int i = 0; i < prog.lightCount; ++i) {
        const ViewLight& light = prog.lights[i];
        float l[3];
        float atten = 1.f;
        if (light.type == D3DLIGHT_DIRECTIONAL) {
            l[0] = -light.direction[0]; l[1] = -light.direction[1]; l[2] = -light.direction[2];
        } else {
            l[0] = light.position[0] - pos[0];
            l[1] = light.position[1] - pos[1];
            l[2] = light.position[2] - pos[2];
            float dist = std::sqrt(Dot3(l, l));
            if (dist > light.range) continue;
            float denom = light.att0 + light.att1 * dist + light.att2 * dist * dist;
            atten = denom > 0.f ? 1.f / denom : 1.f;
            if (dist > 0.f) {
                float inv = 1.f / dist;
                l[0] *= inv; l[1] *= inv; l[2] *= inv;
            }
            if (light.type == D3DLIGHT_SPOT) {
                float rho = -Dot3(l, light.direction);
                float spot;
                if (rho > light.cosHalfTheta) spot = 1.f;
                else if (rho <= light.cosHalfPhi) spot = 0.f;
                else {
                    float t = (rho - light.cosHalfPhi) / (light.cosHalfTheta - light.cosHalfPhi);
                    spot = light.falloff == 1.f ? t : std::pow(t, light.falloff);
                }
                atten *= spot;
            }
        }
        for (int c = 0; c < 3; ++c) ambient[c] += atten * light.ambient[c];
        float nl = Dot3(n, l);
        if (nl <= 0.f) continue;
        for (int c = 0; c < 3; ++c) diffuse[c] += atten * nl * light.diffuse[c];
        if (prog.specularEnable) {
            float h[3] = {l[0] + toEye[0], l[1] + toEye[1], l[2] + toEye[2]};
            Normalize3(h);
            float nh = Dot3(n, h);
            if (nh > 0.f) {
                float s = atten * std::pow(nh, prog.material.Power);
                for (int c = 0; c < 3; ++c) specular[c] += s * light.specular[c];
            }
        }
    }

    LightingResult r;
    for (int c = 0; c < 3; ++c) {
        r.diffuse[c] = Clamp01(me[c] + ma[c] * ambient[c] + md[c] * diffuse[c]);
        r.specular[c] = Clamp01(ms[c] * specular[c]);
    }
    r.diffuse[3] = Clamp01(md[3]);
    return r;
}

uint32_t ClipCodeOf(const float p[4], float gx, float gy)
{
    const float x = p[0], y = p[1], z = p[2], w = p[3];
    uint32_t code = 0;
    if (x < -w) code |= kClipLeft;
    if (x > w) code |= kClipRight;
    if (y < -w) code |= kClipBottom;
    if (y > w) code |= kClipTop;
    if (z < 0.f) code |= kClipNear;
    if (z > w) code |= kClipFar;
    if (x < -gx * w) code |= kGuardLeft;
    if (x > gx * w) code |= kGuardRight;
    if (y < -gy * w) code |= kGuardBottom;
    if (y > gy * w) code |= kGuardTop;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w)) code |= kNonFinite;
    else if (!(w > 0.f)) code |= kClipNear;
    return code;
}

uint32_t ScreenCodeOf(const float p[4], float guard)
{
    uint32_t code = 0;
    if (p[0] < -guard) code |= kGuardLeft | kClipLeft;
    if (p[0] > guard) code |= kGuardRight | kClipRight;
    if (p[1] < -guard) code |= kGuardTop | kClipTop;
    if (p[1] > guard) code |= kGuardBottom | kClipBottom;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3]))
        code |= kNonFinite;
    return code;
}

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

bool DecodeFvf(DWORD fvf, FvfLayout* layout)
{
    FvfLayout l;
    UINT offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; l.pretransformed = true; break;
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
    if (l.texCount > 8) return false;
    for (int i = 0; i < l.texCount; ++i) {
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

bool BuildVertexProgram(const DrawState& state, DWORD fvf, VertexProgram* program)
{
    VertexProgram& p = *program;
    if (!DecodeFvf(fvf, &p.layout)) return false;
    const DWORD* rs = state.renderStates;
    Multiply(state.world.m, state.view.m, p.wv);
    Multiply(p.wv, state.projection.m, p.wvp);
    InverseTranspose3(p.wv, p.normalMatrix);
    p.lighting = !p.layout.pretransformed && rs[D3DRS_LIGHTING] != 0;
    p.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    p.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    p.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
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
        int set = state.stageStates[s] ? static_cast<int>(state.stageStates[s][D3DTSS_TEXCOORDINDEX] & 0xFFFF) : s;
        p.texSet[s] = set < p.layout.texCount ? set : -1;
    }
    float halfW = state.viewport.Width > 0 ? state.viewport.Width * 0.5f : 1.f;
    float halfH = state.viewport.Height > 0 ? state.viewport.Height * 0.5f : 1.f;
    p.guardX = kGuardBandPixels / halfW;
    p.guardY = kGuardBandPixels / halfH;
    p.screenGuard = kGuardBandPixels;
    return true;
}

void ProcessVertices(const VertexProgram& prog, const uint8_t* vertices, UINT stride, UINT first,
                     UINT count, ClipVertex* out)
{
    const FvfLayout& l = prog.layout;
    for (UINT i = 0; i < count; ++i) {
        const uint8_t* v = vertices + static_cast<size_t>(first + i) * stride;
        ClipVertex& o = out[i];
        float x = ReadFloat(v), y = ReadFloat(v + 4), z = ReadFloat(v + 8);

        float vd[4] = {1.f, 1.f, 1.f, 1.f};
        float vs[4] = {0.f, 0.f, 0.f, 0.f};
        if (l.diffuse >= 0) ColorFromDword(ReadDword(v + l.diffuse), vd);
        if (l.specular >= 0) ColorFromDword(ReadDword(v + l.specular), vs);

        if (l.pretransformed) {
            o.pos[0] = x; o.pos[1] = y; o.pos[2] = z; o.pos[3] = ReadFloat(v + 12);
            o.clipCode = ScreenCodeOf(o.pos, prog.screenGuard);
        } else {
            for (int c = 0; c < 4; ++c)
                o.pos[c] = x * prog.wvp[0][c] + y * prog.wvp[1][c] + z * prog.wvp[2][c] + prog.wvp[3][c];
            o.clipCode = ClipCodeOf(o.pos, prog.guardX, prog.guardY);
        }

        if (prog.lighting) {
            float pv[3], nv[3] = {0.f, 0.f, 0.f};
            for (int c = 0; c < 3; ++c)
                pv[c] = x * prog.wv[0][c] + y * prog.wv[1][c] + z * prog.wv[2][c] + prog.wv[3][c];
            if (l.normal >= 0) {
                const float nx = ReadFloat(v + l.normal), ny = ReadFloat(v + l.normal + 4),
                            nz = ReadFloat(v + l.normal + 8);
                for (int c = 0; c < 3; ++c)
                    nv[c] = nx * prog.normalMatrix[0][c] + ny * prog.normalMatrix[1][c] + nz * prog.normalMatrix[2][c];
            }
            LightingResult lit = Light(prog, pv, nv, l.diffuse >= 0 ? vd : nullptr, l.specular >= 0 ? vs : nullptr);
            for (int c = 0; c < 4; ++c) o.attr[kAttrDiffuse + c] = lit.diffuse[c] * 255.f;
            for (int c = 0; c < 3; ++c) o.attr[kAttrSpecular + c] = lit.specular[c] * 255.f;
        } else {
            for (int c = 0; c < 4; ++c) o.attr[kAttrDiffuse + c] = vd[c] * 255.f;
            for (int c = 0; c < 3; ++c) o.attr[kAttrSpecular + c] = vs[c] * 255.f;
        }
        o.attr[kAttrSpecular + 3] = 0.f;

        for (int s = 0; s < kStageCount; ++s) {
            float* uv = &o.attr[kAttrTex0 + 2 * s];
            int set = prog.texSet[s];
            if (set < 0) {
                uv[0] = uv[1] = 0.f;
                continue;
            }
            uv[0] = ReadFloat(v + l.tex[set]);
            uv[1] = l.texDims[set] > 1 ? ReadFloat(v + l.tex[set] + 4) : 0.f;
        }
    }
}

}  // namespace d3d8ref
