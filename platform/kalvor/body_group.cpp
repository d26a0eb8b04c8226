/*
 * Builds free boxes and spheres as ODE bodies with one geom each and stores them as parts of the
 * base entity. CreateBody checks its input, makes mass and geom by shape, then adds the body and
 * registers the geom with the world. Rejected input returns null before an ODE object exists.
 */
#include "body_group.h"

#include "geometry.h"
#include "world.h"

#include <cmath>

namespace kalvor {

namespace {

// NaN and infinity fail along with zero and negatives, so none of them reaches ODE as a mass or
// dimension.
bool Positive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

bool Finite3(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

void* BodyGroup::GetInterface(int nKind)
{
    // The cast selects the IBodyGroup base, whose address can differ from that of the whole
    // object.
    return nKind == KALVOR_KIND_BODY_GROUP ? static_cast<IBodyGroup*>(this) : nullptr;
}

EntityPart* BodyGroup::CreateBody(const ShapeDesc* pShape, const D3DXVECTOR3* pPosition,
                                  const SurfaceParams* pSurface)
{
    if (!pShape || !pPosition || !Positive(pShape->mass))
        return nullptr;
    const float* at = reinterpret_cast<const float*>(pPosition);
    if (!Finite3(at))
        return nullptr;
    dMass mass;
    dGeomID geom = nullptr;
    if (pShape->type == KALVOR_GEOM_BOX) {
        const float* s = pShape->size;
        if (!Positive(s[0]) || !Positive(s[1]) || !Positive(s[2]))
            return nullptr;
        dMassSetBoxTotal(&mass, pShape->mass, s[0], s[1], s[2]);
        geom = dCreateBox(m_pWorld->Space(), s[0], s[1], s[2]);
    } else if (pShape->type == KALVOR_GEOM_SPHERE) {
        if (!Positive(pShape->radius))
            return nullptr;
        dMassSetSphereTotal(&mass, pShape->mass, pShape->radius);
        geom = dCreateSphere(m_pWorld->Space(), pShape->radius);
    } else {
        return nullptr;
    }
    dBodyID body = dBodyCreate(m_pWorld->OdeWorld());
    dBodySetMass(body, &mass);
    dBodySetPosition(body, at[0], at[1], at[2]);
    dGeomSetBody(geom, body);
    Geometry* geometry = m_pWorld->AddGeometry(this, geom, pShape->type);
    if (pSurface)
        geometry->SetSurface(*pSurface);
    // Comes after the body is placed, because AddPart records its current pose as the start pose.
    return AddPart(geometry, body);
}

} // namespace kalvor
