/*
 * Creates small windowed Direct3D 8 devices, draws fixed scenes on them and returns the pixels, so
 * that tests can compare device types. A Rig owns the window, the interface and the device, and
 * hands back a tightly packed image, either by locking the back buffer or by reading the window
 * after Present. Each scene opens with Begin, sets the states it needs, draws from memory with the
 * UP calls and closes with EndScene, leaving Present to the caller. Scenes do not restore the
 * states they change, so each expects a fresh device.
 */
#include "hal_test_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform_services.h"

namespace haltest {
namespace {

HWND MakeWindow()
{
    static bool s_registered = false;
    if (!s_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "HalTest";
        RegisterClassA(&wc);
        s_registered = true;
    }
    // AdjustWindowRect adds the frame and title bar, so that the client area, not the whole
    // window, measures kWidth by kHeight, which Presented requires.
    RECT r = {0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, "HalTest", "hal test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.f;
    return m;
}

// Left-handed projection for row vectors. _34 copies view z into w, and _33 and _43 map depth so
// that z = zn gives 0 and z = zf gives zf / zf = 1 after the division by w. It needs 0 < zn < zf
// and fovY in radians.
D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf)
{
    D3DMATRIX m = {};
    const float ys = 1.f / std::tan(fovY * 0.5f), xs = ys / aspect;
    m._11 = xs;
    m._22 = ys;
    m._33 = zf / (zf - zn);
    m._34 = 1.f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// Left-handed look-at from `eye` towards `at` with +y up.
D3DMATRIX LookAt(const float eye[3], const float at[3])
{
    // The eye must not coincide with the target or lie straight above or below it, because one of
    // the two lengths divided by would be zero.
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    float len = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float& c : z) c /= len;
    float x[3] = {z[2], 0.f, -z[0]};  // up x z with up = (0, 1, 0)
    len = std::sqrt(x[0] * x[0] + x[2] * x[2]);
    x[0] /= len;
    x[2] /= len;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    D3DMATRIX m = Identity();
    // Vectors are rows, so the axes fill the columns and the fourth row moves the eye to the
    // origin. For eye (0, 0.5, -3) and target (0, 0, 0), z is (0, -0.164, 0.986) and _43 comes out
    // as 3.04, the distance, so the target sits straight ahead.
    m._11 = x[0]; m._21 = x[1]; m._31 = x[2];
    m._12 = y[0]; m._22 = y[1]; m._32 = y[2];
    m._13 = z[0]; m._23 = z[1]; m._33 = z[2];
    m._41 = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
    m._42 = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
    m._43 = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
    return m;
}

D3DCOLORVALUE Value(float r, float g, float b, float a = 1.f) { return D3DCOLORVALUE{r, g, b, a}; }

// Resets the world transform too, so a scene that moves its geometry must do so after this call,
// as BlendedHeightField does.
void Camera(IDirect3DDevice8* d, const float eye[3], const float at[3])
{
    D3DMATRIX world = Identity(), view = LookAt(eye, at),
              proj = Perspective(0.9f, static_cast<float>(kWidth) / kHeight, 0.5f, 50.f);
    d->SetTransform(D3DTS_WORLD, &world);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
}

void Lights(IDirect3DDevice8* d)
{
    D3DLIGHT8 sun = {};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = Value(0.9f, 0.85f, 0.8f);
    sun.Specular = Value(1.f, 1.f, 1.f);
    sun.Direction = {-0.4f, -0.8f, 0.5f};
    d->SetLight(0, &sun);
    d->LightEnable(0, TRUE);
    D3DLIGHT8 lamp = {};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = Value(0.2f, 0.3f, 0.9f);
    lamp.Ambient = Value(0.05f, 0.05f, 0.05f);
    lamp.Position = {2.f, 1.f, -2.f};
    lamp.Range = 10.f;
    // The lamp fades as 1 / (0.5 + 0.2 * distance): the factor is 1 at 2.5 units, 0.4 at the range
    // of 10, and beyond that the lamp adds nothing.
    lamp.Attenuation0 = 0.5f;
    lamp.Attenuation1 = 0.2f;
    d->SetLight(1, &lamp);
    d->LightEnable(1, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
}

// Here and in the vertex types below, the fields stand in the order fixed by the FVF flags:
// position, normal, diffuse colour, texture coordinates. The structs are passed as raw memory, so
// a struct and its constant must change together.
struct LitVertex {
    float x, y, z, nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct ColoredLitVertex {
    float x, y, z, nx, ny, nz;
    DWORD color;
};
constexpr DWORD kColoredLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

struct ScreenVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColoredVertex {
    float x, y, z;
    DWORD color;
};
constexpr DWORD kColoredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Each scene pairs this with its own EndScene. The conformance test takes the top left pixel as
// the background when it counts drawn pixels, so a scene should leave that corner uncovered.
void Begin(IDirect3DDevice8* d, D3DCOLOR background)
{
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.f, 0);
    d->BeginScene();
}

void LitSphere(IDirect3DDevice8* d)
{
    Begin(d, 0xFF103040);
    const float eye[3] = {0.f, 0.5f, -3.f}, at[3] = {0.f, 0.f, 0.f};
    Camera(d, eye, at);
    Lights(d);
    D3DMATERIAL8 m = {};
    m.Diffuse = Value(0.9f, 0.5f, 0.3f);
    m.Ambient = Value(1.f, 1.f, 1.f);
    m.Specular = Value(0.8f, 0.8f, 0.8f);
    m.Power = 12.f;
    d->SetMaterial(&m);
    d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    const int rings = 16, segments = 24;
    std::vector<LitVertex> v;
    std::vector<WORD> idx;
    for (int r = 0; r <= rings; ++r) {
        const float theta = 3.14159265f * r / rings;
        // Both loops include their end value, giving 17 * 25 = 425 vertices. The column at 2 pi
        // repeats the one at 0, so the indices need no wrap-around.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2.f * 3.14159265f * s / segments;
            const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
            // On a unit sphere around the origin the position is also the outward normal.
            v.push_back({nx, ny, nz, nx, ny, nz});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // b lies one ring below a: r = 1, s = 2 gives a = 27 and b = 52, hence the triangles
            // 27, 28, 52 and 28, 53, 52. At the poles one triangle of each pair collapses to no
            // area.
            const WORD a = static_cast<WORD>(r * (segments + 1) + s), b = static_cast<WORD>(a + segments + 1);
            // Clockwise seen from outside, the platform's front faces.
            const WORD tri[6] = {a, static_cast<WORD>(a + 1), b, static_cast<WORD>(a + 1), static_cast<WORD>(b + 1), b};
            idx.insert(idx.end(), tri, tri + 6);
        }
    d->SetVertexShader(kLitFvf);
    d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(v.size()), static_cast<UINT>(idx.size() / 3),
                              idx.data(), D3DFMT_INDEX16, v.data(), sizeof(LitVertex));
    d->EndScene();
}

// Returns (n + 1) * (n + 1) vertices and appends to the indices without clearing them. Indices are
// 16 bits wide, so n must not exceed 255.
std::vector<ColoredLitVertex> HeightField(int n, std::vector<WORD>* indices)
{
    std::vector<ColoredLitVertex> v;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float fx = (x - n / 2.f) * 0.5f, fz = (z - n / 2.f) * 0.5f;
            const float h = 0.4f * std::sin(fx * 1.3f) * std::cos(fz * 0.9f);
            const float dx = 0.4f * 1.3f * std::cos(fx * 1.3f) * std::cos(fz * 0.9f);
            const float dz = -0.4f * 0.9f * std::sin(fx * 1.3f) * std::sin(fz * 0.9f);
            // The normal of a surface y = h(x, z) is (-dh/dx, 1, -dh/dz) scaled to unit length. dx
            // and dz are the exact slopes of h, so they must be derived again if the formula for h
            // changes.
            float nx = -dx, ny = 1.f, nz = -dz;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len; ny /= len; nz /= len;
            // h stays within -0.4 to 0.4, so green runs from 120 to 200 and fits its byte before
            // the shift.
            const DWORD green = static_cast<DWORD>(120 + 100 * (h + 0.4f));
            v.push_back({fx, h, fz, nx, ny, nz, 0xFF000000u | (60u << 16) | (green << 8) | 40u});
        }
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const WORD a = static_cast<WORD>(z * (n + 1) + x), b = static_cast<WORD>(a + n + 1);
            // With z pointing away from the viewer, a, b, a + 1 runs clockwise seen from above, so
            // the default culling keeps the top side.
            const WORD tri[6] = {a, b, static_cast<WORD>(a + 1), static_cast<WORD>(a + 1), b, static_cast<WORD>(b + 1)};
            indices->insert(indices->end(), tri, tri + 6);
        }
    return v;
}

