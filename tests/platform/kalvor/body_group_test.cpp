// Body groups: boxes and spheres on the ground, leaving the world, placement.
#include "kalvor_test_support.h"
#include "universe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kalvor_test;

namespace {

// Exercises a body group inside a simulated world: bodies are created, stepped at a fixed 0.01 s,
// moved, and lost when they fall below a height of -50. Each test starts from one world whose
// first entity is an empty group, adds bodies through IBodyGroup and then looks at the results
// through the entity's parts, the universe's counts and ODE itself. Removal is observed by hanging
// a counter on a geometry as user data and registering a callback that receives it. A body's part
// outlives its removal, so the tests can still inspect it.
struct Removal {
    int calls = 0;
};

// The cast trusts the user data to be a Removal, so a test has to set that pointer before the body
// can fall out, and the counter must live through the run.
void CountRemoval(void* pUserData)
{
    ++static_cast<Removal*>(pUserData)->calls;
}

class BodyGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = universe.CreateWorld();
        // The group has to be the first entity made, because the next line fetches it again by
        // index 0 to reach its parts.
        group = static_cast<IBodyGroup*>(world->CreateEntity(3)->GetInterface(3));
        groupEntity = world->GetEntity(0);
        universe.Start();
    }

    // Adding a half before truncation rounds to whole steps. A float such as 0.3 is not exact, and
    // times 100 it could otherwise lose a step; here it gives 30.
    void Run(float seconds)
    {
        for (int i = 0; i < int(seconds * 100 + 0.5f); ++i)
            universe.Advance(0.01f);
    }

    kalvor::Universe universe;
    IWorld* world = nullptr;
    IEntity* groupEntity = nullptr;
    IBodyGroup* group = nullptr;
};

TEST_F(BodyGroupTest, ADroppedBoxComesToRestOnTheTerrain)
{
    Grid grid = HeightmapGrid();
    ASSERT_EQ(grid.width, 64);
    GridCallback ground(grid);
    world->SetCallback(&ground);
    universe.Restart();
    // Two boxes get a bouncing surface and the third a null one, so resting is also checked with
    // the group's own default.
    SurfaceParams bouncy{};
    bouncy.mode = dContactBounce;
    bouncy.mu = 10000.0;
    bouncy.bounce = 0.5;
    const struct {
        Vec3 at;
        float edge;
        const SurfaceParams* surface;
    } cases[] = {{{20.3f, 6.0f, 30.1f}, 0.8f, &bouncy}, {{60.7f, 6.0f, 90.2f}, 0.2f, &bouncy},
                 {{41.0f, 6.0f, 11.0f}, 0.5f, nullptr}};
    for (const auto& c : cases) {
        // Type 2 is a box; the next fields are the radius, the mass and the three edges. The mass
        // grows with the edge: 80, 20 and 50 for the three boxes.
        ShapeDesc box{2, 0.0f, 100.0f * c.edge, {c.edge, c.edge, c.edge}};
        ASSERT_NE(group->CreateBody(&box, AsVector(c.at), c.surface), nullptr);
    }
    Run(12.0f);
    // The positions after 12 s are the reference for one more second. Comparing them catches a
    // slow creep that the speed limit alone might miss.
    std::vector<Vec3> settled;
    for (int i = 0; i < 3; ++i)
        settled.push_back(PartPosition(groupEntity, i));
    Run(1.0f);
    for (int i = 0; i < 3; ++i) {
        Vec3 p = PartPosition(groupEntity, i);
        const dReal* v = dBodyGetLinearVel(groupEntity->GetPart(i)->body);
        EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.01) << "box " << i;
        EXPECT_NEAR(p.x, settled[size_t(i)].x, 0.01f);
        EXPECT_NEAR(p.y, settled[size_t(i)].y, 0.01f);
        EXPECT_NEAR(p.z, settled[size_t(i)].z, 0.01f);
        // Resting on the surface: its centre half an edge (give or take a tilt) above it.
        float half = cases[i].edge / 2;
        // The ground height is taken where the box ended up, since it may have slid or rolled away
        // from where it was dropped. For an edge of 0.8 the centre must then be between 0.36 and
        // 0.6 above it.
        float surface = GridHeight(grid, p.x, p.z);
        EXPECT_GT(p.y, surface + half * 0.9f) << "box " << i << " sank";
        EXPECT_LT(p.y, surface + half * 1.5f) << "box " << i << " floats";
    }
}

