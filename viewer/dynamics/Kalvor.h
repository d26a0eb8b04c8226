// Kalvor: the rigid-body dynamics library on the Open Dynamics Engine.
//
// [X] one universe (GetKalvorUniverse), any number of worlds, fixed-step Advance
// [X] entities: kind 3 body group (boxes, spheres), kind 5 vehicle (box chassis, sphere wheels)
// [X] terrain as a static ODE triangle mesh obtained through IWorldCallback::BuildTerrainMesh
// [X] geometry removal callbacks, body and geometry counts, debug lines, crosses and texts
// [X] ODE's own messages (solver warnings): the first goes to stderr, later ones are dropped
// [ ] no worlds or entities are ever destroyed before the library unloads
// [ ] no joints between bodies of a body group; no other entity kinds (CreateEntity returns null)
//
// Every interface is owned by the library; callers never delete one. All operations run on
// the caller's thread; nothing here is thread-safe.
#pragma once

#include <cstdint>
#include <ode/ode.h>

// Layout-compatible with D3DX: three floats and sixteen floats (row-vector convention,
// translation in _41, _42, _43). The library reads and writes them as plain floats.
struct D3DXVECTOR3;
struct D3DXMATRIX;

class IDebugSink;
class IWorld;
class IEntity;
class IGeometry;
class IWorldCallback;
class IControlFilter;

// ODE's own contact surface record (this ODE's layout, which adds rolling friction to the
// classic eleven words, so use the field names only). Fields the viewer uses: mode
// (dContact* flags), mu, bounce, soft_erp; the others count when their mode flag is set.
typedef dSurfaceParameters SurfaceParams;

// GetConstant ids. Unknown ids give 0.
enum KalvorConstant {
    KALVOR_CONST_STEP_SECONDS = 0,     // length of one fixed step, 0.01 s
    KALVOR_CONST_KILL_HEIGHT = 1,      // y below which a body leaves its world, -50
    KALVOR_CONST_STANDARD_GRAVITY = 2, // 9.80665 m/s^2
    KALVOR_CONST_MAX_STEPS = 3,        // most fixed steps one Advance runs, 10
    KALVOR_CONST_PI = 4                // 3.14159265
};

// CreateEntity / GetInterface kinds.
enum KalvorEntityKind {
    KALVOR_KIND_BODY_GROUP = 3,
    KALVOR_KIND_VEHICLE = 5
};

// IGeometry::GetType values.
enum KalvorGeometryType {
    KALVOR_GEOM_BOX = 2,
    KALVOR_GEOM_SPHERE = 3,
    KALVOR_GEOM_TRIMESH = 4 // the ground; it has no body, owner or parts
};

// SetControl channels; values run from -127 to 127 and are clamped to that range.
enum KalvorControlChannel {
    KALVOR_CONTROL_STEERING = 0, // -127 full left (towards -x of the chassis), 127 full right
    KALVOR_CONTROL_THROTTLE = 1, // 127 full forward (+z of the chassis), -127 full reverse
    KALVOR_CONTROL_BRAKE = 2     // 0 released, 127 wheels held, between proportional; a
                                 // positive brake overrides the throttle; negative is 0
};

