// D3DXComputeNormals: area-weighted face normals summed per vertex, then normalised.
#include <cstring>

#include "fvf_layout.h"
#include "mesh.h"

HRESULT D3DXComputeNormals(LPD3DXBASEMESH pMesh, CONST DWORD* /*pAdjacency*/)
{
    // Normals are summed over shared vertex indices, so faces that meet at a vertex smooth each
    // other; a vertex duplicated along a seam keeps a separate sum.
    if (!pMesh)
        return D3DERR_INVALIDCALL;
    const d3dx::FvfLayout layout = d3dx::layout_of(pMesh->GetFVF());
    // The normal is written into existing vertices, so a format without one has nowhere to put it.
    if (layout.size == 0 || layout.normal == d3dx::FvfLayout::kAbsent)
        return D3DERR_INVALIDCALL;

    std::vector<D3DXVECTOR3> positions;
    std::vector<DWORD> indices;
    if (!d3dx::read_geometry(pMesh, positions, indices))
        return D3DERR_INVALIDCALL;

    std::vector<D3DXVECTOR3> normals(positions.size(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // Testing f + 2 skips an incomplete last triple: 7 indices give faces at 0 and 3 only.
    for (size_t f = 0; f + 2 < indices.size(); f += 3) {
        const D3DXVECTOR3& p0 = positions[indices[f]];
        D3DXVECTOR3 e1 = positions[indices[f + 1]] - p0, e2 = positions[indices[f + 2]] - p0, n;
        // Length of e1 x e2 is twice the face's area, hence the weighting.
        D3DXVec3Cross(&n, &e1, &e2);
        for (int k = 0; k < 3; ++k)
            normals[indices[f + k]] += n;
    }

    BYTE* data = nullptr;
    HRESULT hr = pMesh->LockVertexBuffer(0, &data);
    if (FAILED(hr))
        return hr;
    if (!data)
        return D3DERR_INVALIDCALL;
    for (size_t v = 0; v < normals.size(); ++v) {
        // A vertex with no faces, or whose faces cancel out, has a zero sum and stays zero instead
        // of becoming NaN.
        D3DXVec3Normalize(&normals[v], &normals[v]);
        // With 24-byte vertices and the normal at byte 12, vertex 2 is written at byte 60.
        std::memcpy(data + v * layout.size + layout.normal, &normals[v], sizeof(D3DXVECTOR3));
    }
    return pMesh->UnlockVertexBuffer();
}
