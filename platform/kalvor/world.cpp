/*
 * Runs one ODE world from collision through solving to clean-up. Step lets the entities act, has
 * ODE report close pairs to Collide, which turns touching points into contact joints, then records
 * positions, solves, and empties the joints again. A ray test against the ground afterwards
 * corrects bodies that went through it. Each geom carries its Geometry as user data, which is how
 * a collision finds owner, surface and wheel. The ground exists only after a successful Restart,
 * and the ground queries do nothing without it.
 */
#include "world.h"

#include "body_group.h"
#include "geometry.h"
#include "surface.h"
#include "vehicle.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kalvor {

namespace {

constexpr int kMaxContactsPerPair = 8;
constexpr size_t kMaxDrawnContacts = 512;
constexpr float kAxisLength = 0.2f;
constexpr uint32_t kContactColour = 0xFFFF4040u;
constexpr uint32_t kStatsColour = 0xFFFFFFFFu;

} // namespace

World::World()
    : m_world(dWorldCreate()), m_space(dSimpleSpaceCreate(nullptr)),
      m_contacts(dJointGroupCreate(0)), m_channel([this] {
          m_bDrawContacts = false;
          m_bShowStats = false;
      }),
      m_defaultSurface(InitialDefaultSurface())
{
    dWorldSetGravity(m_world, 0, -9.80665, 0);
    dWorldSetERP(m_world, 0.2);
    dWorldSetCFM(m_world, 1e-5);
    // Bodies at rest stay enabled, so ODE keeps simulating them.
    dWorldSetAutoDisableFlag(m_world, 0);
    // The ray belongs to no space, so the collision pass never meets it and the destructor has to
    // destroy it separately.
    m_ray = dCreateRay(nullptr, 1.0);
    // Culling back faces limits hits to the ground's front side, and closest-hit mode makes the
    // single contact asked for later the nearest one.
    dGeomRaySetBackfaceCull(m_ray, 1);
    dGeomRaySetClosestHit(m_ray, 1);
}

World::~World()
{
    // Set before anything is destroyed, so that EndGeometry makes no removal callback during
    // teardown.
    m_bUnloading = true;
    m_entities.clear();
    m_geometries.clear();
    // This pointer refers into m_geometries, so it is stale once they are cleared. The mesh data
    // goes only after the geometry built on it.
    m_pGround = nullptr;
    m_groundMesh.reset();
    m_factory.Clear();
    dGeomDestroy(m_ray);
    dJointGroupDestroy(m_contacts);
    dSpaceDestroy(m_space);
    dWorldDestroy(m_world);
}

void World::SetGravity(const D3DXVECTOR3* pGravity, float fErp, float fCfm)
{
    // Each setting is checked by itself. With fErp at 1.5 the ERP stays as it was, while a finite
    // gravity vector still takes effect.
    if (pGravity) {
        const float* g = reinterpret_cast<const float*>(pGravity);
        if (std::isfinite(g[0]) && std::isfinite(g[1]) && std::isfinite(g[2]))
            dWorldSetGravity(m_world, g[0], g[1], g[2]);
    }
    if (std::isfinite(fErp) && fErp >= 0.0f && fErp <= 1.0f)
        dWorldSetERP(m_world, fErp);
    if (std::isfinite(fCfm) && fCfm >= 0.0f)
        dWorldSetCFM(m_world, fCfm);
}

void World::Prepare()
{
    for (auto& entity : m_entities)
        entity->Prepare();
}

IGeometry* World::GetGeometry(int i)
{
    if (i < 0 || i >= int(m_geometries.size()))
        return nullptr;
    return m_geometries[size_t(i)].get();
}

IEntity* World::GetEntity(int i)
{
    if (i < 0 || i >= int(m_entities.size()))
        return nullptr;
    return m_entities[size_t(i)].get();
}

void World::KeyCommand(char c)
{
    if (c == 'b')
        m_bDrawContacts = !m_bDrawContacts;
    else if (c == 'P')
        m_bShowStats = !m_bShowStats;
}