void TerrainPass(IDirect3DDevice8* d, const std::vector<ColoredLitVertex>& v, const std::vector<WORD>& idx)
{
    d->SetVertexShader(kColoredLitFvf);
    d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(v.size()), static_cast<UINT>(idx.size() / 3),
                              idx.data(), D3DFMT_INDEX16, v.data(), sizeof(ColoredLitVertex));
}

void BlendedHeightField(IDirect3DDevice8* d)
{
    Begin(d, 0xFF406080);
    const float eye[3] = {0.5f, 3.f, -5.f}, at[3] = {0.f, 0.f, 0.f};
    Camera(d, eye, at);
    Lights(d);
    D3DMATERIAL8 m = {};
    m.Diffuse = Value(1.f, 1.f, 1.f, 0.5f);
    m.Ambient = Value(1.f, 1.f, 1.f);
    d->SetMaterial(&m);
    std::vector<WORD> idx;
    const std::vector<ColoredLitVertex> v = HeightField(16, &idx);
    // Lighting takes the diffuse colour from the vertices here, so the material's own diffuse
    // value counts only once the second pass switches the source.
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    TerrainPass(d, v, idx);
    // A lifted, half-transparent copy over it with the material's colour.
    D3DMATRIX lifted = Identity();
    lifted._42 = 0.3f;
    lifted._11 = 0.8f;
    d->SetTransform(D3DTS_WORLD, &lifted);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    m.Diffuse = Value(0.9f, 0.3f, 0.2f, 0.5f);
    d->SetMaterial(&m);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The copy is still tested against the opaque surface drawn before it, but writes no depth, so
    // its own triangles cannot hide one another.
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    TerrainPass(d, v, idx);
    d->EndScene();
}

