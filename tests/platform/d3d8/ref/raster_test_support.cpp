/*
 * Builds left-handed, row-vector matrices and the surfaces and device state that tests draw with.
 * The target allocates its colour and depth bytes, points two surfaces at them, and gives the draw
 * state the addresses of those surfaces and of its own state arrays, so a state changed in place
 * holds for the next clear or draw. Results are read back straight from the bytes, with every row
 * reached through the pitch. Because these objects hold pointers to their own members, they must
 * stay where they were built.
 */
#include "raster_test_support.h"

#include <cmath>
#include <cstring>

#include "surface_formats.h"

namespace reftest {

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

D3DMATRIX Translation(float x, float y, float z)
{
    D3DMATRIX m = Identity();
    // With row vectors the offset belongs in the fourth row, where w = 1 adds it to the position.
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// fovY is in radians. _34 copies view z into w, and dividing by it sends zn to depth 0 and zf to
// 1. With zn = 1 and zf = 5, _33 is 1.25 and _43 is -1.25: z = 1 gives 0, and z = 5 gives 5 / 5 =
// 1. The two planes must differ.
D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf)
{
    D3DMATRIX m{};
    const float yScale = 1.f / std::tan(fovY / 2);
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// eye and at must differ, and up must not be parallel to the view direction; otherwise norm
// divides by zero and the matrix fills with NaN.
D3DMATRIX LookAtLH(const D3DVECTOR& eye, const D3DVECTOR& at, const D3DVECTOR& up)
{
    auto norm = [](D3DVECTOR v) {
        float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return D3DVECTOR{v.x / l, v.y / l, v.z / l};
    };
    auto cross = [](D3DVECTOR a, D3DVECTOR b) {
        return D3DVECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    auto dot = [](D3DVECTOR a, D3DVECTOR b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    D3DVECTOR z = norm({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    D3DVECTOR x = norm(cross(up, z));
    // z and x are perpendicular unit vectors, so their cross product needs no normalising.
    D3DVECTOR y = cross(z, x);
    D3DMATRIX m = Identity();
    m._11 = x.x; m._12 = y.x; m._13 = z.x;
    m._21 = x.y; m._22 = y.y; m._23 = z.y;
    m._31 = x.z; m._32 = y.z; m._33 = z.z;
    // Measuring the eye along the new axes and negating it moves the eye to the origin.
    m._41 = -dot(x, eye);
    m._42 = -dot(y, eye);
    m._43 = -dot(z, eye);
    return m;
}

TestTarget::TestTarget(int width, int height, D3DFORMAT colorFormat, D3DFORMAT depthFormat)
    : m_width(width), m_height(height)
{
    const int bpp = d3d8ref::ColorBytesPerPixel(colorFormat);
    m_rt.pitch = width * bpp + 12;  // a pitch wider than the row catches pitch mistakes
    m_color.assign(static_cast<size_t>(m_rt.pitch) * height, 0);
    m_rt.bits = m_color.data();
    m_rt.width = width;
    m_rt.height = height;
    m_rt.format = colorFormat;
    d3d8ref::DepthLayout layout;
    // Depth is optional: a format without a depth layout gets no buffer, and the later tests of
    // m_ds.bits depend on that.
    if (d3d8ref::GetDepthLayout(depthFormat, &layout)) {
        m_ds.pitch = width * layout.bytes + 8;
        m_depth.assign(static_cast<size_t>(m_ds.pitch) * height, 0);
        m_ds.bits = m_depth.data();
        m_ds.width = width;
        m_ds.height = height;
        m_ds.format = depthFormat;
    }

    // States not set below stay zero, so blending, alpha test and fog start switched off.
    std::memset(m_rs, 0, sizeof m_rs);
    m_rs[D3DRS_ZENABLE] = m_ds.bits ? TRUE : FALSE;
    m_rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    m_rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    m_rs[D3DRS_ZWRITEENABLE] = TRUE;
    m_rs[D3DRS_LASTPIXEL] = TRUE;
    m_rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    m_rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    // Triangles that wind counter-clockwise on screen are dropped; a test that draws both windings
    // has to select D3DCULL_NONE.
    m_rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    m_rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    m_rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    m_rs[D3DRS_DITHERENABLE] = FALSE;
    m_rs[D3DRS_LIGHTING] = TRUE;
    m_rs[D3DRS_COLORVERTEX] = TRUE;
    m_rs[D3DRS_LOCALVIEWER] = TRUE;
    m_rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    m_rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    m_rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    m_rs[D3DRS_COLORWRITEENABLE] = 0xF;
    m_rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    m_rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    m_rs[D3DRS_CLIPPING] = TRUE;
    for (int s = 0; s < d3d8ref::kStageCount; ++s) {
        DWORD* t = m_ts[s];
        // The size comes from the array row, since t is only a pointer.
        std::memset(t, 0, sizeof m_ts[s]);
        // Stage 0 alone is active; a disabled stage ends the texture cascade.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
    m_state.renderStates = m_rs;
    m_state.stageStates[0] = m_ts[0];
    m_state.stageStates[1] = m_ts[1];
    m_state.world = m_state.view = m_state.projection = Identity();
    m_state.material = D3DMATERIAL8{};
    m_state.viewport = D3DVIEWPORT8{0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0.f, 1.f};
    m_state.renderTarget = &m_rt;
    m_state.depthStencil = m_ds.bits ? &m_ds : nullptr;
}

// Depth is requested only when a buffer exists, as Direct3D rejects a depth clear without one.
// Stencil is not requested.
HRESULT TestTarget::Clear(D3DCOLOR color, float z)
{
    DWORD flags = D3DCLEAR_TARGET | (m_ds.bits ? D3DCLEAR_ZBUFFER : 0);
    return m_pipeline.Clear(m_state, 0, nullptr, flags, color, z, 0);
}

// count is in primitives, not vertices: a list of 3 triangles without indices needs 9 vertices.
HRESULT TestTarget::Draw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, DWORD fvf,
                         UINT vertexCount, const void* indices, bool indices32)
{
    d3d8ref::DrawCall call;
    call.type = type;
    call.primitiveCount = count;
    call.vertices = static_cast<const uint8_t*>(vertices);
    call.stride = stride;
    call.fvf = fvf;
    call.vertexCount = vertexCount;
    call.indices = indices;
    call.indices32 = indices32;
    return m_pipeline.Draw(m_state, call);
}

// Coordinates are not checked, so they must lie inside the target.
uint32_t TestTarget::Pixel(int x, int y) const
{
    const int bpp = d3d8ref::ColorBytesPerPixel(m_rt.format);
    return d3d8ref::DecodeColor(m_rt.format, m_rt.bits + static_cast<size_t>(y) * m_rt.pitch + x * bpp);
}

// The constructor zeroed the padding and nothing here resets it, so a nonzero byte reveals a stray
// write by any earlier clear or draw.
bool TestTarget::RowPaddingUntouched() const
{
    const int used = m_width * d3d8ref::ColorBytesPerPixel(m_rt.format);
    for (int y = 0; y < m_height; ++y)
        for (int b = used; b < m_rt.pitch; ++b)
            if (m_color[static_cast<size_t>(y) * m_rt.pitch + b] != 0) return false;
    if (m_ds.bits) {
        d3d8ref::DepthLayout layout;
        d3d8ref::GetDepthLayout(m_ds.format, &layout);
        const int depthUsed = m_width * layout.bytes;
        for (int y = 0; y < m_height; ++y)
            for (int b = depthUsed; b < m_ds.pitch; ++b)
                if (m_depth[static_cast<size_t>(y) * m_ds.pitch + b] != 0) return false;
    }
    return true;
}

// Needs a depth buffer. Two-byte values are widened; for D24S8 the result includes the stencil
// bits.
uint32_t TestTarget::DepthAt(int x, int y) const
{
    d3d8ref::DepthLayout layout;
    d3d8ref::GetDepthLayout(m_ds.format, &layout);
    const uint8_t* p = m_ds.bits + static_cast<size_t>(y) * m_ds.pitch + x * layout.bytes;
    if (layout.bytes == 2) return *reinterpret_cast<const uint16_t*>(p);
    return *reinterpret_cast<const uint32_t*>(p);
}

// The whole ARGB value is compared, so background must carry the alpha that Pixel returns, such as
// 0xFF000000 for cleared black.
std::vector<bool> TestTarget::Coverage(uint32_t background) const
{
    std::vector<bool> mask(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) mask[static_cast<size_t>(y) * m_width + x] = Pixel(x, y) != background;
    return mask;
}

// Four spare bytes follow each row: an 8-pixel A4R4G4B4 row uses 16 bytes of a 20-byte pitch, so
// fill it through Row.
TestTexture::TestTexture(int width, int height, D3DFORMAT format)
{
    m_level.width = width;
    m_level.height = height;
    m_level.pitch = width * d3d8ref::ColorBytesPerPixel(format) + 4;
    m_level.format = format;
    m_bits.assign(static_cast<size_t>(m_level.pitch) * height, 0);
    m_level.bits = m_bits.data();
    m_texture.levels = &m_level;
    m_texture.levelCount = 1;
}

}  // namespace reftest
