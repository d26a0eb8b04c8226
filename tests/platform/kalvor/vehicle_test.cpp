// The vehicle with the viewer's parameters on flat ground: driving, steering, braking,
// controls through the filter, placement, actions.
#include "kalvor_test_support.h"
#include "universe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kalvor_test;

namespace {

// Steps a vehicle in an ODE world at a fixed 1/60 s per frame and checks the positions, velocities
// and axes of its bodies. The fixture builds the world, parks the vehicle and lets it settle, so a
// test begins at rest with an empty filter record. Tests then send controls through Frames or act
// on the vehicle directly, and read the outcome from part 0, the chassis, and parts 1 to 4, the
// wheels. A restart returns the vehicle to the pose that PlaceAt recorded, so a test that drives
// again afterwards first lets it settle again.
float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Length(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}

class VehicleTest : public ::testing::Test {
protected:
    // The demonstration vehicle on flat ground at y 0.5, standing still in the middle; the
    // boxes moved away so that none lands on it.
    void SetUp() override
    {
        demo = BuildDemoWorld(&universe, &ground, &filter);
        // PlaceAt comes before Restart because it records the pose that Restart returns to. At y
        // 0.7 the wheels hang clear of the ground, and the settling frames below let them drop
        // onto it.
        demo.vehicle->PlaceAt(AsVector({30.0f, 0.7f, 30.0f}));
        const float away[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, 2, 50, 1};
        // The last row of the matrix is the position, 20 away from the vehicle in x and z. The
        // final 1 records the pose, so the Restart below does not bring the boxes back.
        demo.group->SetPoseMatrix(AsMatrix(away), 1, 1);
        universe.Start();
        universe.Restart();
        Frames(240, 0, 0, 0);
        // Each settling frame has sent three controls, so the record is emptied here for tests
        // that count its entries from 0.
        filter.seen.clear();
    }

    // Sends all three controls anew before each step, so nothing carries over from an earlier
    // call. Channel 0 steers, 1 is the throttle and 2 the brake; 60 frames are one simulated
    // second.
    void Frames(int n, int steering, int throttle, int brake)
    {
        for (int i = 0; i < n; ++i) {
            demo.vehicle->SetControl(2, brake);
            demo.vehicle->SetControl(0, steering);
            demo.vehicle->SetControl(1, throttle);
            universe.Advance(1 / 60.f);
        }
    }

    // Projects the chassis velocity onto the chassis's own z axis. The result is signed, negative
    // when backing up, and leaves out sideways sliding whatever the heading.
    float ForwardSpeed()
    {
        const dReal* v = dBodyGetLinearVel(demo.vehicleEntity->GetPart(0)->body);
        return Dot({float(v[0]), float(v[1]), float(v[2])}, PartAxis(demo.vehicleEntity, 0, 2));
    }

    // Members are destroyed from the last to the first, so the universe outlives demo, which
    // refers to objects built in it.
    kalvor::Universe universe;
    GridCallback ground{FlatGrid(40, 0.5f)};
    RecordingFilter filter;
    DemoWorld demo;
};

TEST_F(VehicleTest, ItSitsOnItsWheelsAtRest)
{
    Vec3 before = PartPosition(demo.vehicleEntity, 0);
    Frames(120, 0, 0, 0);
    Vec3 after = PartPosition(demo.vehicleEntity, 0);
    EXPECT_LT(Length(Minus(after, before)), 1e-3f) << "no creeping or jitter";
    // The y part of the chassis's up axis is the cosine of its tilt: 0.999 allows about 2.6
    // degrees, the 0.99 used elsewhere about 8.
    EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.999f) << "upright";
    for (int wheel = 1; wheel <= 4; ++wheel) {
        // A wheel's centre less its radius is its lowest point, so at rest the centre is near
        // 0.575. The chassis centre is 0.04 higher, near 0.615, and its underside near 0.565.
        float bottom = PartPosition(demo.vehicleEntity, wheel).y - 0.075f;
        EXPECT_NEAR(bottom, 0.5f, 0.01f) << "wheel " << wheel << " touches the ground";
    }
    EXPECT_GT(PartPosition(demo.vehicleEntity, 0).y - 0.05f, 0.5f) << "chassis clear of the ground";
}

