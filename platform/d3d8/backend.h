// The narrow interface between the runtime and a device type's drawing code.
//
// The runtime owns all state and memory (device_state.h, surface.h); a backend reads
// them during a call. REF draws in software into the surfaces' memory; a hardware
// backend may keep copies elsewhere and must leave the results in the surfaces' memory
// by the time Resolve returns.
#pragma once

#include <d3d8.h>

#include <functional>
#include <memory>

#include "device_state.h"

namespace d3d8 {

class Surface;

// What one Draw* call draws. Vertices start at vertex 0 of the call (stream start plus
// StartVertex, or plus BaseVertexIndex for indexed draws); vertexCount whole vertices are
// readable from there. Indices start at the call's first index.
struct DrawRequest {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    const BYTE* vertices = nullptr;
    UINT stride = 0;
    DWORD fvf = 0;
    UINT vertexCount = 0;
    const void* indices = nullptr;  // null for non-indexed draws
    bool indices32 = false;
};

// The surfaces a call draws into.
struct DrawTargets {
    Surface* renderTarget = nullptr;
    Surface* depthStencil = nullptr;  // may be null
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual HRESULT Clear(const DeviceState& state, const DrawTargets& targets, DWORD rectCount,
                          const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT Draw(const DeviceState& state, const DrawTargets& targets, const DrawRequest& request) = 0;
    // Before the runtime reads `surface` (Present, a lock, a copy).
    virtual void Resolve(Surface* surface) { (void)surface; }
    // Present: draws what `surface` is waiting for, true while that goes on in the
    // background. The runtime resolves `surface` before it reads the pixels.
    virtual bool Submit(Surface* surface)
    {
        Resolve(surface);
        return false;
    }
    // Until `wait` has been called, the backend writes no pixels; it calls it first, once.
    // The runtime holds writes while another thread still reads a back buffer. A null
    // `wait` lifts the hold.
    virtual void HoldWrites(void (*wait)(void* context), void* context)
    {
        (void)wait;
        (void)context;
    }
    // Runs `copy` on one of the backend's threads beside its next calls, which write no
    // pixels before the runtime lifts its hold. False, and nothing run, without such a
    // thread: the runtime copies itself. WaitAside returns once the copy has ended.
    virtual bool CopyAside(std::function<void()> copy)
    {
        (void)copy;
        return false;
    }
    virtual void WaitAside() {}
    // Before the runtime frees `surface`'s memory (a release, Reset, the device's end).
    virtual void Forget(Surface* surface) { (void)surface; }
};

}  // namespace d3d8
