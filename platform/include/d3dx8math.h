// D3DX math: vectors, matrices, quaternions, planes and colours.
// Row vectors, left-handed; a point p transforms as p * M, translation in _41 _42 _43.
// Every function returns its output pointer (NULL when a pointer argument is NULL or,
// for D3DXMatrixInverse, when the matrix is singular).
//
// [X] D3DXVECTOR2/3/4, D3DXMATRIX, D3DXQUATERNION, D3DXPLANE, D3DXCOLOR with their operators
// [X] vectors: Length(Sq), Dot, Cross, Add, Subtract, Minimize, Maximize, Scale, Lerp,
//     Normalize, BaryCentric, Transform, TransformCoord, TransformNormal; Vec3Project/Unproject
// [X] matrices: Identity, IsIdentity, fDeterminant, Multiply, MultiplyTranspose, Transpose,
//     Inverse, Scaling, Translation, RotationX/Y/Z, RotationAxis, RotationQuaternion,
//     RotationYawPitchRoll, Transformation, AffineTransformation, LookAtLH/RH,
//     PerspectiveLH/RH, PerspectiveFovLH/RH, PerspectiveOffCenterLH/RH, OrthoLH/RH,
//     OrthoOffCenterLH/RH, Reflect, Shadow
// [X] quaternions: Length(Sq), Dot, Identity, IsIdentity, Conjugate, ToAxisAngle,
//     RotationMatrix, RotationAxis, RotationYawPitchRoll, Multiply, Normalize, Inverse, Slerp
// [X] planes: Dot, DotCoord, DotNormal, Normalize, FromPointNormal, FromPoints,
//     IntersectLine, Transform
// [X] colours: Negative, Add, Subtract, Scale, Modulate, Lerp, AdjustSaturation, AdjustContrast
// [ ] Hermite and CatmullRom splines, quaternion Ln/Exp/Squad/BaryCentric, ID3DXMatrixStack,
//     the Transform*Array functions, D3DXFresnelTerm
#pragma once

#include "d3d8types.h"

// Gives drawing code small float structs for vectors, matrices, quaternions, planes and colours,
// plus the free functions that compute with them. Simple componentwise work is done inline in the
// operators, while matrix and quaternion products go through D3DXMatrixMultiply and
// D3DXQuaternionMultiply, which are therefore declared ahead of their structs. The structs convert
// to FLOAT*, so their fields must stay contiguous and in order. The functions take inputs by
// pointer and write through pOut, whose return lets calls nest. A typical path builds world, view
// and projection matrices, multiplies them in that order and transforms points by the result.
#define D3DX_PI ((FLOAT)3.141592654f)
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// The argument is parenthesised, so D3DXToRadian(a + b) converts the whole sum. The factor is a
// float, so 180 gives about 3.14159 even when the argument is an integer.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

// The D3DXMatrixMultiply prototype needs this name before the struct is complete; pointers to an
// incomplete type are enough there.
struct D3DXMATRIX;

typedef struct D3DXVECTOR2 {
    // Defaulted, so a plain local declaration leaves x and y indeterminate, while D3DXVECTOR2()
    // with parentheses gives zeros. The other structs here behave the same way.
    D3DXVECTOR2() = default;
    // A null pointer gives the zero vector; any other pointer must have two readable floats behind
    // it. The constructor is not explicit, so a FLOAT array converts to a vector on its own where
    // one is expected.
    D3DXVECTOR2(const FLOAT* pf) : x(pf ? pf[0] : 0.0f), y(pf ? pf[1] : 0.0f) {}
    D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}

    // Also provides indexing: v[1] converts to a pointer and steps one float past x to reach y.
    // There is no range check, and the pointer is good only as long as the vector lives.
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(FLOAT f) { x *= f; y *= f; return *this; }
    // f is not tested. With f = 0 a nonzero component becomes infinite and a zero component
    // becomes NaN.
    D3DXVECTOR2& operator/=(FLOAT f) { x /= f; y /= f; return *this; }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }

    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
    D3DXVECTOR2 operator/(FLOAT f) const { return D3DXVECTOR2(x / f, y / f); }
    // Lets the scalar stand on the left, so 2.0f * v gives the same result as v * 2.0f.
    friend D3DXVECTOR2 operator*(FLOAT f, const D3DXVECTOR2& v) { return v * f; }

    // Compares exactly, with no tolerance, so results reached by different arithmetic can differ
    // in the last bit and count as unequal. 0 equals -0, and a vector holding a NaN is unequal
    // even to itself.
    BOOL operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    BOOL operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }

    // The order and adjacency of these fields carry the FLOAT* conversions; nothing may be placed
    // between or before them.
    FLOAT x, y;
} D3DXVECTOR2, *LPD3DXVECTOR2;