TEST_F(VehicleTest, FullThrottleDrivesAlongItsOwnZAxisAndReverseBacksUp)
{
    const struct {
        int throttle;
        float sign;
    } cases[] = {{127, 1.0f}, {-127, -1.0f}};
    for (const auto& c : cases) {
        universe.Restart();
        Frames(240, 0, 0, 0);
        Vec3 start = PartPosition(demo.vehicleEntity, 0);
        Vec3 heading = PartAxis(demo.vehicleEntity, 0, 2);
        Frames(180, 0, c.throttle, 0);
        Vec3 moved = Minus(PartPosition(demo.vehicleEntity, 0), start);
        // The sign lets one threshold serve both directions: backing up by 2.5 projects to -2.5
        // and passes as 2.5.
        EXPECT_GT(c.sign * Dot(moved, heading), 2.0f) << "throttle " << c.throttle;
        EXPECT_LT(std::fabs(moved.x), 0.2f) << "straight on";
        EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.99f);
        float spin = 0;
        demo.vehicle->GetAxle(1)->GetWheel(0)->GetDetail()->CopyTo(&spin);
        EXPECT_GT(c.sign * spin, 10.0f) << "the wheels roll the way it drives";
    }
}

TEST_F(VehicleTest, SteeringTurnsTowardsTheChassisSideAsked)
{
    const struct {
        int steering;
        float sign; // of the turn about y: right, towards +x, is a positive turn
    } cases[] = {{127, 1.0f}, {-127, -1.0f}};
    for (const auto& c : cases) {
        universe.Restart();
        Frames(240, 0, 0, 0);
        // The turn is summed frame by frame because a single angle between first and last heading
        // would wrap beyond half a turn.
        float turned = 0;
        Vec3 previous = PartAxis(demo.vehicleEntity, 0, 2);
        for (int i = 0; i < 180; ++i) {
            Frames(1, c.steering, 127, 0);
            Vec3 heading = PartAxis(demo.vehicleEntity, 0, 2);
            // The arguments are the sine and cosine of the turn in the ground plane, pitch left
            // out. From heading (x 0, z 1) to (0.1, 0.995) they are 0.1 and 0.995, a turn of about
            // +0.1 radians towards +x.
            turned += std::atan2(previous.z * heading.x - previous.x * heading.z,
                                 previous.x * heading.x + previous.z * heading.z);
            previous = heading;
        }
        EXPECT_GT(c.sign * turned, 1.0f) << "steering " << c.steering;
        EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.95f) << "it stays on its wheels";
    }
}

TEST_F(VehicleTest, TheBrakeStopsItAndHoldsIt)
{
    Frames(180, 0, 127, 0);
    // Without real speed first, the braking check below would pass for a vehicle that never moved.
    ASSERT_GT(ForwardSpeed(), 2.0f);
    Frames(120, 0, 0, 127);
    EXPECT_LT(std::fabs(ForwardSpeed()), 0.01f);
    Vec3 stopped = PartPosition(demo.vehicleEntity, 0);
    Frames(60, 0, 0, 127);
    EXPECT_LT(Length(Minus(PartPosition(demo.vehicleEntity, 0), stopped)), 1e-3f);
    EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.99f);
}

TEST_F(VehicleTest, TheFilterSeesEveryControlValueInOrder)
{
    // Pairs of channel and value. The zeros are there because a return to neutral must reach the
    // filter like any other value.
    const int values[][2] = {{0, -127}, {0, 127}, {1, 127}, {1, -127}, {2, 127}, {0, 0}, {1, 0}, {2, 0}, {1, 64}};
    for (const auto& v : values)
        demo.vehicle->SetControl(v[0], v[1]);
    // No frame is advanced, so the filter must have been called from within SetControl. The size
    // is asserted first because the loop indexes the record.
    ASSERT_EQ(filter.seen.size(), std::size(values));
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(filter.seen[i].channel, values[i][0]) << i;
        EXPECT_EQ(filter.seen[i].value, values[i][1]) << i;
        // The filter also gets the value as a fraction of 127: 64 arrives as about 0.504 and -127
        // as -1.
        EXPECT_FLOAT_EQ(filter.seen[i].amount, values[i][1] / 127.0f) << i;
    }
}

