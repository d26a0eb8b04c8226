// D3DX meshes: a vertex buffer, an index buffer and one attribute (subset id) per face,
// held in real Direct3D 8 buffers of the mesh's device.
//
// [X] ID3DXMesh: DrawSubset, GetNumFaces, GetNumVertices, GetFVF, GetOptions, GetDevice,
//     CloneMeshFVF, Get/Lock/UnlockVertexBuffer, Get/Lock/UnlockIndexBuffer,
//     GetAttributeTable (always empty), GenerateAdjacency, Lock/UnlockAttributeBuffer,
//     QueryInterface/AddRef/Release with real counts
// [X] D3DXCreateMeshFVF (16-bit indices unless D3DXMESH_32BIT), D3DXComputeNormals,
//     D3DXGetFVFVertexSize, D3DXComputeBoundingBox, D3DXComputeBoundingSphere
// [X] ID3DXBuffer and D3DXCreateBuffer
// [ ] vertex shader declarations: GetDeclaration, CloneMesh, D3DXCreateMesh (E_NOTIMPL)
// [ ] Optimize, OptimizeInplace, ConvertPointRepsToAdjacency, ConvertAdjacencyToPointReps
//     (E_NOTIMPL), progressive, patch and skin meshes, .x file loading
// Calls outside this set return E_NOTIMPL and say so once on stderr.
#pragma once

#include "d3d8.h"
#include "d3dx8math.h"

DEFINE_GUID(IID_ID3DXBuffer, 0x932e6a7e, 0xc68e, 0x45dd, 0xa7, 0xbf, 0x53, 0xd1, 0x9c, 0x86, 0xdb, 0x1f);
DEFINE_GUID(IID_ID3DXBaseMesh, 0x2a835771, 0xbf4d, 0x43f4, 0x8e, 0x14, 0x82, 0xa8, 0x09, 0xf1, 0x7d, 0x8a);
DEFINE_GUID(IID_ID3DXMesh, 0xccae5c3b, 0x4dd1, 0x4d0f, 0x99, 0x7e, 0x46, 0x84, 0xca, 0x64, 0x55, 0x7f);

struct ID3DXBuffer;
struct ID3DXBaseMesh;
struct ID3DXMesh;
typedef ID3DXBuffer* LPD3DXBUFFER;
typedef ID3DXBaseMesh* LPD3DXBASEMESH;
typedef ID3DXMesh* LPD3DXMESH;

// A block of bytes owned by a COM object (adjacency, remaps, messages).
struct ID3DXBuffer : public IUnknown {
    STDMETHOD_(LPVOID, GetBufferPointer)() PURE;
    STDMETHOD_(DWORD, GetBufferSize)() PURE;
};

HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// Mesh options. D3DXMESH_MANAGED puts both buffers in D3DPOOL_MANAGED.
enum _D3DXMESH {
    D3DXMESH_32BIT = 0x001,
    D3DXMESH_DONOTCLIP = 0x002,
    D3DXMESH_POINTS = 0x004,
    D3DXMESH_RTPATCHES = 0x008,
    D3DXMESH_NPATCHES = 0x4000,
    D3DXMESH_VB_SYSTEMMEM = 0x010,
    D3DXMESH_VB_MANAGED = 0x020,
    D3DXMESH_VB_WRITEONLY = 0x040,
    D3DXMESH_VB_DYNAMIC = 0x080,
    D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000,
    D3DXMESH_IB_SYSTEMMEM = 0x100,
    D3DXMESH_IB_MANAGED = 0x200,
    D3DXMESH_IB_WRITEONLY = 0x400,
    D3DXMESH_IB_DYNAMIC = 0x800,
    D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
    D3DXMESH_VB_SHARE = 0x1000,
    D3DXMESH_USEHWONLY = 0x2000,
    D3DXMESH_SYSTEMMEM = 0x110,
    D3DXMESH_MANAGED = 0x220,
    D3DXMESH_WRITEONLY = 0x440,
    D3DXMESH_DYNAMIC = 0x880,
    D3DXMESH_SOFTWAREPROCESSING = 0x18000,
};

enum _D3DXMESHOPT {
    D3DXMESHOPT_COMPACT = 0x01000000,
    D3DXMESHOPT_ATTRSORT = 0x02000000,
    D3DXMESHOPT_VERTEXCACHE = 0x04000000,
    D3DXMESHOPT_STRIPREORDER = 0x08000000,
    D3DXMESHOPT_IGNOREVERTS = 0x10000000,
    D3DXMESHOPT_SHAREVB = 0x1000,
};

