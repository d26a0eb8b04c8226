/*
 * Declares an entity whose parts are independent bodies, added one at a time through CreateBody;
 * placement, restoring and removal come from Entity.
 */
#pragma once

#include "entity.h"

namespace kalvor {

// Free boxes and spheres.
class BodyGroup : public Entity, public IBodyGroup {
public:
    explicit BodyGroup(World* pWorld) : Entity(pWorld, KALVOR_KIND_BODY_GROUP) {}

    void* GetInterface(int nKind) override;
    void DrawDebug() override {}

    EntityPart* CreateBody(const ShapeDesc* pShape, const D3DXVECTOR3* pPosition,
                           const SurfaceParams* pSurface) override;
};

} // namespace kalvor
