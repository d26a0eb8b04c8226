// One fixed step of the viewer's demonstration world (vehicle, ten boxes, sphere, 64 x 64
// terrain mesh) through Kalvor, against the same world built directly on ODE.
#include "Kalvor.h"
#include "universe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// Builds the same small physics scene twice, through Kalvor's interfaces and by direct ODE calls,
// and times one 0.01 s step of each. Both take their ground from one shared Terrain. The Kalvor
// world is settled before timing, and its body states are then copied into the ODE world, so both
// start from the same resting scene. The constants of the two builders are written out separately
// and must be changed together. Other benchmarks vary the number of bodies and step the two worlds
// alternately to get a cost ratio.
constexpr double kStep = 0.01;
// At 0.01 s a step this is 4 s of simulated time, run before timing.
constexpr int kSettleSteps = 400;

// Flat arrays: three floats to a vertex and three indices to a triangle.
struct Terrain {
    std::vector<float> vertices;
    std::vector<int32_t> indices;
};

// The viewer's grid over the committed heightmap.
const Terrain& HeightmapTerrain()
{
    // Built on first use and kept until the program ends. The ODE mesh refers to these arrays
    // without copying them, so they must not be changed or freed while it exists.
    static Terrain s_terrain = [] {
        Terrain t;
        const char* dir = std::getenv("PV_SOURCE_DIR");
        // The environment variable, when set, takes the place of the directory compiled in.
        std::ifstream file(std::string(dir ? dir : PV_SOURCE_DIR) + "/viewer/Data/Terrain/Heightmap.tga",
                           std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
        const int w = 64;
        // Forces the size to an 18-byte header and 64 x 64 samples, 4114 bytes. A short or
        // unopened file is padded with zeros, giving flat ground instead of a read past the end.
        bytes.resize(18 + w * w, 0);
        for (int row = 0; row < w; ++row)
            for (int col = 0; col < w; ++col)
                t.vertices.insert(t.vertices.end(), {2.0f * col, bytes[size_t(18 + row * w + col)] / 64.0f, 2.0f * row});
        for (int row = 0; row + 1 < w; ++row)
            for (int col = 0; col + 1 < w; ++col) {
                int d = row * w + col;
                // Splits each cell along its diagonal, wound so that both normals point up. Cell 0
                // gives (0, 65, 1) and (0, 64, 65); the 63 x 63 cells make 7938 triangles.
                t.indices.insert(t.indices.end(), {d, d + w + 1, d + 1, d, d + w, d + w + 1});
            }
        return t;
    }();
    return s_terrain;
}

class TerrainCallback : public IWorldCallback {
public:
    // The arrays are allocated before they are fetched and filled, and the build comes last, when
    // data and counts are in place. The index count is three times the number of triangles, while
    // the vertex count is the number of floats divided by three.
    int BuildTerrainMesh(TriMeshRequest* request) override
    {
        const Terrain& t = HeightmapTerrain();
        request->mesh = request->factory->CreateTriMesh(0, 0, 0, 0.0f);
        ITriMeshData* data = request->mesh->GetData();
        data->Allocate(int(t.vertices.size() / 3), int(t.indices.size()));
        std::memcpy(data->GetVertexArray(), t.vertices.data(), t.vertices.size() * sizeof(float));
        std::memcpy(data->GetIndexArray(), t.indices.data(), t.indices.size() * sizeof(int32_t));
        data->SetIndexCount(int(t.indices.size()));
        data->SetVertexCount(int(t.vertices.size() / 3));
        return data->Build();
    }
};

// Reads three consecutive floats as a vector without copying, so v must point to at least three
// and outlive the use of the result.
const D3DXVECTOR3* AsVector(const float* v) { return reinterpret_cast<const D3DXVECTOR3*>(v); }

// As the viewer builds it.
void BuildKalvorDemo(IUniverse* universe, IWorldCallback* callback)
{
    IWorld* world = universe->CreateWorld();
    // The ODE world has its gravity written out as 0.980665 downwards.
    float gravity[3] = {0.0f, -0.1f * universe->GetConstant(2), 0.0f};
    world->SetGravity(AsVector(gravity), 0.6f, 0.00001f);
    SurfaceParams* surface = nullptr;
    world->GetDefaultSurface(&surface);
    surface->mode = 8;
    surface->mu = 2750.0;
    surface->soft_erp = 0.05;
    world->SetCallback(callback);
    auto* vehicle = static_cast<IVehicle*>(world->CreateEntity(5)->GetInterface(5));
    vehicle->SetOptionA(1);
    vehicle->SetOptionB(1);
    float* p = nullptr;
    vehicle->GetParams(&p);
    // Pairs of parameter index and value; indices not listed keep what they had. The first three
    // are the chassis sizes that the ODE world gives its box.
    const float values[][2] = {{0, 0.25f}, {1, 0.1f}, {2, 0.37f}, {6, 0.5f}, {7, 0.1f}, {8, 0.5f},
                               {9, 0.0f}, {10, -2.5f}, {11, 0.0f}, {12, 2000.0f}, {13, 0.7853982f}};
    for (const auto& v : values)
        p[int(v[0])] = v[1];
    vehicle->GetAxle(0)->SetAxleRole(1);
    vehicle->GetAxle(1)->SetAxleRole(0);
    const float wheels[4][3] = {{-0.125f, -0.04f, 0.185f}, {0.125f, -0.04f, 0.185f},
                                {-0.125f, -0.04f, -0.185f}, {0.125f, -0.04f, -0.185f}};
    // Integer division puts wheels 0 and 1, at positive z, on axle 0 and wheels 2 and 3 on axle 1.
    for (int i = 0; i < 4; ++i)
        vehicle->GetAxle(i / 2)->AddWheel(AsVector(wheels[i]), 0.075f);
    float start[3] = {3.5f, 2.5f, 4.0f};
    vehicle->PlaceAt(AsVector(start));
    world->Prepare();
    auto* group = static_cast<IBodyGroup*>(world->CreateEntity(3)->GetInterface(3));
    SurfaceParams boxSurface{};
    boxSurface.mode = 4;
    boxSurface.mu = 10000.0;
    boxSurface.bounce = 0.5;
    ShapeDesc shape{};
    float e = 0.8f, at[3] = {3.7f, 3.5f, 3.5f};
    // Each box has half the edge of the one before, and its centre is one old edge further along
    // x: 3.7, 4.5, 4.9 and so on. Neighbours start apart, as half of 0.8 plus half of 0.4 is 0.6,
    // less than the 0.8 between centres.
    for (int i = 0; i < 10; ++i) {
        shape = {2, 0.0f, 100.0f * e, {e, e, e}};
        group->CreateBody(&shape, AsVector(at), &boxSurface);
        at[0] += e;
        e *= 0.5f;
    }
    // Only type and radius change, so the sphere inherits the last box's mass, 100 * 0.8 / 512 =
    // 0.15625. The ODE world writes out that same expression.
    shape.type = 3;
    shape.radius = 0.25f;
    float sphereAt[3] = {5.0f, 4.5f, 6.0f};
    group->CreateBody(&shape, AsVector(sphereAt), &boxSurface);
}

void BM_KalvorDemoStep(benchmark::State& state)
{
    kalvor::Universe universe;
    TerrainCallback callback;
    BuildKalvorDemo(&universe, &callback);
    universe.Start();
    universe.Restart();
    IVehicle* vehicle = static_cast<IVehicle*>(universe.GetWorld(0)->GetEntity(0)->GetInterface(5));
    for (int i = 0; i < kSettleSteps; ++i)
        universe.Advance(0.01f);
    for (auto _ : state) {
        // The controls are set inside the timed loop, so their small cost counts as part of the
        // step.
        vehicle->SetControl(0, 0);
        vehicle->SetControl(1, 0);
        vehicle->SetControl(2, 0);
        universe.Advance(0.01f);
    }
    state.counters["bodies"] = universe.GetBodyCount();
    // Contacts decide the solver's cost; the two worlds should show about the same.
    struct ContactSink : IDebugSink {
        void DrawLine(const float*, const float*, uint32_t) override {}
        void DrawCross(const float*, float, uint32_t) override {}
        // Takes the third number of the matching line and skips the first two. Text that does not
        // match leaves contacts as it was, so the counter reads 0 if no such line is printed.
        void PrintLine(const char* text, uint32_t, int) override { std::sscanf(text, "Kalvor: %*d bodies %*d geometries %d", &contacts); }
        void PrintAt(int, int, const char*, uint32_t) override {}
        int contacts = 0;
    } sink;
    IWorld* world = universe.GetWorld(0);
    // The sink must be set before DrawDebug, which is what sends it text. This follows the loop,
    // so the printing is not timed.
    world->GetDebugChannel()->SetSink(&sink);
    world->KeyCommand('P');
    world->DrawDebug();
    state.counters["contacts"] = sink.contacts;
}
BENCHMARK(BM_KalvorDemoStep)->Unit(benchmark::kMicrosecond);

// Growth with the work: the demonstration world and spheres dropped over the
// terrain until the world holds range(0) bodies; cost should grow about linearly.
void BM_KalvorBodies(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    kalvor::Universe universe;
    TerrainCallback callback;
    BuildKalvorDemo(&universe, &callback);
    IWorld* world = universe.GetWorld(0);
    auto* group = static_cast<IBodyGroup*>(world->CreateEntity(3)->GetInterface(3));
    SurfaceParams surface{};
    surface.mode = 4;
    surface.mu = 10000.0;
    surface.bounce = 0.5;
    ShapeDesc sphere{};
    sphere.type = 3;
    sphere.radius = 0.25f;
    sphere.mass = 10.0f;
    // Taken before the spheres are added, so the loop only makes up the difference: with 16 bodies
    // present, an argument of 100 adds 84 and 16 adds none.
    const int demoBodies = universe.GetBodyCount();
    for (int k = 0; k < bodies - demoBodies; ++k) {
        // A 32-wide grid 1.5 apart over the terrain, layers 1 apart, so spheres start apart.
        float at[3] = {8.0f + 1.5f * float(k % 32), 6.0f + float(k / 1024), 8.0f + 1.5f * float((k / 32) % 32)};
        group->CreateBody(&sphere, AsVector(at), &surface);
    }
    universe.Start();
    universe.Restart();
    // One simulated second before timing, a shorter run than the demonstration world gets.
    for (int i = 0; i < 100; ++i)
        universe.Advance(0.01f);
    for (auto _ : state)
        universe.Advance(0.01f);
    state.counters["bodies"] = universe.GetBodyCount();
}
BENCHMARK(BM_KalvorBodies)->Arg(16)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same world on ODE alone: same bodies, joints, surfaces and step.
class DirectOdeDemo {
public:
    // Creates bodies in the order chassis, wheels, boxes, sphere, because AddBody records them and
    // CopyState pairs them by position.
    DirectOdeDemo()
    {
        dInitODE2(0);
        m_world = dWorldCreate();
        m_space = dSimpleSpaceCreate(nullptr);
        m_contacts = dJointGroupCreate(0);
        dWorldSetGravity(m_world, 0, -0.980665, 0);
        dWorldSetERP(m_world, 0.6);
        dWorldSetCFM(m_world, 0.00001);
        // Zeroes the fields not set below. mode is a set of flags: 8 makes ODE use soft_erp, and 4
        // makes it use bounce.
        std::memset(&m_defaultSurface, 0, sizeof m_defaultSurface);
        m_defaultSurface.mode = 8;
        m_defaultSurface.mu = 2750.0;
        m_defaultSurface.soft_erp = 0.05;
        std::memset(&m_boxSurface, 0, sizeof m_boxSurface);
        m_boxSurface.mode = 4;
        m_boxSurface.mu = 10000.0;
        m_boxSurface.bounce = 0.5;

        const Terrain& t = HeightmapTerrain();
        m_mesh = dGeomTriMeshDataCreate();
        // ODE keeps these pointers, so the data must outlive the mesh. The strides are in bytes,
        // 12 for a vertex and 12 for a triangle.
        dGeomTriMeshDataBuildSingle(m_mesh, t.vertices.data(), 3 * sizeof(float), int(t.vertices.size() / 3),
                                    t.indices.data(), int(t.indices.size()), 3 * sizeof(int32_t));
        dCreateTriMesh(m_space, m_mesh, nullptr, nullptr, nullptr);

        m_chassis = AddBody(dCreateBox(m_space, 0.25, 0.1, 0.37), 3.5, 2.5, 4.0);
        dMass m;
        dMassSetBoxTotal(&m, 2.0, 0.25, 0.1, 0.37);
        dBodySetMass(m_chassis, &m);
        const dReal wheels[4][3] = {{-0.125, -0.04, 0.185}, {0.125, -0.04, 0.185},
                                    {-0.125, -0.04, -0.185}, {0.125, -0.04, -0.185}};
        for (int i = 0; i < 4; ++i) {
            dGeomID sphere = dCreateSphere(m_space, 0.075);
            m_wheelGeoms[i] = sphere;
            // Wheel positions are offsets from the chassis centre, so the first wheel starts at
            // (3.375, 2.46, 4.185).
            m_wheels[i] = AddBody(sphere, 3.5 + wheels[i][0], 2.5 + wheels[i][1], 4.0 + wheels[i][2]);
            dMassSetSphereTotal(&m, 0.2, 0.075);
            dBodySetMass(m_wheels[i], &m);
            dJointID j = dJointCreateHinge2(m_world, nullptr);
            // The joint must be attached before its anchor and axes are set, since ODE stores
            // those relative to the attached bodies.
            dJointAttach(j, m_chassis, m_wheels[i]);
            const dReal* at = dBodyGetPosition(m_wheels[i]);
            dJointSetHinge2Anchor(j, at[0], at[1], at[2]);
            const dReal up[3] = {0, 1, 0}, side[3] = {1, 0, 0};
            // The first axis, up, is the one the wheel steers about; the second, sideways, is the
            // one it rolls about.
            dJointSetHinge2Axes(j, up, side);
            dJointSetHinge2Param(j, dParamSuspensionERP, 0.5);
            dJointSetHinge2Param(j, dParamSuspensionCFM, 0.1);
            // Equal stops lock the steering at zero. Step opens them for wheels 0 and 1 only, so
            // the other two stay locked.
            dJointSetHinge2Param(j, dParamLoStop, 0);
            dJointSetHinge2Param(j, dParamHiStop, 0);
            m_joints[i] = j;
        }
        dReal e = 0.8, x = 3.7;
        for (int i = 0; i < 10; ++i) {
            dBodyID b = AddBody(dCreateBox(m_space, e, e, e), x, 3.5, 3.5);
            dMassSetBoxTotal(&m, 100 * e, e, e, e);
            dBodySetMass(b, &m);
            x += e;
            e *= 0.5;
        }
        dBodyID ball = AddBody(dCreateSphere(m_space, 0.25), 5.0, 4.5, 6.0);
        dMassSetSphereTotal(&m, 100 * 0.8 / 512, 0.25);
        dBodySetMass(ball, &m);
    }

    ~DirectOdeDemo()
    {
        // Destroying the space also destroys its geoms, so the mesh data is freed only afterwards,
        // when no geom uses it. ODE itself is closed last.
        dJointGroupDestroy(m_contacts);
        dSpaceDestroy(m_space);
        dWorldDestroy(m_world);
        dGeomTriMeshDataDestroy(m_mesh);
        dCloseODE();
    }

    // The order is fixed: forces and motors first, then collision, which creates the contact
    // joints, then the step that solves them, and finally their removal. Contacts left in the
    // group would go on acting in the next step.
    void Step()
    {
        // ODE clears forces after each step, so this is added every time: 2.5 times the chassis
        // mass of 2.0, or 5 downwards.
        dBodyAddForce(m_chassis, 0, -2.5 * 2.0, 0);
        for (int i = 0; i < 4; ++i) {
            // Held at rest, steering centred: what the vehicle does with no controls.
            dJointSetHinge2Param(m_joints[i], dParamVel2, 0);
            dJointSetHinge2Param(m_joints[i], dParamFMax2, 0.5 * 2.8 * 0.075);
            if (i < 2) {
                dJointSetHinge2Param(m_joints[i], dParamLoStop, -1.5);
                dJointSetHinge2Param(m_joints[i], dParamHiStop, 1.5);
                // Asks for the speed that would bring the steering angle to zero in three steps:
                // 0.03 rad gives -1 rad/s, or 0.01 rad in one step. The force limit below may keep
                // it from being reached.
                dJointSetHinge2Param(m_joints[i], dParamVel, -dJointGetHinge2Angle1(m_joints[i]) / (3 * kStep));
                dJointSetHinge2Param(m_joints[i], dParamFMax, 4 * 2.8 * 0.075);
            }
        }
        // Restarted here so that Contacts reports the latest step, not a running total.
        m_nContacts = 0;
        dSpaceCollide(m_space, this, &DirectOdeDemo::Near);
        dWorldStep(m_world, kStep);
        dJointGroupEmpty(m_contacts);
    }

    int Contacts() const { return m_nContacts; }

    // Takes over the state of the same bodies in a Kalvor world, so both step the same scene.
    void CopyState(IWorld* world)
    {
        size_t next = 0;
        for (int e = 0; e < world->GetEntityCount(); ++e) {
            for (int i = 0; EntityPart* part = world->GetEntity(e)->GetPart(i); ++i, ++next) {
                // A part without a body is skipped but still uses up an index, because next
                // advances in the loop header. Parts beyond the recorded bodies are ignored.
                if (!part->body || next >= m_bodies.size())
                    continue;
                dBodyID to = m_bodies[next];
                const dReal* p = dBodyGetPosition(part->body);
                const dReal* v = dBodyGetLinearVel(part->body);
                const dReal* w = dBodyGetAngularVel(part->body);
                dBodySetPosition(to, p[0], p[1], p[2]);
                dBodySetQuaternion(to, dBodyGetQuaternion(part->body));
                dBodySetLinearVel(to, v[0], v[1], v[2]);
                dBodySetAngularVel(to, w[0], w[1], w[2]);
            }
        }
    }

private:
    // Attaching the geom makes it follow the body's position, so only the body is placed. The
    // caller sets the mass afterwards.
    dBodyID AddBody(dGeomID geom, dReal x, dReal y, dReal z)
    {
        dBodyID body = dBodyCreate(m_world);
        m_bodies.push_back(body);
        dBodySetPosition(body, x, y, z);
        dGeomSetBody(geom, body);
        return body;
    }

    bool IsVehicle(dBodyID b) const
    {
        if (b == m_chassis)
            return true;
        for (dBodyID w : m_wheels)
            if (b == w)
                return true;
        return false;
    }

    // ODE calls back through a plain function pointer, so the object travels in data, passed as
    // this by Step.
    static void Near(void* data, dGeomID a, dGeomID b) { static_cast<DirectOdeDemo*>(data)->Collide(a, b); }

    void Collide(dGeomID a, dGeomID b)
    {
        dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
        if (!ba && !bb)
            return;
        // The wheels overlap the chassis and are held by joints, so contacts between them would
        // push the vehicle apart.
        if (ba && bb && IsVehicle(ba) && IsVehicle(bb))
            return;
        dContact c[8];
        // Keeps at most eight contacts. The stride is that of dContact because each geometry
        // record lies inside one.
        int n = dCollide(a, b, 8, &c[0].geom, sizeof(dContact));
        // True for any body outside the vehicle, the sphere included, so one such body in the pair
        // selects the bouncy surface even against a wheel.
        bool box = (ba && !IsVehicle(ba)) || (bb && !IsVehicle(bb));
        dGeomID wheel = nullptr;
        for (dGeomID w : m_wheelGeoms)
            if (w == a || w == b)
                wheel = w;
        m_nContacts += n;
        for (int i = 0; i < n; ++i) {
            c[i].surface = box ? m_boxSurface : m_defaultSurface;
            if (wheel && !box) {
                const dReal* r = dBodyGetRotation(dGeomGetBody(wheel));
                const dReal* nn = c[i].geom.normal;
                // Projects the wheel's x axis, the first column of its rotation, onto the contact
                // plane and normalises it as the first friction direction. With axis (1, 0, 0) and
                // normal (0.6, 0.8, 0), d is 0.6, the remainder (0.64, -0.48, 0) has length 0.8,
                // and the result is (0.8, -0.6, 0).
                dReal d = r[0] * nn[0] + r[4] * nn[1] + r[8] * nn[2];
                dReal f[3] = {r[0] - d * nn[0], r[4] - d * nn[1], r[8] - d * nn[2]};
                dReal l = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
                c[i].fdir1[0] = f[0] / l;
                c[i].fdir1[1] = f[1] / l;
                c[i].fdir1[2] = f[2] / l;
                // Changes this contact's copy of the surface only; without the flag ODE would
                // ignore fdir1.
                c[i].surface.mode |= dContactFDir1;
            }
            dJointID j = dJointCreateContact(m_world, m_contacts, &c[i]);
            // A null body stands for the fixed surroundings, as with the terrain.
            dJointAttach(j, ba, bb);
        }
    }

    dWorldID m_world;
    dSpaceID m_space;
    dJointGroupID m_contacts;
    dTriMeshDataID m_mesh;
    dSurfaceParameters m_defaultSurface;
    dSurfaceParameters m_boxSurface;
    dBodyID m_chassis;
    dBodyID m_wheels[4];
    dGeomID m_wheelGeoms[4];
    dJointID m_joints[4];
    int m_nContacts = 0;
    std::vector<dBodyID> m_bodies; // chassis, wheels, boxes, sphere
};

void BM_DirectOdeDemoStep(benchmark::State& state)
{
    // Settled by Kalvor: ODE alone lets the smallest boxes fall through the terrain, which
    // would leave it less to do.
    kalvor::Universe universe;
    TerrainCallback callback;
    BuildKalvorDemo(&universe, &callback);
    universe.Start();
    universe.Restart();
    for (int i = 0; i < kSettleSteps; ++i)
        universe.Advance(0.01f);
    DirectOdeDemo demo;
    demo.CopyState(universe.GetWorld(0));
    for (auto _ : state)
        demo.Step();
    // One chassis, four wheels, ten boxes and a sphere.
    state.counters["bodies"] = 16;
    state.counters["contacts"] = demo.Contacts();
}
BENCHMARK(BM_DirectOdeDemoStep)->Unit(benchmark::kMicrosecond);

// Both worlds stepped in turn, so that the load of the machine falls on both alike.
void BM_KalvorOverOdeRatio(benchmark::State& state)
{
    kalvor::Universe universe;
    TerrainCallback callback;
    BuildKalvorDemo(&universe, &callback);
    universe.Start();
    universe.Restart();
    for (int i = 0; i < kSettleSteps; ++i)
        universe.Advance(0.01f);
    DirectOdeDemo demo;
    demo.CopyState(universe.GetWorld(0));
    IVehicle* vehicle = static_cast<IVehicle*>(universe.GetWorld(0)->GetEntity(0)->GetInterface(5));
    using Clock = std::chrono::steady_clock;
    Clock::duration kalvor{}, ode{};
    // The middle clock reading ends one world's share and starts the other's, and Kalvor's
    // includes setting the controls. The benchmark's own time covers both steps, so the separate
    // costs are in the counters.
    for (auto _ : state) {
        auto t0 = Clock::now();
        vehicle->SetControl(0, 0);
        vehicle->SetControl(1, 0);
        vehicle->SetControl(2, 0);
        universe.Advance(0.01f);
        auto t1 = Clock::now();
        demo.Step();
        auto t2 = Clock::now();
        kalvor += t1 - t0;
        ode += t2 - t1;
    }
    double n = double(state.iterations());
    double kalvorUs = std::chrono::duration<double, std::micro>(kalvor).count() / n;
    double odeUs = std::chrono::duration<double, std::micro>(ode).count() / n;
    state.counters["kalvor_us"] = kalvorUs;
    state.counters["ode_us"] = odeUs;
    // Above 1 Kalvor is the slower: 30 against 20 microseconds gives 1.5.
    state.counters["ratio"] = kalvorUs / odeUs;
}
BENCHMARK(BM_KalvorOverOdeRatio)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
