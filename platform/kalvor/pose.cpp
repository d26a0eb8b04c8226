/*
 * Converts between ODE poses and 16-float row-vector matrices, and multiplies rotations and
 * vectors. A rotation element sits at row * 4 + column, and the fourth entry of a row is padding
 * written as zero. The products write as they read, so the output must not be one of the inputs.
 */
#include "pose.h"

#include <cmath>

namespace kalvor {

void PoseToRowMatrix(const dReal* p, const dMatrix3 r, float m[16])
{
    // The row-vector matrix is the transpose of ODE's column-vector rotation.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[row * 4 + col] = float(r[col * 4 + row]);
        m[row * 4 + 3] = 0.0f;
    }
    m[12] = float(p[0]);
    m[13] = float(p[1]);
    m[14] = float(p[2]);
    m[15] = 1.0f;
}

bool RowMatrixToPose(const float m[16], dVector3 p, dMatrix3 r)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    // Only the images of x and y are read. The z axis is rebuilt from them, which drops scale and
    // shear.
    dReal a[3] = {m[0], m[1], m[2]}; // image of x
    dReal b[3] = {m[4], m[5], m[6]}; // image of y
    dReal la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (la < 1e-9)
        return false;
    for (dReal& v : a)
        v /= la;
    dReal d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Takes the part along a out of b: a = (1, 0, 0) and b = (1, 1, 0) give d = 1 and b = (0, 1,
    // 0).
    for (int i = 0; i < 3; ++i)
        b[i] -= d * a[i];
    dReal lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // A y image parallel to x leaves nothing here, so the turn about x would be undefined.
    if (lb < 1e-9)
        return false;
    for (dReal& v : b)
        v /= lb;
    // The cross product gives a right-handed rotation even if the input mirrors z.
    dReal c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    // The outputs are first written here, after the last check, so a false return leaves them
    // untouched.
    for (int row = 0; row < 3; ++row) {
        r[row * 4 + 0] = a[row];
        r[row * 4 + 1] = b[row];
        r[row * 4 + 2] = c[row];
        r[row * 4 + 3] = 0;
    }
    p[0] = m[12];
    p[1] = m[13];
    p[2] = m[14];
    p[3] = 0;
    return true;
}

void MultiplyRotation(const dMatrix3 a, const dMatrix3 b, dMatrix3 out)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j];
        out[i * 4 + 3] = 0;
    }
}

void MultiplyTransposedRotation(const dMatrix3 a, const dMatrix3 b, dMatrix3 out)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i * 4 + j] = a[i] * b[j] + a[4 + i] * b[4 + j] + a[8 + i] * b[8 + j];
        out[i * 4 + 3] = 0;
    }
}

void Rotate(const dMatrix3 r, const dReal* v, dVector3 out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = r[i * 4] * v[0] + r[i * 4 + 1] * v[1] + r[i * 4 + 2] * v[2];
    out[3] = 0;
}

void RotateTransposed(const dMatrix3 r, const dReal* v, dVector3 out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = r[i] * v[0] + r[4 + i] * v[1] + r[8 + i] * v[2];
    out[3] = 0;
}

} // namespace kalvor
