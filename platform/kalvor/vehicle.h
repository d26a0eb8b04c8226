#pragma once

#include "entity.h"

#include <memory>
#include <vector>

namespace kalvor {

class Vehicle;

class Wheel : public IWheel, public IWheelDetail {
public:
    Wheel(EntityPart* pPart, dJointID joint, const dReal* offset, dReal radius)
        : m_pPart(pPart), m_joint(joint), m_radius(radius)
    {
        for (int i = 0; i < 3; ++i)
            m_offset[i] = offset[i];
        m_offset[3] = 0;
    }
    virtual ~Wheel() = default;

    IWheelDetail* GetDetail() override { return this; }
    void CopyTo(void* pDest4) override;

    EntityPart* Part() const { return m_pPart; }
    dJointID Joint() const { return m_joint; }
    const dReal* Offset() const { return m_offset; }
    dReal Radius() const { return m_radius; }

private:
    EntityPart* m_pPart;
    dJointID m_joint;
    dVector3 m_offset;
    dReal m_radius;
};

class Axle : public IAxle {
public:
    Axle(Vehicle* pVehicle, int nRole) : m_pVehicle(pVehicle), m_nRole(nRole) {}
    virtual ~Axle() = default;

    void SetAxleRole(int nRole) override;
    IWheel* AddWheel(const D3DXVECTOR3* pPosition, float fRadius) override;
    IWheel* GetWheel(int i) override;

    bool Driven() const { return m_nRole == 0 || m_nRole == 2; }
    bool Steered() const { return m_nRole == 1 || m_nRole == 2; }
    std::vector<std::unique_ptr<Wheel>>& Wheels() { return m_wheels; }
    const std::vector<std::unique_ptr<Wheel>>& Wheels() const { return m_wheels; }

private:
    Vehicle* m_pVehicle;
    int m_nRole;
    std::vector<std::unique_ptr<Wheel>> m_wheels;
};

class InputMapper : public IInputMapper {
public:
    virtual ~InputMapper() = default;
    void SetFilter(IControlFilter* pFilter) override { m_pFilter = pFilter; }
    void Activate() override { m_bActive = true; }

    // The filter in force, or null.
    IControlFilter* Filter() const { return m_bActive ? m_pFilter : nullptr; }

private:
    IControlFilter* m_pFilter = nullptr;
    bool m_bActive = false;
};

// Box chassis on sphere wheels, each on a hinge-2 joint (steering, suspension, motor, brake).
class Vehicle : public Entity, public IVehicle {
public:
    explicit Vehicle(World* pWorld);
    virtual ~Vehicle() = default;

    // IEntity
    void* GetInterface(int nKind) override;
    void DrawDebug() override;
    void ActionN() override;
    void ActionM() override;

    // IVehicle
    void SetControl(int nChannel, int nValue) override;
    IAxle* GetAxle(int i) override;
    void GetParams(float** ppParams) override;
    void PlaceAt(const D3DXVECTOR3* pPosition) override;
    IInputMapper* GetInputMapper() override { return &m_mapper; }
    void SetOptionA(int nOn) override { m_bSmoothSteering = nOn != 0; }
    void SetOptionB(int nOn) override { m_bHoldAtRest = nOn != 0; }

    // Entity
    void BeforeStep(dReal dt) override;
    void CheckKillHeight(dReal fKillHeight) override;
    void Prepare() override { ApplyParams(true); }
    void RestoreStart() override;

    IWheel* AddWheel(int nAxle, const dReal* offset, dReal radius);
    // A wheel touched something in the collision pass now running.
    void MarkWheelTouching(int nWheel);
    // Tyre friction for a contact of the given wheel: friction direction 1 along its axle.
    void ShapeTyreContact(int nWheel, dContact& contact);
    dReal Speed() const;
    int Control(int nChannel) const { return m_nControls[nChannel]; }

private:
    void ApplyParams(bool bForce);
    dReal TotalMass() const;
    dReal MotorTorque(dReal radius) const;
    // Largest steering angle at the present speed that keeps the vehicle on its wheels.
    dReal SafeSteeringAngle(dReal dt) const;
    dReal WheelSteeringAngle(const Wheel& wheel) const;
    void DriveWheel(Wheel& wheel, bool bDriven, bool bSteered, bool bTouching, dReal dt);

    float m_params[KALVOR_VP_COUNT];
    float m_applied[KALVOR_VP_COUNT];
    Axle m_axles[2];
    std::vector<Wheel*> m_allWheels;
    std::vector<char> m_touching; // per wheel, from the latest collision pass
    InputMapper m_mapper;
    int m_nControls[3] = {0, 0, 0};
    float m_fControls[3] = {0, 0, 0};
    dReal m_steering = 0; // steering angle asked of the steered wheels
    bool m_bSmoothSteering = false;
    bool m_bHoldAtRest = false;
    bool m_bHolding = false;
};

} // namespace kalvor