// Adds operators but no data to D3DVECTOR, so a pointer to one can be passed where a D3DVECTOR
// pointer is wanted. A new field or a virtual function would break that layout and arrays of these
// in vertex data.
typedef struct D3DXVECTOR3 : public D3DVECTOR {
    D3DXVECTOR3() = default;
    D3DXVECTOR3(const FLOAT* pf) : D3DVECTOR{pf ? pf[0] : 0.0f, pf ? pf[1] : 0.0f, pf ? pf[2] : 0.0f} {}
    // Converts a plain D3DVECTOR implicitly, so it can be the right-hand operand of the operators
    // below.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) : D3DVECTOR{fx, fy, fz} {}

    // x belongs to the base struct; indexing relies on y and z following it directly.
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(FLOAT f) { x *= f; y *= f; z *= f; return *this; }
    D3DXVECTOR3& operator/=(FLOAT f) { x /= f; y /= f; z /= f; return *this; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }

    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
    D3DXVECTOR3 operator/(FLOAT f) const { return D3DXVECTOR3(x / f, y / f, z / f); }
    friend D3DXVECTOR3 operator*(FLOAT f, const D3DXVECTOR3& v) { return v * f; }

    BOOL operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    BOOL operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
} D3DXVECTOR3, *LPD3DXVECTOR3;

// All operators treat w as an ordinary fourth component. Scaling the homogeneous point (1, 2, 3,
// 1) by 2 gives (2, 4, 6, 2), which is still the same point once divided by w; use a D3DXVECTOR3
// to scale a position.
typedef struct D3DXVECTOR4 {
    D3DXVECTOR4() = default;
    // Reads four floats, so a pointer to a three-float vector is too short. Null gives (0, 0, 0,
    // 0), with w = 0 and not 1.
    D3DXVECTOR4(const FLOAT* pf)
        : x(pf ? pf[0] : 0.0f), y(pf ? pf[1] : 0.0f), z(pf ? pf[2] : 0.0f), w(pf ? pf[3] : 0.0f) {}
    D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXVECTOR4& operator/=(FLOAT f) { x /= f; y /= f; z /= f; w /= f; return *this; }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }

    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
    D3DXVECTOR4 operator/(FLOAT f) const { return D3DXVECTOR4(x / f, y / f, z / f, w / f); }
    friend D3DXVECTOR4 operator*(FLOAT f, const D3DXVECTOR4& v) { return v * f; }

    BOOL operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    BOOL operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }

    FLOAT x, y, z, w;
} D3DXVECTOR4, *LPD3DXVECTOR4;

// M1 * M2: M1 applies first to a row vector. pOut may alias either input.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);

