// Vector functions. Inputs are copied before the output is written, so pOut may alias them.
#include <d3dx8math.h>

#include <cmath>

namespace {

// s is not clamped, so values outside 0..1 extrapolate. With a = 2, b = 6 and s = 0.25 the result
// is 3.
template <typename V>
V lerp(const V& a, const V& b, FLOAT s)
{
    return a + (b - a) * s;
}

// The weights are 1 - f - g for a, f for b and g for c, so they sum to 1. f = 1 with g = 0 gives
// b; the point lies inside the triangle while f and g are not negative and f + g is at most 1.
template <typename V>
V barycentric(const V& a, const V& b, const V& c, FLOAT f, FLOAT g)
{
    return a + (b - a) * f + (c - a) * g;
}

}  // namespace

// ---- 2D ----

FLOAT D3DXVec2Length(const D3DXVECTOR2* pV) { return pV ? std::sqrt(D3DXVec2LengthSq(pV)) : 0.0f; }
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV) { return pV ? pV->x * pV->x + pV->y * pV->y : 0.0f; }
// A null operand yields 0, which a caller cannot tell apart from perpendicular vectors.
FLOAT D3DXVec2Dot(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a && b ? a->x * b->x + a->y * b->y : 0.0f; }
// The z component of the 3D cross product. It is positive when b lies counter-clockwise from a
// with y pointing up: (1, 0) and (0, 1) give 1; parallel vectors give 0.
FLOAT D3DXVec2CCW(const D3DXVECTOR2* a, const D3DXVECTOR2* b) { return a && b ? a->x * b->y - a->y * b->x : 0.0f; }

D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = *a + *b;
    return pOut;
}

D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = *a - *b;
    return pOut;
}

// fmin returns the other operand when one is NaN, so a NaN component does not spread into the
// result unless both are NaN.
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR2(std::fmin(a->x, b->x), std::fmin(a->y, b->y));
    return pOut;
}

// As in D3DXVec2Minimize, a NaN component gives way to the number in the other vector.
D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR2(std::fmax(a->x, b->x), std::fmax(a->y, b->y));
    return pOut;
}

D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s)
{
    if (!pOut || !pV)
        return nullptr;
    *pOut = *pV * s;
    return pOut;
}

D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b, FLOAT s)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = lerp(*a, *b, s);
    return pOut;
}

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV)
{
    if (!pOut || !pV)
        return nullptr;
    // (3, 4) has length 5 and becomes (0.6, 0.8). The length test avoids dividing zero by zero, so
    // a zero vector stays zero.
    FLOAT len = D3DXVec2Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR2(0.0f, 0.0f);
    return pOut;
}

D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* a, const D3DXVECTOR2* b,
                                 const D3DXVECTOR2* c, FLOAT f, FLOAT g)
{
    if (!pOut || !a || !b || !c)
        return nullptr;
    *pOut = barycentric(*a, *b, *c, f, g);
    return pOut;
}

// The input counts as the row vector (x, y, 0, 1): row 3 of the matrix drops out and row 4 adds
// the translation. The result is not divided by w.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    if (!pOut || !pV || !pM)
        return nullptr;
    const D3DXVECTOR2 v = *pV;
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXVECTOR4(v.x * m._11 + v.y * m._21 + m._41, v.x * m._12 + v.y * m._22 + m._42,
                        v.x * m._13 + v.y * m._23 + m._43, v.x * m._14 + v.y * m._24 + m._44);
    return pOut;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    // A four-component temporary is needed because pOut has no room for w.
    D3DXVECTOR4 r;
    // Null pV or pM is detected by D3DXVec2Transform, whose null result is passed on.
    if (!pOut || !D3DXVec2Transform(&r, pV, pM))
        return nullptr;
    *pOut = D3DXVECTOR2(r.x / r.w, r.y / r.w);
    return pOut;
}

// Only the upper left 2x2 part is used, so directions are rotated and scaled but not moved by the
// translation row.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM)
{
    if (!pOut || !pV || !pM)
        return nullptr;
    const D3DXVECTOR2 v = *pV;
    *pOut = D3DXVECTOR2(v.x * pM->_11 + v.y * pM->_21, v.x * pM->_12 + v.y * pM->_22);
    return pOut;
}

// ---- 3D ----

