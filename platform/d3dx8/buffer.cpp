// ID3DXBuffer: a reference-counted block of bytes.
#include <d3dx8.h>

#include <cstring>
#include <new>

namespace {

class Buffer final : public ID3DXBuffer {
public:
    // Returns an object that already holds the caller's single reference, or null if either
    // allocation fails.
    static Buffer* Create(DWORD bytes)
    {
        Buffer* b = new (std::nothrow) Buffer();
        if (!b)
            return nullptr;
        // An empty request still gets one byte, so its data pointer isn't null while m_size stays
        // 0.
        b->m_data = new (std::nothrow) BYTE[bytes ? bytes : 1];
        if (!b->m_data) {
            // m_data is still null here, and the destructor's delete[] accepts that.
            delete b;
            return nullptr;
        }
        std::memset(b->m_data, 0, bytes ? bytes : 1);
        b->m_size = bytes;
        return b;
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ID3DXBuffer) {
            *ppv = static_cast<ID3DXBuffer*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refCount; }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is kept in a local because the members are gone once the object deletes
        // itself.
        ULONG left = --m_refCount;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHOD_(LPVOID, GetBufferPointer)() override { return m_data; }
    STDMETHOD_(DWORD, GetBufferSize)() override { return m_size; }

private:
    Buffer() = default;
    // Private, so outside code has to end the object's life through Release.
    ~Buffer() { delete[] m_data; }

    ULONG m_refCount = 1;
    BYTE* m_data = nullptr;
    DWORD m_size = 0;
};

}  // namespace

// When allocation fails the caller's pointer is set to null as well as the error being returned.
HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (!ppBuffer)
        return D3DERR_INVALIDCALL;
    *ppBuffer = Buffer::Create(NumBytes);
    return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}
