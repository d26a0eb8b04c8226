// Matrix algebra and the affine transforms. Row vectors: p' = p * M.
#include <d3dx8math.h>

#include <cmath>

namespace {

D3DXMATRIX identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX translation(FLOAT x, FLOAT y, FLOAT z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut)
{
    if (!pOut)
        return nullptr;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut->m[r][c] = r == c ? 1.0f : 0.0f;
    return pOut;
}

// The comparison is exact, with no tolerance, so a matrix that has picked up rounding error fails.
// Negative zero still counts as zero, and a NaN element gives FALSE.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM)
{
    if (!pM)
        return FALSE;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (pM->m[r][c] != (r == c ? 1.0f : 0.0f))
                return FALSE;
    return TRUE;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM)
{
    if (!pOut || !pM)
        return nullptr;
    // Copied first so that pOut may be pM; D3DXMatrixMultiplyTranspose relies on this.
    const D3DXMATRIX src = *pM;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut->m[r][c] = src.m[c][r];
    return pOut;
}

// With row vectors the product applies pM1 first and pM2 second.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    if (!pOut || !pM1 || !pM2)
        return nullptr;
    // Both inputs are copied because pOut may be either of them, as in the chained call of
    // D3DXMatrixRotationYawPitchRoll.
    const D3DXMATRIX a = *pM1, b = *pM2;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut->m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                            a.m[r][3] * b.m[3][c];
    return pOut;
}

D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2)
{
    if (!D3DXMatrixMultiply(pOut, pM1, pM2))
        return nullptr;
    return D3DXMatrixTranspose(pOut, pOut);
}

namespace {

// Cofactor C(r, c) of a 4x4 matrix, in double for accuracy near singularity.
double cofactor(const D3DXMATRIX& m, int r, int c)
{
    // What is left of m once row r and column c are struck out.
    double s[3][3];
    for (int i = 0, si = 0; i < 4; ++i) {
        if (i == r)
            continue;
        for (int j = 0, sj = 0; j < 4; ++j) {
            if (j == c)
                continue;
            s[si][sj++] = m.m[i][j];
        }
        // Reached only for rows that were kept, so the packed row index doesn't move past the
        // skipped one.
        ++si;
    }
    double minor = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                   s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                   s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    // Signs alternate like a chessboard, starting with plus at (0, 0).
    return ((r + c) & 1) ? -minor : minor;
}

// Laplace expansion along the first row.
double determinant(const D3DXMATRIX& m)
{
    double det = 0.0;
    for (int c = 0; c < 4; ++c)
        det += m.m[0][c] * cofactor(m, 0, c);
    return det;
}

}  // namespace

FLOAT D3DXMatrixfDeterminant(const D3DXMATRIX* pM) { return pM ? (FLOAT)determinant(*pM) : 0.0f; }

// Returns null for a singular matrix and leaves pOut untouched in that case, so a caller has to
// check the result before using pOut.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM)
{
    if (!pOut || !pM)
        return nullptr;
    const D3DXMATRIX src = *pM;
    double cof[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cof[r][c] = cofactor(src, r, c);
    // The same first-row expansion as determinant(), done here with the cofactors already at hand.
    double det = 0.0;
    for (int c = 0; c < 4; ++c)
        det += src.m[0][c] * cof[0][c];
    // Stored before the singularity test, so the caller receives the determinant even when the
    // inversion fails.
    if (pDeterminant)
        *pDeterminant = (FLOAT)det;
    // Only an exact zero or a non-finite value is refused; a tiny determinant still gives an
    // inverse, with large elements.
    if (det == 0.0 || !std::isfinite(det))
        return nullptr;
    // inverse = adjugate / det; the adjugate is the transposed cofactor matrix
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut->m[r][c] = (FLOAT)(cof[c][r] / det);
    return pOut;
}

// D3DXMatrixIdentity does the null check as well as filling in the elements that aren't set below.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    pOut->_11 = sx;
    pOut->_22 = sy;
    pOut->_33 = sz;
    return pOut;
}

// The offset goes in the fourth row, where a row vector's w of 1 picks it up.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    pOut->_41 = x;
    pOut->_42 = y;
    pOut->_43 = z;
    return pOut;
}

// A positive angle turns +y towards +z: at 90 degrees (0, 1, 0) picks out the second row, (0, c,
// s), which is (0, 0, 1). Angles are in radians.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    FLOAT c = std::cos(angle), s = std::sin(angle);
    pOut->_22 = c;
    pOut->_23 = s;
    pOut->_32 = -s;
    pOut->_33 = c;
    return pOut;
}

// A positive angle turns +z towards +x, which is why the minus sign sits in the first row here.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    FLOAT c = std::cos(angle), s = std::sin(angle);
    pOut->_11 = c;
    pOut->_13 = -s;
    pOut->_31 = s;
    pOut->_33 = c;
    return pOut;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle)
{
    if (!D3DXMatrixIdentity(pOut))
        return nullptr;
    FLOAT c = std::cos(angle), s = std::sin(angle);
    pOut->_11 = c;
    pOut->_12 = s;
    pOut->_21 = -s;
    pOut->_22 = c;
    return pOut;
}

