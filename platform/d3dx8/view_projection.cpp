// View and projection matrices, left- and right-handed, row-vector convention.
#include <d3dx8math.h>

#include <cmath>

namespace {

// Rows of the camera basis in the columns, the eye's offset in the last row.
D3DXMATRIX* look_at(D3DXMATRIX* pOut, const D3DXVECTOR3& eye, const D3DXVECTOR3& zaxis, const D3DXVECTOR3& up)
{
    // zaxis must already have unit length, and up must not be parallel to it, or the cross product
    // is zero and no basis results.
    D3DXVECTOR3 xaxis, yaxis;
    D3DXVec3Cross(&xaxis, &up, &zaxis);
    // up need not be unit length or perpendicular to zaxis, so xaxis is normalized here. yaxis
    // then needs no such step, being the cross product of two perpendicular unit vectors.
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *pOut = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0.0f,
                       xaxis.y, yaxis.y, zaxis.y, 0.0f,
                       xaxis.z, yaxis.z, zaxis.z, 0.0f,
                       -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1.0f);
    return pOut;
}

D3DXMATRIX* zeroed(D3DXMATRIX* pOut)
{
    // i >> 2 is the row and i & 3 the column, so i = 11 clears m[2][3], which is _34. _44 stays 0
    // in the perspective matrices, so w comes from z alone.
    for (int i = 0; i < 16; ++i)
        pOut->m[i >> 2][i & 3] = 0.0f;
    return pOut;
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    if (!pOut || !pEye || !pAt || !pUp)
        return nullptr;
    // z points from the eye to the target. With the eye at (0, 0, -5) and the target at the
    // origin, the target lands at view z = 5.
    D3DXVECTOR3 z = *pAt - *pEye;
    D3DXVec3Normalize(&z, &z);
    return look_at(pOut, *pEye, z, *pUp);
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp)
{
    if (!pOut || !pEye || !pAt || !pUp)
        return nullptr;
    // The subtraction is reversed, so what lies ahead has negative view z.
    D3DXVECTOR3 z = *pEye - *pAt;
    D3DXVec3Normalize(&z, &z);
    return look_at(pOut, *pEye, z, *pUp);
}

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    if (!pOut)
        return nullptr;
    zeroed(pOut);
    // w and h are measured on the near plane: x = w / 2 at z = zn gives zn, and the divide by w =
    // z makes it 1.
    pOut->_11 = 2.0f * zn / w;
    pOut->_22 = 2.0f * zn / h;
    // Together with _43 this maps depth to 0..1. For zn = 1 and zf = 5 they are 1.25 and -1.25: z
    // = 1 gives 0, z = 5 gives 5 / 5 = 1. zn and zf must differ.
    pOut->_33 = zf / (zf - zn);
    pOut->_34 = 1.0f;
    pOut->_43 = zn * zf / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    if (!pOut)
        return nullptr;
    zeroed(pOut);
    pOut->_11 = 2.0f * zn / w;
    pOut->_22 = 2.0f * zn / h;
    pOut->_33 = zf / (zn - zf);
    // Makes w equal -z, which is positive for points in front of the eye.
    pOut->_34 = -1.0f;
    pOut->_43 = zn * zf / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    if (!pOut)
        return nullptr;
    // fovy is the full vertical angle in radians; a right angle gives a scale of 1.
    FLOAT yscale = 1.0f / std::tan(fovy * 0.5f);
    zeroed(pOut);
    pOut->_11 = yscale / aspect;
    pOut->_22 = yscale;
    pOut->_33 = zf / (zf - zn);
    pOut->_34 = 1.0f;
    pOut->_43 = -zn * zf / (zf - zn);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf)
{
    if (!pOut)
        return nullptr;
    FLOAT yscale = 1.0f / std::tan(fovy * 0.5f);
    zeroed(pOut);
    pOut->_11 = yscale / aspect;
    pOut->_22 = yscale;
    pOut->_33 = zf / (zn - zf);
    pOut->_34 = -1.0f;
    pOut->_43 = zn * zf / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf)
{
    if (!pOut)
        return nullptr;
    zeroed(pOut);
    pOut->_11 = 2.0f * zn / (r - l);
    pOut->_22 = 2.0f * zn / (t - b);
    // The shift sits in the z row so that it survives the divide by w. With l = 0, r = 4 and zn =
    // 1, _11 is 0.5 and _31 is -1, so x = 0 and x = 4 at z = 1 map to -1 and 1.
    pOut->_31 = (l + r) / (l - r);
    pOut->_32 = (t + b) / (b - t);
    pOut->_33 = zf / (zf - zn);
    pOut->_34 = 1.0f;
    pOut->_43 = zn * zf / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf)
{
    if (!pOut)
        return nullptr;
    zeroed(pOut);
    pOut->_11 = 2.0f * zn / (r - l);
    pOut->_22 = 2.0f * zn / (t - b);
    // Opposite sign to the left-handed form, because the z it multiplies is negative.
    pOut->_31 = (l + r) / (r - l);
    pOut->_32 = (t + b) / (t - b);
    pOut->_33 = zf / (zn - zf);
    pOut->_34 = -1.0f;
    pOut->_43 = zn * zf / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    pOut->_11 = 2.0f / w;
    pOut->_22 = 2.0f / h;
    // Depth is linear here, as w stays 1 from the identity: zn = 1 and zf = 5 give z * 0.25 -
    // 0.25.
    pOut->_33 = 1.0f / (zf - zn);
    pOut->_43 = zn / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    pOut->_11 = 2.0f / w;
    pOut->_22 = 2.0f / h;
    // Only this term changes sign for negative view z; _43 is the same as in the left-handed form.
    pOut->_33 = 1.0f / (zn - zf);
    pOut->_43 = zn / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    pOut->_11 = 2.0f / (r - l);
    pOut->_22 = 2.0f / (t - b);
    pOut->_33 = 1.0f / (zf - zn);
    // With no divide by z, the centring shift is a constant in the last row.
    pOut->_41 = (l + r) / (l - r);
    pOut->_42 = (t + b) / (b - t);
    pOut->_43 = zn / (zn - zf);
    return pOut;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    pOut->_11 = 2.0f / (r - l);
    pOut->_22 = 2.0f / (t - b);
    pOut->_33 = 1.0f / (zn - zf);
    // x and y do not depend on z, so these shifts match the left-handed ones.
    pOut->_41 = (l + r) / (l - r);
    pOut->_42 = (t + b) / (b - t);
    pOut->_43 = zn / (zn - zf);
    return pOut;
}