// Indices of VehicleParams, the vehicle's own array returned by IVehicle::GetParams.
// Sizes, masses and suspension take effect at the next AddWheel, PlaceAt, Prepare, Restart
// or step after a change; the others are read every step. Non-finite or non-positive sizes
// and masses are ignored.
enum KalvorVehicleParam {
    KALVOR_VP_TRACK = 0,           // chassis width along x (default 0.25)
    KALVOR_VP_CHASSIS_HEIGHT = 1,  // chassis height along y (default 0.1)
    KALVOR_VP_WHEELBASE = 2,       // chassis length along z (default 0.37)
    KALVOR_VP_CHASSIS_MASS = 3,    // chassis mass (default 2)
    KALVOR_VP_WHEEL_MASS = 4,      // mass of each wheel (default 0.2)
    KALVOR_VP_TOP_SPEED = 5,       // wheel spin at full throttle, radians per second (default 40)
    KALVOR_VP_SUSPENSION_ERP = 6,  // ODE suspension ERP of each hinge-2 joint (default 0.5)
    KALVOR_VP_SUSPENSION_CFM = 7,  // ODE suspension CFM of each hinge-2 joint (default 0.01)
    KALVOR_VP_TYRE_SLIP = 8,       // tyre slip: a tyre's sideways slip angle in radians is
                                   // P[8] / 50 x its sideways force / vehicle mass (default 0.1);
                                   // 0 = no slip. Along the wheel the tyres always grip.
    KALVOR_VP_EXTRA_ACCEL_X = 9,   // 9-11: an acceleration applied to the chassis alone on top
    KALVOR_VP_EXTRA_ACCEL_Y = 10,  // of the world's gravity (a down-force), in world axes
    KALVOR_VP_EXTRA_ACCEL_Z = 11,  // (default 0, 0, 0)
    KALVOR_VP_MOTOR_FORCE = 12,    // motor: each driven wheel's largest torque is P[12] / 2000 x
                                   // vehicle mass x wheel radius, so it alone can accelerate the
                                   // vehicle by P[12] / 2000 m/s^2 (default 2000); the brake of
                                   // every wheel has half that torque, coasting wheels a tenth
    KALVOR_VP_STEERING_LOCK = 13,  // largest steering angle in radians (default pi/4); at speed
                                   // the angle is held below the one that would tip the vehicle
                                   // over (half its tipping acceleration), and each steered wheel
                                   // turns about the centre of the turn (Ackermann)
    KALVOR_VP_STEERING_RATE = 14,  // steering speed in radians per second with SetOptionA(1)
                                   // (default 4)
    KALVOR_VP_HOLD_SPEED = 15,     // with SetOptionB(1): below this chassis speed and with no
                                   // throttle the wheels are held (default 0.05)
    KALVOR_VP_COUNT = 16
};

// A geometry's removal callback: gets the geometry's user data as the geometry ends.
typedef void (*KalvorRemovalCallback)(void* pUserData);

// A body's shape. type: KALVOR_GEOM_BOX (size = edge lengths along x, y, z; radius unused) or
// KALVOR_GEOM_SPHERE (radius; size unused). mass is the body's total mass, spread uniformly.
struct ShapeDesc {
    int type;
    float radius;
    float mass;
    float size[3];
};

// One body of an entity. Words 0-2 are for reading only; body is the real ODE body, so
// dBodyGetPosition / dBodyGetQuaternion work on it. Parts live as long as their entity; a
// part whose body has left the world has body and geometry null.
struct EntityPart {
    intptr_t index;      // position among the entity's parts at creation
    IGeometry* geometry; // the part's collision geometry
    IEntity* entity;     // the owning entity
    dBodyID body;
};

class IDebugChannel {
public:
    // Forgets the sink and switches every debug option of the channel's owner off
    // (contact points, body axes, statistics text).
    virtual void Reset() = 0;
    // The sink all of the owner's debug output goes to; null (the default) means no output.
    virtual void SetSink(IDebugSink* pSink) = 0;
    virtual IDebugSink* GetSink() = 0;
protected:
    ~IDebugChannel() = default;
};

class IUniverse {
public:
    // Universe-wide notices (a world left without ground by a restart).
    virtual IDebugChannel* GetDebugChannel() = 0;
    virtual float GetConstant(int nId) = 0;
    // A new world with gravity (0, -9.80665, 0), ERP 0.2, CFM 1e-5 and the default surface
    // mode dContactApprox1, mu 1; null only when ODE cannot make one.
    virtual IWorld* CreateWorld() = 0;
    virtual int GetWorldCount() = 0;
    // Ends stepping: Advance does nothing and forgets time owed until Start.
    virtual void Stop() = 0;
    // Runs the fixed steps that fit into the time owed plus fSeconds, at most
    // KALVOR_CONST_MAX_STEPS of them; time beyond that is dropped so a long frame cannot
    // stall the caller. Negative or non-finite seconds are ignored.
    virtual void Advance(float fSeconds) = 0;
    virtual IWorld* GetWorld(int i) = 0;
    // Enables stepping (the universe starts stopped).
    virtual void Start() = 0;
    // The caller's clocks in milliseconds: "now" and the time the caller is heading for.
    // They are shown in the statistics text and change no physical result.
    virtual void SetTimeMs(int nMs) = 0;
    virtual void SetTargetTimeMs(int nMs) = 0;
protected:
    ~IUniverse() = default;
};