TEST_F(BodyGroupTest, ABodyBelowTheKillHeightEndsOnceAndTheCountsDrop)
{
    ShapeDesc box{2, 0.0f, 1.0f, {0.5f, 0.5f, 0.5f}};
    ShapeDesc ball{3, 0.25f, 1.0f, {0, 0, 0}};
    EntityPart* falling = group->CreateBody(&box, AsVector({0, 10, 0}), nullptr);
    EntityPart* staying = group->CreateBody(&ball, AsVector({5, 10, 0}), nullptr);
    ASSERT_NE(falling, nullptr);
    ASSERT_NE(staying, nullptr);
    Removal fallingRemoval, stayingRemoval;
    falling->geometry->SetUserData(&fallingRemoval);
    falling->geometry->SetRemovalCallback(CountRemoval);
    staying->geometry->SetUserData(&stayingRemoval);
    staying->geometry->SetRemovalCallback(CountRemoval);
    EXPECT_EQ(universe.GetBodyCount(), 2);
    EXPECT_EQ(universe.GetGeometryCount(), 2);

    // At a speed of 5 the body moves 0.05 per step, so the first step carries it past -50. The
    // other four steps already show that the callback is not repeated.
    dBodySetPosition(falling->body, 0, -49.99, 0);
    dBodySetLinearVel(falling->body, 0, -5, 0);
    Run(0.05f);
    EXPECT_EQ(fallingRemoval.calls, 1);
    EXPECT_EQ(stayingRemoval.calls, 0);
    // The part itself stays but loses both pointers, so code that walks a group's parts must
    // expect null bodies and geometries.
    EXPECT_EQ(falling->body, nullptr);
    EXPECT_EQ(falling->geometry, nullptr);
    EXPECT_EQ(universe.GetBodyCount(), 1);
    EXPECT_EQ(universe.GetGeometryCount(), 1);
    ASSERT_EQ(world->GetGeometryCount(), 1);
    EXPECT_EQ(world->GetGeometry(0), staying->geometry);

    // Later steps and a restart neither call it again nor bring the body back.
    Run(0.5f);
    universe.Restart();
    Run(0.5f);
    EXPECT_EQ(fallingRemoval.calls, 1);
    EXPECT_EQ(universe.GetBodyCount(), 1);
    EXPECT_EQ(groupEntity->GetPart(0), falling) << "parts keep their places";
}

// A removal callback that builds more bodies while the library is ending one.
struct Refill {
    IWorld* world;
    IBodyGroup* group;
    int calls = 0;
};

// Twenty balls lengthen the list of the group whose body is just ending, and two new entities
// lengthen the world's list. A removal loop that kept pointers or iterators into either list
// across this call could be left with invalid ones.
void RefillOnRemoval(void* pUserData)
{
    auto* refill = static_cast<Refill*>(pUserData);
    ++refill->calls;
    ShapeDesc ball{3, 0.1f, 1.0f, {0, 0, 0}};
    for (int i = 0; i < 20; ++i)
        refill->group->CreateBody(&ball, AsVector({float(i), 5.0f, 0.0f}), nullptr);
    refill->world->CreateEntity(3);
    refill->world->CreateEntity(5);
}

