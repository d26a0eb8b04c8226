/*
 * Wraps one ODE geom and answers for its world transform, size and contact surface. The
 * constructor links the geom to the wrapper and the destructor destroys it, so the geom lives as
 * long as the wrapper. The stored type decides which ODE size query is valid, and a wheel index of
 * zero or more makes GetTransform turn the pose.
 */
#include "geometry.h"

#include "entity.h"
#include "pose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvor {

Geometry::Geometry(Entity* pOwner, dGeomID geom, int nType)
    : m_pOwner(pOwner), m_geom(geom), m_nType(nType)
{
    // Lets code that holds only the dGeomID find this object again.
    dGeomSetData(m_geom, this);
}

Geometry::~Geometry()
{
    dGeomDestroy(m_geom);
}

void Geometry::GetTransform(D3DXMATRIX* pOut, int nFlags)
{
    if (!pOut)
        return;
    float* m = reinterpret_cast<float*>(pOut);
    const dReal* p = dGeomGetPosition(m_geom);
    dMatrix3 r;
    std::memcpy(r, dGeomGetRotation(m_geom), sizeof r);
    if (m_nWheel >= 0) {
        // A quarter turn about y takes the local z axis onto the body's x axis, the axle.
        static const dMatrix3 s_toAxle = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
        dMatrix3 turned;
        // The product is written while the inputs are still being read, so it needs a buffer apart
        // from r.
        MultiplyRotation(r, s_toAxle, turned);
        std::memcpy(r, turned, sizeof r);
    }
    PoseToRowMatrix(p, r, m);
    if (nFlags == 1)
        m[12] = m[13] = m[14] = 0.0f;
}

IEntity* Geometry::GetOwner()
{
    return m_pOwner;
}

void Geometry::GetBoxSize(float* pOut3)
{
    if (!pOut3)
        return;
    if (m_nType != KALVOR_GEOM_BOX) {
        pOut3[0] = pOut3[1] = pOut3[2] = 0.0f;
        return;
    }
    dVector3 lengths;
    dGeomBoxGetLengths(m_geom, lengths);
    for (int i = 0; i < 3; ++i)
        pOut3[i] = float(lengths[i]);
}

float Geometry::GetRadius()
{
    return m_nType == KALVOR_GEOM_SPHERE ? float(dGeomSphereGetRadius(m_geom)) : 0.0f;
}

dReal Geometry::SmallestHalfExtent() const
{
    if (m_nType == KALVOR_GEOM_SPHERE)
        return dGeomSphereGetRadius(m_geom);
    if (m_nType != KALVOR_GEOM_BOX)
        return 0;
    dVector3 l;
    dGeomBoxGetLengths(m_geom, l);
    return 0.5 * std::min({l[0], l[1], l[2]});
}

dReal Geometry::LargestHalfExtent() const
{
    if (m_nType == KALVOR_GEOM_SPHERE)
        return dGeomSphereGetRadius(m_geom);
    if (m_nType != KALVOR_GEOM_BOX)
        return 0;
    dVector3 l;
    dGeomBoxGetLengths(m_geom, l);
    // Half the diagonal, the radius of a sphere around the box: sides 3, 4 and 12 give 6.5.
    return 0.5 * std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
}

void Geometry::SetSurface(const SurfaceParams& surface)
{
    m_surface = surface;
    m_bOwnSurface = true;
}

void Geometry::NotifyRemoval()
{
    if (m_bNotified)
        return;
    // Set before the call, so a callback that leads back here does not run twice.
    m_bNotified = true;
    if (m_pfnRemoval)
        m_pfnRemoval(m_pUserData);
}

} // namespace kalvor
