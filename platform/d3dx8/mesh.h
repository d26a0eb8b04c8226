// The one ID3DXMesh implementation: device buffers plus an attribute per face in memory.
#pragma once

#include <d3dx8.h>

#include <vector>

namespace d3dx {

class Mesh final : public ID3DXMesh {
public:
    // Creates the buffers on the device; *ppMesh holds one reference on success.
    static HRESULT Create(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice8* device, Mesh** ppMesh);

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // ID3DXBaseMesh
    STDMETHOD(DrawSubset)(DWORD AttribId) override;
    STDMETHOD_(DWORD, GetNumFaces)() override { return m_numFaces; }
    STDMETHOD_(DWORD, GetNumVertices)() override { return m_numVertices; }
    STDMETHOD_(DWORD, GetFVF)() override { return m_fvf; }
    STDMETHOD(GetDeclaration)(DWORD Declaration[MAX_FVF_DECL_SIZE]) override;
    STDMETHOD_(DWORD, GetOptions)() override { return m_options; }
    STDMETHOD(GetDevice)(LPDIRECT3DDEVICE8* ppDevice) override;
    STDMETHOD(CloneMeshFVF)(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3DDevice, LPD3DXMESH* ppCloneMesh) override;
    STDMETHOD(CloneMesh)(DWORD Options, CONST DWORD* pDeclaration, LPDIRECT3DDEVICE8 pD3DDevice,
                         LPD3DXMESH* ppCloneMesh) override;
    STDMETHOD(GetVertexBuffer)(LPDIRECT3DVERTEXBUFFER8* ppVB) override;
    STDMETHOD(GetIndexBuffer)(LPDIRECT3DINDEXBUFFER8* ppIB) override;
    STDMETHOD(LockVertexBuffer)(DWORD Flags, BYTE** ppData) override;
    STDMETHOD(UnlockVertexBuffer)() override;
    STDMETHOD(LockIndexBuffer)(DWORD Flags, BYTE** ppData) override;
    STDMETHOD(UnlockIndexBuffer)() override;
    STDMETHOD(GetAttributeTable)(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) override;
    STDMETHOD(ConvertPointRepsToAdjacency)(CONST DWORD* pPRep, DWORD* pAdjacency) override;
    STDMETHOD(ConvertAdjacencyToPointReps)(CONST DWORD* pAdjacency, DWORD* pPRep) override;
    STDMETHOD(GenerateAdjacency)(FLOAT Epsilon, DWORD* pAdjacency) override;

    // ID3DXMesh
    STDMETHOD(LockAttributeBuffer)(DWORD Flags, DWORD** ppData) override;
    STDMETHOD(UnlockAttributeBuffer)() override;
    STDMETHOD(Optimize)(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                        LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) override;
    STDMETHOD(OptimizeInplace)(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                               LPD3DXBUFFER* ppVertexRemap) override;

    bool Uses32BitIndices() const { return (m_options & D3DXMESH_32BIT) != 0; }

private:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    struct FaceRun {
        DWORD attribute;
        DWORD firstFace;
        DWORD faceCount;
    };
    const std::vector<FaceRun>& Runs();

    ULONG m_refCount = 1;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DVertexBuffer8* m_vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* m_indexBuffer = nullptr;
    DWORD m_numFaces = 0;
    DWORD m_numVertices = 0;
    DWORD m_options = 0;
    DWORD m_fvf = 0;
    UINT m_stride = 0;
    std::vector<DWORD> m_attributes;  // one subset id per face
    bool m_attributesLocked = false;
    bool m_runsValid = false;
    std::vector<FaceRun> m_runs;      // consecutive faces of one attribute, for DrawSubset
};

// Reads the mesh's positions (first three floats of each vertex) and its indices as 32-bit
// values; false when a buffer cannot be locked or the data is out of range.
bool read_geometry(ID3DXBaseMesh* mesh, std::vector<D3DXVECTOR3>& positions, std::vector<DWORD>& indices);

}  // namespace d3dx
