/*
 * Simulates a vehicle as a chassis box with sphere wheels on ODE hinge-2 joints. Callers write
 * into the live parameter array and set controls; BeforeStep picks both up, works out a steering
 * angle, decides whether to hold the vehicle still and sets the motors of the wheel joints.
 * Contact handling reports back through MarkWheelTouching, which permits drive in the next
 * BeforeStep, and ShapeTyreContact, which gives tyres their sideways direction. The chassis is
 * part 0, and a wheel's index in m_allWheels identifies it throughout.
 */
#include "vehicle.h"

#include "geometry.h"
#include "pose.h"
#include "world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvor {

namespace {

constexpr size_t kMaxWheelsPerAxle = 8;
constexpr float kControlRange = 127.0f;

// Read by KALVOR_VP_ index, so the order is fixed. The constructor also takes the first three as
// the x, y and z sides of the chassis box.
const float s_defaultParams[KALVOR_VP_COUNT] = {
    0.25f, 0.1f, 0.37f,      // track, chassis height, wheelbase
    2.0f, 0.2f, 40.0f,       // chassis mass, wheel mass, top wheel speed
    0.5f, 0.01f, 0.1f,       // suspension ERP, suspension CFM, tyre slip
    0.0f, 0.0f, 0.0f,        // extra chassis acceleration
    2000.0f, 0.7853982f,     // motor force, steering lock
    4.0f, 0.05f              // steering rate, hold speed
};

bool Usable(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

float Finite(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

// ODE wants the low stop below the high one at every moment.
void SetStops(dJointID joint, dReal lo, dReal hi)
{
    // From stops 0 and 0 to 1 and 2, the new low stop is above the old high one, so the high stop
    // has to move first. In the other case the low stop can go first.
    if (lo > dJointGetHinge2Param(joint, dParamHiStop)) {
        dJointSetHinge2Param(joint, dParamHiStop, hi);
        dJointSetHinge2Param(joint, dParamLoStop, lo);
    } else {
        dJointSetHinge2Param(joint, dParamLoStop, lo);
        dJointSetHinge2Param(joint, dParamHiStop, hi);
    }
}

} // namespace

void Wheel::CopyTo(void* pDest4)
{
    if (!pDest4)
        return;
    // ODE measures the hinge-2 wheel angle the other way round from the vehicle's forward.
    float spin = float(-dJointGetHinge2Angle2Rate(m_joint));
    // Copies the bytes, so the destination needs no float alignment.
    std::memcpy(pDest4, &spin, sizeof spin);
}

void Axle::SetAxleRole(int nRole)
{
    if (nRole >= 0 && nRole <= 3)
        m_nRole = nRole;
}

IWheel* Axle::AddWheel(const D3DXVECTOR3* pPosition, float fRadius)
{
    if (!pPosition || !Usable(fRadius) || m_wheels.size() >= kMaxWheelsPerAxle)
        return nullptr;
    const float* p = reinterpret_cast<const float*>(pPosition);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return nullptr;
    dReal offset[3] = {p[0], p[1], p[2]};
    // An axle does not store its index; it finds it by comparing its address with that of the
    // vehicle's first axle.
    int axle = this == m_pVehicle->GetAxle(0) ? 0 : 1;
    return m_pVehicle->AddWheel(axle, offset, fRadius);
}

IWheel* Axle::GetWheel(int i)
{
    if (i < 0 || i >= int(m_wheels.size()))
        return nullptr;
    return m_wheels[size_t(i)].get();
}

Vehicle::Vehicle(World* pWorld)
    : Entity(pWorld, KALVOR_KIND_VEHICLE), m_axles{Axle(this, 1), Axle(this, 0)}
{
    std::memcpy(m_params, s_defaultParams, sizeof m_params);
    std::memcpy(m_applied, m_params, sizeof m_params);
    dBodyID chassis = dBodyCreate(m_pWorld->OdeWorld());
    dGeomID box = dCreateBox(m_pWorld->Space(), m_params[0], m_params[1], m_params[2]);
    dGeomSetBody(box, chassis);
    // The chassis must be the first part added, since the other methods reach it as m_parts[0].
    AddPart(m_pWorld->AddGeometry(this, box, KALVOR_GEOM_BOX), chassis);
    // Forced, because m_applied already equals m_params and the chassis mass would otherwise not
    // be set.
    ApplyParams(true);
}

void* Vehicle::GetInterface(int nKind)
{
    // The void pointer must carry the address of the IVehicle base, so the conversion comes before
    // the type is lost.
    return nKind == KALVOR_KIND_VEHICLE ? static_cast<IVehicle*>(this) : nullptr;
}

IAxle* Vehicle::GetAxle(int i)
{
    return i == 0 || i == 1 ? &m_axles[i] : nullptr;
}

void Vehicle::GetParams(float** ppParams)
{
    // Hands out the live array. Writes to it have no hook; ApplyParams notices them by comparing
    // with m_applied.
    if (ppParams)
        *ppParams = m_params;
}

dReal Vehicle::TotalMass() const
{
    dReal total = 0;
    ForEachBody([&](dBodyID body) {
        dMass m;
        dBodyGetMass(body, &m);
        total += m.mass;
    });
    return total;
}

dReal Vehicle::MotorTorque(dReal radius) const
{
    // A motor force of 2000 lets one wheel push the whole vehicle at 1 unit of acceleration. With
    // a total mass of 2.8 and a radius of 0.05 the torque is 0.14.
    return Finite(m_params[KALVOR_VP_MOTOR_FORCE], 0.0f) / 2000.0 * TotalMass() * radius;
}

void Vehicle::ApplyParams(bool bForce)
{
    // Compares bytes, so an unchanged NaN counts as unchanged and does not cause a new pass each
    // step.
    if (!bForce && std::memcmp(m_params, m_applied, sizeof m_params) == 0)
        return;
    std::memcpy(m_applied, m_params, sizeof m_params);
    dBodyID chassis = m_parts[0]->body;
    dGeomID box = static_cast<Geometry*>(m_parts[0]->geometry)->Geom();
    const float* p = m_params;
    dVector3 size;
    // Starts from the current lengths, so the mass below matches the real box even when the new
    // sizes are rejected. The three sides are taken together or not at all.
    dGeomBoxGetLengths(box, size);
    if (Usable(p[KALVOR_VP_TRACK]) && Usable(p[KALVOR_VP_CHASSIS_HEIGHT]) &&
        Usable(p[KALVOR_VP_WHEELBASE])) {
        size[0] = p[KALVOR_VP_TRACK];
        size[1] = p[KALVOR_VP_CHASSIS_HEIGHT];
        size[2] = p[KALVOR_VP_WHEELBASE];
        dGeomBoxSetLengths(box, size[0], size[1], size[2]);
    }
    if (Usable(p[KALVOR_VP_CHASSIS_MASS])) {
        dMass m;
        // The inertia depends on the box as well as the mass, so it is computed after the resize.
        dMassSetBoxTotal(&m, p[KALVOR_VP_CHASSIS_MASS], size[0], size[1], size[2]);
        dBodySetMass(chassis, &m);
    }
    for (Wheel* wheel : m_allWheels) {
        if (Usable(p[KALVOR_VP_WHEEL_MASS])) {
            dMass m;
            dMassSetSphereTotal(&m, p[KALVOR_VP_WHEEL_MASS], wheel->Radius());
            dBodySetMass(wheel->Part()->body, &m);
        }
        if (std::isfinite(p[KALVOR_VP_SUSPENSION_ERP]) && std::isfinite(p[KALVOR_VP_SUSPENSION_CFM])) {
            // ERP is a fraction of the error to correct, hence 0 to 1; a negative CFM would make
            // the constraint unstable.
            dJointSetHinge2Param(wheel->Joint(), dParamSuspensionERP,
                                 std::clamp(p[KALVOR_VP_SUSPENSION_ERP], 0.0f, 1.0f));
            dJointSetHinge2Param(wheel->Joint(), dParamSuspensionCFM,
                                 std::max(p[KALVOR_VP_SUSPENSION_CFM], 0.0f));
        }
    }
}

IWheel* Vehicle::AddWheel(int nAxle, const dReal* offset, dReal radius)
{
    // Brings the chassis up to date with pending parameter changes before a wheel is attached to
    // it.
    ApplyParams(false);
    dBodyID chassis = m_parts[0]->body;
    const dReal* chassisPos = dBodyGetPosition(chassis);
    const dReal* chassisRot = dBodyGetRotation(chassis);
    dVector3 rel;
    // The offset is in chassis space, so it is turned into world space before it is added to the
    // chassis position.
    Rotate(chassisRot, offset, rel);

    dBodyID body = dBodyCreate(m_pWorld->OdeWorld());
    dMass m;
    dMassSetSphereTotal(&m, Usable(m_params[KALVOR_VP_WHEEL_MASS]) ? m_params[KALVOR_VP_WHEEL_MASS]
                                                                    : s_defaultParams[KALVOR_VP_WHEEL_MASS],
                        radius);
    dBodySetMass(body, &m);
    dBodySetPosition(body, chassisPos[0] + rel[0], chassisPos[1] + rel[1], chassisPos[2] + rel[2]);
    dBodySetRotation(body, chassisRot);
    // Starts the wheel at the chassis's velocity; at rest it would be jerked along by the joint of
    // a moving vehicle.
    dBodySetLinearVel(body, dBodyGetLinearVel(chassis)[0], dBodyGetLinearVel(chassis)[1],
                      dBodyGetLinearVel(chassis)[2]);
    // Integrates large turns per step more accurately, which matters for a fast-spinning wheel.
    dBodySetFiniteRotationMode(body, 1);

    dGeomID sphere = dCreateSphere(m_pWorld->Space(), radius);
    dGeomSetBody(sphere, body);
    Geometry* geometry = m_pWorld->AddGeometry(this, sphere, KALVOR_GEOM_SPHERE);
    // The index is the slot this wheel takes in m_allWheels, so it must be read before the
    // push_back below.
    geometry->MarkAsWheel(int(m_allWheels.size()));
    EntityPart* part = AddPart(geometry, body);

    dJointID joint = dJointCreateHinge2(m_pWorld->OdeWorld(), nullptr);
    // The chassis is the first body, carrying the steering axis, and the wheel is the second,
    // carrying the axle. Both must be attached before the anchor and axes are set, because ODE
    // stores those relative to the bodies.
    dJointAttach(joint, chassis, body);
    const dReal* at = dBodyGetPosition(body);
    dJointSetHinge2Anchor(joint, at[0], at[1], at[2]);
    static const dReal s_up[3] = {0, 1, 0};
    static const dReal s_side[3] = {1, 0, 0};
    dVector3 axis1, axis2;
    Rotate(chassisRot, s_up, axis1);
    Rotate(chassisRot, s_side, axis2);
    dJointSetHinge2Axes(joint, axis1, axis2);
    // Locks the steering at zero. DriveWheel opens the stops if the axle steers.
    SetStops(joint, 0, 0);

    auto wheel = std::make_unique<Wheel>(part, joint, offset, radius);
    // The raw pointer stays valid when ownership moves to the axle, since moving a unique_ptr does
    // not move the wheel.
    m_allWheels.push_back(wheel.get());
    m_axles[nAxle].Wheels().push_back(std::move(wheel));
    // Forced, because the parameters have not changed but the new joint still lacks its suspension
    // settings.
    ApplyParams(true);
    return m_allWheels.back();
}

void Vehicle::PlaceAt(const D3DXVECTOR3* pPosition)
{
    if (!pPosition)
        return;
    const float* p = reinterpret_cast<const float*>(pPosition);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return;
    ApplyParams(false);
    dMatrix3 identity;
    dRSetIdentity(identity);
    dBodyID chassis = m_parts[0]->body;
    dBodySetPosition(chassis, p[0], p[1], p[2]);
    dBodySetRotation(chassis, identity);
    for (Wheel* wheel : m_allWheels) {
        const dReal* o = wheel->Offset();
        // The chassis has just been set to the identity rotation, so offsets add on without being
        // turned.
        dBodySetPosition(wheel->Part()->body, p[0] + o[0], p[1] + o[1], p[2] + o[2]);
        dBodySetRotation(wheel->Part()->body, identity);
    }
    m_steering = 0;
    StopAllParts();
    // Recorded last, so that a later restore returns to this placement.
    RecordStartPoses();
}

void Vehicle::RestoreStart()
{
    Entity::RestoreStart();
    // The wheels are back at their starting poses, so the smoothed angle must start again from
    // zero as well.
    m_steering = 0;
    ApplyParams(false);
}

void Vehicle::SetControl(int nChannel, int nValue)
{
    if (nChannel < 0 || nChannel > 2)
        return;
    int previous = m_nControls[nChannel];
    // 200 becomes 127 and an amount of 1.0; -64 gives about -0.50.
    int value = std::clamp(nValue, -127, 127);
    float amount = float(value) / kControlRange;
    if (IControlFilter* filter = m_mapper.Filter()) {
        // The filter sees the last stored value and the new one. Its answers are clamped again,
        // and a non-finite amount becomes 0, so the motors get a value from -1 to 1.
        value = std::clamp(filter->FilterInt(nChannel, previous, value), -127, 127);
        amount = filter->FilterFloat(nChannel, float(previous) / kControlRange,
                                     float(value) / kControlRange);
        amount = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;
    }
    // The integer is kept as the next call's previous value and for the debug text; the float
    // drives the motors.
    m_nControls[nChannel] = value;
    m_fControls[nChannel] = amount;
}

dReal Vehicle::Speed() const
{
    dBodyID chassis = m_parts[0]->body;
    const dReal* v = dBodyGetLinearVel(chassis);
    const dReal* r = dBodyGetRotation(chassis);
    // Elements 2, 6 and 10 are the chassis's z axis in world space, so this is the signed forward
    // speed, negative in reverse.
    return v[0] * r[2] + v[1] * r[6] + v[2] * r[10];
}

dReal Vehicle::WheelSteeringAngle(const Wheel& wheel) const
{
    // m_steering is the angle of a wheel on the centre line; each wheel turns about the same
    // centre on the line of the unsteered axle (Ackermann), or steered wheels fight each other.
    if (std::fabs(m_steering) < 1e-6)
        return 0;
    // Averages the z offsets of the unsteered and the steered wheels; the difference is the
    // effective wheelbase.
    dReal pivotZ = 0, centreZ = 0;
    int nPivot = 0, nSteered = 0;
    for (int a = 0; a < 2; ++a) {
        for (const auto& w : m_axles[a].Wheels()) {
            if (m_axles[a].Steered()) {
                centreZ += w->Offset()[2];
                ++nSteered;
            } else {
                pivotZ += w->Offset()[2];
                ++nPivot;
            }
        }
    }
    // With no unsteered wheels, or no steered ones, there is no line to put the turning centre on.
    if (nPivot == 0 || nSteered == 0)
        return m_steering;
    pivotZ /= nPivot;
    centreZ /= nSteered;
    dReal length = centreZ - pivotZ;
    if (std::fabs(length) < 1e-6)
        return m_steering;
    // Hinge-2 angles turn towards -x when positive; the centre lies on the side turned to.
    dReal radius = -length / std::tan(m_steering);
    // With length 0.37 and steering -0.5 the radius is about 0.677. A wheel at x = 0.125 then gets
    // about -0.59 and one at x = -0.125 about -0.43: the inner wheel turns more.
    dReal across = radius - wheel.Offset()[0];
    dReal along = wheel.Offset()[2] - pivotZ;
    // If the centre falls at or inside this wheel's own side offset, the formula would blow up or
    // flip sign, so the common angle is used.
    if (std::fabs(across) < 1e-6 || (across > 0) != (radius > 0))
        return m_steering;
    return std::clamp<dReal>(-std::atan(along / across), -1.5, 1.5);
}

void Vehicle::DriveWheel(Wheel& wheel, bool bDriven, bool bSteered, bool bTouching, dReal dt)
{
    dJointID joint = wheel.Joint();
    if (bSteered) {
        dReal angle = WheelSteeringAngle(wheel);
        // Matches the clamp in WheelSteeringAngle, so the target is always within the stops.
        SetStops(joint, -1.5, 1.5);
        // Close a third of the gap each step: quick yet without overshoot.
        dReal gap = angle - dJointGetHinge2Angle1(joint);
        // A gap of 0.03 with dt = 0.01 asks for a speed of 1, which closes 0.01 in the step.
        dJointSetHinge2Param(joint, dParamVel, gap / (3 * dt));
        // The small constant leaves the steering some strength even when the motor force is zero.
        dJointSetHinge2Param(joint, dParamFMax, 4 * MotorTorque(wheel.Radius()) + 1e-3);
    } else {
        SetStops(joint, 0, 0);
    }
    dReal torque = MotorTorque(wheel.Radius());
    dReal brake = std::max(0.0f, m_fControls[KALVOR_CONTROL_BRAKE]);
    dReal throttle = m_fControls[KALVOR_CONTROL_THROTTLE];
    // Braking and holding come first, so throttle has no effect while the brake is pressed.
    if (brake > 0 || m_bHolding) {
        dJointSetHinge2Param(joint, dParamVel2, 0);
        // Half the motor's torque: all four wheels brake, and harder would tip it forward.
        dJointSetHinge2Param(joint, dParamFMax2, 0.5 * (m_bHolding ? 1.0 : brake) * torque);
    } else if (bDriven && throttle != 0 && bTouching) {
        dReal topSpeed = Finite(m_params[KALVOR_VP_TOP_SPEED], 0.0f);
        // Negative because the joint counts forward spin as negative. Throttle scales the target
        // speed, not the torque: 0.5 of a top speed of 40 aims for -20.
        dJointSetHinge2Param(joint, dParamVel2, -throttle * topSpeed);
        dJointSetHinge2Param(joint, dParamFMax2, torque);
    } else if (bDriven && throttle != 0) {
        // Spinning a wheel up in the air would turn the chassis the other way.
        dJointSetHinge2Param(joint, dParamFMax2, 0);
    } else {
        // A little engine braking, so a coasting vehicle comes to rest and the hold engages.
        dJointSetHinge2Param(joint, dParamVel2, 0);
        // Undriven wheels come here too, even under throttle, and get the same light drag.
        dJointSetHinge2Param(joint, dParamFMax2, 0.1 * torque);
    }
}

dReal Vehicle::SafeSteeringAngle(dReal /*dt*/) const
{
    dReal speed = std::fabs(Speed());
    if (m_allWheels.empty() || speed < 1e-3)
        return 1.4;
    dReal halfTrack = 0, height = 0;
    for (const Wheel* wheel : m_allWheels) {
        halfTrack += std::fabs(wheel->Offset()[0]);
        // Wheel bottoms lie this far below the chassis centre, so the average stands for the
        // height of the centre of mass.
        height += wheel->Radius() - wheel->Offset()[1];
    }
    halfTrack /= dReal(m_allWheels.size());
    height = std::max<dReal>(height / dReal(m_allWheels.size()), 1e-3);
    // Gravity plus the chassis's extra acceleration, as the load on the tyres.
    dVector3 g;
    dWorldGetGravity(m_pWorld->OdeWorld(), g);
    // The extra acceleration pushes the chassis alone, so its effect on the whole vehicle is
    // scaled by the chassis's share of the mass.
    dReal chassisShare = dReal(m_params[KALVOR_VP_CHASSIS_MASS]) / TotalMass();
    dReal load = -(g[1] + chassisShare * Finite(m_params[KALVOR_VP_EXTRA_ACCEL_Y], 0.0f));
    // With no net downward load the tipping formula has no meaning, so only the general cap
    // applies.
    if (load <= 0)
        return 1.4;
    // Half the lateral acceleration that would tip the vehicle over its outer wheels.
    dReal lateral = 0.5 * load * halfTrack / height;
    dReal wheelbase = std::max<dReal>(m_params[KALVOR_VP_WHEELBASE], 1e-3);
    // Cornering at speed v on radius wheelbase / tan(angle) needs v * v / radius of lateral
    // acceleration; this solves for the angle. With a lateral limit of 6.13 and a wheelbase of
    // 0.37, speed 2 allows about 0.52 and speed 4 about 0.14.
    return std::atan(lateral * wheelbase / (speed * speed));
}

void Vehicle::BeforeStep(dReal dt)
{
    ApplyParams(false);
    dBodyID chassis = m_parts[0]->body;
    dMass m;
    dBodyGetMass(chassis, &m);
    // ODE clears forces after a step, so this is added again each time. Multiplying by the mass
    // makes the parameters accelerations.
    dBodyAddForce(chassis, Finite(m_params[KALVOR_VP_EXTRA_ACCEL_X], 0.0f) * m.mass,
                  Finite(m_params[KALVOR_VP_EXTRA_ACCEL_Y], 0.0f) * m.mass,
                  Finite(m_params[KALVOR_VP_EXTRA_ACCEL_Z], 0.0f) * m.mass);

    // The cap of 1.4 stays below a quarter turn, where the tangent used for the turning radius
    // would run away.
    dReal lock = std::min<dReal>(std::fabs(Finite(m_params[KALVOR_VP_STEERING_LOCK], 0.0f)), 1.4);
    lock = std::min(lock, SafeSteeringAngle(dt));
    // A right turn (towards the chassis's +x) is a negative hinge-2 steering angle.
    dReal target = -m_fControls[KALVOR_CONTROL_STEERING] * lock;
    if (m_bSmoothSteering) {
        // A rate of 4 with dt = 0.01 allows 0.04 per step, so reaching the default lock of about
        // 0.785 takes 20 steps.
        dReal step = std::fabs(Finite(m_params[KALVOR_VP_STEERING_RATE], 0.0f)) * dt;
        m_steering += std::clamp(target - m_steering, -step, step);
        // A lock that shrinks with speed applies at once.
        m_steering = std::clamp(m_steering, -lock, lock);
    } else {
        m_steering = target;
    }

    // Decided before the wheels are driven, because DriveWheel reads it, as does ShapeTyreContact
    // later.
    m_bHolding = m_bHoldAtRest && m_fControls[KALVOR_CONTROL_THROTTLE] == 0.0f &&
                 std::fabs(Speed()) < Finite(m_params[KALVOR_VP_HOLD_SPEED], 0.0f);
    std::vector<char> touching(m_allWheels.size(), 0);
    // Takes the marks gathered since the last call and leaves a zeroed list for new ones. The
    // resize gives wheels added in between an entry that says not touching.
    touching.swap(m_touching);
    touching.resize(m_allWheels.size(), 0);
    for (int a = 0; a < 2; ++a) {
        for (auto& wheel : m_axles[a].Wheels()) {
            // Wheels are grouped by axle here but the marks follow the order of creation, so the
            // index has to be looked up.
            size_t index = size_t(std::find(m_allWheels.begin(), m_allWheels.end(), wheel.get()) -
                                  m_allWheels.begin());
            DriveWheel(*wheel, m_axles[a].Driven(), m_axles[a].Steered(), touching[index] != 0, dt);
        }
    }
}

void Vehicle::MarkWheelTouching(int nWheel)
{
    // A wheel added since the last BeforeStep has no slot yet, and its mark is dropped.
    if (nWheel >= 0 && size_t(nWheel) < m_touching.size())
        m_touching[size_t(nWheel)] = 1;
}

void Vehicle::ShapeTyreContact(int nWheel, dContact& contact)
{
    if (nWheel < 0 || nWheel >= int(m_allWheels.size()))
        return;
    // The wheel body's x axis is its axle, whatever the steering does.
    const dReal* r = dBodyGetRotation(m_allWheels[size_t(nWheel)]->Part()->body);
    const dReal* n = contact.geom.normal;
    dReal axle[3] = {r[0], r[4], r[8]};
    // Removes the part of the axle along the normal, since the friction direction must lie in the
    // contact plane and have unit length.
    dReal d = axle[0] * n[0] + axle[1] * n[1] + axle[2] * n[2];
    dReal dir[3] = {axle[0] - d * n[0], axle[1] - d * n[1], axle[2] - d * n[2]};
    dReal len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // The axle points along the normal, as on a wheel lying flat, so there is no sideways
    // direction and the contact stays as it was.
    if (len < 1e-6)
        return;
    contact.surface.mode |= dContactFDir1;
    contact.fdir1[0] = dir[0] / len;
    contact.fdir1[1] = dir[1] / len;
    contact.fdir1[2] = dir[2] / len;
    contact.fdir1[3] = 0;
    float slip = Finite(m_params[KALVOR_VP_TYRE_SLIP], 0.0f);
    // No slip while holding, or the parked vehicle would creep sideways on a slope.
    if (slip > 0 && !m_bHolding) {
        // ODE's slip is speed per force; a tyre's slip angle grows with the force, so the
        // slip speed grows with the wheel's speed as well.
        dReal speed = std::max<dReal>(std::fabs(Speed()), 0.1);
        // Slip 1 acts along fdir1, so only sideways grip yields. With slip 0.1, speed 5 and mass
        // 2.8 it is about 0.0036; the speed floor of 0.1 keeps it above zero at rest.
        contact.surface.mode |= dContactSlip1;
        contact.surface.slip1 = slip * 0.02 * speed / TotalMass();
    }
}

void Vehicle::CheckKillHeight(dReal fKillHeight)
{
    bool below = false;
    ForEachBody([&](dBodyID body) { below = below || dBodyGetPosition(body)[1] < fKillHeight; });
    // One body below the limit sends the whole vehicle back. The restore waits until the loop has
    // ended, so poses do not change while they are being checked.
    if (below)
        RestoreStart();
}

void Vehicle::ActionN()
{
    const dReal* r = dBodyGetRotation(m_parts[0]->body);
    // Two units of speed along the chassis's forward axis. Every body gets the same change, so the
    // joints see no sudden relative motion.
    dReal boost[3] = {2 * r[2], 2 * r[6], 2 * r[10]};
    ForEachBody([&](dBodyID body) {
        const dReal* v = dBodyGetLinearVel(body);
        dBodySetLinearVel(body, v[0] + boost[0], v[1] + boost[1], v[2] + boost[2]);
    });
}

void Vehicle::ActionM()
{
    ForEachBody([](dBodyID body) {
        const dReal* v = dBodyGetLinearVel(body);
        // Adds 1.5 along world y whatever the vehicle's tilt, on top of the current speed, so
        // repeated calls add up.
        dBodySetLinearVel(body, v[0], v[1] + 1.5, v[2]);
    });
}

void Vehicle::DrawDebug()
{
    double speed = Speed();
    if (std::fabs(speed) < 0.005)
        speed = 0; // no "-0.00"
    // Shows the stored integer controls, from -127 to 127 after filtering, not the float amounts
    // the motors use.
    m_channel.Print(0xFFFFFFFFu, "Vehicle speed %.2f steer %d throttle %d brake %d", speed,
                    m_nControls[KALVOR_CONTROL_STEERING],
                    m_nControls[KALVOR_CONTROL_THROTTLE], m_nControls[KALVOR_CONTROL_BRAKE]);
}

} // namespace kalvor
