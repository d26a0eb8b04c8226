// The hardware device type: present when an OpenGL context can be made; caps that say
// what the OpenGL backend really does.
#include <algorithm>
#include <memory>

#include "../device_caps.h"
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
        // The runtime's surfaces stop at kMaxSurfaceSide whatever OpenGL could take.
        const DWORD side = static_cast<DWORD>(
            std::min<int>(GlAvailable() ? GlContextInfo().maxTextureSize : 0, static_cast<int>(d3d8::kMaxSurfaceSide)));
        d3d8::FillSharedCaps(D3DDEVTYPE_HAL, adapter, side, caps);
        // What OpenGL's fixed blend and our GLSL stage add to the shared set.
        caps->DevCaps |= D3DDEVCAPS_TEXTUREVIDEOMEMORY;
        caps->PrimitiveMiscCaps |= D3DPMISCCAPS_BLENDOP;
        const DWORD blends = D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;
        caps->SrcBlendCaps |= blends;
        caps->DestBlendCaps |= blends;
        caps->TextureAddressCaps |= D3DPTADDRESSCAPS_MIRRORONCE;
        caps->TextureOpCaps |= D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM;
        caps->MaxActiveLights = kMaxLights;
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
