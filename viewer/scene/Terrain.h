// CTerrain: the ground, a height-field grid built from a greyscale TGA heightmap, drawn like
// any scene object. The grid is also kept in plain stores for the dynamics library.
#pragma once

#include "SceneObject.h"
#include "TextString.h"

struct TerrainVertex {
    float x, y, z;
};

#define TERRAIN_MAX_INDICES 32768
// The most vertices a grid can have while its indices fit: two rows of
// TERRAIN_MAX_INDICES / 6 cells.
#define TERRAIN_MAX_VERTICES ((TERRAIN_MAX_INDICES / 6 + 1) * 2)

class CTerrain : public CSceneObject {
public:
    CTerrain();
    virtual ~CTerrain();

    // Loads the heightmap (once more from the fallback path when that fails) and builds
    // the stores and the mesh.
    virtual HRESULT CreateDeviceResources(IDirect3DDevice8* pDevice);
    // The terrain never moves.
    virtual HRESULT Update(IDirect3DDevice8* pDevice);

    // False, with stores and counts untouched, when no usable image could be read or its
    // grid does not fit the stores.
    bool LoadHeightmap(const char* pszPath);
    TerrainVertex* GetVertices();
    WORD* GetIndices();

    // The heightmap tried when the configured one fails; NULL restores the built-in
    // default (the installed program's data directory).
    static void SetFallbackPath(const char* pszPath);
    static const char* GetFallbackPath();

    int m_nIndexCount;
    int m_nVertexCount;
    CTextString m_strHeightmapPath;

private:
    HRESULT BuildMesh(IDirect3DDevice8* pDevice);
};
