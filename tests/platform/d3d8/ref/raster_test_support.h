// A render target, depth buffer and device state with the platform's defaults, drawn
// into through the reference pipeline directly.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pipeline.h"

namespace reftest {

// The reference device's thread count while the object lives.
class ThreadCount {
public:
    explicit ThreadCount(const char* threads) { setenv("D3D8_REF_THREADS", threads, 1); }
    ~ThreadCount() { unsetenv("D3D8_REF_THREADS"); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;
};

// The font's vertex: pre-transformed position, colour, one coordinate pair.
struct TLVertex {
    float x, y, z, rhw;
    DWORD color;
    float u, v;
};
constexpr DWORD kTLVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};
constexpr DWORD kLitVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct ColorVertex {
    float x, y, z;
    DWORD color;
};
constexpr DWORD kColorVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

D3DMATRIX Identity();
D3DMATRIX Translation(float x, float y, float z);
D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
D3DMATRIX LookAtLH(const D3DVECTOR& eye, const D3DVECTOR& at, const D3DVECTOR& up);

class TestTarget {
public:
    TestTarget(int width, int height, D3DFORMAT colorFormat = D3DFMT_X8R8G8B8,
               D3DFORMAT depthFormat = D3DFMT_D24S8);

    d3d8ref::DrawState& State() { return m_state; }
    d3d8ref::Pipeline& Pipe() { return m_pipeline; }
    DWORD& RenderState(D3DRENDERSTATETYPE s) { return m_rs[s]; }
    DWORD& StageState(int stage, D3DTEXTURESTAGESTATETYPE s) { return m_ts[stage][s]; }
    void SetTexture(const d3d8ref::Texture* t) { m_state.textures[0] = t; }

    HRESULT Clear(D3DCOLOR color, float z = 1.f);
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT count, const void* vertices, UINT stride, DWORD fvf,
                 UINT vertexCount, const void* indices = nullptr, bool indices32 = false);
    template <class V>
    HRESULT DrawUP(D3DPRIMITIVETYPE type, UINT count, const std::vector<V>& v, DWORD fvf)
    {
        return Draw(type, count, v.data(), sizeof(V), fvf, static_cast<UINT>(v.size()));
    }

    uint32_t Pixel(int x, int y) const;  // ARGB
    // Bytes past each row's pixels, inside the pitch; drawing must never touch them.
    bool RowPaddingUntouched() const;
    uint32_t DepthAt(int x, int y) const;  // raw stored bits
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Pixels whose colour differs from `background`, as a width*height mask.
    std::vector<bool> Coverage(uint32_t background) const;

private:
    int m_width, m_height;
    std::vector<uint8_t> m_color, m_depth;
    d3d8ref::Surface m_rt, m_ds;
    DWORD m_rs[d3d8ref::kRenderStateCount];
    DWORD m_ts[d3d8ref::kStageCount][d3d8ref::kStageStateCount];
    d3d8ref::DrawState m_state;
    d3d8ref::Pipeline m_pipeline;
};

// A texture of one level that owns its pixels.
class TestTexture {
public:
    TestTexture(int width, int height, D3DFORMAT format);
    uint8_t* Row(int y) { return m_bits.data() + static_cast<size_t>(y) * m_level.pitch; }
    const d3d8ref::Texture* Get() const { return &m_texture; }

private:
    std::vector<uint8_t> m_bits;
    d3d8ref::Surface m_level;
    d3d8ref::Texture m_texture;
};

inline int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

}  // namespace reftest