// Adds no data to D3DMATRIX, so the two can be exchanged by pointer. Elements are stored row by
// row, reachable as m[row][col] counted from 0 or by the names _11 to _44 counted from 1.
typedef struct D3DXMATRIX : public D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const FLOAT* pf)
    {
        // i >> 2 is the row and i & 3 the column of flat index i. For i = 13 that is row 3, column
        // 1, which is _42, the y translation. The other element loops below use the same mapping.
        for (int i = 0; i < 16; ++i)
            m[i >> 2][i & 3] = pf ? pf[i] : 0.0f;
    }
    D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
    D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14,
               FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
               FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34,
               FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
    {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }

    // Indices count from 0, so M(3, 0) is _41. The masks keep any index inside the array by
    // wrapping it: row 4 becomes row 0 instead of reading past the end.
    FLOAT& operator()(UINT row, UINT col) { return m[row & 3][col & 3]; }
    FLOAT operator()(UINT row, UINT col) const { return m[row & 3][col & 3]; }

    // Exposes the sixteen elements in row order, so element 12 of the pointer is _41.
    operator FLOAT*() { return &_11; }
    operator const FLOAT*() const { return &_11; }

    // Passes this as both output and first input, which depends on D3DXMatrixMultiply allowing
    // pOut to alias an input. After A *= B, a row vector meets the old A first and then B.
    D3DXMATRIX& operator*=(const D3DXMATRIX& mat) { D3DXMatrixMultiply(this, this, &mat); return *this; }
    D3DXMATRIX& operator+=(const D3DXMATRIX& mat)
    {
        for (int i = 0; i < 16; ++i)
            m[i >> 2][i & 3] += mat.m[i >> 2][i & 3];
        return *this;
    }
    D3DXMATRIX& operator-=(const D3DXMATRIX& mat)
    {
        for (int i = 0; i < 16; ++i)
            m[i >> 2][i & 3] -= mat.m[i >> 2][i & 3];
        return *this;
    }
    D3DXMATRIX& operator*=(FLOAT f)
    {
        for (int i = 0; i < 16; ++i)
            m[i >> 2][i & 3] *= f;
        return *this;
    }
    // Multiplies by the reciprocal, so dividing by 4 scales each element by 0.25. The last bit can
    // differ from a direct division, and f = 0 turns zero elements into NaN because 0 is
    // multiplied by infinity.
    D3DXMATRIX& operator/=(FLOAT f) { return *this *= 1.0f / f; }

    D3DXMATRIX operator+() const { return *this; }
    // Negates all sixteen elements, _44 included. This is not an inverse: a point transformed by
    // it gets every component negated, w too, so dividing by w lands on the same place as before.
    D3DXMATRIX operator-() const { D3DXMATRIX r(*this); r *= -1.0f; return r; }

    // r may start uninitialised because D3DXMatrixMultiply fills it. Chains read left to right in
    // order of application, as in world * view * projection.
    D3DXMATRIX operator*(const D3DXMATRIX& mat) const { D3DXMATRIX r; D3DXMatrixMultiply(&r, this, &mat); return r; }
    D3DXMATRIX operator+(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r += mat; return r; }
    D3DXMATRIX operator-(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r -= mat; return r; }
    D3DXMATRIX operator*(FLOAT f) const { D3DXMATRIX r(*this); r *= f; return r; }
    D3DXMATRIX operator/(FLOAT f) const { D3DXMATRIX r(*this); r /= f; return r; }
    friend D3DXMATRIX operator*(FLOAT f, const D3DXMATRIX& mat) { return mat * f; }

    // Exact comparison that stops at the first differing element. Matrices built along different
    // routes often differ by rounding, so a tolerance has to be applied by the caller.
    BOOL operator==(const D3DXMATRIX& mat) const
    {
        for (int i = 0; i < 16; ++i)
            if (m[i >> 2][i & 3] != mat.m[i >> 2][i & 3])
                return FALSE;
        return TRUE;
    }
    BOOL operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }
} D3DXMATRIX, *LPD3DXMATRIX;

// Needed for the prototype below, in the same way as the forward declaration of D3DXMATRIX.
struct D3DXQUATERNION;
// The rotation Q1 followed by Q2 (the Hamilton product Q2 * Q1). pOut may alias either input.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                       const D3DXQUATERNION* pQ2);

