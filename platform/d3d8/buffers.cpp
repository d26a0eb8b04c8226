/*
 * Implements the memory behind vertex and index buffers and the size arithmetic for FVF vertex
 * codes. Create builds the object and hands it to WithStorage, which allocates zeroed bytes; after
 * that Lock gives out pointers into the block and Unlock advances a generation number. The block
 * is not moved or resized by locking, so a locked pointer stays good as long as the buffer does.
 */
#include "buffers.h"

#include <new>

#include "device.h"

namespace d3d8 {

bool BufferStorage::Allocate(UINT length)
{
    // Larger requests are refused as out of memory rather than committed and zeroed.
    constexpr UINT kMaxBufferBytes = 256u * 1024u * 1024u;
    // On refusal the previous block and length stay as they were; a failed allocation below leaves
    // length 0 instead.
    if (length > kMaxBufferBytes) return false;
    m_data.reset(new (std::nothrow) BYTE[length]());
    m_length = m_data ? length : 0;
    return m_data != nullptr;
}

HRESULT BufferStorage::Lock(UINT offset, UINT size, BYTE** data, DWORD flags)
{
    (void)flags;  // DISCARD and NOOVERWRITE keep the same memory: nothing reads it behind our back
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Testing the offset first keeps m_length - offset from wrapping. With length 100, offset 90
    // and size 10 pass and size 11 fails. Size 0 passes at any offset up to the length.
    if (offset > m_length || (size != 0 && size > m_length - offset)) return D3DERR_INVALIDCALL;
    ++m_lockCount;
    *data = m_data.get() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::Unlock()
{
    if (m_lockCount == 0) return D3DERR_INVALIDCALL;
    --m_lockCount;
    // Advances on every successful unlock, even if nothing was written, because Lock does not
    // record what the caller meant to do.
    ++m_generation;
    return D3D_OK;
}

// Adds up the parts the code names: XYZRHW with DIFFUSE and one two-float texture coordinate set
// gives 16 + 4 + 8 = 28 bytes.
UINT FvfVertexSize(DWORD fvf)
{
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return 0;
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: size += 12; break;
    case D3DFVF_XYZRHW: size += 16; break;
    case D3DFVF_XYZB1: size += 16; break;
    case D3DFVF_XYZB2: size += 20; break;
    case D3DFVF_XYZB3: size += 24; break;
    case D3DFVF_XYZB4: size += 28; break;
    case D3DFVF_XYZB5: size += 32; break;
    }
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field is four bits wide and could say up to 15, but there are only eight
    // coordinate sets.
    if (texCount > 8) return 0;
    for (UINT i = 0; i < texCount; ++i) {
        // Each set has two bits from bit 16 up. Zero bits mean two floats, so a code that leaves
        // them out gets 8 bytes per set.
        switch ((fvf >> (16 + i * 2)) & 3) {
        case D3DFVF_TEXTUREFORMAT1: size += 4; break;
        case D3DFVF_TEXTUREFORMAT2: size += 8; break;
        case D3DFVF_TEXTUREFORMAT3: size += 12; break;
        case D3DFVF_TEXTUREFORMAT4: size += 16; break;
        }
    }
    return size;
}

VertexBuffer* AsVertexBuffer(IDirect3DVertexBuffer8* buffer)
{
    return buffer ? dynamic_cast<VertexBuffer*>(buffer) : nullptr;
}

IndexBuffer* AsIndexBuffer(IDirect3DIndexBuffer8* buffer)
{
    return buffer ? dynamic_cast<IndexBuffer*>(buffer) : nullptr;
}

// ---- vertex buffers

VertexBuffer::VertexBuffer(Device* device, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Buffer(device, usage, pool), m_fvf(fvf)
{
}

VertexBuffer* VertexBuffer::Create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    return WithStorage(new (std::nothrow) VertexBuffer(device, usage, fvf, pool), length);
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_VERTEXDATA;
    desc->Type = D3DRTYPE_VERTEXBUFFER;
    desc->Usage = Usage();
    desc->Pool = Pool();
    desc->Size = Storage().Length();
    desc->FVF = m_fvf;
    return D3D_OK;
}

// ---- index buffers

IndexBuffer::IndexBuffer(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Buffer(device, usage, pool), m_format(format)
{
}

IndexBuffer* IndexBuffer::Create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    return WithStorage(new (std::nothrow) IndexBuffer(device, usage, format, pool), length);
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc)
{
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_INDEXBUFFER;
    desc->Usage = Usage();
    desc->Pool = Pool();
    desc->Size = Storage().Length();
    return D3D_OK;
}

}  // namespace d3d8
