// The reference device type: caps, formats, and a backend that hands each call to the
// software pipeline in ref/.
#include <algorithm>
#include <memory>
#include <vector>

#include "device_type.h"
#include "formats.h"
#include "ref/pipeline.h"
#include "surface.h"
#include "texture.h"

namespace d3d8 {
namespace {

d3d8ref::Surface ToRef(Surface* surface)
{
    d3d8ref::Surface out;
    if (!surface) return out;
    out.bits = surface->Bits();
    out.width = static_cast<int>(surface->Width());
    out.height = static_cast<int>(surface->Height());
    out.pitch = static_cast<int>(surface->Pitch());
    out.format = surface->Format();
    return out;
}

class RefBackend final : public Backend {
public:
    HRESULT Clear(const DeviceState& state, const DrawTargets& targets, DWORD rectCount, const D3DRECT* rects,
                  DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        Prepare(state, targets);
        return m_pipeline.Clear(m_draw, rectCount, rects, flags, color, z, stencil);
    }

    HRESULT Draw(const DeviceState& state, const DrawTargets& targets, const DrawRequest& request) override
    {
        Prepare(state, targets);
        d3d8ref::DrawCall call;
        call.type = request.type;
        call.primitiveCount = request.primitiveCount;
        call.vertices = request.vertices;
        call.stride = request.stride;
        call.fvf = request.fvf;
        call.vertexCount = request.vertexCount;
        call.indices = request.indices;
        call.indices32 = request.indices32;
        return m_pipeline.Draw(m_draw, call);
    }

private:
    // Fills m_draw from the device state; the scratch vectors only grow, so steady-state
    // draws allocate nothing.
    void Prepare(const DeviceState& state, const DrawTargets& targets)
    {
        static_assert(kRenderStateSlots <= d3d8ref::kRenderStateCount, "render state table too small");
        static_assert(kStageStateSlots <= d3d8ref::kStageStateCount, "stage state table too small");
        m_draw.renderStates = state.renderStates;
        for (int s = 0; s < d3d8ref::kStageCount; ++s) {
            m_draw.stageStates[s] = state.stageStates[s];
            m_draw.textures[s] = PrepareTexture(s, state.textures[s]);
        }
        m_draw.world = state.world[0];
        m_draw.view = state.view;
        m_draw.projection = state.projection;
        m_draw.material = state.material;
        m_lights.clear();
        for (const auto& entry : state.lights) {
            if (entry.second.enabled) m_lights.push_back(entry.second.light);
        }
        m_draw.lights = m_lights.data();
        m_draw.lightCount = static_cast<int>(m_lights.size());
        m_draw.viewport = state.viewport;
        m_target = ToRef(targets.renderTarget);
        m_depth = ToRef(targets.depthStencil);
        m_draw.renderTarget = targets.renderTarget ? &m_target : nullptr;
        m_draw.depthStencil = targets.depthStencil ? &m_depth : nullptr;
    }

    const d3d8ref::Texture* PrepareTexture(int stage, BaseTexture* texture)
    {
        if (!texture || texture->LevelCount() == 0) return nullptr;
        std::vector<d3d8ref::Surface>& levels = m_levels[stage];
        levels.resize(texture->LevelCount());
        for (UINT i = 0; i < texture->LevelCount(); ++i) levels[i] = ToRef(texture->Level(i));
        m_textures[stage].levels = levels.data();
        m_textures[stage].levelCount = static_cast<int>(levels.size());
        return &m_textures[stage];
    }

    d3d8ref::Pipeline m_pipeline;
    d3d8ref::DrawState m_draw;
    d3d8ref::Surface m_target;
    d3d8ref::Surface m_depth;
    d3d8ref::Texture m_textures[d3d8ref::kStageCount];
    std::vector<d3d8ref::Surface> m_levels[d3d8ref::kStageCount];
    std::vector<D3DLIGHT8> m_lights;
};

class RefDeviceType final : public DeviceType {
public:
    D3DDEVTYPE Type() const override { return D3DDEVTYPE_REF; }
    bool Available() const override { return true; }

    void FillCaps(UINT adapter, D3DCAPS8* caps) const override
    {
        *caps = {};
        caps->DeviceType = D3DDEVTYPE_REF;
        caps->AdapterOrdinal = adapter;
        caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
        caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
        caps->CursorCaps = D3DCURSORCAPS_COLOR;
        // Like the home platform's reference device, hardware T&L and the pure device are
        // reported; the software pipeline simulates them.
        caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                        D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                        D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                        D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
        caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                                  D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE;
        caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_COLORPERSPECTIVE;
        const DWORD allCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                                  D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                                  D3DPCMPCAPS_ALWAYS;
        caps->ZCmpCaps = allCompares;
        caps->AlphaCmpCaps = allCompares;
        const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                             D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                             D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                             D3DPBLENDCAPS_INVDESTCOLOR;
        caps->SrcBlendCaps = blends;
        caps->DestBlendCaps = blends;
        caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                          D3DPSHADECAPS_ALPHAGOURAUDBLEND;
        caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
        caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
        caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                                   D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
        caps->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
        caps->MaxTextureWidth = 4096;
        caps->MaxTextureHeight = 4096;
        caps->MaxTextureRepeat = 8192;
        caps->MaxTextureAspectRatio = 4096;
        caps->MaxAnisotropy = 1;
        caps->MaxVertexW = 1.0e10f;
        caps->GuardBandLeft = -32768.0f;
        caps->GuardBandTop = -32768.0f;
        caps->GuardBandRight = 32767.0f;
        caps->GuardBandBottom = 32767.0f;
        caps->FVFCaps = 8;  // texture coordinate sets per vertex
        // The pixel stage combines one texture stage (stage 1 only as disabled).
        caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                              D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                              D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_SUBTRACT |
                              D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                              D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDCURRENTALPHA;
        caps->MaxTextureBlendStages = 1;
        caps->MaxSimultaneousTextures = 1;
        caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                     D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
        caps->MaxActiveLights = 8;
        caps->MaxUserClipPlanes = 0;
        caps->MaxVertexBlendMatrices = 1;
        caps->MaxVertexBlendMatrixIndex = 0;
        caps->MaxPointSize = 1.0f;
        caps->MaxPrimitiveCount = 0x000FFFFF;
        caps->MaxVertexIndex = 0x00FFFFFF;
        caps->MaxStreams = 16;
        caps->MaxStreamStride = 256;
        // The home platform's reference device reports vertex shader 1.1, and applications
        // (the viewer among them) take hardware vertex processing only from 1.0 up. Our
        // runtime declines CreateVertexShader itself; FVF processing is complete.
        caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
        caps->MaxVertexShaderConst = 96;
        caps->PixelShaderVersion = 0;
        caps->MaxPixelShaderValue = 0.0f;
    }

    bool CanRenderTo(D3DFORMAT format) const override
    {
        return IsColorFormat(format) && d3d8ref::IsRenderTargetFormat(format);
    }
    bool CanSample(D3DFORMAT format) const override
    {
        return IsStorableColorFormat(format) && d3d8ref::IsTextureFormat(format);
    }
    bool CanDepthTest(D3DFORMAT format) const override
    {
        return IsDepthStencilFormat(format) && d3d8ref::IsDepthFormat(format);
    }
    bool SupportsMultiSample(D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) const override { return false; }
    std::unique_ptr<Backend> CreateBackend() const override { return std::make_unique<RefBackend>(); }
};

const RefDeviceType s_refDeviceType;

struct RefRegistration {
    RefRegistration() { RegisterDeviceType(&s_refDeviceType); }
} s_refRegistration;

}  // namespace
}  // namespace d3d8
