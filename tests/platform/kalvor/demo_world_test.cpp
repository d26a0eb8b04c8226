// The viewer's demonstration world on the committed heightmap, driven for ten seconds.
#include "kalvor_test_support.h"
#include "universe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kalvor_test;

namespace {

// Locals are destroyed in reverse order, so the filter and the ground callback go before the
// universe. The universe must therefore call neither of them while it ends.
TEST(DemoWorldTest, TenSecondsOfThrottleLeaveEverythingSoundAndTheVehicleFarther)
{
    kalvor::Universe universe;
    Grid grid = HeightmapGrid();
    // HeightmapGrid answers a grid of width 0 when the file is missing or too short. Stopping here
    // keeps that from showing up later as a driving failure.
    ASSERT_EQ(grid.width, 64);
    GridCallback ground(grid);
    RecordingFilter filter;
    DemoWorld demo = BuildDemoWorld(&universe, &ground, &filter);
    // The vehicle has a chassis and four wheels, and the group has ten boxes and a sphere: 5 + 10
    // + 1 = 16.
    EXPECT_EQ(universe.GetBodyCount(), 16);
    EXPECT_EQ(universe.GetGeometryCount(), 16);
    universe.Start();
    universe.Restart();
    // The ground is asked for by Restart, not by Start or SetCallback. It adds one geometry but no
    // body, hence 17 geometries over 16 bodies.
    EXPECT_EQ(ground.calls, 1);
    EXPECT_EQ(universe.GetGeometryCount(), 17);

    Vec3 start = PartPosition(demo.vehicleEntity, 0);
    float lowestChassisClearance = 1e9f;
    for (int frame = 0; frame < 600; ++frame) {
        demo.vehicle->SetControl(0, 0);
        demo.vehicle->SetControl(1, 127);
        demo.vehicle->SetControl(2, 0);
        universe.Advance(1 / 60.f);
        // Sampling begins at frame 151, about 2.5 seconds in, so the landing from the start height
        // does not count toward the lowest clearance.
        if (frame > 150) {
            Vec3 p = PartPosition(demo.vehicleEntity, 0);
            lowestChassisClearance = std::min(lowestChassisClearance, p.y - GridHeight(grid, p.x, p.z));
        }
    }
    EXPECT_EQ(universe.GetBodyCount(), 16) << "nothing left the world";
    for (IEntity* entity : {demo.vehicleEntity, demo.group}) {
        for (int i = 0; EntityPart* part = entity->GetPart(i); ++i) {
            // A part that has left the world has a null body, and the ODE calls below need a live
            // one.
            ASSERT_NE(part->body, nullptr);
            const dReal* p = dBodyGetPosition(part->body);
            const dReal* q = dBodyGetQuaternion(part->body);
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(std::isfinite(p[k]) && std::isfinite(q[k])) << "part " << i;
            float surface = GridHeight(grid, float(p[0]), float(p[2]));
            EXPECT_GT(p[1], surface) << "part " << i << " fell through the terrain";
        }
    }
    Vec3 end = PartPosition(demo.vehicleEntity, 0);
    float dz = end.z - start.z;
    EXPECT_GT(dz, 15.0f) << "it drove up the start area";
    EXPECT_GT(GridHeight(grid, end.x, end.z), GridHeight(grid, start.x, start.z) + 0.3f)
        << "it climbed";
    // The y component of the chassis's own y axis is the cosine of its tilt, so 0.95 allows about
    // 18 degrees.
    EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.95f) << "still on its wheels";
    EXPECT_GT(lowestChassisClearance, 0.06f) << "the chassis never scraped the ground";
    // 600 frames with three SetControl calls each make 1800. The fixed steps run at another rate,
    // about 1000 in ten seconds, so filtering once a step would give a different count.
    EXPECT_EQ(filter.seen.size(), 1800u) << "three control values a frame";
}

} // namespace