// Vector part x, y, z; scalar part w. Identity is (0, 0, 0, 1).
typedef struct D3DXQUATERNION {
    // Does not produce the identity: a plain local is indeterminate and D3DXQUATERNION() is all
    // zeros. Use D3DXQuaternionIdentity or (0, 0, 0, 1) to start from no rotation.
    D3DXQUATERNION() = default;
    // Null gives (0, 0, 0, 0), which represents no rotation at all and for which
    // D3DXQuaternionInverse returns NULL.
    D3DXQUATERNION(const FLOAT* pf)
        : x(pf ? pf[0] : 0.0f), y(pf ? pf[1] : 0.0f), z(pf ? pf[2] : 0.0f), w(pf ? pf[3] : 0.0f) {}
    // Takes raw components, not an axis and an angle. A quarter turn about z is (0, 0, 0.7071,
    // 0.7071), the sine and cosine of half the angle; D3DXQuaternionRotationAxis does that
    // conversion.
    D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }

    D3DXQUATERNION& operator+=(const D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    D3DXQUATERNION& operator-=(const D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    // q1 * q2 is the rotation q1 followed by q2, as D3DXQuaternionMultiply.
    D3DXQUATERNION& operator*=(const D3DXQUATERNION& q) { D3DXQuaternionMultiply(this, this, &q); return *this; }
    // Scales the length and leaves the quaternion no longer unit unless f is 1 or -1, so it is
    // meant for blending sums that are normalised afterwards. The overload taking a quaternion
    // composes rotations instead.
    D3DXQUATERNION& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXQUATERNION& operator/=(FLOAT f) { x /= f; y /= f; z /= f; w /= f; return *this; }

    D3DXQUATERNION operator+() const { return *this; }
    // For a unit quaternion this is the same rotation as the original, not the opposite one. To
    // reverse a rotation use D3DXQuaternionConjugate or D3DXQuaternionInverse.
    D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }

    D3DXQUATERNION operator+(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w); }
    D3DXQUATERNION operator-(const D3DXQUATERNION& q) const { return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w); }
    D3DXQUATERNION operator*(const D3DXQUATERNION& q) const { D3DXQUATERNION r; D3DXQuaternionMultiply(&r, this, &q); return r; }
    D3DXQUATERNION operator*(FLOAT f) const { return D3DXQUATERNION(x * f, y * f, z * f, w * f); }
    D3DXQUATERNION operator/(FLOAT f) const { return D3DXQUATERNION(x / f, y / f, z / f, w / f); }
    friend D3DXQUATERNION operator*(FLOAT f, const D3DXQUATERNION& q) { return q * f; }

    // Compares components, not rotations, so q and -q are unequal although they turn a vector the
    // same way.
    BOOL operator==(const D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    BOOL operator!=(const D3DXQUATERNION& q) const { return !(*this == q); }

    // w comes last, so the identity has its 1 at index 3.
    FLOAT x, y, z, w;
} D3DXQUATERNION, *LPD3DXQUATERNION;

// The plane a*x + b*y + c*z + d = 0.
typedef struct D3DXPLANE {
    D3DXPLANE() = default;
    // Null gives four zeros, an equation that every point satisfies and that has no normal.
    D3DXPLANE(const FLOAT* pf)
        : a(pf ? pf[0] : 0.0f), b(pf ? pf[1] : 0.0f), c(pf ? pf[2] : 0.0f), d(pf ? pf[3] : 0.0f) {}
    D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}

    operator FLOAT*() { return &a; }
    operator const FLOAT*() const { return &a; }

    D3DXPLANE operator+() const { return *this; }
    // Describes the same set of points but faces the other way. The plane y = 5 is (0, 1, 0, -5);
    // a point at y = 7 evaluates to 2 there and to -2 on the negated plane, so tests for front and
    // back swap.
    D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }

    // Compares coefficients, so (0, 1, 0, -5) and (0, 2, 0, -10) are unequal though both mean y =
    // 5. Normalise both first to compare planes, and allow for rounding.
    BOOL operator==(const D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    BOOL operator!=(const D3DXPLANE& p) const { return !(*this == p); }

    FLOAT a, b, c, d;
} D3DXPLANE, *LPD3DXPLANE;

