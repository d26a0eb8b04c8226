/*
 * Turns a greyscale image into a triangle grid in two static arrays and copies that grid into a
 * D3DX mesh. CreateDeviceResources picks the image, LoadHeightmap fills the arrays and sets the
 * counts, and BuildMesh reads both, so it must run after a successful load. The counts belong to
 * the object but the arrays are shared, so loading a second terrain would overwrite the first
 * one's grid.
 */
#include "Terrain.h"

#include "HeightmapLoader.h"

#include <cstdio>
#include <cstring>

#ifndef PV_HEIGHTMAP_FALLBACK
#define PV_HEIGHTMAP_FALLBACK "/usr/local/bin/Data/Terrain/Heightmap.tga"
#endif

// One terrain per process: the stores are shared.
static TerrainVertex s_TerrainVertices[TERRAIN_MAX_VERTICES];
static WORD s_TerrainIndices[TERRAIN_MAX_INDICES];

static CTextString s_strFallbackPath(PV_HEIGHTMAP_FALLBACK);

CTerrain::CTerrain() : m_nIndexCount(0), m_nVertexCount(0) {}

CTerrain::~CTerrain()
{
    CSceneObject::ReleaseDeviceResources(NULL);
}

void CTerrain::SetFallbackPath(const char* pszPath)
{
    s_strFallbackPath.Assign(pszPath ? pszPath : PV_HEIGHTMAP_FALLBACK);
}

const char* CTerrain::GetFallbackPath()
{
    return s_strFallbackPath.GetText();
}

TerrainVertex* CTerrain::GetVertices()
{
    return s_TerrainVertices;
}

WORD* CTerrain::GetIndices()
{
    return s_TerrainIndices;
}

HRESULT CTerrain::Update(IDirect3DDevice8*)
{
    return S_OK;
}

bool CTerrain::LoadHeightmap(const char* pszPath)
{
    HeightmapImage image;
    CHeightmapLoader::Load(pszPath, &image);
    if (image.nWidth == 0 || image.nHeight == 0)
        return false;

    // Widened before multiplying, so a huge image cannot wrap around and slip under the limits:
    // 70000 x 70000 is 4,900,000,000, too large for 32 bits.
    const long long nWidth = image.nWidth, nHeight = image.nHeight;
    const long long nVertices = nWidth * nHeight;
    const long long nIndices = 6 * (nWidth - 1) * (nHeight - 1);
    // A 74 x 74 image needs 6 * 73 * 73 = 31974 indices and fits; 75 x 75 needs 32856 and does
    // not. The vertex test matters for strips: 1 x 20000 has no indices but too many vertices.
    if (nVertices > TERRAIN_MAX_VERTICES || nIndices > TERRAIN_MAX_INDICES) {
        fprintf(stderr,
                "Heightmap \"%s\": a %lld x %lld grid does not fit the terrain (at most %d vertices and "
                "%d indices)\n",
                pszPath ? pszPath : "", nWidth, nHeight, TERRAIN_MAX_VERTICES, TERRAIN_MAX_INDICES);
        CHeightmapLoader::Free(&image);
        return false;
    }

    for (long long i = 0; i < nHeight; ++i) {
        for (long long j = 0; j < nWidth; ++j) {
            // Rows follow each other along z, with grid points 2 units apart; a pixel value of 128
            // becomes a height of 2.0.
            TerrainVertex& v = s_TerrainVertices[i * nWidth + j];
            v.x = 2.0f * (float)j;
            v.y = (float)image.pPixels[i * nWidth + j] / 64.0f;
            v.z = 2.0f * (float)i;
        }
    }
    m_nVertexCount = (int)nVertices;

    WORD* pIndex = s_TerrainIndices;
    for (long long a = 0; a + 1 < nHeight; ++a) {
        for (long long n = 0; n + 1 < nWidth; ++n) {
            // Each cell becomes two triangles sharing the diagonal from d to d + w + 1, both wound
            // the same way. With width 4, row 1 and column 2, d is 6 and the indices are 6, 11, 7
            // and 6, 10, 11.
            const WORD d = (WORD)(a * nWidth + n), w = (WORD)nWidth;
            *pIndex++ = d;
            *pIndex++ = (WORD)(d + w + 1);
            *pIndex++ = (WORD)(d + 1);
            *pIndex++ = d;
            *pIndex++ = (WORD)(d + w);
            *pIndex++ = (WORD)(d + w + 1);
        }
    }
    m_nIndexCount = (int)nIndices;

    CHeightmapLoader::Free(&image);
    return true;
}

HRESULT CTerrain::CreateDeviceResources(IDirect3DDevice8* pDevice)
{
    if (!LoadHeightmap(m_strHeightmapPath.GetText())) {
        // The fallback replaces the path for good, so a later rebuild starts from it.
        m_strHeightmapPath.Assign(GetFallbackPath());
        if (!LoadHeightmap(m_strHeightmapPath.GetText())) {
            fprintf(stderr, "Terrain: no heightmap could be loaded; the scene has no ground\n");
            return E_FAIL;
        }
    }
    // Such an image passes LoadHeightmap with zero indices, so the fallback is not tried and the
    // mesh build still goes ahead.
    if (m_nIndexCount == 0)
        fprintf(stderr, "Heightmap \"%s\": an image one pixel wide or high has no grid cells; the scene has no ground\n",
                m_strHeightmapPath.GetText());
    return BuildMesh(pDevice);
}

HRESULT CTerrain::BuildMesh(IDirect3DDevice8* pDevice)
{
    // A build while a mesh is held would leak it.
    CSceneObject::ReleaseDeviceResources(pDevice);

    // Three indices make a face. Without the 32-bit option the mesh uses 16-bit indices, matching
    // the WORD store copied in below.
    HRESULT hr = D3DXCreateMeshFVF((DWORD)(m_nIndexCount / 3), (DWORD)m_nVertexCount, D3DXMESH_MANAGED,
                                   D3DFVF_XYZ, pDevice, &m_pMesh);
    if (FAILED(hr)) {
        m_pMesh = NULL;
        return hr;
    }

    BYTE* pData = NULL;
    HRESULT hrLock = m_pMesh->LockVertexBuffer(0, &pData);
    if (SUCCEEDED(hrLock)) {
        memcpy(pData, s_TerrainVertices, (size_t)m_nVertexCount * sizeof(TerrainVertex));
        m_pMesh->UnlockVertexBuffer();
        hrLock = m_pMesh->LockIndexBuffer(0, &pData);
    }
    // Catches a failure of either lock, since the index lock is only tried once the vertex copy is
    // done.
    if (FAILED(hrLock)) {
        CSceneObject::ReleaseDeviceResources(pDevice);
        return hrLock;
    }
    memcpy(pData, s_TerrainIndices, (size_t)m_nIndexCount * sizeof(WORD));
    m_pMesh->UnlockIndexBuffer();

    ID3DXMesh* pClone = NULL;
    if (FAILED(m_pMesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, pDevice,
                                     &pClone)) ||
        !pClone)
        return hr;  // the position-only mesh still draws, without lighting normals
    // The first mesh is released only once the clone exists, so a failed clone leaves it in use.
    m_pMesh->Release();
    m_pMesh = pClone;
    D3DXComputeNormals(m_pMesh, NULL);
    return hr;
}