// Same object as the IUniverse (reach it with KalvorUniverseControl below).
class IUniverseControl {
public:
    // Every entity back at its placement (vehicle: PlaceAt or a SetPoseMatrix that recorded
    // its pose; bodies: their creation position, unrotated), every velocity zero, time owed
    // forgotten; then each world's callback is asked once for its ground, which replaces the
    // previous ground. Bodies that left their world stay gone.
    virtual void Restart() = 0;
protected:
    ~IUniverseControl() = default;
};

// Same object as the IUniverse (reach it with KalvorUniverseStats below).
class IUniverseStats {
public:
    // Live bodies and live geometries (the ground included) of all worlds.
    virtual int GetBodyCount() = 0;
    virtual int GetGeometryCount() = 0;
protected:
    ~IUniverseStats() = default;
};

class IWorld {
public:
    virtual IDebugChannel* GetDebugChannel() = 0;
    // Gravity (three floats), then ODE's global ERP and CFM of the world.
    virtual void SetGravity(const D3DXVECTOR3* pGravity, float fErp, float fCfm) = 0;
    // Builds what was set up so far (vehicle chassis sizes, masses, suspension) from the
    // current parameters; stepping does the same on its own, so calling it is optional.
    virtual void Prepare() = 0;
    virtual int GetGeometryCount() = 0;
    // Live geometries in order of creation (the ground last); null out of range.
    virtual IGeometry* GetGeometry(int i) = 0;
    virtual IEntity* GetEntity(int i) = 0;
    virtual int GetEntityCount() = 0;
    // 'b' toggles contact points (crosses) and body axes (x red, y green, z blue) in DrawDebug;
    // 'P' toggles the statistics text "Kalvor: B bodies G geometries C contacts step S us
    // time T/U ms" (the clocks of SetTimeMs/SetTargetTimeMs). Other characters are ignored.
    virtual void KeyCommand(char c) = 0;
    // Draws what the toggles ask for through the world channel's sink.
    virtual void DrawDebug() = 0;
    // KALVOR_KIND_BODY_GROUP or KALVOR_KIND_VEHICLE; null for any other kind.
    virtual IEntity* CreateEntity(int nKind) = 0;
    // The address of the world's own default surface, used for every contact in which no
    // body has a surface of its own. How surfaces combine: a contact between a body with its
    // own surface and one without (or the ground) uses the own surface unchanged; between two
    // bodies with their own surfaces mode is the union of both, mu, mu2, rho and soft_erp the
    // smaller, bounce, bounce_vel, soft_cfm, slip1 and slip2 the larger, motion the sum, and
    // a value whose flag only one side sets comes from that side. Vehicle parts have no own
    // surface; at a wheel's contact the friction direction 1 is its axle, with the tyre slip.
    // Bodies never pass through the ground, however small and fast: a body that crossed it
    // within one step is put back on top.
    virtual void GetDefaultSurface(SurfaceParams** ppSurface) = 0;
    // Asked for the ground at every Restart; null means no ground.
    virtual void SetCallback(IWorldCallback* pCallback) = 0;
protected:
    ~IWorld() = default;
};

class IEntity {
public:
    virtual IDebugChannel* GetDebugChannel() = 0;
    // KALVOR_KIND_BODY_GROUP gives an IBodyGroup*, KALVOR_KIND_VEHICLE an IVehicle*, each only
    // for an entity of that kind; null otherwise.
    virtual void* GetInterface(int nKind) = 0;
    // Vehicle: prints "Vehicle speed %.2f steer %d throttle %d brake %d" (speed along the
    // chassis z axis). Body group: nothing (the world draws every body's axes). Nothing
    // without a sink.
    virtual void DrawDebug() = 0;
    // Vehicle: part 0 the chassis, then the wheels in the order added. Body group: the bodies
    // in the order created. Null out of range.
    virtual EntityPart* GetPart(int i) = 0;
    // Places the entity so that part 0 takes the pose of the row-vector matrix (rotation
    // rows orthonormalised, translation in _41, _42, _43); the other parts keep their pose
    // relative to part 0. A pose that would put a part into or under the ground is lifted
    // until every part is clear of it. nClearVelocity nonzero: every part stops.
    // nRecordStart nonzero: this pose also becomes the one Restart returns to.
    virtual void SetPoseMatrix(const D3DXMATRIX* pPose, int nClearVelocity, int nRecordStart) = 0;
    // Vehicle: a forward boost of 2 m/s along the chassis z axis. Body group: nothing.
    virtual void ActionN() = 0;
    // Vehicle: a hop, 1.5 m/s upwards along the world y axis. Body group: nothing.
    virtual void ActionM() = 0;
protected:
    ~IEntity() = default;
};

