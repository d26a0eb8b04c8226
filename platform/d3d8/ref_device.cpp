// The reference device type: caps, formats, and a backend that hands each call to the
// software pipeline in ref/.
#include <algorithm>
#include <memory>
#include <vector>

#include "device_caps.h"
#include "device_type.h"
#include "formats.h"
#include "ref/pipeline.h"
#include "surface.h"
#include "texture.h"

namespace d3d8 {
namespace {

// Adapts the device layer's state and surfaces to the software pipeline and registers the result
// as a device type. Each clear or draw first rebuilds one shared draw description from the device
// state, then passes it to the pipeline, which is set to defer its work, so the calls that settle
// pixels flush it. The description points into scratch members of the backend, so it holds only
// until the next rebuild. Surfaces are described by their raw bits, size, pitch and format,
// without taking a reference, and a null surface gives a default description.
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
    // Draws are recorded and drawn together when something needs their pixels.
    RefBackend() { m_pipeline.SetDeferred(true); }

    // The surface argument is ignored: whichever surface is asked about, everything recorded so
    // far is drawn.
    void Resolve(Surface*) override { m_pipeline.Flush(); }
    void Forget(Surface*) override { m_pipeline.Flush(); }
    bool Submit(Surface*) override { return m_pipeline.Submit(); }
    void HoldWrites(void (*wait)(void*), void* context) override { m_pipeline.HoldWrites(wait, context); }
    bool CopyAside(std::function<void()> copy) override { return m_pipeline.RunAside(std::move(copy)); }
    void WaitAside() override { m_pipeline.WaitAside(); }

    HRESULT Clear(const DeviceState& state, const DrawTargets& targets, DWORD rectCount, const D3DRECT* rects,
                  DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        // Must come before the pipeline call, since m_draw still describes the previous call's
        // state and targets.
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
        // Only the first world matrix is passed on; any others in the device state don't reach the
        // pipeline.
        m_draw.world = state.world[0];
        m_draw.view = state.view;
        m_draw.projection = state.projection;
        m_draw.material = state.material;
        m_lights.clear();
        // Disabled lights are dropped and the rest packed, so a position here is not the
        // application's light index: with lights 0, 2 and 5 set and 2 disabled, two entries remain
        // and lightCount is 2.
        for (const auto& entry : state.lights) {
            if (entry.second.enabled) m_lights.push_back(entry.second.light);
        }
        // Taken after the loop because push_back may move the array as it grows.
        m_draw.lights = m_lights.data();
        m_draw.lightCount = static_cast<int>(m_lights.size());
        m_draw.viewport = state.viewport;
        m_target = ToRef(targets.renderTarget);
        m_depth = ToRef(targets.depthStencil);
        // Null comes from the device's targets, not from m_target, which is refilled even when
        // nothing is bound.
        m_draw.renderTarget = targets.renderTarget ? &m_target : nullptr;
        m_draw.depthStencil = targets.depthStencil ? &m_depth : nullptr;
    }

    // Describes the texture's levels in the stage's own scratch storage, so the same texture may
    // be bound to both stages without one overwriting the other. A missing texture, or one with no
    // levels, yields null.
    const d3d8ref::Texture* PrepareTexture(int stage, BaseTexture* texture)
    {
        if (!texture || texture->LevelCount() == 0) return nullptr;
        std::vector<d3d8ref::Surface>& levels = m_levels[stage];
        levels.resize(texture->LevelCount());
        for (UINT i = 0; i < texture->LevelCount(); ++i) levels[i] = ToRef(texture->Level(i));
        // Set again on each call, since the resize above may have moved the array.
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
        // Like the home platform's reference device, hardware T&L and the pure device are
        // reported; the software pipeline simulates them.
        FillSharedCaps(D3DDEVTYPE_REF, adapter, 4096, caps);
        // Or-ed in after the shared caps are filled, so the flags they set are kept.
        caps->DevCaps |= D3DDEVCAPS_TEXTURESYSTEMMEMORY;
    }

    bool CanRenderTo(D3DFORMAT format) const override
    {
        // Both sides must agree: the device layer's class of format and the pipeline's own support
        // for it.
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
    // Each backend owns its pipeline and scratch state, so backends share none of it.
    std::unique_ptr<Backend> CreateBackend() const override { return std::make_unique<RefBackend>(); }
};

const RefDeviceType s_refDeviceType;

struct RefRegistration {
    // Runs during static initialisation, so the type is registered without an explicit call. The
    // registered pointer stays valid because the object has static storage.
    RefRegistration() { RegisterDeviceType(&s_refDeviceType); }
} s_refRegistration;

}  // namespace
}  // namespace d3d8
