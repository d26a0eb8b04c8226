// Surfaces: back buffers, depth buffers, image surfaces, render targets and texture levels.
// Pixels live in memory we own, top-down, rows `Pitch()` bytes apart (width * bytes per pixel).
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <memory>

#include "child_object.h"

namespace d3d8 {

struct SurfaceSpec {
    UINT width = 0;
    UINT height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
    D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE;
    bool lockable = true;
};

class Surface final : public IDirect3DSurface8, public ChildObject {
public:
    // Allocates the pixels; null on a bad size or when memory runs out.
    // `container` (a texture) shares its count with its levels; null for standalone surfaces.
    static Surface* Create(Device* device, const SurfaceSpec& spec, ChildObject* container,
                           IUnknown* containerInterface, bool ownedByDevice);
    ~Surface() override;

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDirect3DSurface8
    STDMETHOD(GetDevice)(IDirect3DDevice8** device) override;
    STDMETHOD(SetPrivateData)(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override;
    STDMETHOD(GetPrivateData)(REFGUID guid, void* data, DWORD* size) override;
    STDMETHOD(FreePrivateData)(REFGUID guid) override;
    STDMETHOD(GetContainer)(REFIID riid, void** container) override;
    STDMETHOD(GetDesc)(D3DSURFACE_DESC* desc) override;
    STDMETHOD(LockRect)(D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) override;
    STDMETHOD(UnlockRect)() override;

    UINT Width() const { return m_spec.width; }
    UINT Height() const { return m_spec.height; }
    D3DFORMAT Format() const { return m_spec.format; }
    UINT Pitch() const { return m_pitch; }
    BYTE* Bits() { return m_bits; }
    const BYTE* Bits() const { return m_bits; }
    const SurfaceSpec& Spec() const { return m_spec; }
    UINT ByteSize() const { return m_pitch * m_spec.height; }
    bool Locked() const { return m_locked; }
    // Changes at every unlock and every draw into the surface, so a backend can tell
    // whether a copy it keeps is stale.
    uint64_t Generation() const { return m_generation; }
    void Touch() { ++m_generation; }
    // Unique for the process's lifetime, so a backend's cache keyed by address cannot
    // mistake a new surface for a freed one.
    uint64_t Serial() const { return m_serial; }
    // The object that counts for this surface in binding (its texture, or itself).
    ChildObject* Counted() { return m_container ? m_container : this; }

private:
    Surface(Device* device, const SurfaceSpec& spec, ChildObject* container, IUnknown* containerInterface,
            bool ownedByDevice);

    // Pixels start on a cache line: rows of a width that is a multiple of 16 pixels then
    // split into tiles that share no line, so threads drawing side by side never contend.
    // Over-allocated and offset rather than an aligned allocation, which leaves the heap
    // fragmented when surfaces of changing sizes come and go (a window being resized).
    static constexpr size_t kBitsAlignment = 64;

    SurfaceSpec m_spec;
    UINT m_pitch = 0;
    std::unique_ptr<BYTE[]> m_storage;
    BYTE* m_bits = nullptr;
    ChildObject* m_container;
    IUnknown* m_containerInterface;
    bool m_locked = false;
    uint64_t m_generation = 0;
    uint64_t m_serial = 0;
};

// Surface sizes we accept: at most this many pixels along either side.
constexpr UINT kMaxSurfaceSide = 8192;

// Our Surface behind an interface pointer, or null for null or someone else's object.
Surface* AsSurface(IDirect3DSurface8* surface);

}  // namespace d3d8
