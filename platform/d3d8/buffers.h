// Vertex and index buffers: plain memory with counted locks.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <memory>
#include <new>

#include "resource.h"

namespace d3d8 {

// The storage and lock rules both buffer kinds share.
class BufferStorage {
public:
    // Must succeed before the buffer is handed out; until then the length is 0 and Data is null.
    bool Allocate(UINT length);
    // Locks may nest: each success adds one to the count and needs its own Unlock. A failed Lock
    // sets the caller's pointer to null, if there is one to set, and leaves the count alone.
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    UINT Length() const { return m_length; }
    const BYTE* Data() const { return m_data.get(); }
    // Compare with a remembered value to learn whether the bytes may have changed since; equal
    // numbers mean no Unlock has come between.
    uint64_t Generation() const { return m_generation; }

private:
    std::unique_ptr<BYTE[]> m_data;
    UINT m_length = 0;
    UINT m_lockCount = 0;
    uint64_t m_generation = 0;
};

// Joins BufferStorage to the reference counting of ChildObject for one interface. The false passed
// to Resource below marks the buffer as not owned by the device, so its count decides when it is
// deleted.
template <class Interface, D3DRESOURCETYPE kType, const IID& kIid>
class Buffer : public Resource<Interface, kType, ChildObject, kIid> {
public:
    STDMETHOD(Lock)(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        return m_storage.Lock(offset, size, data, flags);
    }
    STDMETHOD(Unlock)() override { return m_storage.Unlock(); }

    const BufferStorage& Storage() const { return m_storage; }

protected:
    Buffer(Device* device, DWORD usage, D3DPOOL pool)
        : Resource<Interface, kType, ChildObject, kIid>(device, pool, false), m_usage(usage)
    {
    }

    // Counted from the start, so that a failed allocation frees the buffer through its own count.
    template <class Derived>
    static Derived* WithStorage(Derived* buffer, UINT length)
    {
        // Takes the result of a nothrow new directly, so a null object and failed storage both
        // reach the caller as null.
        if (!buffer) return nullptr;
        buffer->AddRefExternal();
        if (!static_cast<Buffer*>(buffer)->m_storage.Allocate(length)) {
            // The count falls from 1 to 0, which deletes the buffer and gives back the device
            // reference that AddRefExternal took.
            buffer->ReleaseExternal();
            return nullptr;
        }
        return buffer;
    }

    DWORD Usage() const { return m_usage; }

private:
    BufferStorage m_storage;
    DWORD m_usage;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER, IID_IDirect3DVertexBuffer8> {
public:
    static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    STDMETHOD(GetDesc)(D3DVERTEXBUFFER_DESC* desc) override;

private:
    VertexBuffer(Device* device, DWORD usage, DWORD fvf, D3DPOOL pool);
    DWORD m_fvf;
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER, IID_IDirect3DIndexBuffer8> {
public:
    static IndexBuffer* Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    STDMETHOD(GetDesc)(D3DINDEXBUFFER_DESC* desc) override;

    D3DFORMAT Format() const { return m_format; }
    // Every format other than D3DFMT_INDEX32 counts as 16-bit here.
    UINT IndexSize() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    IndexBuffer(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3DFORMAT m_format;
};

// Null gives null, and so does an interface that is not one of our own buffer objects.
VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer8* buffer);
IndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer8* buffer);

// Bytes per vertex of an FVF code, or 0 when the code is not a valid FVF.
UINT FvfVertexSize(DWORD fvf);

}  // namespace d3d8