void WireframeHeightField(IDirect3DDevice8* d)
{
    Begin(d, 0xFF000000);
    const float eye[3] = {0.5f, 3.f, -5.f}, at[3] = {0.f, 0.f, 0.f};
    Camera(d, eye, at);
    Lights(d);
    D3DMATERIAL8 m = {};
    m.Diffuse = Value(1.f, 1.f, 1.f);
    m.Ambient = Value(1.f, 1.f, 1.f);
    d->SetMaterial(&m);
    std::vector<WORD> idx;
    const std::vector<ColoredLitVertex> v = HeightField(8, &idx);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    TerrainPass(d, v, idx);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    // The lines lie in the planes of the filled triangles already drawn, so equal depths have to
    // pass or much of the overlay would be lost.
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    std::vector<ColoredLitVertex> white = v;
    for (ColoredLitVertex& w : white) w.color = 0xFFFFFFFF;
    TerrainPass(d, white, idx);
    d->EndScene();
}

// A 32 x 32 A4R4G4B4 "glyph sheet": white texels whose alpha draws rings.
IDirect3DTexture8* GlyphTexture(IDirect3DDevice8* d)
{
    IDirect3DTexture8* texture = nullptr;
    // The caller receives a reference and has to release it. Null means that creation failed; if
    // only the lock fails, the texture comes back unfilled.
    if (FAILED(d->CreateTexture(32, 32, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture))) return nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < 32; ++y) {
            WORD* row = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (int x = 0; x < 32; ++x) {
                // The remainders split the sheet into four equal 16 x 16 cells, with offsets from
                // -8 to 7 around each centre.
                const int dx = x % 16 - 8, dy = y % 16 - 8;
                const int r2 = dx * dx + dy * dy;
                // Squared distances of 10 to 39 form an opaque ring, smaller ones a faint disc,
                // and the rest is transparent. At x = 4, y = 8 the offsets are -4 and 0, so r2 is
                // 16 and alpha is 0xF.
                const WORD alpha = (r2 > 9 && r2 < 40) ? 0xF : (r2 <= 9 ? 0x4 : 0x0);
                row[x] = static_cast<WORD>(alpha << 12 | 0x0FFF);
            }
        }
        texture->UnlockRect(0);
    }
    return texture;
}