namespace {

// The viewer's W-key flip: rotation about x by half the angle, then about y by the angle, in
// the row-vector convention, placed 0.25 along x from the chassis.
void Flip(IEntity* vehicle, float angle)
{
    float cx = std::cos(angle * 0.5f), sx = std::sin(angle * 0.5f);
    float cy = std::cos(angle), sy = std::sin(angle);
    const float rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
    const float ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    // Starts at zero because the loops below add products into it. With row vectors rx * ry turns
    // about x first, and the translation goes into the fourth row, elements 12 to 14.
    float m[16] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i * 4 + j] += rx[i][k] * ry[k][j];
    const dReal* p = dBodyGetPosition(vehicle->GetPart(0)->body);
    m[12] = float(p[0]) + 0.25f;
    m[13] = float(p[1]);
    m[14] = float(p[2]);
    m[15] = 1;
    vehicle->SetPoseMatrix(AsMatrix(m), 1, 0);
}

TEST(DemoWorldTest, AMinuteOfRandomDrivingFlipsAndActionsStaysSound)
{
    Grid grid = HeightmapGrid();
    ASSERT_EQ(grid.width, 64);
    // seed is a copy of the list element and serves as the generator's state, so each of the three
    // runs replays its own fixed sequence.
    for (unsigned seed : {1u, 5u, 8u}) {
        kalvor::Universe universe;
        GridCallback ground(grid);
        DemoWorld demo = BuildDemoWorld(&universe, &ground, nullptr);
        universe.Start();
        universe.Restart();
        // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat after
        // short periods, so the shift drops eight of them before callers take small remainders.
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        int steering = 0, throttle = 0, brake = 0;
        float flipAngle = 0, deepest = 0, fastest = 0;
        for (int frame = 0; frame < 3600; ++frame) {
            // The driver decides anew each half second: steering is -127, 0 or 127, throttle is
            // forward three times in four, and the brake is on one time in six. The order of the
            // draws is part of the sequence, so moving one changes the whole run.
            if (frame % 30 == 0) {
                steering = int(next() % 3) * 127 - 127;
                throttle = next() % 4 ? 127 : -127;
                brake = next() % 6 == 0 ? 127 : 0;
            }
            // One draw a frame gives each action about nine turns in 3600 frames.
            switch (next() % 400) {
            case 0: demo.vehicleEntity->ActionM(); break;
            case 1: demo.vehicleEntity->ActionN(); break;
            // The angle grows by an eighth of pi with each flip and is kept between flips, so
            // successive flips land the vehicle in different attitudes.
            case 2: Flip(demo.vehicleEntity, flipAngle += 0.39269908f); break;
            default: break;
            }
            demo.vehicle->SetControl(2, brake);
            demo.vehicle->SetControl(0, steering);
            demo.vehicle->SetControl(1, throttle);
            universe.Advance(1 / 60.f);
            for (int i = 0; i <= 4; ++i) {
                dBodyID body = demo.vehicleEntity->GetPart(i)->body;
                const dReal* p = dBodyGetPosition(body);
                const dReal* v = dBodyGetLinearVel(body);
                float speed = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
                // std::max(fastest, NaN) keeps the old value, because comparisons with NaN are
                // false. A broken state would vanish from the two maxima, so it has to be caught
                // before them.
                ASSERT_TRUE(std::isfinite(speed) && std::isfinite(p[1])) << "seed " << seed << " frame " << frame;
                fastest = std::max(fastest, speed);
                // Over the terrain (not past its edge, where it may fall and start over).
                if (p[0] > 0.5 && p[0] < 125.5 && p[2] > 0.5 && p[2] < 125.5)
                    deepest = std::max(deepest, GridHeight(grid, float(p[0]), float(p[2])) - float(p[1]));
            }
        }
        // deepest starts at 0 and grows only when a part's centre is below the surface, so one bad
        // frame anywhere in the minute is enough to fail.
        EXPECT_LE(deepest, 0.0f) << "seed " << seed << ": a part of the vehicle went under the terrain";
        // Falling 50 m off the edge at the vehicle's gravity is the fastest it can honestly go.
        EXPECT_LT(fastest, 25.0f) << "seed " << seed;
    }
}

} // namespace