class IWheelDetail {
public:
    // Writes 4 bytes: the wheel's spin about its axle as a float, radians per second,
    // positive when it rolls the vehicle forward.
    virtual void CopyTo(void* pDest4) = 0;
protected:
    ~IWheelDetail() = default;
};

class IWheel {
public:
    virtual IWheelDetail* GetDetail() = 0;
protected:
    ~IWheel() = default;
};

class IAxle {
public:
    // 0 driven (takes the throttle), 1 steered, 2 driven and steered, 3 neither; other values
    // are ignored. Every axle brakes. A new vehicle has axle 0 steered and axle 1 driven.
    virtual void SetAxleRole(int nRole) = 0;
    // A sphere wheel of the given radius at a position relative to the (unrotated) chassis
    // centre, on a hinge-2 joint whose steering and suspension axis is the chassis y axis and
    // whose wheel axis is the chassis x axis. Null when the radius is not positive or the
    // axle already has 8 wheels.
    virtual IWheel* AddWheel(const D3DXVECTOR3* pPosition, float fRadius) = 0;
    virtual IWheel* GetWheel(int i) = 0;
protected:
    ~IAxle() = default;
};

class IInputMapper {
public:
    // The filter every SetControl value passes through once the mapper is active; null
    // removes it.
    virtual void SetFilter(IControlFilter* pFilter) = 0;
    virtual void Activate() = 0;
protected:
    ~IInputMapper() = default;
};

class IVehicle {
public:
    // See KalvorControlChannel. With an active mapper holding a filter, the value goes first
    // through FilterInt(channel, previous value, value), then, as value / 127, through
    // FilterFloat(channel, previous / 127, value / 127); the float result is what acts.
    virtual void SetControl(int nChannel, int nValue) = 0;
    // Axle 0 (front) and 1 (rear); null otherwise.
    virtual IAxle* GetAxle(int i) = 0;
    // The address of the vehicle's own KALVOR_VP_COUNT floats (see KalvorVehicleParam).
    virtual void GetParams(float** ppParams) = 0;
    // Puts the chassis centre at the position, unrotated, wheels at their places, everything
    // at rest; this is also the pose Restart returns to.
    virtual void PlaceAt(const D3DXVECTOR3* pPosition) = 0;
    virtual IInputMapper* GetInputMapper() = 0;
    // Option A: 0 steering follows the control at once; 1 it turns at
    // KALVOR_VP_STEERING_RATE. Either way a driven wheel gets power only while it touches
    // something, so throttle in the air does not turn the chassis over.
    virtual void SetOptionA(int nOn) = 0;
    // Option B: 0 wheels roll freely without throttle or brake; 1 they are held (with the
    // tyres gripping without slip) while there is no throttle and the chassis is slower than
    // KALVOR_VP_HOLD_SPEED, so the vehicle stands still on slopes.
    virtual void SetOptionB(int nOn) = 0;
protected:
    ~IVehicle() = default;
};

class IBodyGroup {
public:
    // A body with one geometry of the shape, centred at the position, unrotated, at rest.
    // A null surface means the world's default; otherwise the record is copied. Null for a
    // shape with a non-positive size, radius or mass, or an unknown type.
    virtual EntityPart* CreateBody(const ShapeDesc* pShape, const D3DXVECTOR3* pPosition,
                                   const SurfaceParams* pSurface) = 0;
protected:
    ~IBodyGroup() = default;
};