// Rodrigues' rotation formula in row-vector form. For the axis (0, 0, 1) the terms reduce to those
// of D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle)
{
    if (!pOut || !pV)
        return nullptr;
    D3DXVECTOR3 a;
    // The formula holds only for a unit axis, so an axis of any non-zero length may be passed in.
    D3DXVec3Normalize(&a, pV);
    FLOAT c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    D3DXMatrixIdentity(pOut);
    pOut->_11 = t * a.x * a.x + c;
    pOut->_12 = t * a.x * a.y + s * a.z;
    pOut->_13 = t * a.x * a.z - s * a.y;
    pOut->_21 = t * a.x * a.y - s * a.z;
    pOut->_22 = t * a.y * a.y + c;
    pOut->_23 = t * a.y * a.z + s * a.x;
    pOut->_31 = t * a.x * a.z + s * a.y;
    pOut->_32 = t * a.y * a.z - s * a.x;
    pOut->_33 = t * a.z * a.z + c;
    return pOut;
}

// Expects a unit quaternion and doesn't normalize it; another length would mix scaling or shear
// into the result. For (0, 0, 0.7071, 0.7071), a quarter turn about z, _11 is 0 and _12 is 1, so
// +x goes to +y.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ)
{
    if (!pOut || !pQ)
        return nullptr;
    const D3DXQUATERNION q = *pQ;
    D3DXMatrixIdentity(pOut);
    pOut->_11 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    pOut->_12 = 2.0f * (q.x * q.y + q.z * q.w);
    pOut->_13 = 2.0f * (q.x * q.z - q.y * q.w);
    pOut->_21 = 2.0f * (q.x * q.y - q.z * q.w);
    pOut->_22 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    pOut->_23 = 2.0f * (q.y * q.z + q.x * q.w);
    pOut->_31 = 2.0f * (q.x * q.z + q.y * q.w);
    pOut->_32 = 2.0f * (q.y * q.z - q.x * q.w);
    pOut->_33 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return pOut;
}

// Applies roll about z first, then pitch about x, then yaw about y; matrix products don't commute,
// so the order matters.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    if (!pOut)
        return nullptr;
    D3DXMATRIX rz, rx, ry;
    D3DXMatrixRotationZ(&rz, roll);
    D3DXMatrixRotationX(&rx, pitch);
    D3DXMatrixRotationY(&ry, yaw);
    D3DXMatrixMultiply(pOut, &rz, &rx);
    return D3DXMatrixMultiply(pOut, pOut, &ry);
}

// Scales, then rotates, then translates, skipping each part whose pointer is null. A scaling
// centre or scaling rotation has no effect without pScaling, nor a rotation centre without
// pRotation.
D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                     const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                     const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                     const D3DXVECTOR3* pTranslation)
{
    if (!pOut)
        return nullptr;
    D3DXMATRIX m = identity();
    if (pScaling) {
        D3DXVECTOR3 sc = pScalingCenter ? *pScalingCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        D3DXMATRIX sr = identity(), srInv = identity(), s;
        if (pScalingRotation) {
            D3DXMatrixRotationQuaternion(&sr, pScalingRotation);
            D3DXMatrixTranspose(&srInv, &sr);  // a rotation's inverse
        }
        D3DXMatrixScaling(&s, pScaling->x, pScaling->y, pScaling->z);
        // Moves the centre to the origin, turns the scaling axes onto x, y and z, scales, then
        // undoes the turn and the move. With centre x = 1 and scale 2, x = 3 goes to 2, then 4,
        // then 5.
        m = translation(-sc.x, -sc.y, -sc.z) * srInv * s * sr * translation(sc.x, sc.y, sc.z);
    }
    if (pRotation) {
        D3DXVECTOR3 rc = pRotationCenter ? *pRotationCenter : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        D3DXMATRIX r;
        D3DXMatrixRotationQuaternion(&r, pRotation);
        // The rotation centre is a point in the already scaled space, because this is multiplied
        // on after the scaling.
        m = m * translation(-rc.x, -rc.y, -rc.z) * r * translation(rc.x, rc.y, rc.z);
    }
    if (pTranslation)
        m = m * translation(pTranslation->x, pTranslation->y, pTranslation->z);
    *pOut = m;
    return pOut;
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT scaling, const D3DXVECTOR3* pRotationCenter,
                                           const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation)
{
    if (!pOut)
        return nullptr;
    // Uniform scaling is the same along all axes, so it needs no scaling rotation; it is centred
    // on the origin.
    D3DXVECTOR3 s(scaling, scaling, scaling);
    return D3DXMatrixTransformation(pOut, nullptr, nullptr, &s, pRotationCenter, pRotation, pTranslation);
}

// Projects along the light onto the plane. With plane (0, 1, 0, 0) and light (0, 1, 0, 0), d is 1
// and the point (3, 5, 2) lands on (3, 0, 2). A light with w = 0 is a direction and one with w = 1
// a position; results need the divide by w, which isn't 1 in general.
D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane)
{
    if (!pOut || !pLight || !pPlane)
        return nullptr;
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, pPlane);
    const D3DXVECTOR4 l = *pLight;
    const FLOAT pl[4] = {p.a, p.b, p.c, p.d};
    const FLOAT ll[4] = {l.x, l.y, l.z, l.w};
    FLOAT d = p.a * l.x + p.b * l.y + p.c * l.z + p.d * l.w;
    // v' = d * v - (v . P) * L, which lies on the plane for every v.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            pOut->m[r][c] = (r == c ? d : 0.0f) - pl[r] * ll[c];
    return pOut;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane)
{
    if (!pOut || !pPlane)
        return nullptr;
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, pPlane);
    const FLOAT n[4] = {p.a, p.b, p.c, p.d};
    D3DXMatrixIdentity(pOut);
    // The fourth column keeps its identity values, so w is unchanged, while the fourth row
    // receives the offset. For the plane y = 1, stored as (0, 1, 0, -1), _22 is -1 and _42 is 2,
    // so y = 3 maps to -1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            pOut->m[r][c] -= 2.0f * n[r] * n[c];
    return pOut;
}
