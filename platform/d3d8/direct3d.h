// The object Direct3DCreate8 returns: adapters, format checks, caps and device creation.
#pragma once

#include <d3d8.h>

namespace d3d8 {

// A forward declaration is enough because Lookup handles only pointers, and it spares users of
// this header the backend headers.
class DeviceType;

// Lives by COM reference counting: Direct3DCreate8 makes it on the heap and the last Release
// deletes it. The class is final, so deleting through this type is complete without a virtual
// destructor.
class Direct3D final : public IDirect3D8 {
public:
    Direct3D() = default;

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // Fails as unsupported, so an application cannot add a software device of its own.
    STDMETHOD(RegisterSoftwareDevice)(void* initializeFunction) override;
    STDMETHOD_(UINT, GetAdapterCount)() override;
    STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
    STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter) override;
    STDMETHOD(EnumAdapterModes)(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
    STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE* mode) override;
    STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                               BOOL windowed) override;
    STDMETHOD(CheckDeviceFormat)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                 D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    // Takes colour and depth formats alike, as either kind of surface can be multisampled.
    STDMETHOD(CheckDeviceMultiSampleType)(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                          D3DMULTISAMPLE_TYPE multiSample) override;
    STDMETHOD(CheckDepthStencilMatch)(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                      D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    // Returns null for any adapter.
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT adapter) override;
    STDMETHOD(CreateDevice)(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                            D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

private:
    // Private, so the object cannot be put on the stack or deleted from outside, which would
    // bypass the count.
    ~Direct3D() = default;
    // The device type for a call, or the error the call returns.
    HRESULT Lookup(UINT adapter, D3DDEVTYPE type, const DeviceType** found) const;
    // Starts at 1 for the creator, who therefore must not call AddRef for its first pointer.
    ULONG m_count = 1;
};

}  // namespace d3d8
