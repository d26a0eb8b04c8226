// Bounding volumes of a vertex array in a flexible vertex format.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "fvf_layout.h"
#include "mesh.h"

namespace {

// Works for every format that layout_of accepts, since x, y and z come first in each of them. The
// copy by memcpy puts no alignment demand on the caller's vertex array.
D3DXVECTOR3 position_at(const BYTE* vertices, UINT stride, DWORD i)
{
    D3DXVECTOR3 p;
    std::memcpy(&p, vertices + size_t(i) * stride, sizeof p);
    return p;
}

}  // namespace

HRESULT D3DXComputeBoundingBox(PVOID pPointsFVF, DWORD NumVertices, DWORD FVF, D3DXVECTOR3* pMin, D3DXVECTOR3* pMax)
{
    const UINT stride = d3dx::layout_of(FVF).size;
    if (!pPointsFVF || NumVertices == 0 || stride == 0 || !pMin || !pMax)
        return D3DERR_INVALIDCALL;
    const BYTE* v = static_cast<const BYTE*>(pPointsFVF);
    // Both corners start at vertex 0, so the origin can't stretch the box, and a single vertex
    // gives a box with equal corners.
    D3DXVECTOR3 lo = position_at(v, stride, 0), hi = lo;
    for (DWORD i = 1; i < NumVertices; ++i) {
        D3DXVECTOR3 p = position_at(v, stride, i);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *pMin = lo;
    *pMax = hi;
    return S_OK;
}

// Not the smallest enclosing sphere: points at x = 0, 0 and 3 have their mean at 1 and so radius
// 2, where 1.5 would do.
HRESULT D3DXComputeBoundingSphere(PVOID pPointsFVF, DWORD NumVertices, DWORD FVF, D3DXVECTOR3* pCenter,
                                  FLOAT* pRadius)
{
    const UINT stride = d3dx::layout_of(FVF).size;
    if (!pPointsFVF || NumVertices == 0 || stride == 0 || !pCenter || !pRadius)
        return D3DERR_INVALIDCALL;
    const BYTE* v = static_cast<const BYTE*>(pPointsFVF);
    // Centre at the mean of the points, radius to the farthest one.
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    for (DWORD i = 0; i < NumVertices; ++i)
        centre += position_at(v, stride, i);
    centre /= FLOAT(NumVertices);
    FLOAT radiusSq = 0.0f;
    for (DWORD i = 0; i < NumVertices; ++i) {
        D3DXVECTOR3 d = position_at(v, stride, i) - centre;
        // Squared lengths order the same way as lengths, so one square root after the loop is
        // enough.
        radiusSq = std::max(radiusSq, D3DXVec3LengthSq(&d));
    }
    *pCenter = centre;
    *pRadius = std::sqrt(radiusSq);
    return S_OK;
}
