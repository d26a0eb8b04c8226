// Quaternions (x, y, z vector part, w scalar part) as rotations for row vectors.
#include <d3dx8math.h>

#include <algorithm>
#include <cmath>

FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ) { return pQ ? std::sqrt(D3DXQuaternionLengthSq(pQ)) : 0.0f; }
// A null pointer is handled by D3DXQuaternionDot, which returns 0.
FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ) { return D3DXQuaternionDot(pQ, pQ); }
FLOAT D3DXQuaternionDot(const D3DXQUATERNION* a, const D3DXQUATERNION* b)
{
    return a && b ? a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w : 0.0f;
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut)
{
    if (!pOut)
        return nullptr;
    *pOut = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    return pOut;
}

// The comparison is exact, so a rounded identity fails, and so does (0, 0, 0, -1) although it is
// the same rotation.
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ)
{
    return pQ && pQ->x == 0.0f && pQ->y == 0.0f && pQ->z == 0.0f && pQ->w == 1.0f;
}

// For a unit quaternion this is already the inverse; other lengths need D3DXQuaternionInverse.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    if (!pOut || !pQ)
        return nullptr;
    *pOut = D3DXQUATERNION(-pQ->x, -pQ->y, -pQ->z, pQ->w);
    return pOut;
}

// The axis is the raw vector part, of length sin(angle / 2) for a unit quaternion, so callers who
// need a unit axis must normalise it. Either output may be null.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle)
{
    if (!pQ)
        return;
    if (pAxis)
        *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
    // Rounding can push w slightly past 1, where acos would return NaN. A w of 0.7071 gives 2 *
    // 0.7854, a quarter turn.
    if (pAngle)
        *pAngle = 2.0f * std::acos(std::clamp(pQ->w, -1.0f, 1.0f));
}

// Expects a pure rotation in the upper 3x3 part. In each branch s is four times the component that
// comes out as 0.25 * s, and the others follow from sums or differences of mirrored elements
// divided by s.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM)
{
    if (!pOut || !pM)
        return nullptr;
    const D3DXMATRIX& m = *pM;
    FLOAT trace = m._11 + m._22 + m._33;
    D3DXQUATERNION q;
    // Divide by the largest of the four components to stay accurate near 180 degrees.
    if (trace > 0.0f) {
        // For a rotation, trace + 1 equals 4 * w * w. The identity has trace 3, so s is 4 and w is
        // 1.
        FLOAT s = 2.0f * std::sqrt(trace + 1.0f);
        q = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s);
    } else if (m._11 >= m._22 && m._11 >= m._33) {
        // A half turn about x has the diagonal (1, -1, -1): the trace is -1, s is 4, and the
        // result is (1, 0, 0, 0). Dividing by w would fail there, as w is 0.
        FLOAT s = 2.0f * std::sqrt(1.0f + m._11 - m._22 - m._33);
        q = D3DXQUATERNION(0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
    } else if (m._22 >= m._33) {
        FLOAT s = 2.0f * std::sqrt(1.0f + m._22 - m._11 - m._33);
        q = D3DXQUATERNION((m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s);
    } else {
        FLOAT s = 2.0f * std::sqrt(1.0f + m._33 - m._11 - m._22);
        q = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s);
    }
    *pOut = q;
    return pOut;
}

// The axis may have any nonzero length: a quarter turn about (0, 0, 2) gives (0, 0, 0.7071,
// 0.7071). A zero axis leaves only the scalar part, cos(angle / 2).
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle)
{
    if (!pOut || !pV)
        return nullptr;
    D3DXVECTOR3 a;
    D3DXVec3Normalize(&a, pV);
    FLOAT s = std::sin(angle * 0.5f);
    *pOut = D3DXQUATERNION(a.x * s, a.y * s, a.z * s, std::cos(angle * 0.5f));
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll)
{
    if (!pOut)
        return nullptr;
    // Roll about z, then pitch about x, then yaw about y, as the matrix version.
    D3DXQUATERNION qz(0.0f, 0.0f, std::sin(roll * 0.5f), std::cos(roll * 0.5f));
    D3DXQUATERNION qx(std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f));
    D3DXQUATERNION qy(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
    // D3DXQuaternionMultiply applies its first operand first, so the argument order here sets the
    // rotation order.
    D3DXQuaternionMultiply(pOut, &qz, &qx);
    // pOut is both input and output, which works because the multiply copies its operands before
    // writing.
    return D3DXQuaternionMultiply(pOut, pOut, &qy);
}

// Multiplying (0, 0, 0.7071, 0.7071) by itself gives about (0, 0, 1, 0): two quarter turns about z
// make a half turn.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2)
{
    if (!pOut || !pQ1 || !pQ2)
        return nullptr;
    // Hamilton product a * b with a = Q2, b = Q1: b is applied first.
    const D3DXQUATERNION a = *pQ2, b = *pQ1;
    *pOut = D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                           a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                           a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                           a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    if (!pOut || !pQ)
        return nullptr;
    // A zero quaternion comes out as all zeros, which is not a rotation.
    FLOAT len = D3DXQuaternionLength(pQ);
    *pOut = len > 0.0f ? *pQ / len : D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return pOut;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ)
{
    if (!pOut || !pQ)
        return nullptr;
    // Dividing the conjugate by the squared length makes the product with the input 1 for lengths
    // other than 1 too: (0, 0, 0, 2) gives (0, 0, 0, 0.5).
    FLOAT lenSq = D3DXQuaternionLengthSq(pQ);
    if (lenSq == 0.0f)
        return nullptr;
    *pOut = D3DXQUATERNION(-pQ->x, -pQ->y, -pQ->z, pQ->w) / lenSq;
    return pOut;
}

// Inputs should have unit length, because their dot product is used as the cosine of the angle
// between them. t is not clamped, and the result is not renormalised.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                    FLOAT t)
{
    if (!pOut || !pQ1 || !pQ2)
        return nullptr;
    const D3DXQUATERNION a = *pQ1;
    D3DXQUATERNION b = *pQ2;
    FLOAT cosine = D3DXQuaternionDot(&a, &b);
    if (cosine < 0.0f) {  // q and -q are the same rotation; take the shorter way
        b = -b;
        cosine = -cosine;
    }
    FLOAT wa = 1.0f - t, wb = t;
    // As the angle nears 0 so does sine, and the weights would become 0 / 0. The limit also keeps
    // cosines rounded above 1 away from acos. At cosine 0 and t = 0.5 both weights are 0.7071.
    if (cosine < 0.9999f) {  // nearly equal quaternions fall back to a linear blend
        FLOAT angle = std::acos(cosine);
        FLOAT sine = std::sin(angle);
        wa = std::sin((1.0f - t) * angle) / sine;
        wb = std::sin(t * angle) / sine;
    }
    *pOut = a * wa + b * wb;
    return pOut;
}