void FontQuads(IDirect3DDevice8* d)
{
    Begin(d, 0xFF302820);
    IDirect3DTexture8* glyphs = GlyphTexture(d);
    d->SetTexture(0, glyphs);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 0x08);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    std::vector<ScreenVertex> v;
    const DWORD colors[3] = {0xFFFFFFFF, 0xFFFFFF40, 0xC040FF40};
    // The sides of 16, 24 and 32 pixels show a 16-texel cell at 1, 1.5 and 2 times its size. Quad
    // 2 spans x from 55.5 to 87.5 and overlaps quad 3, which starts at 80.5, so with depth off the
    // drawing order affects the blend.
    for (int q = 0; q < 12; ++q) {
        // Half a pixel up and left, as the shell's font places glyphs so texels land on pixels.
        const float x = 5.5f + (q % 6) * 25.f, y = 9.5f + (q / 6) * 50.f, s = 16.f + (q % 3) * 8.f;
        const float u0 = (q % 2) * 0.5f, v0 = ((q / 2) % 2) * 0.5f;
        const DWORD c = colors[q % 3];
        const ScreenVertex a = {x, y, 0.5f, 1.f, c, u0, v0}, b = {x + s, y, 0.5f, 1.f, c, u0 + 0.5f, v0},
                           e = {x, y + s, 0.5f, 1.f, c, u0, v0 + 0.5f}, f = {x + s, y + s, 0.5f, 1.f, c, u0 + 0.5f, v0 + 0.5f};
        const ScreenVertex quad[6] = {a, b, e, b, f, e};
        v.insert(v.end(), quad, quad + 6);
    }
    d->SetVertexShader(kScreenFvf);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(ScreenVertex));
    d->SetTexture(0, nullptr);
    if (glyphs) glyphs->Release();
    d->EndScene();
}

void Lines(IDirect3DDevice8* d)
{
    Begin(d, 0xFF000010);
    const float eye[3] = {0.f, 2.f, -4.f}, at[3] = {0.f, 0.f, 0.f};
    Camera(d, eye, at);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    std::vector<ColoredVertex> v;
    // Eleven lines in each direction, 0.4 apart from -2 to 2. Their ends differ in colour, so
    // interpolation along a line is compared too.
    for (int i = -5; i <= 5; ++i) {
        const float f = static_cast<float>(i) * 0.4f;
        v.push_back({f, 0.f, -2.f, 0xFFFF4040});
        v.push_back({f, 0.f, 2.f, 0xFF40FF40});
        v.push_back({-2.f, 0.f, f, 0xFF4040FF});
        v.push_back({2.f, 0.f, f, 0xFFFFFF40});
    }
    // Debug crosses standing on the grid.
    for (int i = 0; i < 4; ++i) {
        const float x = -1.5f + i, z = 0.5f * i - 0.75f;
        v.push_back({x, 0.f, z, 0xFFFFFFFF});
        v.push_back({x, 1.f, z, 0xFFFF00FF});
    }
    d->SetVertexShader(kColoredFvf);
    d->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(v.size() / 2), v.data(), sizeof(ColoredVertex));
    d->EndScene();
}

}  // namespace