FLOAT D3DXVec3Length(const D3DXVECTOR3* pV) { return pV ? std::sqrt(D3DXVec3LengthSq(pV)) : 0.0f; }
// Avoids the square root of D3DXVec3Length, which is enough for comparing distances.
FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return pV ? pV->x * pV->x + pV->y * pV->y + pV->z * pV->z : 0.0f; }
FLOAT D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return a && b ? a->x * b->x + a->y * b->y + a->z * b->z : 0.0f;
}

// The right-handed formula: x cross y gives z. Swapping a and b flips the sign, and parallel
// vectors give zero. Both operands are read in full before pOut is assigned, so it may be a or b.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
    return pOut;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = *a + *b;
    return pOut;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = *a - *b;
    return pOut;
}

// Works on each component separately, so the result may equal neither input: (1, 5, 2) and (3, 4,
// 9) give (1, 4, 2). Together with D3DXVec3Maximize this can grow a bounding box.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR3(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z));
    return pOut;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR3(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z));
    return pOut;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s)
{
    if (!pOut || !pV)
        return nullptr;
    *pOut = *pV * s;
    return pOut;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b, FLOAT s)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = lerp(D3DXVECTOR3(*a), D3DXVECTOR3(*b), s);
    return pOut;
}

// D3DXPlaneFromPoints, the quaternion axis code and the normal computation rely on a zero vector
// staying zero here, and some of them pass the same vector as input and output.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV)
{
    if (!pOut || !pV)
        return nullptr;
    FLOAT len = D3DXVec3Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return pOut;
}

D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                                 const D3DXVECTOR3* c, FLOAT f, FLOAT g)
{
    if (!pOut || !a || !b || !c)
        return nullptr;
    *pOut = barycentric(*a, *b, *c, f, g);
    return pOut;
}

// The input counts as a point with w = 1, so row 4 is added in full. The result stays homogeneous;
// D3DXVec3TransformCoord does the division by w.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    if (!pOut || !pV || !pM)
        return nullptr;
    const D3DXVECTOR3 v = *pV;
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41,
                        v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
                        v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43,
                        v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44);
    return pOut;
}

// Dividing by w turns a perspective result back into a point: (2, 4, 6, 2) becomes (1, 2, 3). For
// an affine matrix w is 1 and the division changes nothing. The matrix must not map the point to w
// = 0.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    D3DXVECTOR4 r;
    if (!pOut || !D3DXVec3Transform(&r, pV, pM))
        return nullptr;
    *pOut = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return pOut;
}

// Treats the input as w = 0, so the translation row is ignored. The result is not renormalised,
// and under non-uniform scaling surface normals need the inverse transpose of the matrix to stay
// perpendicular.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM)
{
    if (!pOut || !pV || !pM)
        return nullptr;
    const D3DXVECTOR3 v = *pV;
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                        v.x * m._13 + v.y * m._23 + v.z * m._33);
    return pOut;
}

namespace {

// world * view * projection, NULL parts left out.
D3DXMATRIX combined(const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    D3DXMATRIX m;
    // Starting from the identity lets any of the three matrices be left out without a special
    // case.
    D3DXMatrixIdentity(&m);
    // Row vectors are multiplied from the left, so the matrix applied first must stand leftmost:
    // world, then view, then projection. Changing the order of these steps changes the result.
    if (pWorld)
        D3DXMatrixMultiply(&m, &m, pWorld);
    if (pView)
        D3DXMatrixMultiply(&m, &m, pView);
    if (pProjection)
        D3DXMatrixMultiply(&m, &m, pProjection);
    return m;
}

}  // namespace

// Maps clip space -1..1 onto the viewport rectangle and 0..1 onto MinZ..MaxZ. y is flipped because
// screen y grows downwards: in a 640 x 480 viewport at the origin, (0, 0.5) lands on (320, 120).
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT8* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    if (!pOut || !pV || !pViewport)
        return nullptr;
    D3DXMATRIX m = combined(pProjection, pView, pWorld);
    D3DXVECTOR3 c;
    D3DXVec3TransformCoord(&c, pV, &m);
    const D3DVIEWPORT8& vp = *pViewport;
    *pOut = D3DXVECTOR3(vp.X + (1.0f + c.x) * 0.5f * vp.Width, vp.Y + (1.0f - c.y) * 0.5f * vp.Height,
                        vp.MinZ + c.z * (vp.MaxZ - vp.MinZ));
    return pOut;
}

