/*
 * Builds indexed triangle meshes on device buffers, with one attribute id per face held in
 * ordinary memory, and draws the faces that carry a given id. Creation checks the sizes, then
 * makes the vertex buffer and the index buffer; a failed step releases the half-built object.
 * Locking the attributes discards a cached list of face runs, which the next draw rebuilds, and
 * drawing is refused until they are unlocked. A separate reader copies positions and indices out
 * through the mesh interface. Operations on vertex declarations, point representatives and
 * optimization end in not_implemented.
 */
#include "mesh.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "fvf_layout.h"
#include "unsupported.h"

namespace d3dx {

namespace {

// System memory wins when both flags are set. The caller passes the flag pair for its own buffer,
// so one function serves vertices and indices.
D3DPOOL pool_for(DWORD options, DWORD systemMemFlag, DWORD managedFlag)
{
    if (options & systemMemFlag)
        return D3DPOOL_SYSTEMMEM;
    if (options & managedFlag)
        return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// The first three flags differ between vertex and index buffers and come from the caller; the rest
// are mesh-wide and go to both.
DWORD usage_for(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software)
{
    DWORD usage = 0;
    if (options & writeOnly)
        usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamic)
        usage |= D3DUSAGE_DYNAMIC;
    if (options & software)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP)
        usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS)
        usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES)
        usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES)
        usage |= D3DUSAGE_NPATCHES;
    return usage;
}

}  // namespace

