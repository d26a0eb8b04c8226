/*
 * Keeps the two counts of a device's child objects and their private data. The whole count covers
 * outside references and device bindings; the difference between it and the bindings decides
 * whether the child holds a reference on the device. An object is deleted when the whole count
 * reaches zero, from ReleaseExternal or Unbind, unless the device owns it. Private data is a map
 * by GUID whose entries hold either copied bytes or a counted interface.
 */
#include "child_object.h"

#include <cstring>

#include "device.h"

namespace d3d8 {

ChildObject::ChildObject(Device* device, D3DPOOL pool, bool ownedByDevice)
    : m_device(device), m_pool(pool), m_ownedByDevice(ownedByDevice)
{
    if (m_device) m_device->RegisterChild(this);
}

ChildObject::~ChildObject()
{
    for (auto& entry : m_privateData) ClearPrivateEntry(entry.second);
    // Skipped after Orphan, when the device is already gone.
    if (m_device) m_device->UnregisterChild(this);
}

ULONG ChildObject::AddRefExternal()
{
    ++m_count;
    // The step from no outside reference to one takes a single device reference, however many
    // follow. A texture that is bound but not held has count 1 and bindings 1; AddRef makes that 2
    // and 1, so the device is referenced.
    if (ExternalRefs() == 1 && m_device) m_device->AddRef();
    return m_count;
}

ULONG ChildObject::ReleaseExternal()
{
    // An extra Release stops here, so it cannot use up a count that belongs to a binding.
    if (ExternalRefs() == 0) return m_count;  // nothing outside the device holds it
    --m_count;
    const ULONG left = m_count;
    const bool lastExternal = ExternalRefs() == 0;
    // Copied to locals because the object may be deleted on the next line.
    Device* device = m_device;
    if (left == 0 && !m_ownedByDevice) delete this;
    // Last, since dropping the device's count may end the device and everything it holds.
    if (lastExternal && device) device->Release();
    return left;
}

void ChildObject::Bind()
{
    // Both counts rise together, so ExternalRefs is unchanged and a binding never makes the device
    // keep itself alive.
    ++m_count;
    ++m_bindings;
}

void ChildObject::Unbind()
{
    if (m_bindings == 0) return;
    --m_bindings;
    --m_count;
    // The object may be gone after this, so the caller must have cleared its pointer first.
    if (m_count == 0 && !m_ownedByDevice) delete this;
}

HRESULT ChildObject::GetDeviceRef(IDirect3DDevice8** device)
{
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!m_device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

void ChildObject::ClearPrivateEntry(PrivateEntry& entry)
{
    if (entry.object) entry.object->Release();
    entry.object = nullptr;
    entry.bytes.clear();
}

HRESULT ChildObject::SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags)
{
    if (!data && size != 0) return D3DERR_INVALIDCALL;
    PrivateEntry entry;
    if (flags & D3DSPD_IUNKNOWN) {
        if (size != sizeof(IUnknown*) || !data) return D3DERR_INVALIDCALL;
        entry.object = *static_cast<IUnknown* const*>(data);
        // Referenced before the old entry is released, so storing the same object again cannot
        // destroy it in between.
        if (entry.object) entry.object->AddRef();
    } else {
        const BYTE* bytes = static_cast<const BYTE*>(data);
        entry.bytes.assign(bytes, bytes + size);
    }
    auto found = m_privateData.find(guid);
    if (found != m_privateData.end()) {
        ClearPrivateEntry(found->second);
        m_privateData.erase(found);
    }
    m_privateData.emplace(guid, std::move(entry));
    return D3D_OK;
}

HRESULT ChildObject::GetPrivateData(REFGUID guid, void* data, DWORD* size)
{
    if (!size) return D3DERR_INVALIDCALL;
    auto found = m_privateData.find(guid);
    if (found == m_privateData.end()) return D3DERR_NOTFOUND;
    const PrivateEntry& entry = found->second;
    const DWORD needed = entry.object ? static_cast<DWORD>(sizeof(IUnknown*)) : static_cast<DWORD>(entry.bytes.size());
    if (!data) {
        *size = needed;
        return D3D_OK;
    }
    // A short buffer is left untouched; the caller learns the needed size and can call again.
    if (*size < needed) {
        *size = needed;
        return D3DERR_MOREDATA;
    }
    if (entry.object) {
        // The caller gets a reference of its own and must release it.
        entry.object->AddRef();
        *static_cast<IUnknown**>(data) = entry.object;
    } else if (needed) {
        std::memcpy(data, entry.bytes.data(), needed);
    }
    *size = needed;
    return D3D_OK;
}

HRESULT ChildObject::FreePrivateData(REFGUID guid)
{
    auto found = m_privateData.find(guid);
    if (found == m_privateData.end()) return D3DERR_NOTFOUND;
    ClearPrivateEntry(found->second);
    m_privateData.erase(found);
    return D3D_OK;
}

}  // namespace d3d8