TEST_F(VehicleTest, ControlsAreClampedAndBadChannelsIgnored)
{
    demo.vehicle->SetControl(1, 100000);
    demo.vehicle->SetControl(3, 127);
    demo.vehicle->SetControl(-1, 127);
    // One entry for three calls: 100000 arrives as 127, and channels 3 and -1 never reach the
    // filter.
    ASSERT_EQ(filter.seen.size(), 1u);
    EXPECT_EQ(filter.seen[0].value, 127);
}

// A filter that turns every throttle into full reverse.
class ReversingFilter : public IControlFilter {
public:
    // Channel 1 becomes -127 whatever comes in. FilterFloat passes its value on, so the reversal
    // comes from here alone.
    int FilterInt(int channel, int, int value) override { return channel == 1 ? -127 : value; }
    float FilterFloat(int, float, float value) override { return value; }
};

TEST_F(VehicleTest, TheFilterActsOnlyOnceTheMapperIsActive)
{
    // A fresh vehicle whose mapper has the filter but is not yet active.
    IEntity* entity = demo.world->CreateEntity(5);
    auto* vehicle = static_cast<IVehicle*>(entity->GetInterface(5));
    // Wheel positions are relative to the chassis centre, with axle 0 ahead at positive z. PlaceAt
    // below then carries the wheels along with the chassis.
    vehicle->GetAxle(0)->AddWheel(AsVector({-0.125f, -0.04f, 0.185f}), 0.075f);
    vehicle->GetAxle(0)->AddWheel(AsVector({0.125f, -0.04f, 0.185f}), 0.075f);
    vehicle->GetAxle(1)->AddWheel(AsVector({-0.125f, -0.04f, -0.185f}), 0.075f);
    vehicle->GetAxle(1)->AddWheel(AsVector({0.125f, -0.04f, -0.185f}), 0.075f);
    vehicle->PlaceAt(AsVector({40.0f, 0.7f, 20.0f}));
    ReversingFilter reversing;
    vehicle->GetInputMapper()->SetFilter(&reversing);
    // Frames drives only the fixture's vehicle, so this one is sent its throttle directly.
    for (int i = 0; i < 120; ++i) {
        vehicle->SetControl(1, 127);
        universe.Advance(1 / 60.f);
    }
    auto speedZ = [&] { return float(dBodyGetLinearVel(entity->GetPart(0)->body)[2]); };
    EXPECT_GT(speedZ(), 0.5f) << "forward: the filter is not yet in force";
    vehicle->GetInputMapper()->Activate();
    // Six seconds against two before, as the vehicle must first lose its forward speed. The
    // throttle sent is still 127, so only the filter can account for driving backwards.
    for (int i = 0; i < 360; ++i) {
        vehicle->SetControl(1, 127);
        universe.Advance(1 / 60.f);
    }
    EXPECT_LT(speedZ(), -0.5f) << "reversed by the filter";
}

TEST_F(VehicleTest, PlacementAndPoseMoveTheWheelsWithTheChassis)
{
    demo.vehicle->PlaceAt(AsVector({10.0f, 3.0f, 12.0f}));
    Vec3 chassis = PartPosition(demo.vehicleEntity, 0);
    Vec3 frontLeft = PartPosition(demo.vehicleEntity, 1);
    EXPECT_FLOAT_EQ(chassis.x, 10.0f);
    // The wheel keeps its offset of (-0.125, -0.04, 0.185) from the chassis: 10 - 0.125, 3 - 0.04
    // and 12 + 0.185. No frame runs in between, so gravity has no part in it.
    EXPECT_NEAR(frontLeft.x, 9.875f, 1e-6);
    EXPECT_NEAR(frontLeft.y, 2.96f, 1e-6);
    EXPECT_NEAR(frontLeft.z, 12.185f, 1e-6);

    // Upside down (half a turn about z), as the viewer's flip might leave it.
    const float pose[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 11, 4, 12, 1};
    // Gives one wheel a speed, so that the check for zero velocity below has something to find if
    // the new pose fails to clear it.
    dBodySetLinearVel(demo.vehicleEntity->GetPart(2)->body, 3, 3, 3);
    demo.vehicleEntity->SetPoseMatrix(AsMatrix(pose), 1, 0);
    EXPECT_FLOAT_EQ(PartPosition(demo.vehicleEntity, 0).x, 11.0f);
    frontLeft = PartPosition(demo.vehicleEntity, 1);
    // Half a turn about z negates the x and y offsets, which puts the wheel at 11 + 0.125 and 4 +
    // 0.04 and leaves z at 12 + 0.185.
    EXPECT_NEAR(frontLeft.x, 11.125f, 1e-6);
    EXPECT_NEAR(frontLeft.y, 4.04f, 1e-6);
    EXPECT_NEAR(frontLeft.z, 12.185f, 1e-6);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(dBodyGetLinearVel(demo.vehicleEntity->GetPart(i)->body)[0], 0.0) << i;
    // PlaceAt recorded its pose for restarts; the unrecorded flip did not replace it.
    universe.Restart();
    EXPECT_FLOAT_EQ(PartPosition(demo.vehicleEntity, 0).x, 10.0f);
    EXPECT_FLOAT_EQ(PartPosition(demo.vehicleEntity, 0).y, 3.0f);
}

