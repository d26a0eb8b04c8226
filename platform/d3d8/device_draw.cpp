// Scenes, Clear and the Draw* calls: checks of the call, then the backend draws.
// On a lost device they succeed and draw nothing, as on the home platform.
#include "buffers.h"
#include "device.h"
#include "formats.h"
#include "surface.h"
#include "unsupported.h"

namespace d3d8 {
namespace {

// Vertices (or indices) a primitive list needs; 0 for an unknown primitive type.
UINT ElementsFor(D3DPRIMITIVETYPE type, UINT primitives)
{
    // Counting in 64 bits lets the product exceed 32 bits and be caught below instead of wrapping
    // to a small, plausible count.
    const uint64_t n = primitives;
    uint64_t count = 0;
    switch (type) {
    case D3DPT_POINTLIST: count = n; break;
    case D3DPT_LINELIST: count = n * 2; break;
    // Strips share vertices: 4 connected lines need 5 vertices, and a strip or fan of 4 triangles
    // needs 6. Lists share none, so 4 triangles there need 12.
    case D3DPT_LINESTRIP: count = n + 1; break;
    case D3DPT_TRIANGLELIST: count = n * 3; break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: count = n + 2; break;
    default: return 0;
    }
    // An overflowing count becomes 0, which callers treat like an unknown type when the primitive
    // count is above zero. For example, 0x60000000 list triangles would need 0x120000000 vertices.
    return count > 0xFFFFFFFFull ? 0 : static_cast<UINT>(count);
}

// Whole vertices of `vertexSize` bytes readable from `offset` in `length` bytes.
UINT WholeVertices(uint64_t length, uint64_t offset, UINT stride, UINT vertexSize)
{
    // This test also keeps the unsigned subtraction below from wrapping. The stride must not be
    // zero; callers ensure that by first requiring it to be at least a nonzero vertex size.
    if (offset + vertexSize > length) return 0;
    // The last vertex needs only its own bytes, not a full stride. With length 92, offset 0,
    // stride 24 and vertex size 20 this gives 72 / 24 + 1 = 4, where 92 / 24 would give 3.
    const uint64_t count = (length - offset - vertexSize) / stride + 1;
    return count > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT>(count);
}

}  // namespace

// Scenes are only a flag that CheckDrawable reads; they do not nest, so a second BeginScene fails
// until EndScene. Clear does not look at the flag.
HRESULT Device::BeginScene()
{
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, CONST D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depthStencil) return D3DERR_INVALIDCALL;
    // The depth surface can be read here because the line above has already refused a stencil
    // clear without one.
    if ((flags & D3DCLEAR_STENCIL) && StencilBits(m_depthStencil->Format()) == 0) return D3DERR_INVALIDCALL;
    // Written as a negated range so that a NaN depth, which fails both comparisons, is refused
    // too.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    if (!m_renderTarget) return D3DERR_INVALIDCALL;
    // Comes after the argument checks, so a bad call still fails when drawing is skipped.
    if (SkipDrawing()) return D3D_OK;
    SettlePresentDrawing();
    DrawTargets targets{m_renderTarget, m_depthStencil};
    HRESULT hr = m_backend->Clear(m_state, targets, count, rects, flags, color, z, stencil);
    if (SUCCEEDED(hr)) {
        // Only a successful clear counts as a change, and only for the surfaces its flags name.
        // The hardware backend compares a surface's change counter with its own copy to decide
        // whether to upload the memory again.
        if (flags & D3DCLEAR_TARGET) m_renderTarget->Touch();
        if (m_depthStencil && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) m_depthStencil->Touch();
    }
    return hr;
}