#define MAX_FVF_DECL_SIZE 20

typedef struct _D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

struct ID3DXBaseMesh : public IUnknown {
    // Draws the faces whose attribute is AttribId as indexed triangle lists.
    STDMETHOD(DrawSubset)(DWORD AttribId) PURE;
    STDMETHOD_(DWORD, GetNumFaces)() PURE;
    STDMETHOD_(DWORD, GetNumVertices)() PURE;
    STDMETHOD_(DWORD, GetFVF)() PURE;
    STDMETHOD(GetDeclaration)(DWORD Declaration[MAX_FVF_DECL_SIZE]) PURE;
    STDMETHOD_(DWORD, GetOptions)() PURE;
    STDMETHOD(GetDevice)(LPDIRECT3DDEVICE8* ppDevice) PURE;
    // Copies vertices component by component; components new to FVF start as zero.
    STDMETHOD(CloneMeshFVF)(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pD3DDevice, LPD3DXMESH* ppCloneMesh) PURE;
    STDMETHOD(CloneMesh)(DWORD Options, CONST DWORD* pDeclaration, LPDIRECT3DDEVICE8 pD3DDevice,
                         LPD3DXMESH* ppCloneMesh) PURE;
    STDMETHOD(GetVertexBuffer)(LPDIRECT3DVERTEXBUFFER8* ppVB) PURE;
    STDMETHOD(GetIndexBuffer)(LPDIRECT3DINDEXBUFFER8* ppIB) PURE;
    STDMETHOD(LockVertexBuffer)(DWORD Flags, BYTE** ppData) PURE;
    STDMETHOD(UnlockVertexBuffer)() PURE;
    STDMETHOD(LockIndexBuffer)(DWORD Flags, BYTE** ppData) PURE;
    STDMETHOD(UnlockIndexBuffer)() PURE;
    STDMETHOD(GetAttributeTable)(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) PURE;
    STDMETHOD(ConvertPointRepsToAdjacency)(CONST DWORD* pPRep, DWORD* pAdjacency) PURE;
    STDMETHOD(ConvertAdjacencyToPointReps)(CONST DWORD* pAdjacency, DWORD* pPRep) PURE;
    // Three entries per face: the face across each edge, or 0xFFFFFFFF. Vertices whose
    // positions differ by at most Epsilon in every component count as one.
    STDMETHOD(GenerateAdjacency)(FLOAT Epsilon, DWORD* pAdjacency) PURE;

protected:
    ~ID3DXBaseMesh() = default;
};

struct ID3DXMesh : public ID3DXBaseMesh {
    STDMETHOD(LockAttributeBuffer)(DWORD Flags, DWORD** ppData) PURE;
    STDMETHOD(UnlockAttributeBuffer)() PURE;
    STDMETHOD(Optimize)(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                        LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) PURE;
    STDMETHOD(OptimizeInplace)(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                               LPD3DXBUFFER* ppVertexRemap) PURE;

protected:
    ~ID3DXMesh() = default;
};

// Fails with D3DERR_INVALIDCALL for a NULL device or output, zero faces or vertices,
// an FVF without a position, or more than 65535 vertices without D3DXMESH_32BIT.
HRESULT D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                          LPDIRECT3DDEVICE8 pD3D, LPD3DXMESH* ppMesh);
HRESULT D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options, CONST DWORD* pDeclaration,
                       LPDIRECT3DDEVICE8 pD3D, LPD3DXMESH* ppMesh);

// Vertex normals as the normalised sum of the area-weighted normals of the faces that
// use each vertex; vertices used by no face get (0, 0, 0). Needs D3DFVF_NORMAL in the
// mesh's FVF. Split vertices (same position, different index) are not merged, and the
// adjacency, which only serves that merge, is not needed.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH pMesh, CONST DWORD* pAdjacency);

// Bytes per vertex of a flexible vertex format; 0 for a format without a position.
UINT D3DXGetFVFVertexSize(DWORD FVF);

HRESULT D3DXComputeBoundingBox(PVOID pPointsFVF, DWORD NumVertices, DWORD FVF, D3DXVECTOR3* pMin,
                               D3DXVECTOR3* pMax);
HRESULT D3DXComputeBoundingSphere(PVOID pPointsFVF, DWORD NumVertices, DWORD FVF, D3DXVECTOR3* pCenter,
                                  FLOAT* pRadius);