TEST_F(BodyGroupTest, ARemovalCallbackMayCreateBodiesAndEntities)
{
    ShapeDesc box{2, 0.0f, 1.0f, {0.5f, 0.5f, 0.5f}};
    Refill refill{world, group};
    // Starting at rest 0.01 above the limit, the box needs only a few steps of gravity to cross
    // it, well within the ten steps run below.
    EntityPart* part = group->CreateBody(&box, AsVector({0, -49.99f, 0}), nullptr);
    part->geometry->SetUserData(&refill);
    part->geometry->SetRemovalCallback(RefillOnRemoval);
    // Neither the ending body nor its group comes last in its list.
    group->CreateBody(&box, AsVector({0, 20, 0}), nullptr);
    world->CreateEntity(3);
    Run(0.1f);
    EXPECT_EQ(refill.calls, 1);
    EXPECT_EQ(universe.GetBodyCount(), 1 + 20 + 1) << "the other box, twenty balls, a chassis";
    // The fixture's group and the one added above make two entities, and the callback adds two
    // more.
    EXPECT_EQ(world->GetEntityCount(), 4);
}

TEST_F(BodyGroupTest, BodiesWithoutGroundFallOutOfTheWorld)
{
    ShapeDesc ball{3, 0.25f, 1.0f, {0, 0, 0}};
    Removal removal;
    EntityPart* part = group->CreateBody(&ball, AsVector({0, 0, 0}), nullptr);
    part->geometry->SetUserData(&removal);
    part->geometry->SetRemovalCallback(CountRemoval);
    // Standard gravity takes a body from 0 to -50 in a little over 3 s.
    Run(3.0f);
    EXPECT_EQ(removal.calls, 0);
    Run(0.3f);
    EXPECT_EQ(removal.calls, 1);
    EXPECT_EQ(universe.GetBodyCount(), 0);
}

