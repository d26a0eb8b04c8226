// The universe: the one instance, constants, fixed steps, restart, counts, determinism.
#include "kalvor_test_support.h"
#include "universe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kalvor_test;

namespace {

// A run of Advance calls on a fresh universe and the total of fixed steps they should give.
struct StepCase {
    const char* name;
    std::vector<float> advances;
    long long steps;
};

// Each test gets its own universe here, apart from the shared one that GetKalvorUniverse returns.
class UniverseTest : public ::testing::Test {
protected:
    kalvor::Universe universe;
};

TEST(KalvorEntryTest, GetKalvorUniverseReturnsTheOneUniverseWithItsOtherInterfaces)
{
    IUniverse* a = GetKalvorUniverse();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, GetKalvorUniverse());
    IUniverseControl* control = KalvorUniverseControl(a);
    IUniverseStats* stats = KalvorUniverseStats(a);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(stats, nullptr);
    // The control and statistics interfaces are further bases of the same object, so a cast across
    // from either must arrive at the same IUniverse pointer.
    EXPECT_EQ(dynamic_cast<IUniverse*>(control), a);
    EXPECT_EQ(dynamic_cast<IUniverse*>(stats), a);
    // ODE is usable once the universe exists.
    IWorld* world = a->CreateWorld();
    ASSERT_NE(world, nullptr);
    // The shared universe keeps its worlds for the whole process, so the new world is looked up as
    // the last one and not as number 0.
    EXPECT_EQ(a->GetWorld(a->GetWorldCount() - 1), world);
}

