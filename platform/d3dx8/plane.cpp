// Planes a*x + b*y + c*z + d = 0.
#include <d3dx8math.h>

#include <cmath>

// The fourth component scales d: w = 1 gives the result of D3DXPlaneDotCoord, w = 0 that of
// D3DXPlaneDotNormal.
FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV)
{
    return pP && pV ? pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d * pV->w : 0.0f;
}

// This is the signed distance only if the normal has unit length: plane (0, 0, 1, -2) and point
// (0, 0, 5) give 3.
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV)
{
    return pP && pV ? pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d : 0.0f;
}

FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV)
{
    return pP && pV ? pP->a * pV->x + pP->b * pV->y + pP->c * pV->z : 0.0f;
}

D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP)
{
    if (!pOut || !pP)
        return nullptr;
    FLOAT len = std::sqrt(pP->a * pP->a + pP->b * pP->b + pP->c * pP->c);
    // d is divided as well, so the plane keeps the same points: (0, 0, 2, -4) becomes (0, 0, 1,
    // -2), still z = 2.
    if (len > 0.0f)
        *pOut = D3DXPLANE(pP->a / len, pP->b / len, pP->c / len, pP->d / len);
    else
        *pOut = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
    return pOut;
}

// The line is infinite, as t is not limited to 0..1. For the plane z = 2 and the points (0, 0, 0)
// and (0, 0, 1), denom is 1 and t is 2, giving (0, 0, 2).
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                    const D3DXVECTOR3* pV2)
{
    if (!pOut || !pP || !pV1 || !pV2)
        return nullptr;
    const D3DXVECTOR3 a = *pV1, dir = *pV2 - *pV1;
    FLOAT denom = D3DXPlaneDotNormal(pP, &dir);
    // A line parallel to the plane, or two equal points, leaves pOut untouched.
    if (denom == 0.0f)
        return nullptr;
    FLOAT t = -D3DXPlaneDotCoord(pP, &a) / denom;
    *pOut = a + dir * t;
    return pOut;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal)
{
    if (!pOut || !pPoint || !pNormal)
        return nullptr;
    // Solving n . point + d = 0 for d puts the point on the plane.
    const D3DXVECTOR3 n = *pNormal;
    *pOut = D3DXPLANE(n.x, n.y, n.z, -D3DXVec3Dot(pPoint, &n));
    return pOut;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                               const D3DXVECTOR3* pV3)
{
    if (!pOut || !pV1 || !pV2 || !pV3)
        return nullptr;
    const D3DXVECTOR3 p = *pV1, e1 = *pV2 - *pV1, e2 = *pV3 - *pV1;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    // Collinear points have a zero cross product, which stays zero here and yields an all-zero
    // plane.
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(pOut, &p, &n);
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM)
{
    if (!pOut || !pP || !pM)
        return nullptr;
    // The coefficients are multiplied as a row vector. To move a plane along with geometry
    // transformed by M, pass the inverse transpose of M.
    D3DXVECTOR4 v(pP->a, pP->b, pP->c, pP->d);
    D3DXVec4Transform(&v, &v, pM);
    *pOut = D3DXPLANE(v.x, v.y, v.z, v.w);
    return pOut;
}
