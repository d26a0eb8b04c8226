/*
 * Implements the Direct3D 8 surface over zero-filled system memory. Create checks the spec and
 * allocates the pixels before it builds the object, so a caller gets either a complete surface or
 * null. Applications reach the pixels through LockRect and UnlockRect; each successful unlock
 * advances the generation that marks kept copies as stale. A surface made with a container
 * interface passes its reference counting and GetContainer to it, while a standalone one counts
 * for itself and names the device as its container.
 */
#include "surface.h"

#include <atomic>
#include <new>

#include "device.h"
#include "formats.h"

namespace d3d8 {

Surface::Surface(Device* device, const SurfaceSpec& spec, ChildObject* container, IUnknown* containerInterface,
                 bool ownedByDevice)
    : ChildObject(device, spec.pool, ownedByDevice),
      m_spec(spec),
      m_container(container),
      m_containerInterface(containerInterface)
{
    // Pre-increment hands the first surface 1, and the atomic keeps serials distinct when threads
    // create surfaces at once.
    static std::atomic<uint64_t> s_serial{0};
    m_serial = ++s_serial;
}

// A backend may still have draws to make that read or write these pixels.
Surface::~Surface()
{
    if (OwnerDevice()) OwnerDevice()->ForgetSurface(this);
}

Surface* Surface::Create(Device* device, const SurfaceSpec& spec, ChildObject* container,
                         IUnknown* containerInterface, bool ownedByDevice)
{
    const UINT bpp = BytesPerPixel(spec.format);
    // The side limit also keeps the pitch within 32 bits; a zero pixel size rejects the format.
    if (bpp == 0 || spec.width == 0 || spec.height == 0 || spec.width > kMaxSurfaceSide ||
        spec.height > kMaxSurfaceSide) {
        return nullptr;
    }
    const size_t size = static_cast<size_t>(spec.width) * bpp * spec.height;
    // The extra 63 bytes leave room to move the start up to the next 64-byte boundary.
    std::unique_ptr<BYTE[]> storage(new (std::nothrow) BYTE[size + kBitsAlignment - 1]());
    if (!storage) return nullptr;
    Surface* surface = new (std::nothrow) Surface(device, spec, container, containerInterface, ownedByDevice);
    if (!surface) return nullptr;
    surface->m_pitch = spec.width * bpp;
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage.get());
    // A start 16 bytes past a boundary moves on by 48; the outer remainder turns 64 into 0 when it
    // is already aligned.
    surface->m_bits = storage.get() + ((kBitsAlignment - start % kBitsAlignment) % kBitsAlignment);
    // Moving the owner leaves the allocation where it is, so m_bits stays valid.
    surface->m_storage = std::move(storage);
    return surface;
}

Surface* AsSurface(IDirect3DSurface8* surface)
{
    return surface ? dynamic_cast<Surface*>(surface) : nullptr;
}

HRESULT Surface::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DSurface8) {
        AddRef();
        *object = static_cast<IDirect3DSurface8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Surface::AddRef()
{
    // A reference to a texture level thus keeps its whole texture alive.
    return m_containerInterface ? m_containerInterface->AddRef() : AddRefExternal();
}

ULONG Surface::Release()
{
    return m_containerInterface ? m_containerInterface->Release() : ReleaseExternal();
}

HRESULT Surface::GetDevice(IDirect3DDevice8** device) { return GetDeviceRef(device); }

HRESULT Surface::SetPrivateData(REFGUID guid, CONST void* data, DWORD size, DWORD flags)
{
    // The qualified name matters: unqualified, this would call itself.
    return ChildObject::SetPrivateData(guid, data, size, flags);
}

HRESULT Surface::GetPrivateData(REFGUID guid, void* data, DWORD* size)
{
    return ChildObject::GetPrivateData(guid, data, size);
}

HRESULT Surface::FreePrivateData(REFGUID guid) { return ChildObject::FreePrivateData(guid); }

HRESULT Surface::GetContainer(REFIID riid, void** container)
{
    if (!container) return D3DERR_INVALIDCALL;
    *container = nullptr;
    if (m_containerInterface) return m_containerInterface->QueryInterface(riid, container);
    if (!OwnerDevice()) return D3DERR_INVALIDCALL;
    return OwnerDevice()->QueryInterface(riid, container);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = m_spec.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_spec.usage;
    desc->Pool = m_spec.pool;
    // Pixel bytes only, without the alignment padding.
    desc->Size = ByteSize();
    desc->MultiSampleType = m_spec.multiSample;
    desc->Width = m_spec.width;
    desc->Height = m_spec.height;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags)
{
    (void)flags;
    // One lock at a time, even for rectangles that do not overlap.
    if (!locked || !m_spec.lockable || m_locked) return D3DERR_INVALIDCALL;
    UINT left = 0, top = 0;
    if (rect) {
        // Right and bottom are exclusive. The sign and order tests come first, so the casts only
        // see positive values.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            static_cast<UINT>(rect->right) > m_spec.width || static_cast<UINT>(rect->bottom) > m_spec.height) {
            return D3DERR_INVALIDCALL;
        }
        left = static_cast<UINT>(rect->left);
        top = static_cast<UINT>(rect->top);
    }
    // Comes after the checks, so a refused lock changes nothing.
    if (OwnerDevice()) OwnerDevice()->ResolveSurface(this);
    m_locked = true;
    locked->Pitch = static_cast<INT>(m_pitch);
    // With a pitch of 1024 and 4 bytes per pixel, left 10 and top 2 give 2 * 1024 + 40 = 2088.
    locked->pBits = m_bits + static_cast<size_t>(top) * m_pitch + static_cast<size_t>(left) * BytesPerPixel(m_spec.format);
    return D3D_OK;
}

HRESULT Surface::UnlockRect()
{
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    // Lock flags are ignored, so a lock used only for reading counts as a change too.
    Touch();
    return D3D_OK;
}

}  // namespace d3d8