// Shared gate of the four primitive calls. Once it passes, the render target is non-null and the
// vertex size is nonzero, which Draw and the stride checks rely on.
HRESULT Device::CheckDrawable() const
{
    if (!m_inScene || !m_renderTarget) return D3DERR_INVALIDCALL;
    if (FvfVertexSize(m_state.vertexShader) == 0) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Common end of the primitive calls, which must have run CheckDrawable and their own range checks
// first. The target is used without a null test for that reason, while the depth surface may be
// absent.
HRESULT Device::Draw(const DrawRequest& request)
{
    SettlePresentDrawing();
    DrawTargets targets{m_renderTarget, m_depthStencil};
    HRESULT hr = m_backend->Draw(m_state, targets, request);
    if (SUCCEEDED(hr)) {
        m_renderTarget->Touch();
        if (m_depthStencil) m_depthStencil->Touch();
    }
    return hr;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount)
{
    HRESULT hr = CheckDrawable();
    if (FAILED(hr)) return hr;
    const StreamBinding& stream = m_state.streams[0];
    const UINT needed = ElementsFor(type, primitiveCount);
    // The explicit type range matters when the primitive count is 0, since a needed count of 0 is
    // then accepted and would let an unknown type through.
    if (!stream.buffer || (primitiveCount > 0 && needed == 0) || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) {
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount == 0 || SkipDrawing()) return D3D_OK;
    const UINT vertexSize = FvfVertexSize(m_state.vertexShader);
    if (stream.stride < vertexSize) return D3DERR_INVALIDCALL;
    const BufferStorage& storage = stream.buffer->Storage();
    // Widened before multiplying, so a large start vertex cannot wrap round to an offset inside
    // the buffer.
    const uint64_t offset = static_cast<uint64_t>(startVertex) * stream.stride;
    const UINT available = WholeVertices(storage.Length(), offset, stream.stride, vertexSize);
    if (available < needed) return D3DERR_INVALIDCALL;

    // The pointer already includes the start vertex, so vertex 0 of the request is `startVertex`
    // of the buffer.
    return Draw({.type = type,
                 .primitiveCount = primitiveCount,
                 .vertices = storage.Data() + offset,
                 .stride = stream.stride,
                 .fvf = m_state.vertexShader,
                 .vertexCount = needed});
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                     UINT primitiveCount)
{
    (void)minIndex, (void)vertexCount;  // hints; every index is checked against the buffer instead
    HRESULT hr = CheckDrawable();
    if (FAILED(hr)) return hr;
    const StreamBinding& stream = m_state.streams[0];
    const UINT needed = ElementsFor(type, primitiveCount);
    if (!stream.buffer || !m_state.indices || (primitiveCount > 0 && needed == 0) || type < D3DPT_POINTLIST ||
        type > D3DPT_TRIANGLEFAN) {
        return D3DERR_INVALIDCALL;
    }
    if (primitiveCount == 0 || SkipDrawing()) return D3D_OK;
    const UINT vertexSize = FvfVertexSize(m_state.vertexShader);
    if (stream.stride < vertexSize) return D3DERR_INVALIDCALL;
    const IndexBuffer& indices = *m_state.indices;
    const uint64_t indexOffset = static_cast<uint64_t>(startIndex) * indices.IndexSize();
    // The whole index range must lie in the buffer: two list triangles from index 6 with 2-byte
    // indices need bytes 12 to 24.
    if (indexOffset + static_cast<uint64_t>(needed) * indices.IndexSize() > indices.Storage().Length()) {
        return D3DERR_INVALIDCALL;
    }
    const BufferStorage& storage = stream.buffer->Storage();
    const uint64_t vertexOffset = static_cast<uint64_t>(m_state.baseVertexIndex) * stream.stride;
    const UINT available = WholeVertices(storage.Length(), vertexOffset, stream.stride, vertexSize);
    if (available == 0) return D3DERR_INVALIDCALL;

    // Indices count from the base vertex, because the pointer is already moved there.
    // `vertexCount` is therefore the number of whole vertices left after the base, not the
    // caller's hint.
    return Draw({.type = type,
                 .primitiveCount = primitiveCount,
                 .vertices = storage.Data() + vertexOffset,
                 .stride = stream.stride,
                 .fvf = m_state.vertexShader,
                 .vertexCount = available,
                 .indices = indices.Storage().Data() + indexOffset,
                 .indices32 = indices.Format() == D3DFMT_INDEX32});
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, CONST void* vertices, UINT stride)
{
    HRESULT hr = CheckDrawable();
    if (FAILED(hr)) return hr;
    const UINT needed = ElementsFor(type, primitiveCount);
    if (!vertices || (primitiveCount > 0 && needed == 0) || type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN ||
        stride < FvfVertexSize(m_state.vertexShader)) {
        return D3DERR_INVALIDCALL;
    }
    // The platform leaves stream 0 unset after a draw from user memory.
    Rebind<VertexBuffer>(m_state.streams[0].buffer, nullptr);
    m_state.streams[0].stride = 0;
    // Stream 0 is cleared before this return, so a draw of no primitives, or one that is skipped,
    // unsets it as well. Calls refused above leave it bound.
    if (primitiveCount == 0 || SkipDrawing()) return D3D_OK;

    return Draw({.type = type,
                 .primitiveCount = primitiveCount,
                 .vertices = static_cast<const BYTE*>(vertices),
                 .stride = stride,
                 .fvf = m_state.vertexShader,
                 .vertexCount = needed});
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                       UINT primitiveCount, CONST void* indices, D3DFORMAT indexFormat,
                                       CONST void* vertices, UINT stride)
{
    HRESULT hr = CheckDrawable();
    if (FAILED(hr)) return hr;
    const UINT needed = ElementsFor(type, primitiveCount);
    if (!vertices || !indices || (primitiveCount > 0 && needed == 0) || type < D3DPT_POINTLIST ||
        type > D3DPT_TRIANGLEFAN || stride < FvfVertexSize(m_state.vertexShader) ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    // The platform leaves stream 0 and the indices unset after a draw from user memory.
    Rebind<VertexBuffer>(m_state.streams[0].buffer, nullptr);
    m_state.streams[0].stride = 0;
    Rebind<IndexBuffer>(m_state.indices, nullptr);
    m_state.baseVertexIndex = 0;
    if (primitiveCount == 0 || SkipDrawing()) return D3D_OK;
    // Indices count from the start of `vertices`, not from the minimum index, so a minimum of 4
    // with 10 vertices makes 14 readable. The sum is taken in 64 bits so it cannot wrap.
    const uint64_t readable = static_cast<uint64_t>(minVertexIndex) + vertexCount;
    if (readable == 0 || readable > 0xFFFFFFFFull) return D3DERR_INVALIDCALL;

    return Draw({.type = type,
                 .primitiveCount = primitiveCount,
                 .vertices = static_cast<const BYTE*>(vertices),
                 .stride = stride,
                 .fvf = m_state.vertexShader,
                 .vertexCount = static_cast<UINT>(readable),
                 .indices = indices,
                 .indices32 = indexFormat == D3DFMT_INDEX32});
}

HRESULT Device::ProcessVertices(UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer8* dest,
                                DWORD flags)
{
    (void)sourceStart, (void)destIndex, (void)vertexCount, (void)dest, (void)flags;
    return Unsupported("IDirect3DDevice8::ProcessVertices");
}

}  // namespace d3d8