TEST_F(UniverseTest, ConstantsByIdAndUnknownIdsGiveZero)
{
    const struct {
        int id;
        float value;
    } cases[] = {{0, 0.01f}, {1, -50.0f}, {2, 9.80665f}, {3, 10.0f}, {4, 3.14159265f},
                 {5, 0.0f}, {-1, 0.0f}, {1000, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(universe.GetConstant(c.id), c.value) << "id " << c.id;
}

TEST_F(UniverseTest, AdvanceRunsWholeFixedStepsWithACap)
{
    // Time is collected and spent in steps of 0.01. Three frames at sixty hertz make 0.05 seconds
    // and run 1, 2 and 2 steps. One call runs at most ten steps: 5 seconds give 10 and the next
    // 0.01 gives 1, so 11; if the rest were kept, the second call would run ten more. Infinity has
    // to count as no time at all, not as a capped long frame.
    const StepCase cases[] = {
        {"one step", {0.01f}, 1},
        {"sixty hertz frames carry the remainder", {1 / 60.f, 1 / 60.f, 1 / 60.f}, 5},
        {"a second at sixty hertz", std::vector<float>(60, 1 / 60.f), 100},
        {"short frames add up", {0.004f, 0.004f, 0.004f}, 1},
        {"a long frame is capped and its rest dropped", {5.0f, 0.01f}, 11},
        {"negative and non-finite time is ignored", {-1.0f, NAN, INFINITY, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        // A new universe for each case, so that neither the step count nor a remainder carries
        // over.
        kalvor::Universe u;
        u.CreateWorld();
        u.Start();
        for (float seconds : c.advances)
            u.Advance(seconds);
        EXPECT_EQ(u.StepCount(), c.steps) << c.name;
    }
}

TEST_F(UniverseTest, NothingStepsBeforeStartOrAfterStop)
{
    universe.CreateWorld();
    universe.Advance(0.5f);
    EXPECT_EQ(universe.StepCount(), 0);
    universe.Start();
    // Half a step: too little to run one, but enough to show later whether Stop keeps it.
    universe.Advance(0.005f);
    universe.Stop();
    universe.Advance(0.5f);
    EXPECT_EQ(universe.StepCount(), 0);
    // Stop forgot the half step owed.
    universe.Start();
    universe.Advance(0.005f);
    // With the 0.005 from before Stop still owed, this call would have completed a step. Only the
    // next one may, as both of its halves come after the second Start.
    EXPECT_EQ(universe.StepCount(), 0);
    universe.Advance(0.005f);
    EXPECT_EQ(universe.StepCount(), 1);
}

TEST_F(UniverseTest, WorldsAndEntitiesAreListedInCreationOrder)
{
    EXPECT_EQ(universe.GetWorldCount(), 0);
    EXPECT_EQ(universe.GetWorld(0), nullptr);
    IWorld* first = universe.CreateWorld();
    IWorld* second = universe.CreateWorld();
    EXPECT_EQ(universe.GetWorldCount(), 2);
    EXPECT_EQ(universe.GetWorld(0), first);
    EXPECT_EQ(universe.GetWorld(1), second);
    // An index outside the list, on either side, gives null, so callers can loop until null as
    // well as by count.
    EXPECT_EQ(universe.GetWorld(2), nullptr);
    EXPECT_EQ(universe.GetWorld(-1), nullptr);

    EXPECT_EQ(first->GetEntity(0), nullptr);
    IEntity* vehicle = first->CreateEntity(5);
    IEntity* group = first->CreateEntity(3);
    // Kind 4 cannot be created. The null result takes no place in the list, so the count stays at
    // 2.
    EXPECT_EQ(first->CreateEntity(4), nullptr);
    EXPECT_EQ(first->GetEntityCount(), 2);
    EXPECT_EQ(first->GetEntity(0), vehicle);
    EXPECT_EQ(first->GetEntity(1), group);
    // An entity answers only to the number it was created with. BuildDemoWorld casts the result
    // without a check and depends on this.
    EXPECT_NE(vehicle->GetInterface(5), nullptr);
    EXPECT_EQ(vehicle->GetInterface(3), nullptr);
    EXPECT_NE(group->GetInterface(3), nullptr);
    EXPECT_EQ(group->GetInterface(5), nullptr);
}

TEST_F(UniverseTest, StatsCountLiveBodiesAndGeometriesOfAllWorlds)
{
    GridCallback ground(FlatGrid(8, 0.0f));
    IWorld* a = universe.CreateWorld();
    IWorld* b = universe.CreateWorld();
    // Only this world gets a callback, so exactly one ground can appear among the three worlds.
    a->SetCallback(&ground);
    BuildDemoWorld(&universe, nullptr, nullptr); // a third world: 16 bodies, 16 geometries
    auto* group = static_cast<IBodyGroup*>(b->CreateEntity(3)->GetInterface(3));
    ShapeDesc box{2, 0.0f, 1.0f, {1, 1, 1}};
    group->CreateBody(&box, AsVector({0, 5, 0}), nullptr);
    // The demonstration world's 16 and the one box in world b.
    EXPECT_EQ(universe.GetBodyCount(), 17);
    EXPECT_EQ(universe.GetGeometryCount(), 17);
    // The universe was never started, yet a restart still fetches the ground: geometries go from
    // 17 to 18 while bodies stay at 17.
    universe.Restart();
    EXPECT_EQ(universe.GetBodyCount(), 17);
    EXPECT_EQ(universe.GetGeometryCount(), 18) << "the ground of world a counts";
    EXPECT_EQ(a->GetGeometryCount(), 1);
}

TEST_F(UniverseTest, RestartPutsEveryEntityBackAndAsksEachWorldOnceForGround)
{
    // A callback for each world, so that the calls can be counted apart.
    GridCallback groundA(FlatGrid(16, 0.0f));
    GridCallback groundB(HeightmapGrid());
    DemoWorld a = BuildDemoWorld(&universe, &groundA, nullptr);
    DemoWorld b = BuildDemoWorld(&universe, &groundB, nullptr);
    universe.Start();
    universe.Restart();
    EXPECT_EQ(groundA.calls, 1);
    EXPECT_EQ(groundB.calls, 1);

    // Three seconds of full throttle and full steering take the vehicle in world a well away from
    // its start. World b gets no input but is advanced too, so it also has something to undo.
    for (int frame = 0; frame < 180; ++frame) {
        a.vehicle->SetControl(1, 127);
        a.vehicle->SetControl(0, 127);
        universe.Advance(1 / 60.f);
    }
    universe.Restart();
    EXPECT_EQ(groundA.calls, 2);
    EXPECT_EQ(groundB.calls, 2);

    for (const DemoWorld* demo : {&a, &b}) {
        Vec3 chassis = PartPosition(demo->vehicleEntity, 0);
        EXPECT_FLOAT_EQ(chassis.x, 3.5f);
        EXPECT_FLOAT_EQ(chassis.y, 2.5f);
        EXPECT_FLOAT_EQ(chassis.z, 4.0f);
        Vec3 z = PartAxis(demo->vehicleEntity, 0, 2);
        EXPECT_NEAR(z.z, 1.0f, 1e-6);
        // The last wheel added, at the start position plus its offset: 3.5 + 0.125, 2.5 - 0.04 and
        // 4 - 0.185. The wheels have to follow the chassis back, not just be reset on their own.
        Vec3 rearRight = PartPosition(demo->vehicleEntity, 4);
        EXPECT_NEAR(rearRight.x, 3.625f, 1e-6);
        EXPECT_NEAR(rearRight.y, 2.46f, 1e-6);
        EXPECT_NEAR(rearRight.z, 3.815f, 1e-6);
        Vec3 firstBox = PartPosition(demo->group, 0);
        EXPECT_FLOAT_EQ(firstBox.x, 3.7f);
        EXPECT_FLOAT_EQ(firstBox.y, 3.5f);
        // The ten boxes are parts 0 to 9, so the sphere is part 10.
        Vec3 sphere = PartPosition(demo->group, 10);
        EXPECT_FLOAT_EQ(sphere.x, 5.0f);
        EXPECT_FLOAT_EQ(sphere.y, 4.5f);
        EXPECT_FLOAT_EQ(sphere.z, 6.0f);
        // Putting the poses back is not enough: a leftover velocity would make the next run differ
        // from the first. The sums of squares must be exactly zero, with no tolerance.
        for (int i = 0; demo->vehicleEntity->GetPart(i); ++i) {
            const dReal* v = dBodyGetLinearVel(demo->vehicleEntity->GetPart(i)->body);
            const dReal* w = dBodyGetAngularVel(demo->vehicleEntity->GetPart(i)->body);
            EXPECT_EQ(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 0.0);
            EXPECT_EQ(w[0] * w[0] + w[1] * w[1] + w[2] * w[2], 0.0);
        }
    }
}

int s_nUnloadRemovals = 0;

// The sink and the callback are declared outside the inner block, so they outlive the universe and
// would record any call made while it ends.
TEST(KalvorUnloadTest, EndingAUniverseCallsNothingBack)
{
    RecordingSink sink;
    GridCallback ground(FlatGrid(8, 0.0f));
    {
        kalvor::Universe u;
        u.GetDebugChannel()->SetSink(&sink);
        DemoWorld demo = BuildDemoWorld(&u, &ground, nullptr);
        demo.world->GetDebugChannel()->SetSink(&sink);
        demo.vehicleEntity->GetDebugChannel()->SetSink(&sink);
        demo.world->KeyCommand('P');
        // This runs before the restart, so the callbacks sit on the 16 geometries of the vehicle
        // and the group, not on the ground.
        for (int w = 0; w < demo.world->GetGeometryCount(); ++w)
            demo.world->GetGeometry(w)->SetRemovalCallback([](void*) { ++s_nUnloadRemovals; });
        u.Start();
        u.Restart();
        u.Advance(0.1f);
        // Wipes what was recorded while the universe ran, leaving only what its end would add. The
        // object is assigned to, not replaced, because the channels hold its address.
        sink = RecordingSink{};
    }
    EXPECT_EQ(s_nUnloadRemovals, 0);
    // The one call is the restart's.
    EXPECT_EQ(ground.calls, 1);
    EXPECT_TRUE(sink.texts.empty());
    EXPECT_EQ(sink.lines + sink.crosses, 0);
}

TEST_F(UniverseTest, RestartWithoutGroundTellsTheUniverseChannel)
{
    RecordingSink sink;
    universe.GetDebugChannel()->SetSink(&sink);
    GridCallback refusing(FlatGrid(4, 0.0f));
    refusing.refuse = true;
    universe.CreateWorld()->SetCallback(&refusing);
    universe.Restart();
    EXPECT_EQ(refusing.calls, 1);
    // Exactly one line for one world without ground; the number in the text is the world's index.
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "Kalvor: world 0 has no ground");
    EXPECT_EQ(universe.GetGeometryCount(), 0);
}

// Everything that defines the state of a world, bit for bit.
std::vector<dReal> Snapshot(IWorld* world)
{
    // Ten numbers for each live body: position, quaternion and linear velocity. Entities and parts
    // are visited in creation order, so equal runs line up number by number.
    std::vector<dReal> state;
    for (int e = 0; e < world->GetEntityCount(); ++e) {
        IEntity* entity = world->GetEntity(e);
        for (int i = 0; EntityPart* part = entity->GetPart(i); ++i) {
            // A body that has left the world adds nothing, so losing one shortens the snapshot.
            // The tests compare sizes before contents for that reason.
            if (!part->body)
                continue;
            const dReal* p = dBodyGetPosition(part->body);
            const dReal* q = dBodyGetQuaternion(part->body);
            const dReal* v = dBodyGetLinearVel(part->body);
            state.insert(state.end(), {p[0], p[1], p[2], q[0], q[1], q[2], q[3], v[0], v[1], v[2]});
        }
    }
    return state;
}

// Builds a new universe for each run and drives a fixed script that depends only on the frame
// number. The snapshot is copied out before the universe is destroyed on return.
std::vector<dReal> DriveDemo(int frames, int tagOffset = 0)
{
    kalvor::Universe u;
    GridCallback ground(HeightmapGrid());
    ground.tagOffset = tagOffset;
    DemoWorld demo = BuildDemoWorld(&u, &ground, nullptr);
    u.Start();
    u.Restart();
    for (int frame = 0; frame < frames; ++frame) {
        // Steering swaps sides every 90 frames, beginning at -127. Throttle gives way to the brake
        // at frame 400, so only runs longer than that reach the braking.
        demo.vehicle->SetControl(0, (frame / 90) % 2 ? 127 : -127);
        demo.vehicle->SetControl(1, frame < 400 ? 127 : 0);
        demo.vehicle->SetControl(2, frame >= 400 ? 127 : 0);
        if (frame == 200)
            demo.vehicleEntity->ActionM();
        // Each third frame, from frame 0 on, is twice as long, so the remainder of the step clock
        // varies and has to be repeated exactly as well.
        u.Advance(frame % 3 ? 1 / 60.f : 1 / 30.f);
    }
    return Snapshot(demo.world);
}

TEST(KalvorDeterminismTest, TwoRunsWithTheSameInputsGiveIdenticalStates)
{
    std::vector<dReal> first = DriveDemo(480);
    std::vector<dReal> second = DriveDemo(480);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());
    // Compares bytes, not values, so even a difference in the last bit fails. The equal sizes
    // asserted above keep memcmp inside both buffers.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(dReal)), 0);
    // And the run did something: the state differs from a shorter run.
    std::vector<dReal> shorter = DriveDemo(240);
    EXPECT_NE(std::memcmp(first.data(), shorter.data(), first.size() * sizeof(dReal)), 0);
}

TEST(KalvorDeterminismTest, TheTerrainTagChangesNothing)
{
    std::vector<dReal> first = DriveDemo(300, 0);
    // Each run restarts once, so the ground's tag is 1 in the first run and (1 + 3) % 5 = 4 in
    // this one, with the same mesh and the same driving.
    std::vector<dReal> other = DriveDemo(300, 3);
    ASSERT_EQ(first.size(), other.size());
    EXPECT_EQ(std::memcmp(first.data(), other.data(), first.size() * sizeof(dReal)), 0);
}

} // namespace