Rig::Rig(D3DDEVTYPE type, DWORD behavior, D3DMULTISAMPLE_TYPE multiSample)
{
    window = MakeWindow();
    SetForegroundWindow(window);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return;
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.MultiSampleType = multiSample;
    // Direct3D 8 does not allow a multisampled back buffer to be lockable, so BackBuffer serves
    // single-sampled rigs and multisampled ones are read through Presented.
    p.Flags = multiSample == D3DMULTISAMPLE_NONE ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    created = d3d->CreateDevice(0, type, window, behavior, &p, &device);
    if (FAILED(created)) device = nullptr;
}

Rig::~Rig()
{
    // The device goes before the interface that created it, and the window last, since the device
    // presents into it. Each check covers a constructor that stopped early.
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) DestroyWindow(window);
}

std::vector<uint32_t> Rig::BackBuffer() const
{
    std::vector<uint32_t> out;
    IDirect3DSurface8* back = nullptr;
    if (!device || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) return out;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        out.resize(static_cast<size_t>(kWidth) * kHeight);
        // Rows are copied one by one because Pitch may exceed kWidth * 4 bytes, while the returned
        // image has no padding.
        for (UINT y = 0; y < kHeight; ++y)
            std::memcpy(&out[y * kWidth], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
        back->UnlockRect();
    }
    back->Release();
    return out;
}

// Presents first and then copies the window's client area. An empty result means that Present
// failed, the window's pixels could not be had, or the client area is too small or reaches outside
// the target; these checks keep the copy below within bounds.
std::vector<uint32_t> Rig::Presented() const
{
    std::vector<uint32_t> out;
    win32::PixelTarget target;
    RECT client;
    if (!device || FAILED(device->Present(nullptr, nullptr, nullptr, nullptr)) ||
        !win32::GetWindowPixels(window, true, &target, &client) || client.left < 0 || client.top < 0 ||
        client.right - client.left < static_cast<LONG>(kWidth) || client.bottom - client.top < static_cast<LONG>(kHeight) ||
        client.left + static_cast<LONG>(kWidth) > target.width || client.top + static_cast<LONG>(kHeight) > target.height) {
        return out;
    }
    out.resize(static_cast<size_t>(kWidth) * kHeight);
    for (UINT y = 0; y < kHeight; ++y)
        std::memcpy(&out[y * kWidth], target.pixels + static_cast<size_t>(client.top + static_cast<LONG>(y)) * target.pitch + client.left,
                    kWidth * 4);
    return out;
}

// More than a query: it sets D3D8_HAL to 1 for the process and leaves it so. That happens before
// Direct3DCreate8, so that the new interface is created under this value.
bool HalAvailable()
{
    setenv("D3D8_HAL", "1", 1);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DCAPS8 caps;
    const bool ok = SUCCEEDED(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
    d3d->Release();
    return ok;
}

// The static list lives until the program ends, so the conformance test may keep a pointer to an
// element. It finds scenes by name, so a renamed scene must be renamed there too.
const std::vector<Scene>& ConformanceScenes()
{
    static const std::vector<Scene> s_scenes = {
        {"lit sphere", LitSphere},
        {"blended height field", BlendedHeightField},
        {"wireframe height field", WireframeHeightField},
        {"font quads", FontQuads},
        {"lines", Lines},
    };
    return s_scenes;
}

// Counts a pixel once, by its worst channel: 0x102030 against 0x102A30 differs by 10 in green and
// exceeds a tolerance of 8. The top byte is ignored. Surplus pixels of a longer image are not
// compared, so callers must check the sizes themselves.
Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance)
{
    Difference d;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a[i] >> shift) & 0xFF), cb = static_cast<int>((b[i] >> shift) & 0xFF);
            worst = std::max(worst, std::abs(ca - cb));
        }
        d.largest = std::max(d.largest, worst);
        if (worst > tolerance) ++d.overTolerance;
    }
    return d;
}

}  // namespace haltest
