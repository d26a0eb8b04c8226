// The viewer's demonstration world on the committed heightmap, driven for ten seconds.
#include "kalvor_test_support.h"
#include "universe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kalvor_test;

namespace {

TEST(DemoWorldTest, TenSecondsOfThrottleLeaveEverythingSoundAndTheVehicleFarther)
{
    kalvor::Universe universe;
    Grid grid = HeightmapGrid();
    ASSERT_EQ(grid.width, 64);
    GridCallback ground(grid);
    RecordingFilter filter;
    DemoWorld demo = BuildDemoWorld(&universe, &ground, &filter);
    EXPECT_EQ(universe.GetBodyCount(), 16);
    EXPECT_EQ(universe.GetGeometryCount(), 16);
    universe.Start();
    universe.Restart();
    EXPECT_EQ(ground.calls, 1);
    EXPECT_EQ(universe.GetGeometryCount(), 17);

    Vec3 start = PartPosition(demo.vehicleEntity, 0);
    float lowestChassisClearance = 1e9f;
    for (int frame = 0; frame < 600; ++frame) {
        demo.vehicle->SetControl(0, 0);
        demo.vehicle->SetControl(1, 127);
        demo.vehicle->SetControl(2, 0);
        universe.Advance(1 / 60.f);
        if (frame > 150) {
            Vec3 p = PartPosition(demo.vehicleEntity, 0);
            lowestChassisClearance = std::min(lowestChassisClearance, p.y - GridHeight(grid, p.x, p.z));
        }
    }
    EXPECT_EQ(universe.GetBodyCount(), 16) << "nothing left the world";
    for (IEntity* entity : {demo.vehicleEntity, demo.group}) {
        for (int i = 0; EntityPart* part = entity->GetPart(i); ++i) {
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
    EXPECT_GT(PartAxis(demo.vehicleEntity, 0, 1).y, 0.95f) << "still on its wheels";
    EXPECT_GT(lowestChassisClearance, 0.06f) << "the chassis never scraped the ground";
    EXPECT_EQ(filter.seen.size(), 1800u) << "three control values a frame";
}

} // namespace