TEST_F(BodyGroupTest, CreateBodyRejectsUnusableShapes)
{
    // Each case spoils what its own type needs. The sphere without a radius has valid edges, which
    // must not save it, while spheres with zero edges are accepted in other tests.
    const struct {
        const char* name;
        ShapeDesc shape;
    } cases[] = {
        {"unknown type", {7, 1.0f, 1.0f, {1, 1, 1}}},
        {"zero mass", {2, 0.0f, 0.0f, {1, 1, 1}}},
        {"negative mass", {3, 1.0f, -1.0f, {0, 0, 0}}},
        {"flat box", {2, 0.0f, 1.0f, {1, 0, 1}}},
        {"negative box edge", {2, 0.0f, 1.0f, {1, 1, -1}}},
        {"sphere without radius", {3, 0.0f, 1.0f, {1, 1, 1}}},
        {"non-finite radius", {3, NAN, 1.0f, {0, 0, 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(group->CreateBody(&c.shape, AsVector({0, 0, 0}), nullptr), nullptr) << c.name;
    ShapeDesc good{2, 0.0f, 1.0f, {1, 1, 1}};
    EXPECT_EQ(group->CreateBody(nullptr, AsVector({0, 0, 0}), nullptr), nullptr);
    EXPECT_EQ(group->CreateBody(&good, nullptr, nullptr), nullptr);
    EXPECT_EQ(group->CreateBody(&good, AsVector({0, INFINITY, 0}), nullptr), nullptr);
    // A rejected call must leave neither a body nor a geometry behind, whichever check refused it.
    EXPECT_EQ(universe.GetBodyCount(), 0);
    EXPECT_EQ(universe.GetGeometryCount(), 0);
}

TEST_F(BodyGroupTest, GeometriesReportTheirShapeAndPose)
{
    ShapeDesc box{2, 0.0f, 3.0f, {0.4f, 0.2f, 0.1f}};
    ShapeDesc ball{3, 0.25f, 3.0f, {0, 0, 0}};
    EntityPart* b = group->CreateBody(&box, AsVector({1, 2, 3}), nullptr);
    EntityPart* s = group->CreateBody(&ball, AsVector({4, 5, 6}), nullptr);
    EXPECT_EQ(b->geometry->GetType(), 2);
    EXPECT_EQ(s->geometry->GetType(), 3);
    EXPECT_EQ(b->geometry->GetOwner(), groupEntity);
    EXPECT_EQ(b->entity, groupEntity);
    EXPECT_EQ(s->index, 1);
    float size[3];
    b->geometry->GetBoxSize(size);
    EXPECT_FLOAT_EQ(size[0], 0.4f);
    EXPECT_FLOAT_EQ(size[1], 0.2f);
    EXPECT_FLOAT_EQ(size[2], 0.1f);
    // Asking a shape for a dimension it does not have yields zero: a ball reports no edges, and a
    // box no radius.
    s->geometry->GetBoxSize(size);
    EXPECT_EQ(size[0] + size[1] + size[2], 0.0f);
    EXPECT_FLOAT_EQ(s->geometry->GetRadius(), 0.25f);
    EXPECT_EQ(b->geometry->GetRadius(), 0.0f);
    dMass m;
    dBodyGetMass(b->body, &m);
    EXPECT_NEAR(m.mass, 3.0, 1e-9);

    // A quarter turn about z: ODE's rotation rows appear transposed in the row-vector matrix.
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, M_PI / 2);
    dBodySetRotation(b->body, r);
    float m16[16];
    b->geometry->GetTransform(reinterpret_cast<D3DXMATRIX*>(m16), 0);
    // The turn takes x to +y, so the first row is (0, 1, 0) and the second (-1, 0, 0). The
    // position (1, 2, 3) fills elements 12 to 14, where a row-vector matrix keeps its translation.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m16[i], expected[i], 1e-6) << "element " << i;
    // With 1 as the second argument the translation is left out while the rotation stays.
    b->geometry->GetTransform(reinterpret_cast<D3DXMATRIX*>(m16), 1);
    EXPECT_EQ(m16[12] + m16[13] + m16[14], 0.0f);
    EXPECT_NEAR(m16[1], 1.0f, 1e-6);
}

TEST_F(BodyGroupTest, SetPoseMatrixMovesTheGroupRigidlyAndCanRecordTheStart)
{
    ShapeDesc box{2, 0.0f, 1.0f, {1, 1, 1}};
    group->CreateBody(&box, AsVector({0, 0, 0}), nullptr);
    group->CreateBody(&box, AsVector({2, 0, 0}), nullptr);
    // This velocity is there to be lost: the pose change below has to bring the body to rest.
    dBodySetLinearVel(groupEntity->GetPart(1)->body, 1, 2, 3);
    // Half a turn about y, moved to (10, 5, 0); rotation rows scaled, to be orthonormalised.
    const float pose[16] = {-2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, 10, 5, 0, 1};
    groupEntity->SetPoseMatrix(AsMatrix(pose), 1, 0);
    Vec3 first = PartPosition(groupEntity, 0), second = PartPosition(groupEntity, 1);
    EXPECT_NEAR(first.x, 10, 1e-6);
    EXPECT_NEAR(first.y, 5, 1e-6);
    // Half a turn takes the offset (2, 0, 0) to (-2, 0, 0), and adding 10 gives 8. If the scale of
    // 2 in the rows were kept, the result would be 6.
    EXPECT_NEAR(second.x, 8, 1e-6) << "the second box turned with the first";
    EXPECT_NEAR(second.z, 0, 1e-6);
    EXPECT_EQ(dBodyGetLinearVel(groupEntity->GetPart(1)->body)[2], 0.0);
    // Not recorded: a restart returns to the creation poses.
    universe.Restart();
    EXPECT_NEAR(PartPosition(groupEntity, 1).x, 2, 1e-6);
    // The last argument is now 1, which makes this pose the start that the following restart
    // returns to.
    groupEntity->SetPoseMatrix(AsMatrix(pose), 1, 1);
    Run(0.5f);
    universe.Restart();
    EXPECT_NEAR(PartPosition(groupEntity, 1).x, 8, 1e-6);
    EXPECT_NEAR(PartPosition(groupEntity, 1).y, 5, 1e-6);

    // Rows of zero length have no direction to normalise, so no rotation can be built from them
    // and the bodies must stay where they are.
    const float degenerate[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    groupEntity->SetPoseMatrix(AsMatrix(degenerate), 1, 0);
    EXPECT_NEAR(PartPosition(groupEntity, 1).x, 8, 1e-6) << "a degenerate pose is ignored";
    groupEntity->SetPoseMatrix(nullptr, 1, 0);
}

} // namespace