// Four float channels; converts to and from a 32-bit ARGB D3DCOLOR (clamped to 0..1
// on the way out) and a D3DCOLORVALUE.
typedef struct D3DXCOLOR {
    D3DXCOLOR() = default;
    // Takes alpha from the top byte, then red, green and blue, and maps 0..255 to 0..1. For
    // 0x80FF0000 this gives r = 1, g = b = 0 and a = 128 / 255, about 0.502.
    D3DXCOLOR(DWORD argb)
        : r(((argb >> 16) & 0xFF) * (1.0f / 255.0f)), g(((argb >> 8) & 0xFF) * (1.0f / 255.0f)),
          b((argb & 0xFF) * (1.0f / 255.0f)), a(((argb >> 24) & 0xFF) * (1.0f / 255.0f)) {}
    // Reads floats in the order r, g, b, a, not the ARGB order of the packed form. A bare literal
    // 0 matches this constructor and the DWORD one equally well, so it needs a cast to pick one.
    D3DXCOLOR(const FLOAT* pf)
        : r(pf ? pf[0] : 0.0f), g(pf ? pf[1] : 0.0f), b(pf ? pf[2] : 0.0f), a(pf ? pf[3] : 0.0f) {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}

    // Packs to ARGB, each channel clamped and rounded on its own. The clamp loses anything outside
    // 0..1, so do arithmetic in floats and convert last.
    operator DWORD() const
    {
        auto byte = [](FLOAT f) -> DWORD {
            if (!(f > 0.0f))  // also catches NaN
                return 0;
            // Must come before the scaling: 1.5 would give 383, which needs nine bits and would
            // spill into the neighbouring channel once shifted. It also stops infinity from
            // reaching the integer cast.
            if (f >= 1.0f)
                return 0xFF;
            // The cast truncates, so adding 0.5 rounds to the nearest step: 0.5 becomes 127.5 +
            // 0.5 = 128. A channel unpacked from a byte returns to that same byte.
            return (DWORD)(f * 255.0f + 0.5f);
        };
        return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }

    // The destination type chooses between this and the D3DCOLORVALUE conversions below, all of
    // which point at the same four floats.
    operator FLOAT*() { return &r; }
    operator const FLOAT*() const { return &r; }

    // Same layout as D3DCOLORVALUE: four floats r, g, b, a.
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
    // Refers to this object's own storage, not to a copy, so writes through it change the colour
    // and it must not outlive it.
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

    // Does not clamp. 0.75 + 0.5 is kept as 1.25, and subtracting 0.5 later gives 0.75 again;
    // packing to a DWORD in between would have cut it to 1.
    D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    // Alpha is scaled along with the colour, so dimming a colour this way also makes it more
    // transparent where alpha is blended.
    D3DXCOLOR& operator*=(FLOAT f) { r *= f; g *= f; b *= f; a *= f; return *this; }
    D3DXCOLOR& operator/=(FLOAT f) { r /= f; g /= f; b /= f; a /= f; return *this; }

    D3DXCOLOR operator+() const { return *this; }
    // Flips the sign of all four channels and is not a photographic negative; positive channels
    // become negative and would pack to 0.
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }

    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    D3DXCOLOR operator*(FLOAT f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
    D3DXCOLOR operator/(FLOAT f) const { return D3DXCOLOR(r / f, g / f, b / f, a / f); }
    friend D3DXCOLOR operator*(FLOAT f, const D3DXCOLOR& c) { return c * f; }

    // Compares the floats, so colours that pack to the same DWORD can still differ: 0.5 and 128 /
    // 255 both become 0x80.
    BOOL operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    BOOL operator!=(const D3DXCOLOR& c) const { return !(*this == c); }

    // This order must match D3DCOLORVALUE, since the conversions above reinterpret the address of
    // r.
    FLOAT r, g, b, a;
} D3DXCOLOR, *LPD3DXCOLOR;

// ---- 2D vectors ----
FLOAT D3DXVec2Length(const D3DXVECTOR2* pV);
// Saves the square root when distances are merely compared: (3, 4) gives 25, to be tested against
// a squared radius.
FLOAT D3DXVec2LengthSq(const D3DXVECTOR2* pV);
FLOAT D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// The z component of the cross product, x1 * y2 - y1 * x2. (1, 0) and (0, 1) give 1, swapped they
// give -1, so the sign tells which way V2 turns from V1.
FLOAT D3DXVec2CCW(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
// Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, FLOAT s);
// V1 + s * (V2 - V1), so s = 0 gives V1 and s = 1 gives V2; values outside that range extrapolate.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2, FLOAT s);
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV);
// V1 + f * (V2 - V1) + g * (V3 - V1). The point lies in the triangle when f and g are not negative
// and f + g is at most 1.
D3DXVECTOR2* D3DXVec2BaryCentric(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2,
                                 const D3DXVECTOR2* pV3, FLOAT f, FLOAT g);