IEntity* World::CreateEntity(int nKind)
{
    std::unique_ptr<Entity> entity;
    if (nKind == KALVOR_KIND_BODY_GROUP)
        entity = std::make_unique<BodyGroup>(this);
    else if (nKind == KALVOR_KIND_VEHICLE)
        entity = std::make_unique<Vehicle>(this);
    else
        return nullptr;
    // The list holds pointers to the entities, so the address returned stays valid when the vector
    // grows.
    m_entities.push_back(std::move(entity));
    return m_entities.back().get();
}

void World::GetDefaultSurface(SurfaceParams** ppSurface)
{
    if (ppSurface)
        *ppSurface = &m_defaultSurface;
}

Geometry* World::AddGeometry(Entity* pOwner, dGeomID geom, int nType)
{
    m_geometries.push_back(std::make_unique<Geometry>(pOwner, geom, nType));
    return m_geometries.back().get();
}

void World::EndGeometry(Geometry* pGeometry)
{
    // The callback comes before the erase, so the geometry is still alive while it is being
    // reported.
    if (!m_bUnloading)
        pGeometry->NotifyRemoval();
    // The search follows the callback because the callback may change the list and shift
    // positions.
    auto it = std::find_if(m_geometries.begin(), m_geometries.end(),
                           [&](const auto& g) { return g.get() == pGeometry; });
    if (it != m_geometries.end())
        m_geometries.erase(it);
}

void World::NearCallback(void* pData, dGeomID a, dGeomID b)
{
    static_cast<World*>(pData)->Collide(a, b);
}

void World::Collide(dGeomID a, dGeomID b)
{
    Geometry* ga = static_cast<Geometry*>(dGeomGetData(a));
    Geometry* gb = static_cast<Geometry*>(dGeomGetData(b));
    dBodyID ba = dGeomGetBody(a);
    dBodyID bb = dGeomGetBody(b);
    // Two geoms without bodies cannot move, so a contact between them would have no effect.
    if (!ba && !bb)
        return;
    // Parts of one entity never touch each other.
    if (ga->Owner() && ga->Owner() == gb->Owner())
        return;
    // Bodies linked by a real joint do not collide. Contact joints are excluded from this test, or
    // the first pair found in a pass would suppress further pairs of the same two bodies.
    if (ba && bb && dAreConnectedExcluding(ba, bb, dJointTypeContact))
        return;

    dContact contacts[kMaxContactsPerPair];
    // The stride is a whole dContact because ODE fills in only the geom part of each array
    // element.
    int n = dCollide(a, b, kMaxContactsPerPair, &contacts[0].geom, sizeof(dContact));
    if (n <= 0)
        return;

    const SurfaceParams* sa = ga->OwnSurface();
    const SurfaceParams* sb = gb->OwnSurface();
    // Two own surfaces are combined, a single one is used alone, and the world's default applies
    // when neither geometry has one.
    SurfaceParams surface = sa && sb ? CombineSurfaces(*sa, *sb) : sa ? *sa : sb ? *sb : m_defaultSurface;
    Geometry* wheel = ga->WheelIndex() >= 0 ? ga : gb->WheelIndex() >= 0 ? gb : nullptr;

    int kept = 0;
    for (int i = 0; i < n; ++i) {
        dContact& c = contacts[i];
        // A sphere on the edge between two triangles gets the same point twice; the
        // duplicate constraint makes the solver's matrix singular.
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j) {
            const dReal* p = contacts[j].geom.pos;
            dReal dx = p[0] - c.geom.pos[0], dy = p[1] - c.geom.pos[1], dz = p[2] - c.geom.pos[2];
            // The limit is a squared distance, so points closer than 0.0001 count as one. A gap of
            // 0.00005 gives 2.5e-9 and is dropped; a gap of 0.001 gives 1e-6 and is kept.
            duplicate = dx * dx + dy * dy + dz * dz < 1e-8;
        }
        if (duplicate)
            continue;
        ++kept;
        // The surface is copied into each contact first, so tyre shaping starts from it and alters
        // this contact alone.
        c.surface = surface;
        if (wheel)
            static_cast<Vehicle*>(wheel->Owner())->ShapeTyreContact(wheel->WheelIndex(), c);
        dJointID joint = dJointCreateContact(m_world, m_contacts, &c);
        dJointAttach(joint, ba, bb);
        // Each point takes three floats, so drawing stops collecting at 512 points or 1536 floats.
        if (m_bDrawContacts && m_contactPoints.size() < kMaxDrawnContacts * 3)
            for (int k = 0; k < 3; ++k)
                m_contactPoints.push_back(float(c.geom.pos[k]));
    }
    // The first contact is never a duplicate, so at least one joint exists for the wheel by now.
    if (wheel)
        static_cast<Vehicle*>(wheel->Owner())->MarkWheelTouching(wheel->WheelIndex());
    m_nContacts += kept;
}

