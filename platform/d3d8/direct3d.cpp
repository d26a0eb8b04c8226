/*
 * Answers an application's questions about adapters, formats and caps, and creates devices. Calls
 * that name a device type go through Lookup first, which checks the adapter and the type and finds
 * the registered DeviceType; that object then says what it can render, sample or depth test.
 * Adapter and mode facts come from free functions. The object's one field is its reference count,
 * so the queries depend on no earlier call.
 */
#include "direct3d.h"

#include <new>

#include "adapters.h"
#include "device.h"
#include "device_type.h"
#include "formats.h"
#include "unsupported.h"

extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion)
{
    // A caller built against another SDK version gets null, the same answer as when memory runs
    // out. A new object starts with a count of 1, which is the caller's reference.
    if (SDKVersion != D3D_SDK_VERSION) return nullptr;
    return new (std::nothrow) d3d8::Direct3D();
}

namespace d3d8 {

HRESULT Direct3D::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3D8) {
        // The pointer handed out counts as a new reference. An unknown interface sets the output
        // to null instead, so the caller never keeps a stale pointer.
        AddRef();
        *object = static_cast<IDirect3D8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Direct3D::AddRef() { return ++m_count; }

ULONG Direct3D::Release()
{
    if (m_count == 0) return 0;
    // The count is copied first because the member is gone once the object deletes itself.
    ULONG left = --m_count;
    if (left == 0) delete this;
    return left;
}

HRESULT Direct3D::RegisterSoftwareDevice(void* initializeFunction)
{
    (void)initializeFunction;
    return Unsupported("IDirect3D8::RegisterSoftwareDevice");
}

UINT Direct3D::GetAdapterCount() { return AdapterCount(); }

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier)
{
    // D3DENUM_NO_WHQL_LEVEL is the one flag accepted, and it changes nothing in the result; any
    // other bit fails the call.
    if (!identifier || (flags & ~D3DENUM_NO_WHQL_LEVEL)) return D3DERR_INVALIDCALL;
    return AdapterIdentifier(adapter, identifier) ? D3D_OK : D3DERR_INVALIDCALL;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) { return static_cast<UINT>(AdapterModes(adapter).size()); }

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode)
{
    if (!displayMode) return D3DERR_INVALIDCALL;
    // The list comes from the same function GetAdapterModeCount counts, so valid indices run from
    // 0 to that count minus 1. An empty list refuses every index.
    std::vector<D3DDISPLAYMODE> modes = AdapterModes(adapter);
    if (mode >= modes.size()) return D3DERR_INVALIDCALL;
    *displayMode = modes[mode];
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    if (!mode) return D3DERR_INVALIDCALL;
    return AdapterDesktopMode(adapter, mode) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Direct3D::Lookup(UINT adapter, D3DDEVTYPE type, const DeviceType** found) const
{
    // Bad arguments are told apart from a missing device: an unknown adapter or type is an invalid
    // call, while a valid type with nothing registered or available is D3DERR_NOTAVAILABLE.
    // D3DDEVTYPE_SW passes the type check and then depends on the registry like the others.
    if (!AdapterExists(adapter)) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_SW) return D3DERR_INVALIDCALL;
    *found = FindDeviceType(type);
    return *found ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Whether the adapter can show `displayFormat`: the desktop's format in a window, a mode's
// format in full screen.
static bool AdapterShows(UINT adapter, D3DFORMAT displayFormat, BOOL windowed)
{
    if (!IsDisplayFormat(displayFormat)) return false;
    if (windowed) {
        D3DDISPLAYMODE desktop;
        // desktop has no initial value, so its format is read only after AdapterDesktopMode has
        // succeeded.
        return AdapterDesktopMode(adapter, &desktop) && desktop.Format == displayFormat;
    }
    return AdapterHasModeFormat(adapter, displayFormat);
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed)
{
    const DeviceType* deviceType = nullptr;
    HRESULT hr = Lookup(adapter, type, &deviceType);
    if (FAILED(hr)) return hr;
    if (!AdapterShows(adapter, displayFormat, windowed)) return D3DERR_NOTAVAILABLE;
    // The back buffer has to suit both sides: the display format it is shown on and the device
    // type that draws into it.
    if (!BackBufferFitsDisplay(displayFormat, backBufferFormat) || !deviceType->CanRenderTo(backBufferFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    const DeviceType* deviceType = nullptr;
    HRESULT hr = Lookup(adapter, type, &deviceType);
    if (FAILED(hr)) return hr;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
    // This call has no windowed argument, so the format is accepted if the adapter can show it
    // either way.
    if (!AdapterShows(adapter, adapterFormat, TRUE) && !AdapterShows(adapter, adapterFormat, FALSE)) {
        return D3DERR_NOTAVAILABLE;
    }

    // Usage decides before resource type. Depth-stencil comes first and is limited to plain
    // surfaces, so asking for it together with render target usage fails.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (resourceType != D3DRTYPE_SURFACE || (usage & D3DUSAGE_RENDERTARGET)) return D3DERR_NOTAVAILABLE;
        return deviceType->CanDepthTest(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
        if (resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
        // A render target texture is both drawn to and read from, so it needs both abilities; a
        // format that can be sampled but not rendered fails here.
        if (resourceType == D3DRTYPE_TEXTURE && !deviceType->CanSample(checkFormat)) return D3DERR_NOTAVAILABLE;
        return deviceType->CanRenderTo(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    switch (resourceType) {
    case D3DRTYPE_TEXTURE:
        return deviceType->CanSample(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_SURFACE:
        // A plain surface needs just one of the two abilities.
        return deviceType->CanSample(checkFormat) || deviceType->CanRenderTo(checkFormat) ? D3D_OK
                                                                                          : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
        return checkFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
        return checkFormat == D3DFMT_INDEX16 || checkFormat == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
        return D3DERR_NOTAVAILABLE;  // no volume or cube textures
    }
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE multiSample)
{
    const DeviceType* deviceType = nullptr;
    HRESULT hr = Lookup(adapter, type, &deviceType);
    if (FAILED(hr)) return hr;
    // The valid values are 0 for none and 2 to 16, so a value of 1 is an invalid call and not
    // merely an unavailable one.
    if (multiSample != D3DMULTISAMPLE_NONE &&
        (multiSample < D3DMULTISAMPLE_2_SAMPLES || multiSample > D3DMULTISAMPLE_16_SAMPLES)) {
        return D3DERR_INVALIDCALL;
    }
    if (!deviceType->CanRenderTo(surfaceFormat) && !deviceType->CanDepthTest(surfaceFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    // No multisampling needs no support from the device type beyond the format test above.
    if (multiSample == D3DMULTISAMPLE_NONE) return D3D_OK;
    return deviceType->SupportsMultiSample(surfaceFormat, windowed, multiSample) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat)
{
    const DeviceType* deviceType = nullptr;
    HRESULT hr = Lookup(adapter, type, &deviceType);
    if (FAILED(hr)) return hr;
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
    // The two formats are tested separately, so whatever the device type can render to pairs with
    // whatever it can depth test.
    if (!deviceType->CanRenderTo(renderTargetFormat) || !deviceType->CanDepthTest(depthStencilFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps)
{
    if (!caps) return D3DERR_INVALIDCALL;
    const DeviceType* deviceType = nullptr;
    HRESULT hr = Lookup(adapter, type, &deviceType);
    if (FAILED(hr)) return hr;
    deviceType->FillCaps(adapter, caps);
    // Written after FillCaps so that these two fields echo the caller's arguments, whatever the
    // device type put there.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter)
{
    (void)adapter;
    ReportUnsupported("IDirect3D8::GetAdapterMonitor");
    return nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    const DeviceType* deviceType = nullptr;
    HRESULT hr = Lookup(adapter, type, &deviceType);
    if (FAILED(hr)) return hr;
    // The new device goes to a local first, so the caller's pointer, set to null at the top,
    // changes only on success.
    Device* created = nullptr;
    hr = Device::Create(this, deviceType, adapter, focusWindow, behaviorFlags, parameters, &created);
    if (FAILED(hr)) return hr;
    *device = created;
    return D3D_OK;
}

}  // namespace d3d8