// Treats the input as (x, y, 0, 1) and keeps the resulting w, hence the four-component output.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);
// Treats the input as a direction, so translation does not move it; positions belong in
// D3DXVec2TransformCoord.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, const D3DXMATRIX* pM);

// ---- 3D vectors ----
FLOAT D3DXVec3Length(const D3DXVECTOR3* pV);
FLOAT D3DXVec3LengthSq(const D3DXVECTOR3* pV);
FLOAT D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
// Order matters: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapping them gives (0, 0, -1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, FLOAT s);
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, FLOAT s);
// A zero vector normalises to the zero vector.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
D3DXVECTOR3* D3DXVec3BaryCentric(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                                 const D3DXVECTOR3* pV3, FLOAT f, FLOAT g);
// (x, y, z, 1) * M
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 1) * M, divided by w
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 0) * M: the upper 3x3 only
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// Object space to screen space through world, view, projection and viewport; any of
// the three matrices may be NULL (identity).
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT8* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                             const D3DXMATRIX* pWorld);
// Reverses D3DXVec3Project. Unprojecting one pixel at the viewport's MinZ and again at its MaxZ
// gives two points on the picking ray through it.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DVIEWPORT8* pViewport,
                               const D3DXMATRIX* pProjection, const D3DXMATRIX* pView,
                               const D3DXMATRIX* pWorld);

// ---- 4D vectors ----
FLOAT D3DXVec4Length(const D3DXVECTOR4* pV);
FLOAT D3DXVec4LengthSq(const D3DXVECTOR4* pV);
FLOAT D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, FLOAT s);
D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2, FLOAT s);
// The 4D cross product of three vectors: orthogonal to all three.
D3DXVECTOR4* D3DXVec4Cross(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                           const D3DXVECTOR4* pV3);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV);
D3DXVECTOR4* D3DXVec4BaryCentric(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2,
                                 const D3DXVECTOR4* pV3, FLOAT f, FLOAT g);
// Uses the vector's own w, unlike D3DXVec3Transform, which assumes 1, and leaves any division by w
// to the caller.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);

// ---- matrices ----
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
FLOAT D3DXMatrixfDeterminant(const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// D3DXMatrixMultiply is declared above D3DXMATRIX, whose operators use it.
// Transpose of M1 * M2.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// NULL (and pOut untouched) when the matrix is singular; *pDeterminant is written either way.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, const D3DXMATRIX* pM);
// A zero factor flattens that axis and makes the matrix singular, so D3DXMatrixInverse then
// returns NULL.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
// Order counts when combined with scaling: for x = 1, scaling by 2 and then moving by 5 gives 7,
// while moving first gives 12.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
// Angles in radians; positive turns y towards z (X), z towards x (Y), x towards y (Z).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT angle);
// The axis need not be normalised.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, FLOAT angle);
// Expects a unit quaternion; normalise one that has been through many products, or the matrix will
// scale as well as rotate.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll);
// Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt; NULL arguments are identity.
D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* pOut, const D3DXVECTOR3* pScalingCenter,
                                     const D3DXQUATERNION* pScalingRotation, const D3DXVECTOR3* pScaling,
                                     const D3DXVECTOR3* pRotationCenter, const D3DXQUATERNION* pRotation,
                                     const D3DXVECTOR3* pTranslation);
// Ms * Mrc^-1 * Mr * Mrc * Mt; NULL arguments are identity.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT scaling, const D3DXVECTOR3* pRotationCenter,
                                           const D3DXQUATERNION* pRotation, const D3DXVECTOR3* pTranslation);