void World::Step(dReal dt, dReal fKillHeight)
{
    auto started = std::chrono::steady_clock::now();
    // Entities act before the collision pass, so wheel contacts marked so far come from an earlier
    // step.
    for (auto& entity : m_entities)
        entity->BeforeStep(dt);
    m_nContacts = 0;
    m_contactPoints.clear();
    dSpaceCollide(m_space, this, &World::NearCallback);
    // Must run before the solver moves anything. CatchTunnelling reads the result by geometry
    // index, so the list must not change between the two.
    RememberPositions();
    dWorldStep(m_world, dt);
    // Contact joints hold for one step only; left in place they would go on constraining bodies
    // that have since parted.
    dJointGroupEmpty(m_contacts);
    CatchTunnelling();
    // Removal callbacks may create entities or bodies: index, do not iterate.
    for (size_t i = 0; i < m_entities.size(); ++i)
        m_entities[i]->CheckKillHeight(fKillHeight);
    m_stepMicros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

void World::RememberPositions()
{
    m_before.resize(m_geometries.size() * 3);
    for (size_t i = 0; i < m_geometries.size(); ++i) {
        const dReal* p = dGeomGetPosition(m_geometries[i]->Geom());
        for (int k = 0; k < 3; ++k)
            m_before[i * 3 + k] = p[k];
    }
}

void World::CatchTunnelling()
{
    // A small fast body can cross the one-sided ground within one step without ever
    // touching it; a ray along its path finds the crossing and puts it back on top.
    if (!m_pGround)
        return;
    for (size_t i = 0; i < m_geometries.size(); ++i) {
        Geometry* g = m_geometries[i].get();
        dBodyID body = g->Body();
        if (!body)
            continue;
        const dReal* from = &m_before[i * 3];
        const dReal* to = dBodyGetPosition(body);
        dReal d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        dReal length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Short moves are skipped: with a smallest half extent of 0.1, anything up to 0.05.
        // Excluding zero length also protects the divisions below.
        if (length <= 0.5 * g->SmallestHalfExtent() || length <= 0)
            continue;
        dGeomRaySetLength(m_ray, length);
        dGeomRaySet(m_ray, from[0], from[1], from[2], d[0] / length, d[1] / length, d[2] / length);
        dContactGeom hit;
        if (dCollide(m_ray, m_pGround->Geom(), 1, &hit, sizeof hit) < 1)
            continue;
        // The hit normal faces the ray's origin, the side the body came from.
        dReal lift = g->LargestHalfExtent();
        // The largest half extent clears the ground however the body is turned. A hit at height 0
        // with normal (0, 1, 0) and extent 0.3 puts the centre at height 0.3.
        dBodySetPosition(body, hit.pos[0] + lift * hit.normal[0], hit.pos[1] + lift * hit.normal[1],
                         hit.pos[2] + lift * hit.normal[2]);
        const dReal* v = dBodyGetLinearVel(body);
        dReal into = v[0] * hit.normal[0] + v[1] * hit.normal[1] + v[2] * hit.normal[2];
        // Only the speed into the ground is removed. Velocity (3, -20, 0) against normal (0, 1, 0)
        // gives -20 and leaves (3, 0, 0).
        if (into < 0)
            dBodySetLinearVel(body, v[0] - into * hit.normal[0], v[1] - into * hit.normal[1],
                              v[2] - into * hit.normal[2]);
    }
}

dReal World::LiftClearOfGround(const std::vector<dBodyID>& bodies) const
{
    if (!m_pGround)
        return 0;
    // Starting from zero means bodies are never lowered. The largest need wins, so one lift serves
    // the whole group without changing its shape.
    dReal lift = 0;
    for (dBodyID body : bodies) {
        dGeomID geom = dBodyGetFirstGeom(body);
        const Geometry* g = geom ? static_cast<const Geometry*>(dGeomGetData(geom)) : nullptr;
        if (!g)
            continue;
        const dReal* p = dBodyGetPosition(body);
        // Straight down from far above: the ground's upper side below the body.
        constexpr dReal kAbove = 1000;
        // The ray is shared with CatchTunnelling, so each use sets its length again. A body with
        // no ground within this span adds nothing.
        dGeomRaySetLength(m_ray, 2 * kAbove);
        dGeomRaySet(m_ray, p[0], p[1] + kAbove, p[2], 0, -1, 0);
        dContactGeom hit;
        if (dCollide(m_ray, m_pGround->Geom(), 1, &hit, sizeof hit) < 1)
            continue;
        // Ground at 2.0, extent 0.5 and a body at 1.8 ask for a lift of 0.7.
        lift = std::max(lift, hit.pos[1] + g->LargestHalfExtent() - p[1]);
    }
    return lift;
}

void World::DropGround()
{
    if (m_pGround) {
        Geometry* ground = m_pGround;
        // Cleared before EndGeometry, so code reached from the removal callback sees no ground
        // instead of a dying one.
        m_pGround = nullptr;
        EndGeometry(ground);
    }
    m_groundMesh.reset();
}

bool World::Restart()
{
    for (auto& entity : m_entities)
        entity->RestoreStart();
    // The old ground goes even if no new one can be built, so a false result leaves the world
    // without ground.
    DropGround();
    if (!m_pCallback)
        return false;
    TriMeshRequest request = {this, &m_factory, nullptr};
    int result = m_pCallback->BuildTerrainMesh(&request);
    // The requested mesh is adopted before the factory is cleared, so that it outlives the
    // clearing.
    std::unique_ptr<TriMesh> mesh = result ? m_factory.Adopt(request.mesh) : nullptr;
    m_factory.Clear();
    if (!mesh || !mesh->MeshData().IsBuilt())
        return false;
    dGeomID geom = dCreateTriMesh(m_space, mesh->MeshData().Data(), nullptr, nullptr, nullptr);
    // Zero bits leave ODE's own default in force.
    if (mesh->CategoryBits())
        dGeomSetCategoryBits(geom, mesh->CategoryBits());
    if (mesh->CollideBits())
        dGeomSetCollideBits(geom, mesh->CollideBits());
    // A null owner marks the ground as part of no entity, so the same-entity test in Collide never
    // excludes it.
    m_pGround = AddGeometry(nullptr, geom, KALVOR_GEOM_TRIMESH);
    m_groundMesh = std::move(mesh);
    return true;
}

int World::BodyCount() const
{
    int n = 0;
    for (const auto& entity : m_entities)
        n += entity->LiveBodyCount();
    return n;
}

void World::DrawBodyAxes()
{
    static const uint32_t s_colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (const auto& entity : m_entities) {
        entity->ForEachBody([&](dBodyID body) {
            const dReal* p = dBodyGetPosition(body);
            const dReal* r = dBodyGetRotation(body);
            float from[3] = {float(p[0]), float(p[1]), float(p[2])};
            for (int axis = 0; axis < 3; ++axis) {
                float to[3];
                for (int k = 0; k < 3; ++k)
                    to[k] = from[k] + kAxisLength * float(r[k * 4 + axis]);
                m_channel.Line(from, to, s_colours[axis]);
            }
        });
    }
}

void World::DrawDebug()
{
    if (!m_channel.GetSink())
        return;
    if (m_bDrawContacts) {
        for (size_t i = 0; i + 2 < m_contactPoints.size(); i += 3)
            m_channel.Cross(&m_contactPoints[i], 0.05f, kContactColour);
        DrawBodyAxes();
    }
    if (m_bShowStats)
        m_channel.Print(kStatsColour, "Kalvor: %d bodies %d geometries %d contacts step %.0f us time %d/%d ms",
                        BodyCount(), GetGeometryCount(), m_nContacts, m_stepMicros, m_nTimeMs,
                        m_nTargetMs);
}

} // namespace kalvor
