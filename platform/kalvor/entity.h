#pragma once

#include "Kalvor.h"
#include "debug_channel.h"

#include <memory>
#include <vector>

namespace kalvor {

class World;
class Geometry;

// What the vehicle and the body group share: parts with real ODE bodies, start poses,
// rigid placement.
class Entity : public IEntity {
public:
    Entity(World* pWorld, int nKind);
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    IDebugChannel* GetDebugChannel() override { return &m_channel; }
    EntityPart* GetPart(int i) override;
    void SetPoseMatrix(const D3DXMATRIX* pPose, int nClearVelocity, int nRecordStart) override;
    void ActionN() override {}
    void ActionM() override {}

    int Kind() const { return m_nKind; }
    World* OwnerWorld() const { return m_pWorld; }

    // Called by the world around every fixed step.
    virtual void BeforeStep(dReal /*dt*/) {}
    // A part below the kill height: the body group lets it go, the vehicle starts over.
    virtual void CheckKillHeight(dReal fKillHeight);
    // Back to the recorded start poses, at rest.
    virtual void RestoreStart();
    virtual void Prepare() {}

    // Every live body, for debug drawing and counting.
    int LiveBodyCount() const;
    template <typename F> void ForEachBody(F f) const
    {
        for (const auto& part : m_parts)
            if (part->body)
                f(part->body);
    }

    // Ends the part: removal callback, then its geometry and body are gone.
    void EndPart(EntityPart* pPart);

protected:
    struct StartPose {
        dVector3 position;
        dMatrix3 rotation;
    };

    EntityPart* AddPart(Geometry* pGeometry, dBodyID body);
    void RecordStartPoses();
    void RecordStartPose(size_t i);
    void StopAllParts();

    World* m_pWorld;
    int m_nKind;
    DebugChannel m_channel;
    std::vector<std::unique_ptr<EntityPart>> m_parts;
    std::vector<StartPose> m_starts;
};

} // namespace kalvor
