// ID3DXMesh::CloneMeshFVF: the same faces, indices and attributes in a new vertex format.
#include <algorithm>
#include <cstring>

#include "fvf_layout.h"
#include "mesh.h"

namespace d3dx {

namespace {

// Does nothing unless both formats have the component, so one that is new in the target keeps the
// zeros from convert_vertex.
void copy_component(BYTE* dst, UINT dstOffset, const BYTE* src, UINT srcOffset, UINT bytes)
{
    if (dstOffset != FvfLayout::kAbsent && srcOffset != FvfLayout::kAbsent)
        std::memcpy(dst + dstOffset, src + srcOffset, bytes);
}

// One vertex from format `from` into format `to`; what `from` lacks stays zero.
void convert_vertex(BYTE* dst, const FvfLayout& to, const BYTE* src, const FvfLayout& from)
{
    std::memset(dst, 0, to.size);
    // xyz always; rhw or blend weights only when both formats carry the same kind.
    std::memcpy(dst, src, to.positionSize == from.positionSize ? to.positionSize : 12);
    copy_component(dst, to.normal, src, from.normal, 12);
    copy_component(dst, to.psize, src, from.psize, 4);
    copy_component(dst, to.diffuse, src, from.diffuse, 4);
    copy_component(dst, to.specular, src, from.specular, 4);
    // Only sets present in both formats are copied, each at the smaller size. Going from two
    // floats to three copies 8 bytes and leaves the third float zero.
    for (UINT t = 0; t < std::min(to.texCount, from.texCount); ++t)
        std::memcpy(dst + to.tex[t], src + from.tex[t], std::min(to.texSize[t], from.texSize[t]));
}

// The source unlock sits outside the success branch, so it also runs when the target can't be
// locked.
HRESULT copy_vertices(Mesh* src, DWORD srcFvf, Mesh* dst, DWORD dstFvf, DWORD count)
{
    const FvfLayout from = layout_of(srcFvf), to = layout_of(dstFvf);
    BYTE* in = nullptr;
    BYTE* out = nullptr;
    HRESULT hr = src->LockVertexBuffer(D3DLOCK_READONLY, &in);
    if (FAILED(hr))
        return hr;
    hr = dst->LockVertexBuffer(0, &out);
    if (SUCCEEDED(hr)) {
        // Each side advances by its own vertex size, since the formats may differ.
        for (DWORD v = 0; v < count; ++v)
            convert_vertex(out + size_t(v) * to.size, to, in + size_t(v) * from.size, from);
        dst->UnlockVertexBuffer();
    }
    src->UnlockVertexBuffer();
    return hr;
}

// Each index passes through a DWORD, so the two meshes may differ in index width.
HRESULT copy_indices(Mesh* src, Mesh* dst, DWORD count)
{
    BYTE* in = nullptr;
    BYTE* out = nullptr;
    HRESULT hr = src->LockIndexBuffer(D3DLOCK_READONLY, &in);
    if (FAILED(hr))
        return hr;
    hr = dst->LockIndexBuffer(0, &out);
    if (SUCCEEDED(hr)) {
        const bool wideIn = src->Uses32BitIndices(), wideOut = dst->Uses32BitIndices();
        for (DWORD i = 0; i < count; ++i) {
            DWORD index = 0;
            if (wideIn) {
                std::memcpy(&index, in + size_t(i) * 4, 4);
            } else {
                WORD w;
                std::memcpy(&w, in + size_t(i) * 2, 2);
                index = w;
            }
            if (wideOut) {
                std::memcpy(out + size_t(i) * 4, &index, 4);
            } else {
                WORD w = WORD(index);  // fits: a 16-bit mesh has at most 65535 vertices
                std::memcpy(out + size_t(i) * 2, &w, 2);
            }
        }
        dst->UnlockIndexBuffer();
    }
    src->UnlockIndexBuffer();
    return hr;
}

// Locking marks the cached runs of both meshes as stale, so the source rebuilds its own at its
// next DrawSubset even though its attributes haven't changed.
HRESULT copy_attributes(Mesh* src, Mesh* dst, DWORD faces)
{
    DWORD* in = nullptr;
    DWORD* out = nullptr;
    HRESULT hr = src->LockAttributeBuffer(D3DLOCK_READONLY, &in);
    if (FAILED(hr))
        return hr;
    hr = dst->LockAttributeBuffer(0, &out);
    if (SUCCEEDED(hr)) {
        std::memcpy(out, in, size_t(faces) * sizeof(DWORD));
        dst->UnlockAttributeBuffer();
    }
    src->UnlockAttributeBuffer();
    return hr;
}

}  // namespace

// The clone may use other options, another vertex format or another device. Data is copied through
// locked memory, and *ppCloneMesh is set only once every copy has succeeded.
HRESULT Mesh::CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3DDevice, LPD3DXMESH* ppCloneMesh)
{
    if (!ppCloneMesh)
        return D3DERR_INVALIDCALL;
    *ppCloneMesh = nullptr;
    // Without this check copy_attributes would lock again and its unlock would end the lock the
    // caller still holds.
    if (m_attributesLocked)
        return D3DERR_INVALIDCALL;
    // D3DXMESH_VB_SHARE is not honoured: the clone always gets its own vertex buffer.
    Mesh* clone = nullptr;
    // Create rejects an unusable format or a null device, and also a 16-bit clone of a mesh with
    // more than 65535 vertices.
    HRESULT hr = Create(m_numFaces, m_numVertices, Options & ~DWORD(D3DXMESH_VB_SHARE), FVF, pD3DDevice, &clone);
    if (FAILED(hr))
        return hr;
    hr = copy_vertices(this, m_fvf, clone, FVF, m_numVertices);
    if (SUCCEEDED(hr))
        hr = copy_indices(this, clone, m_numFaces * 3);
    if (SUCCEEDED(hr))
        hr = copy_attributes(this, clone, m_numFaces);
    if (FAILED(hr)) {
        // Frees the partly filled clone together with its buffers.
        clone->Release();
        return hr;
    }
    *ppCloneMesh = clone;
    return S_OK;
}

}  // namespace d3dx