// Validates everything before allocating. On failure *ppMesh is null, provided ppMesh itself
// isn't.
HRESULT Mesh::Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice8* device,
                     Mesh** ppMesh)
{
    if (!ppMesh)
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    if (!device || numFaces == 0 || numVertices == 0)
        return D3DERR_INVALIDCALL;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    if (!wide && numVertices > 0xFFFF)
        return D3DERR_INVALIDCALL;  // 16-bit indices cannot address them
    const UINT stride = layout_of(fvf).size;
    if (stride == 0)
        return D3DERR_INVALIDCALL;
    // Computed in 64 bits because a 32-bit product could wrap: 200,000,000 vertices of 32 bytes
    // need 6,400,000,000 bytes, which would wrap to 2,105,032,704 and pass as a valid length.
    const uint64_t vbBytes = uint64_t(numVertices) * stride;
    const uint64_t ibBytes = uint64_t(numFaces) * 3 * (wide ? 4 : 2);
    if (vbBytes > 0xFFFFFFFFu || ibBytes > 0xFFFFFFFFu)
        return D3DERR_INVALIDCALL;  // buffer lengths are 32-bit

    Mesh* mesh = new (std::nothrow) Mesh();
    if (!mesh)
        return E_OUTOFMEMORY;
    try {
        // Every face starts in subset 0.
        mesh->m_attributes.assign(numFaces, 0);
    } catch (const std::bad_alloc&) {
        // The device and buffer pointers are still null, and the destructor skips those.
        mesh->Release();
        return E_OUTOFMEMORY;
    }
    mesh->m_device = device;
    // The mesh keeps its own reference to the device, given back in the destructor.
    device->AddRef();
    mesh->m_numFaces = numFaces;
    mesh->m_numVertices = numVertices;
    mesh->m_options = options;
    mesh->m_fvf = fvf;
    mesh->m_stride = stride;

    HRESULT hr = device->CreateVertexBuffer(
        UINT(vbBytes), usage_for(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING),
        fvf, pool_for(options, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &mesh->m_vertexBuffer);
    // A success code without a buffer is treated as failure, so the other methods can use both
    // buffers without a null check.
    if (SUCCEEDED(hr) && !mesh->m_vertexBuffer)
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        hr = device->CreateIndexBuffer(
            UINT(ibBytes),
            usage_for(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, pool_for(options, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED),
            &mesh->m_indexBuffer);
        if (SUCCEEDED(hr) && !mesh->m_indexBuffer)
            hr = E_FAIL;
    }
    if (FAILED(hr)) {
        // Drops the only reference, and the destructor then frees whatever had been created.
        mesh->Release();
        return hr;
    }
    *ppMesh = mesh;
    return S_OK;
}

// The device goes last, after the buffers that were created on it.
Mesh::~Mesh()
{
    if (m_indexBuffer)
        m_indexBuffer->Release();
    if (m_vertexBuffer)
        m_vertexBuffer->Release();
    if (m_device)
        m_device->Release();
}

HRESULT Mesh::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3DXBaseMesh || riid == IID_ID3DXMesh) {
        *ppv = static_cast<ID3DXMesh*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG Mesh::AddRef() { return ++m_refCount; }

ULONG Mesh::Release()
{
    ULONG left = --m_refCount;
    if (left == 0)
        delete this;
    return left;
}

// Groups neighbouring faces with equal attributes, so each group takes one draw call. Attributes
// 0, 0, 1, 0 give the runs (0, first 0, count 2), (1, first 2, count 1) and (0, first 3, count 1);
// an id returns as a new run when its faces aren't adjacent. The result is cached until the
// attributes are locked again.
const std::vector<Mesh::FaceRun>& Mesh::Runs()
{
    if (!m_runsValid) {
        m_runs.clear();
        for (DWORD f = 0; f < m_numFaces; ++f) {
            if (!m_runs.empty() && m_runs.back().attribute == m_attributes[f])
                ++m_runs.back().faceCount;
            else
                m_runs.push_back({m_attributes[f], f, 1});
        }
        m_runsValid = true;
    }
    return m_runs;
}

// An id that no face carries draws nothing and returns S_OK, leaving the device state alone.
HRESULT Mesh::DrawSubset(DWORD AttribId)
{
    if (m_attributesLocked)
        return D3DERR_INVALIDCALL;  // the runs may be half written
    bool streamSet = false;
    for (const FaceRun& run : Runs()) {
        if (run.attribute != AttribId)
            continue;
        // The buffers and vertex format are set once, before the first matching run, and stay set
        // on the device afterwards.
        if (!streamSet) {
            HRESULT hr = m_device->SetStreamSource(0, m_vertexBuffer, m_stride);
            if (SUCCEEDED(hr))
                hr = m_device->SetIndices(m_indexBuffer, 0);
            if (SUCCEEDED(hr))
                hr = m_device->SetVertexShader(m_fvf);
            if (FAILED(hr))
                return hr;
            streamSet = true;
        }
        // Three indices per face, so a run starting at face 3 begins at index 9. The vertex range
        // covers the whole mesh because a run's indices may refer to any vertex.
        HRESULT hr = m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_numVertices, run.firstFace * 3,
                                                    run.faceCount);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Mesh::GetDeclaration(DWORD*) { return not_implemented("ID3DXMesh::GetDeclaration"); }

// The caller receives a reference of its own and has to release it, as with the two buffer
// getters.
HRESULT Mesh::GetDevice(LPDIRECT3DDEVICE8* ppDevice)
{
    if (!ppDevice)
        return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *ppDevice = m_device;
    return S_OK;
}

HRESULT Mesh::CloneMesh(DWORD, CONST DWORD*, LPDIRECT3DDEVICE8, LPD3DXMESH* ppCloneMesh)
{
    if (ppCloneMesh)
        *ppCloneMesh = nullptr;
    return not_implemented("ID3DXMesh::CloneMesh (vertex declarations)");
}

HRESULT Mesh::GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* ppVB)
{
    if (!ppVB)
        return D3DERR_INVALIDCALL;
    m_vertexBuffer->AddRef();
    *ppVB = m_vertexBuffer;
    return S_OK;
}

HRESULT Mesh::GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* ppIB)
{
    if (!ppIB)
        return D3DERR_INVALIDCALL;
    m_indexBuffer->AddRef();
    *ppIB = m_indexBuffer;
    return S_OK;
}

HRESULT Mesh::LockVertexBuffer(DWORD Flags, BYTE** ppData)
{
    if (!ppData)
        return D3DERR_INVALIDCALL;
    // Offset 0 and size 0 lock the entire buffer.
    return m_vertexBuffer->Lock(0, 0, ppData, Flags);
}

HRESULT Mesh::UnlockVertexBuffer() { return m_vertexBuffer->Unlock(); }

HRESULT Mesh::LockIndexBuffer(DWORD Flags, BYTE** ppData)
{
    if (!ppData)
        return D3DERR_INVALIDCALL;
    return m_indexBuffer->Lock(0, 0, ppData, Flags);
}

HRESULT Mesh::UnlockIndexBuffer() { return m_indexBuffer->Unlock(); }

HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE*, DWORD* pAttribTableSize)
{
    // Only Optimize builds an attribute table, and this stand-in has no Optimize.
    if (pAttribTableSize)
        *pAttribTableSize = 0;
    return S_OK;
}

HRESULT Mesh::ConvertPointRepsToAdjacency(CONST DWORD*, DWORD*)
{
    return not_implemented("ID3DXMesh::ConvertPointRepsToAdjacency");
}

HRESULT Mesh::ConvertAdjacencyToPointReps(CONST DWORD*, DWORD*)
{
    return not_implemented("ID3DXMesh::ConvertAdjacencyToPointReps");
}

// Hands out the live array, not a copy. The flags are ignored, so even a read-only lock discards
// the cached runs.
HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** ppData)
{
    if (!ppData)
        return D3DERR_INVALIDCALL;
    *ppData = m_attributes.data();
    m_attributesLocked = true;
    m_runsValid = false;
    return S_OK;
}

HRESULT Mesh::UnlockAttributeBuffer()
{
    if (!m_attributesLocked)
        return D3DERR_INVALIDCALL;
    // The lock is a flag and not a count, so one unlock ends it however many locks came before.
    m_attributesLocked = false;
    return S_OK;
}

HRESULT Mesh::Optimize(DWORD, CONST DWORD*, DWORD*, DWORD*, LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh)
{
    // Output pointers are cleared so that a caller who ignores the error doesn't use an
    // uninitialized interface.
    if (ppVertexRemap)
        *ppVertexRemap = nullptr;
    if (ppOptMesh)
        *ppOptMesh = nullptr;
    return not_implemented("ID3DXMesh::Optimize");
}

HRESULT Mesh::OptimizeInplace(DWORD, CONST DWORD*, DWORD*, DWORD*, LPD3DXBUFFER* ppVertexRemap)
{
    if (ppVertexRemap)
        *ppVertexRemap = nullptr;
    return not_implemented("ID3DXMesh::OptimizeInplace");
}

// Works through the public interface, so it takes any ID3DXBaseMesh. The vectors may hold partial
// data when it returns false.
bool read_geometry(ID3DXBaseMesh* mesh, std::vector<D3DXVECTOR3>& positions, std::vector<DWORD>& indices)
{
    const DWORD numVertices = mesh->GetNumVertices();
    const DWORD numIndices = mesh->GetNumFaces() * 3;
    const UINT stride = layout_of(mesh->GetFVF()).size;
    const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
    if (stride == 0)
        return false;
    try {
        positions.resize(numVertices);
        indices.resize(numIndices);
    } catch (const std::bad_alloc&) {
        return false;
    }

    BYTE* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)) || !data)
        return false;
    for (DWORD v = 0; v < numVertices; ++v)
        std::memcpy(&positions[v], data + size_t(v) * stride, sizeof(D3DXVECTOR3));
    mesh->UnlockVertexBuffer();

    data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data)) || !data)
        return false;
    bool inRange = true;
    for (DWORD i = 0; i < numIndices; ++i) {
        if (wide) {
            std::memcpy(&indices[i], data + size_t(i) * 4, 4);
        } else {
            // 16-bit indices are widened, so callers handle a single index type.
            WORD w;
            std::memcpy(&w, data + size_t(i) * 2, 2);
            indices[i] = w;
        }
        // A bad index doesn't end the loop, so the buffer is still unlocked on the common path
        // below.
        inRange = inRange && indices[i] < numVertices;
    }
    mesh->UnlockIndexBuffer();
    return inRange;
}

}  // namespace d3dx

HRESULT D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3D,
                          LPD3DXMESH* ppMesh)
{
    if (!ppMesh)
        return D3DERR_INVALIDCALL;
    // Create fills a Mesh pointer, which is then converted to the interface type; it stays null on
    // failure, and so does the caller's.
    d3dx::Mesh* mesh = nullptr;
    HRESULT hr = d3dx::Mesh::Create(NumFaces, NumVertices, Options, FVF, pD3D, &mesh);
    *ppMesh = mesh;
    return hr;
}

HRESULT D3DXCreateMesh(DWORD, DWORD, DWORD, CONST DWORD*, LPDIRECT3DDEVICE8, LPD3DXMESH* ppMesh)
{
    if (ppMesh)
        *ppMesh = nullptr;
    return d3dx::not_implemented("D3DXCreateMesh (vertex declarations)");
}
