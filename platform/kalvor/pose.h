#pragma once

#include <ode/ode.h>

namespace kalvor {

// Row-vector 4x4 (D3DX layout) <-> ODE rotation rows and position.
void PoseToRowMatrix(const dReal* position, const dMatrix3 rotation, float out[16]);
// Orthonormalises the rotation rows; false for a degenerate or non-finite matrix.
bool RowMatrixToPose(const float in[16], dVector3 position, dMatrix3 rotation);

// a * b for ODE 3x4 rotations.
void MultiplyRotation(const dMatrix3 a, const dMatrix3 b, dMatrix3 out);
// a^T * b.
void MultiplyTransposedRotation(const dMatrix3 a, const dMatrix3 b, dMatrix3 out);
// R * v and R^T * v.
void Rotate(const dMatrix3 r, const dReal* v, dVector3 out);
void RotateTransposed(const dMatrix3 r, const dReal* v, dVector3 out);

} // namespace kalvor
