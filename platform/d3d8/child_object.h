// Reference counting and bookkeeping shared by every object a device creates.
//
// Counts as on the home platform: AddRef/Release return the whole count, which includes the
// references the device holds while the object is bound (a texture set on a stage, a buffer
// set as a stream or as indices, an object recorded in a state block). Only references held
// outside the device keep the device itself alive, so a device whose application released
// everything reaches zero even with objects still bound, and then unbinds them.
#pragma once

#include <d3d8.h>

#include <cstring>
#include <map>
#include <vector>

namespace d3d8 {

class Device;

class ChildObject {
public:
    // ownedByDevice: the back buffers and the automatic depth buffer, which the device
    // frees itself; their count only tracks who else holds them.
    ChildObject(Device* device, D3DPOOL pool, bool ownedByDevice);
    virtual ~ChildObject();
    ChildObject(const ChildObject&) = delete;
    ChildObject& operator=(const ChildObject&) = delete;

    ULONG AddRefExternal();
    ULONG ReleaseExternal();
    void Bind();
    void Unbind();

    ULONG RefCount() const { return m_count; }
    ULONG ExternalRefs() const { return m_count - m_bindings; }
    Device* OwnerDevice() const { return m_device; }
    D3DPOOL Pool() const { return m_pool; }
    bool OwnedByDevice() const { return m_ownedByDevice; }
    // The device is gone; calls that need it fail from now on.
    void Orphan() { m_device = nullptr; }

    HRESULT GetDeviceRef(IDirect3DDevice8** device);
    HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags);
    HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size);
    HRESULT FreePrivateData(REFGUID guid);

private:
    struct PrivateEntry {
        std::vector<BYTE> bytes;
        IUnknown* object = nullptr;
    };
    // Plain byte order: a GUID has no padding, so its bytes say everything.
    struct GuidLess {
        bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
    };
    void ClearPrivateEntry(PrivateEntry& entry);

    Device* m_device;
    D3DPOOL m_pool;
    bool m_ownedByDevice;
    ULONG m_count = 0;
    ULONG m_bindings = 0;
    std::map<GUID, PrivateEntry, GuidLess> m_privateData;
};

}  // namespace d3d8
