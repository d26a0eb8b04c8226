/*
 * Keeps a list of parts with ODE bodies and places, stops, restores or ends them. Parts and start
 * poses are parallel vectors sharing one index: AddPart grows both and nothing here shrinks them.
 * An ended part keeps its slot with a null body, which is why the loops over parts test for one.
 * Start poses are written when a part is added or on request in SetPoseMatrix, and read by
 * RestoreStart.
 */
#include "entity.h"

#include "geometry.h"
#include "pose.h"
#include "world.h"

#include <cstring>

namespace kalvor {

Entity::Entity(World* pWorld, int nKind) : m_pWorld(pWorld), m_nKind(nKind) {}

EntityPart* Entity::GetPart(int i)
{
    if (i < 0 || i >= int(m_parts.size()))
        return nullptr;
    return m_parts[size_t(i)].get();
}

EntityPart* Entity::AddPart(Geometry* pGeometry, dBodyID body)
{
    // Each part is its own heap object, so the returned pointer stays valid when the vector grows.
    auto part = std::make_unique<EntityPart>();
    part->index = intptr_t(m_parts.size());
    part->geometry = pGeometry;
    part->entity = this;
    part->body = body;
    m_parts.push_back(std::move(part));
    m_starts.push_back({});
    // Needs the m_starts entry pushed just above, since it writes into that slot.
    RecordStartPose(m_parts.size() - 1);
    return m_parts.back().get();
}

void Entity::RecordStartPose(size_t i)
{
    dBodyID body = m_parts[i]->body;
    if (!body)
        return;
    std::memcpy(m_starts[i].position, dBodyGetPosition(body), sizeof(dVector3));
    std::memcpy(m_starts[i].rotation, dBodyGetRotation(body), sizeof(dMatrix3));
}

void Entity::RecordStartPoses()
{
    for (size_t i = 0; i < m_parts.size(); ++i)
        RecordStartPose(i);
}

void Entity::StopAllParts()
{
    ForEachBody([](dBodyID body) {
        dBodySetLinearVel(body, 0, 0, 0);
        dBodySetAngularVel(body, 0, 0, 0);
        // Force and torque already accumulated for the next step must go too, or they would set
        // the body moving again.
        dBodySetForce(body, 0, 0, 0);
        dBodySetTorque(body, 0, 0, 0);
    });
}

// Ended parts are not brought back; only parts that still have a body return to their start pose.
void Entity::RestoreStart()
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        dBodyID body = m_parts[i]->body;
        if (!body)
            continue;
        const StartPose& start = m_starts[i];
        dBodySetPosition(body, start.position[0], start.position[1], start.position[2]);
        dBodySetRotation(body, start.rotation);
    }
    StopAllParts();
}

void Entity::SetPoseMatrix(const D3DXMATRIX* pPose, int nClearVelocity, int nRecordStart)
{
    // Part 0 is the root that the others follow, so without its body nothing is moved.
    if (!pPose || m_parts.empty() || !m_parts[0]->body)
        return;
    dVector3 newPos;
    dMatrix3 newRot;
    if (!RowMatrixToPose(reinterpret_cast<const float*>(pPose), newPos, newRot))
        return;
    dBodyID root = m_parts[0]->body;
    dVector3 rootPos;
    dMatrix3 rootRot;
    std::memcpy(rootPos, dBodyGetPosition(root), sizeof rootPos);
    std::memcpy(rootRot, dBodyGetRotation(root), sizeof rootRot);

    for (size_t i = 1; i < m_parts.size(); ++i) {
        dBodyID body = m_parts[i]->body;
        if (!body)
            continue;
        // Keep the part's pose in the root's frame.
        const dReal* p = dBodyGetPosition(body);
        // Without rotation, a root at (10,0,0), a part at (12,1,0) and a new position of (0,5,0)
        // give offset (2,1,0), so the part lands at (2,6,0).
        dReal offset[3] = {p[0] - rootPos[0], p[1] - rootPos[1], p[2] - rootPos[2]};
        dVector3 local, moved;
        RotateTransposed(rootRot, offset, local);
        Rotate(newRot, local, moved);
        dMatrix3 relRot, rot;
        MultiplyTransposedRotation(rootRot, dBodyGetRotation(body), relRot);
        MultiplyRotation(newRot, relRot, rot);
        dBodySetPosition(body, newPos[0] + moved[0], newPos[1] + moved[1], newPos[2] + moved[2]);
        dBodySetRotation(body, rot);
    }
    dBodySetPosition(root, newPos[0], newPos[1], newPos[2]);
    dBodySetRotation(root, newRot);
    // A new pose may put parts into the one-sided ground, which would let them fall through.
    std::vector<dBodyID> bodies;
    ForEachBody([&](dBodyID body) { bodies.push_back(body); });
    // One lift is applied to all bodies, which keeps their poses relative to each other.
    if (dReal lift = m_pWorld->LiftClearOfGround(bodies); lift > 0) {
        for (dBodyID body : bodies) {
            const dReal* p = dBodyGetPosition(body);
            dBodySetPosition(body, p[0], p[1] + lift, p[2]);
        }
    }
    if (nClearVelocity)
        StopAllParts();
    // Done last, so the recorded start includes the lift and RestoreStart returns to the raised
    // pose.
    if (nRecordStart)
        RecordStartPoses();
}

void Entity::CheckKillHeight(dReal fKillHeight)
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        EntityPart* part = m_parts[i].get();
        // A part exactly at the kill height stays. EndPart leaves the vector's size alone, so the
        // loop can go on.
        if (part->body && dBodyGetPosition(part->body)[1] < fKillHeight)
            EndPart(part);
    }
}

void Entity::EndPart(EntityPart* pPart)
{
    if (!pPart->body)
        return;
    Geometry* geometry = static_cast<Geometry*>(pPart->geometry);
    dBodyID body = pPart->body;
    // The world ends the geometry while the body still exists; the part's pointers are cleared
    // before the body is destroyed, and a second call then returns early.
    m_pWorld->EndGeometry(geometry);
    pPart->geometry = nullptr;
    pPart->body = nullptr;
    dBodyDestroy(body);
}

int Entity::LiveBodyCount() const
{
    int n = 0;
    ForEachBody([&](dBodyID) { ++n; });
    return n;
}

} // namespace kalvor