TEST_F(VehicleTest, ActionNBoostsForwardAndActionMHops)
{
    demo.vehicleEntity->ActionN();
    // Read before any frame runs, so the boost must act on the velocity at once.
    EXPECT_NEAR(ForwardSpeed(), 2.0f, 0.05f);
    universe.Restart();
    Frames(240, 0, 0, 0);
    demo.vehicleEntity->ActionM();
    float highest = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1, 0, 0, 0);
        // Keeps the peak, since the vehicle may be on its way down again when the second ends.
        highest = std::max(highest, PartPosition(demo.vehicleEntity, 0).y);
    }
    // 0.62 is about the chassis's height at rest: ground 0.5, wheel radius 0.075 and the wheels'
    // 0.04 offset.
    EXPECT_GT(highest, 0.62f + 0.2f) << "off the ground";
    Frames(300, 0, 0, 0);
    EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.99f) << "lands on its wheels";
}

TEST_F(VehicleTest, BelowTheKillHeightTheVehicleStartsOver)
{
    // As if it had fallen off the edge: every part far down and still falling.
    for (int i = 0; i <= 4; ++i) {
        dBodyID body = demo.vehicleEntity->GetPart(i)->body;
        const dReal* p = dBodyGetPosition(body);
        // The same shift for every body keeps the wheels in place on the chassis. It ends near y
        // -49.9, and 30 frames at 10 per second would take it some 5 lower.
        dBodySetPosition(body, p[0] - 40, p[1] - 50.5, p[2]);
        dBodySetLinearVel(body, 0, -10, 0);
    }
    Frames(30, 0, 0, 0);
    Vec3 chassis = PartPosition(demo.vehicleEntity, 0);
    EXPECT_GT(chassis.y, 0.5f);
    // x is back at the recorded 30 instead of near -10, where the parts had been put. Five of the
    // 16 bodies belong to the vehicle, so a removed part would show in the count.
    EXPECT_NEAR(chassis.x, 30.0f, 0.01f);
    EXPECT_EQ(universe.GetBodyCount(), 16) << "nothing of the vehicle ended";
}

TEST_F(VehicleTest, APoseInsideTheGroundIsLiftedClearOfIt)
{
    // Upside down with its centre 0.2 below the ground's surface at y 0.5.
    const float pose[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 20, 0.3f, 20, 1};
    // The chassis would reach down to 0.25 and the wheels to 0.265. The checks come before any
    // frame, so the lift must happen inside this call and move all parts.
    demo.vehicleEntity->SetPoseMatrix(AsMatrix(pose), 1, 0);
    for (int i = 0; i <= 4; ++i) {
        // Still axis-aligned: the chassis reaches half its height down, a wheel its radius.
        float bottom = PartPosition(demo.vehicleEntity, i).y - (i == 0 ? 0.05f : 0.075f);
        EXPECT_GE(bottom, 0.5f - 1e-4f) << "part " << i;
    }
    Frames(120, 0, 0, 0);
    EXPECT_GT(PartPosition(demo.vehicleEntity, 0).y, 0.5f) << "it lies on the ground, not under it";
    EXPECT_NEAR(PartPosition(demo.vehicleEntity, 0).x, 20.0f, 0.5f);
}