D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// Puts the eye at the origin with the target on the positive z axis; the RH form looks along
// negative z. Eye and target must differ, and the up vector must not be parallel to the view
// direction, or the cross products that build the axes vanish.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// w and h are measured at the near plane, so moving zn alone also changes the field of view. Depth
// zn maps to 0 and zf to 1, so the two must differ.
D3DXMATRIX* D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
// fovy is the full vertical angle in radians and aspect is width over height. With fovy = pi / 2
// the y scale is 1, and an aspect of 4/3 makes the x scale 0.75.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf);
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                             FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// Size on screen does not depend on depth, because w stays 1 and the later division changes
// nothing.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf);
// Flattens geometry onto the plane as seen from the light (w = 0: directional light).
D3DXMATRIX* D3DXMatrixShadow(D3DXMATRIX* pOut, const D3DXVECTOR4* pLight, const D3DXPLANE* pPlane);
// Mirroring reverses triangle winding, so the cull mode has to be swapped for geometry drawn
// through it.
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* pOut, const D3DXPLANE* pPlane);

// ---- quaternions ----
FLOAT D3DXQuaternionLength(const D3DXQUATERNION* pQ);
FLOAT D3DXQuaternionLengthSq(const D3DXQUATERNION* pQ);
// For unit quaternions a negative result means the two lie more than a half-sphere step apart, the
// case where a shortest-arc blend uses the negative of one of them.
FLOAT D3DXQuaternionDot(const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2);
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut);
BOOL D3DXQuaternionIsIdentity(const D3DXQUATERNION* pQ);
// Negates x, y and z and keeps w. For a unit quaternion this already is the inverse, without the
// division.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Writes two outputs and returns nothing, so it cannot be nested like its neighbours. The angle
// follows from w as 2 * acos(w): w = 0.7071 gives about pi / 2.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle);
// From the rotation part of a row-vector matrix.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, const D3DXMATRIX* pM);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, const D3DXVECTOR3* pV, FLOAT angle);
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT yaw, FLOAT pitch, FLOAT roll);
// D3DXQuaternionMultiply is declared above D3DXQUATERNION, whose operators use it.
// A zero quaternion normalises to zero.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Conjugate divided by the squared length; NULL for a zero quaternion.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Shortest-arc spherical interpolation of unit quaternions, t from 0 (Q1) to 1 (Q2).
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1, const D3DXQUATERNION* pQ2,
                                    FLOAT t);

// ---- planes ----
FLOAT D3DXPlaneDot(const D3DXPLANE* pP, const D3DXVECTOR4* pV);
// Computes a*x + b*y + c*z + d, a signed distance if the plane is normalised. D3DXPlaneDotNormal
// leaves d out, as suits a direction.
FLOAT D3DXPlaneDotCoord(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
FLOAT D3DXPlaneDotNormal(const D3DXPLANE* pP, const D3DXVECTOR3* pV);
// Divides d by the normal's length along with a, b and c, so the plane stays in place: (0, 2, 0,
// -10) becomes (0, 1, 0, -5).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* pOut, const D3DXPLANE* pP);
// NULL when the line is parallel to the plane.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, const D3DXPLANE* pP, const D3DXVECTOR3* pV1,
                                    const D3DXVECTOR3* pV2);
// d is minus the dot product of point and normal: (0, 5, 0) with (0, 1, 0) gives d = -5. The plane
// is as long as the normal passed in, so pass a unit normal if distances are needed.
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* pOut, const D3DXVECTOR3* pPoint, const D3DXVECTOR3* pNormal);
// Normal (V2 - V1) x (V3 - V1), normalised.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                               const D3DXVECTOR3* pV3);
// M must be the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* pOut, const D3DXPLANE* pP, const D3DXMATRIX* pM);

// ---- colours ----
D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, const D3DXCOLOR* pC);
D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s);
// Multiplies channel by channel, alpha included: 0.5 with 0.5 gives 0.25, and white at full alpha
// leaves the other colour unchanged.
D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2);
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, const D3DXCOLOR* pC1, const D3DXCOLOR* pC2, FLOAT s);
// Blends between a grey of the colour's own brightness at s = 0 and the unchanged colour at s = 1;
// larger s exaggerates it.
D3DXCOLOR* D3DXColorAdjustSaturation(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT s);
D3DXCOLOR* D3DXColorAdjustContrast(D3DXCOLOR* pOut, const D3DXCOLOR* pC, FLOAT c);
