// The D3DX fake device (in-memory buffers) that also records the state and draw calls the
// scene draws with, in order.
#pragma once

#include "../../platform/d3dx8/FakeDevice.h"

#include <cstring>
#include <string>
#include <vector>

namespace scene_test {

struct RenderStateCall {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// The vertices are copied during the call, because user-memory draws read from the caller's
// storage, which may be gone by the time a test looks.
struct PrimitiveUpCall {
    D3DPRIMITIVETYPE type;
    UINT count;
    UINT stride;
    std::vector<float> floats;  // count * 2 line vertices of three floats for line lists
};

// Every override logs its name in the inherited `calls`, which keeps the order across kinds of
// call, and its arguments in a vector of its own kind.
class RecordingDevice : public fake::Device {
public:
    std::vector<D3DMATRIX> worldTransforms;
    std::vector<RenderStateCall> renderStates;
    std::vector<D3DMATERIAL8> materials;
    std::vector<IDirect3DBaseTexture8*> textures;
    std::vector<PrimitiveUpCall> primitivesUp;

    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override
    {
        calls.push_back("SetTransform");
        // View and projection transforms leave just their name in `calls`.
        if (State == D3DTS_WORLD)
            worldTransforms.push_back(*pMatrix);
        return S_OK;
    }
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override
    {
        calls.push_back("SetRenderState");
        renderStates.push_back({State, Value});
        return S_OK;
    }
    STDMETHOD(SetMaterial)(CONST D3DMATERIAL8* pMaterial) override
    {
        calls.push_back("SetMaterial");
        materials.push_back(*pMaterial);
        return S_OK;
    }
    STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture8* pTexture) override
    {
        calls.push_back("SetTexture");
        // Only the first stage is kept. A null, which unbinds the texture, is recorded too, and no
        // reference is taken.
        if (Stage == 0)
            textures.push_back(pTexture);
        return S_OK;
    }
    STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pData,
                               UINT Stride) override
    {
        calls.push_back("DrawPrimitiveUP");
        PrimitiveUpCall call{PrimitiveType, PrimitiveCount, Stride, {}};
        // Only this layout is known to be plain positions: one line gives 1 * 2 * 3 = 6 floats.
        // Other draws keep an empty `floats`.
        if (PrimitiveType == D3DPT_LINELIST && Stride == 12) {
            const float* p = static_cast<const float*>(pData);
            call.floats.assign(p, p + PrimitiveCount * 2 * 3);
        }
        primitivesUp.push_back(call);
        return S_OK;
    }

    // Clears the inherited logs together with the ones here, so that a test can set up first and
    // then check just what follows.
    void Forget()
    {
        calls.clear();
        draws.clear();
        worldTransforms.clear();
        renderStates.clear();
        materials.clear();
        textures.clear();
        primitivesUp.clear();
    }

    // The value the last SetRenderState of a state wrote, or `missing`.
    DWORD LastState(D3DRENDERSTATETYPE state, DWORD missing = 0xDEADBEEF) const
    {
        // The scan runs to the end, so a later write replaces an earlier one. The default for
        // `missing` differs from 0, so a state set to 0 can be told from one not set.
        DWORD value = missing;
        for (const RenderStateCall& c : renderStates)
            if (c.state == state)
                value = c.value;
        return value;
    }
};

}  // namespace scene_test