class IGeometry {
public:
    // Writes the geometry's world pose as a row-vector matrix (rotation transposed from ODE's
    // rows, position in _41, _42, _43). nFlags 1: rotation only, translation zero.
    virtual void GetTransform(D3DXMATRIX* pOut, int nFlags) = 0;
    virtual int GetType() = 0;
    // The owning entity; null for the ground.
    virtual IEntity* GetOwner() = 0;
    // Box edge lengths along x, y, z; zeros for other types.
    virtual void GetBoxSize(float* pOut3) = 0;
    // Sphere radius; 0 for other types.
    virtual float GetRadius() = 0;
    virtual void SetUserData(void* pUserData) = 0;
    // Run once with the user data when the geometry ends (its body falls below
    // KALVOR_CONST_KILL_HEIGHT, or the ground is replaced), never while the library unloads.
    // A vehicle never ends: it returns to its start pose instead.
    virtual void SetRemovalCallback(KalvorRemovalCallback pfnCallback) = 0;
protected:
    ~IGeometry() = default;
};

// Implemented by the caller.
class IDebugSink {
public:
    virtual void DrawLine(const float* pStart, const float* pEnd, uint32_t nColour) = 0;
    virtual void DrawCross(const float* pCentre, float fHalfLength, uint32_t nColour) = 0;
    virtual void PrintLine(const char* pszText, uint32_t nColour, int nReserved) = 0;
    virtual void PrintAt(int x, int y, const char* pszText, uint32_t nColour) = 0;
    virtual ~IDebugSink() {}
};

class ITriMeshData {
public:
    // Room for the vertices (three floats each) and indices (int32, three per triangle);
    // returns 0, or nonzero (and GetStatus nonzero) when the counts are negative or too large.
    virtual int Allocate(int nVertices, int nIndices) = 0;
    virtual int32_t* GetIndexArray() = 0;
    virtual float* GetVertexArray() = 0;
    // How much of the allocated room is used; clamped to it.
    virtual void SetIndexCount(int nIndices) = 0;
    virtual void SetVertexCount(int nVertices) = 0;
    // 0 while all is well; nonzero after a failed Allocate or Build.
    virtual int GetStatus() = 0;
    // Makes the ODE triangle mesh; nonzero on success. Fails for an index count that is not
    // a multiple of three or an index outside the vertices.
    virtual int Build() = 0;
protected:
    ~ITriMeshData() = default;
};

class ITriMesh {
public:
    virtual ITriMeshData* GetData() = 0;
protected:
    ~ITriMesh() = default;
};

class ITriMeshFactory {
public:
    // Category and collide bits as ODE's (0 means the defaults: the ground category,
    // colliding with everything); the third word is reserved; the tag is recorded only.
    // The library owns the mesh; one that is not handed back as ground is freed.
    virtual ITriMesh* CreateTriMesh(uint32_t nCategoryBits, uint32_t nCollideBits,
                                    uint32_t nReserved, float fTag) = 0;
protected:
    ~ITriMeshFactory() = default;
};

struct TriMeshRequest {
    IWorld* world; // the world asking; the viewer does not read it
    ITriMeshFactory* factory;
    ITriMesh* mesh; // set by the callback
};

// Implemented by the caller.
class IWorldCallback {
public:
    // Nonzero with a built mesh in request->mesh: that mesh becomes the ground. 0 (or no
    // built mesh): the world has no ground.
    virtual int BuildTerrainMesh(TriMeshRequest* pRequest) = 0;
};

// Implemented by the caller.
class IControlFilter {
public:
    virtual int FilterInt(int nChannel, int nPrevious, int nValue) = 0;
    virtual float FilterFloat(int nChannel, float fPrevious, float fValue) = 0;
};

extern "C" IUniverse* GetKalvorUniverse();

// The universe object also implements these two interfaces, each at its own address: reach
// them through these (a plain pointer cast from IUniverse* would call the wrong table).
inline IUniverseControl* KalvorUniverseControl(IUniverse* pUniverse)
{
    return dynamic_cast<IUniverseControl*>(pUniverse);
}

inline IUniverseStats* KalvorUniverseStats(IUniverse* pUniverse)
{
    return dynamic_cast<IUniverseStats*>(pUniverse);
}
