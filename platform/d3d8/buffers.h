// Vertex and index buffers: plain memory with counted locks.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <memory>

#include "child_object.h"

namespace d3d8 {

// The storage and lock rules both buffer kinds share.
class BufferStorage {
public:
    bool Allocate(UINT length);
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    UINT Length() const { return m_length; }
    const BYTE* Data() const { return m_data.get(); }
    uint64_t Generation() const { return m_generation; }

private:
    std::unique_ptr<BYTE[]> m_data;
    UINT m_length = 0;
    UINT m_lockCount = 0;
    uint64_t m_generation = 0;
};

class VertexBuffer final : public IDirect3DVertexBuffer8, public ChildObject {
public:
    static VertexBuffer* Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetDevice)(IDirect3DDevice8** device) override;
    STDMETHOD(SetPrivateData)(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override;
    STDMETHOD(GetPrivateData)(REFGUID guid, void* data, DWORD* size) override;
    STDMETHOD(FreePrivateData)(REFGUID guid) override;
    STDMETHOD_(DWORD, SetPriority)(DWORD priority) override;
    STDMETHOD_(DWORD, GetPriority)() override;
    STDMETHOD_(void, PreLoad)() override;
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override;
    STDMETHOD(Lock)(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    STDMETHOD(Unlock)() override;
    STDMETHOD(GetDesc)(D3DVERTEXBUFFER_DESC* desc) override;

    const BufferStorage& Storage() const { return m_storage; }

private:
    VertexBuffer(Device* device, DWORD usage, DWORD fvf, D3DPOOL pool);
    BufferStorage m_storage;
    DWORD m_usage;
    DWORD m_fvf;
    DWORD m_priority = 0;
};

class IndexBuffer final : public IDirect3DIndexBuffer8, public ChildObject {
public:
    static IndexBuffer* Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetDevice)(IDirect3DDevice8** device) override;
    STDMETHOD(SetPrivateData)(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override;
    STDMETHOD(GetPrivateData)(REFGUID guid, void* data, DWORD* size) override;
    STDMETHOD(FreePrivateData)(REFGUID guid) override;
    STDMETHOD_(DWORD, SetPriority)(DWORD priority) override;
    STDMETHOD_(DWORD, GetPriority)() override;
    STDMETHOD_(void, PreLoad)() override;
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override;
    STDMETHOD(Lock)(UINT offset, UINT size, BYTE** data, DWORD flags) override;
    STDMETHOD(Unlock)() override;
    STDMETHOD(GetDesc)(D3DINDEXBUFFER_DESC* desc) override;

    const BufferStorage& Storage() const { return m_storage; }
    D3DFORMAT Format() const { return m_format; }
    UINT IndexSize() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    IndexBuffer(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    BufferStorage m_storage;
    DWORD m_usage;
    D3DFORMAT m_format;
    DWORD m_priority = 0;
};

VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer8* buffer);
IndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer8* buffer);

// Bytes per vertex of an FVF code, or 0 when the code is not a valid FVF.
UINT FvfVertexSize(DWORD fvf);

}  // namespace d3d8
