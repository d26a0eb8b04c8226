// The hardware device type: present when an OpenGL context can be made; caps that say
// what the OpenGL backend really does.
#include <algorithm>
#include <memory>

#include "../device_type.h"
#include "../formats.h"
#include "../surface.h"
#include "gl_backend.h"
#include "gl_context.h"
#include "gl_formats.h"

namespace d3d8hal {
namespace {

class HalDeviceType final : public d3d8::DeviceType {
public:
    D3DDEVTYPE Type() const override { return D3DDEVTYPE_HAL; }
    bool Available() const override { return GlAvailable(); }
    const char* AdapterDescription() const override
    {
        return GlAvailable() ? GlContextInfo().renderer.c_str() : nullptr;
    }

    void FillCaps(UINT adapter, D3DCAPS8* caps) const override
    {
        *caps = {};
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->AdapterOrdinal = adapter;
        caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_DYNAMICTEXTURES;
        caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
        caps->CursorCaps = D3DCURSORCAPS_COLOR;
        caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                        D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                        D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                        D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
        caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                                  D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
        caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_COLORPERSPECTIVE;
        const DWORD allCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                                  D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                                  D3DPCMPCAPS_ALWAYS;
        caps->ZCmpCaps = allCompares;
        caps->AlphaCmpCaps = allCompares;
        const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                             D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                             D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                             D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA |
                             D3DPBLENDCAPS_BOTHINVSRCALPHA;
        caps->SrcBlendCaps = blends;
        caps->DestBlendCaps = blends;
        caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                          D3DPSHADECAPS_ALPHAGOURAUDBLEND;
        caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
        caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                                  D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
        caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                                   D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                                   D3DPTADDRESSCAPS_MIRRORONCE;
        caps->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
        // The runtime's surfaces stop at kMaxSurfaceSide whatever OpenGL could take.
        const DWORD side = static_cast<DWORD>(
            std::min<int>(GlAvailable() ? GlContextInfo().maxTextureSize : 0, static_cast<int>(d3d8::kMaxSurfaceSide)));
        caps->MaxTextureWidth = side;
        caps->MaxTextureHeight = side;
        caps->MaxTextureRepeat = 8192;
        caps->MaxTextureAspectRatio = side;
        caps->MaxAnisotropy = 1;
        caps->MaxVertexW = 1.0e10f;
        caps->GuardBandLeft = -32768.0f;
        caps->GuardBandTop = -32768.0f;
        caps->GuardBandRight = 32767.0f;
        caps->GuardBandBottom = 32767.0f;
        caps->FVFCaps = 8;
        caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                              D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                              D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                              D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                              D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                              D3DTEXOPCAPS_BLENDTEXTUREALPHAPM | D3DTEXOPCAPS_BLENDCURRENTALPHA;
        caps->MaxTextureBlendStages = 1;
        caps->MaxSimultaneousTextures = 1;
        caps->VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                     D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
        caps->MaxActiveLights = kMaxLights;
        caps->MaxUserClipPlanes = 0;
        caps->MaxVertexBlendMatrices = 1;
        caps->MaxVertexBlendMatrixIndex = 0;
        caps->MaxPointSize = 1.0f;
        caps->MaxPrimitiveCount = 0x000FFFFF;
        caps->MaxVertexIndex = 0x00FFFFFF;
        caps->MaxStreams = 16;
        caps->MaxStreamStride = 256;
        // Applications take hardware vertex processing only from vertex shader 1.0 up; our
        // runtime declines CreateVertexShader itself, FVF processing runs in the GPU program.
        caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
        caps->MaxVertexShaderConst = 96;
        caps->PixelShaderVersion = 0;
        caps->MaxPixelShaderValue = 0.0f;
    }

    bool CanRenderTo(D3DFORMAT format) const override
    {
        GlFormat f;
        return d3d8::IsColorFormat(format) && TargetFormat(format, &f);
    }
    bool CanSample(D3DFORMAT format) const override
    {
        GlFormat f;
        return d3d8::IsStorableColorFormat(format) && TextureFormat(format, &f);
    }
    bool CanDepthTest(D3DFORMAT format) const override
    {
        GlFormat f;
        return d3d8::IsDepthStencilFormat(format) && DepthFormat(format, &f);
    }
    // The counts the context lists for the format's storage; the surface's memory holds
    // the resolved image.
    bool SupportsMultiSample(D3DFORMAT format, BOOL, D3DMULTISAMPLE_TYPE type) const override
    {
        GlFormat f;
        const bool known = (d3d8::IsColorFormat(format) && TargetFormat(format, &f)) ||
                           (d3d8::IsDepthStencilFormat(format) && DepthFormat(format, &f));
        return known && GlAvailable() && GlSupportsSamples(f.internalFormat, static_cast<int>(type));
    }
    std::unique_ptr<d3d8::Backend> CreateBackend() const override
    {
        auto backend = std::make_unique<GlBackend>();
        if (!backend->Init()) return nullptr;
        return backend;
    }
};

const HalDeviceType s_halDeviceType;

struct HalRegistration {
    HalRegistration() { d3d8::RegisterDeviceType(&s_halDeviceType); }
} s_halRegistration;

}  // namespace
}  // namespace d3d8hal
