// A device type (REF, HAL): its caps, the formats it renders, and its backend.
// The runtime (adapters, devices, resources, state, lost/reset rules) is shared; a device
// type only says what it supports and draws.
#pragma once

#include <d3d8.h>

#include <memory>

#include "backend.h"

namespace d3d8 {

class DeviceType {
public:
    virtual ~DeviceType() = default;
    virtual D3DDEVTYPE Type() const = 0;
    // Whether this device type can start on this machine (HAL needs an OpenGL context).
    virtual bool Available() const = 0;
    virtual void FillCaps(UINT adapter, D3DCAPS8* caps) const = 0;
    virtual bool CanRenderTo(D3DFORMAT format) const = 0;
    virtual bool CanSample(D3DFORMAT format) const = 0;
    virtual bool CanDepthTest(D3DFORMAT format) const = 0;
    virtual bool SupportsMultiSample(D3DFORMAT format, BOOL windowed, D3DMULTISAMPLE_TYPE type) const = 0;
    virtual std::unique_ptr<Backend> CreateBackend() const = 0;
    // What the adapter identifier names when this device type drives the adapter (the
    // hardware device's renderer); null keeps the display's own description.
    virtual const char* AdapterDescription() const { return nullptr; }
};

// Device types register themselves at load; REF always does.
void RegisterDeviceType(const DeviceType* type);
// The registered, available device type, or null. D3D8_HAL=0 hides HAL.
const DeviceType* FindDeviceType(D3DDEVTYPE type);

}  // namespace d3d8