TEST_F(VehicleTest, WheelsReportSpheresWhoseLocalZIsTheAxle)
{
    IGeometry* wheel = demo.vehicleEntity->GetPart(1)->geometry;
    EXPECT_EQ(wheel->GetType(), 3);
    EXPECT_FLOAT_EQ(wheel->GetRadius(), 0.075f);
    EXPECT_EQ(wheel->GetOwner(), demo.vehicleEntity);
    EXPECT_NE(static_cast<IEntity*>(wheel->GetOwner())->GetInterface(5), nullptr);
    float m[16];
    wheel->GetTransform(reinterpret_cast<D3DXMATRIX*>(m), 0);
    Vec3 axle = PartAxis(demo.vehicleEntity, 1, 0);
    // Elements 8 to 10 are the third row of the matrix, the geometry's local z. It is compared
    // with the wheel body's x axis; the absolute value accepts either direction, and 1 means
    // parallel.
    EXPECT_NEAR(std::fabs(m[8] * axle.x + m[9] * axle.y + m[10] * axle.z), 1.0f, 1e-4);
    IGeometry* chassis = demo.vehicleEntity->GetPart(0)->geometry;
    float size[3];
    chassis->GetBoxSize(size);
    // Box sizes are full edge lengths: the height of 0.1 is twice the 0.05 from chassis centre to
    // underside.
    EXPECT_FLOAT_EQ(size[0], 0.25f);
    EXPECT_FLOAT_EQ(size[1], 0.1f);
    EXPECT_FLOAT_EQ(size[2], 0.37f);
}

TEST_F(VehicleTest, ItPushesASmallBoxAheadOfIt)
{
    // One of the demonstration's smaller boxes, with its surface, right in front.
    SurfaceParams boxSurface{};
    boxSurface.mode = dContactBounce;
    boxSurface.mu = 10000.0;
    boxSurface.bounce = 0.5;
    ShapeDesc box{2, 0.0f, 10.0f, {0.1f, 0.1f, 0.1f}};
    auto* group = static_cast<IBodyGroup*>(demo.group->GetInterface(3));
    // The box rests on the ground, 0.55 less half its 0.1 edge being 0.5. Its near face at z 30.95
    // leaves about 0.69 to the front wheels, which reach 30 + 0.185 + 0.075.
    EntityPart* part = group->CreateBody(&box, AsVector({30.0f, 0.55f, 31.0f}), &boxSurface);
    ASSERT_NE(part, nullptr);
    Frames(60, 0, 0, 0);
    float before = float(dBodyGetPosition(part->body)[2]);
    Frames(240, 0, 127, 0);
    EXPECT_GT(dBodyGetPosition(part->body)[2] - before, 0.3) << "the box moved on ahead";
    EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.9f) << "without tipping the vehicle";
    EXPECT_EQ(universe.GetBodyCount(), 17);
}

TEST_F(VehicleTest, BadWheelsAndAxlesAreRefused)
{
    IAxle* front = demo.vehicle->GetAxle(0);
    EXPECT_EQ(demo.vehicle->GetAxle(2), nullptr);
    EXPECT_EQ(demo.vehicle->GetAxle(-1), nullptr);
    EXPECT_EQ(front->AddWheel(AsVector({0, 0, 0}), 0.0f), nullptr);
    EXPECT_EQ(front->AddWheel(AsVector({0, 0, 0}), -1.0f), nullptr);
    EXPECT_EQ(front->AddWheel(nullptr, 0.1f), nullptr);
    EXPECT_EQ(front->AddWheel(AsVector({NAN, 0, 0}), 0.1f), nullptr);
    // The axle still has just wheels 0 and 1, and the vehicle no part beyond 4, so the refused
    // calls added nothing.
    EXPECT_EQ(front->GetWheel(2), nullptr);
    EXPECT_NE(front->GetWheel(1), nullptr);
    EXPECT_EQ(demo.vehicleEntity->GetPart(5), nullptr);
}

} // namespace
