#pragma once

#include "Kalvor.h"

namespace kalvor {

class Entity;

// One ODE geometry, with the body it moves with (if any) and its contact surface.
class Geometry : public IGeometry {
public:
    Geometry(Entity* pOwner, dGeomID geom, int nType);
    virtual ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    void GetTransform(D3DXMATRIX* pOut, int nFlags) override;
    int GetType() override { return m_nType; }
    IEntity* GetOwner() override;
    void GetBoxSize(float* pOut3) override;
    float GetRadius() override;
    void SetUserData(void* pUserData) override { m_pUserData = pUserData; }
    void SetRemovalCallback(KalvorRemovalCallback pfn) override { m_pfnRemoval = pfn; }

    dGeomID Geom() const { return m_geom; }
    dBodyID Body() const { return dGeomGetBody(m_geom); }
    Entity* Owner() const { return m_pOwner; }

    void SetSurface(const SurfaceParams& surface);
    const SurfaceParams* OwnSurface() const { return m_bOwnSurface ? &m_surface : nullptr; }

    // Wheels report a pose whose local z is the axle, and get tyre contacts.
    void MarkAsWheel(int nWheel) { m_nWheel = nWheel; }
    int WheelIndex() const { return m_nWheel; }

    // Half of the smallest and of the largest extent of the shape.
    dReal SmallestHalfExtent() const;
    dReal LargestHalfExtent() const;

    // Runs the removal callback at most once.
    void NotifyRemoval();

private:
    Entity* m_pOwner;
    dGeomID m_geom;
    int m_nType;
    bool m_bOwnSurface = false;
    SurfaceParams m_surface{};
    int m_nWheel = -1;
    void* m_pUserData = nullptr;
    KalvorRemovalCallback m_pfnRemoval = nullptr;
    bool m_bNotified = false;
};

} // namespace kalvor
