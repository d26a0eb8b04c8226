#pragma once

#include "Kalvor.h"
#include "debug_channel.h"
#include "trimesh.h"

#include <memory>
#include <vector>

namespace kalvor {

class Entity;
class Geometry;

// One ODE world with its collision space, entities, geometries and ground.
class World : public IWorld {
public:
    World();
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    IDebugChannel* GetDebugChannel() override { return &m_channel; }
    void SetGravity(const D3DXVECTOR3* pGravity, float fErp, float fCfm) override;
    void Prepare() override;
    int GetGeometryCount() override { return int(m_geometries.size()); }
    IGeometry* GetGeometry(int i) override;
    IEntity* GetEntity(int i) override;
    int GetEntityCount() override { return int(m_entities.size()); }
    void KeyCommand(char c) override;
    void DrawDebug() override;
    IEntity* CreateEntity(int nKind) override;
    void GetDefaultSurface(SurfaceParams** ppSurface) override;
    void SetCallback(IWorldCallback* pCallback) override { m_pCallback = pCallback; }

    dWorldID OdeWorld() const { return m_world; }
    dSpaceID Space() const { return m_space; }

    // Takes ownership of a new geometry.
    Geometry* AddGeometry(Entity* pOwner, dGeomID geom, int nType);
    // Removal callback, then the geometry is gone.
    void EndGeometry(Geometry* pGeometry);

    void Step(dReal dt, dReal fKillHeight);
    // How far the bodies must rise so that none is inside or below the ground.
    dReal LiftClearOfGround(const std::vector<dBodyID>& bodies) const;
    // Entities to their start, then the ground asked of the callback. False: no ground.
    bool Restart();
    int BodyCount() const;
    // While the library unloads nothing is called back.
    void SetUnloading() { m_bUnloading = true; }

    void SetClocks(int nTimeMs, int nTargetMs)
    {
        m_nTimeMs = nTimeMs;
        m_nTargetMs = nTargetMs;
    }

private:
    static void NearCallback(void* pData, dGeomID a, dGeomID b);
    void Collide(dGeomID a, dGeomID b);
    void DropGround();
    void DrawBodyAxes();
    void RememberPositions();
    void CatchTunnelling();

    dWorldID m_world;
    dSpaceID m_space;
    dJointGroupID m_contacts;
    DebugChannel m_channel;
    std::vector<std::unique_ptr<Entity>> m_entities;
    std::vector<std::unique_ptr<Geometry>> m_geometries;
    SurfaceParams m_defaultSurface;
    IWorldCallback* m_pCallback = nullptr;
    TriMeshFactory m_factory;
    std::unique_ptr<TriMesh> m_groundMesh;
    Geometry* m_pGround = nullptr;
    bool m_bDrawContacts = false;
    bool m_bShowStats = false;
    bool m_bUnloading = false;
    int m_nContacts = 0;
    double m_stepMicros = 0;
    int m_nTimeMs = 0;
    int m_nTargetMs = 0;
    std::vector<float> m_contactPoints; // xyz of the last step's contacts, while drawn
    std::vector<dReal> m_before;        // xyz of every geometry before the step
    dGeomID m_ray;                      // for bodies that would pass through the ground
};

} // namespace kalvor