// Undoes D3DXVec3Project by running the viewport formula backwards and then applying the inverse
// of the combined matrix: in the same 640 x 480 viewport, (320, 120) returns to (0, 0.5) in clip
// space.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT8* pViewport,
                               const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld)
{
    if (!pOut || !pV || !pViewport)
        return nullptr;
    const D3DVIEWPORT8& vp = *pViewport;
    // These three values are the divisors below; an empty viewport or depth range cannot be
    // reversed.
    if (vp.Width == 0 || vp.Height == 0 || vp.MaxZ == vp.MinZ)
        return nullptr;
    D3DXMATRIX m = combined(pProjection, pView, pWorld);
    D3DXMATRIX inv;
    // A singular matrix, such as a scaling by 0, has no inverse; pOut is then left unwritten.
    if (!D3DXMatrixInverse(&inv, nullptr, &m))
        return nullptr;
    // Built completely from pV before pOut is written, so both may be the same vector.
    D3DXVECTOR3 c((pV->x - vp.X) * 2.0f / vp.Width - 1.0f, 1.0f - (pV->y - vp.Y) * 2.0f / vp.Height,
                  (pV->z - vp.MinZ) / (vp.MaxZ - vp.MinZ));
    // The division by w in this call reverses the perspective division made when projecting.
    D3DXVec3TransformCoord(pOut, &c, &inv);
    return pOut;
}

// ---- 4D ----

FLOAT D3DXVec4Length(const D3DXVECTOR4* pV) { return pV ? std::sqrt(D3DXVec4LengthSq(pV)) : 0.0f; }
// Null needs no test of its own, as D3DXVec4Dot returns 0 for it.
FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV) { return D3DXVec4Dot(pV, pV); }
FLOAT D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    return a && b ? a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w : 0.0f;
}

D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = *a + *b;
    return pOut;
}

D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = *a - *b;
    return pOut;
}

// w is compared like the other three components, not used as a divisor.
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR4(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z), std::fmin(a->w, b->w));
    return pOut;
}

D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = D3DXVECTOR4(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z), std::fmax(a->w, b->w));
    return pOut;
}

D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s)
{
    if (!pOut || !pV)
        return nullptr;
    *pOut = *pV * s;
    return pOut;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b, FLOAT s)
{
    if (!pOut || !a || !b)
        return nullptr;
    *pOut = lerp(*a, *b, s);
    return pOut;
}

// Gives a vector perpendicular to all three inputs, or zero when they are linearly dependent.
// Swapping two inputs flips the sign. The unit vectors along x, y and z give d = 1 and the other
// minors 0, so the result is (0, 0, 0, -1).
D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pU, const D3DXVECTOR4* pV, const D3DXVECTOR4* pW)
{
    if (!pOut || !pU || !pV || !pW)
        return nullptr;
    const D3DXVECTOR4 u = *pU, v = *pV, w = *pW;
    // 2x2 minors of the last two rows (v, w), then cofactor expansion along u.
    FLOAT a = v.x * w.y - v.y * w.x, b = v.x * w.z - v.z * w.x, c = v.x * w.w - v.w * w.x;
    // a to f are the minors for the column pairs xy, xz, xw, yz, yw and zw. Each output component
    // uses the three minors that leave out its own column.
    FLOAT d = v.y * w.z - v.z * w.y, e = v.y * w.w - v.w * w.y, f = v.z * w.w - v.w * w.z;
    *pOut = D3DXVECTOR4(u.y * f - u.z * e + u.w * d, -(u.x * f - u.z * c + u.w * b), u.x * e - u.y * c + u.w * a,
                        -(u.x * d - u.y * b + u.z * a));
    return pOut;
}

// Scales to unit length over all four components, w included; this is not the homogeneous division
// by w.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV)
{
    if (!pOut || !pV)
        return nullptr;
    FLOAT len = D3DXVec4Length(pV);
    *pOut = len > 0.0f ? *pV / len : D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
    return pOut;
}

D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* a, const D3DXVECTOR4* b,
                                 const D3DXVECTOR4* c, FLOAT f, FLOAT g)
{
    if (!pOut || !a || !b || !c)
        return nullptr;
    *pOut = barycentric(*a, *b, *c, f, g);
    return pOut;
}

// w takes part as given, so w = 1 adds the translation row in full and w = 0 leaves it out. The
// result is not divided by w.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM)
{
    if (!pOut || !pV || !pM)
        return nullptr;
    // The copy is required for in-place use: D3DXPlaneTransform passes the same vector as input
    // and output.
    const D3DXVECTOR4 v = *pV;
    const D3DXMATRIX& m = *pM;
    *pOut = D3DXVECTOR4(v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
                        v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
                        v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
                        v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44);
    return pOut;
}
