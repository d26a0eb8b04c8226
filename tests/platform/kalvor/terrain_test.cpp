// The ground: triangle-mesh data as the callback fills it, and what a restart does with it.
#include "kalvor_test_support.h"
#include "trimesh.h"
#include "universe.h"

#include <gtest/gtest.h>

using namespace kalvor_test;

namespace {

// Allocate, fill, set both counts, then Build is the order GridCallback uses too. Allocate answers
// 0 when it succeeds, while Build answers 1, so the two are checked in opposite senses. An empty
// index array can be allocated but does not build, and a count of 300 with room for 3 still builds
// the one triangle.
TEST(TriMeshDataTest, BuildAcceptsOnlyWholeTrianglesOverItsVertices)
{
    const struct {
        const char* name;
        int vertices, indices;
        std::vector<int32_t> fill;
        int usedIndices;
        int built;
    } cases[] = {
        {"one triangle", 3, 3, {0, 1, 2}, 3, 1},
        {"index past the vertices", 3, 3, {0, 1, 3}, 3, 0},
        {"negative index", 3, 3, {0, -1, 2}, 3, 0},
        {"not whole triangles", 4, 4, {0, 1, 2, 3}, 4, 0},
        {"no triangles", 3, 0, {}, 0, 0},
        {"count clamped to the room", 3, 3, {0, 1, 2}, 300, 1},
    };
    for (const auto& c : cases) {
        kalvor::TriMesh mesh(0, 0, 0.0f);
        ITriMeshData* data = mesh.GetData();
        ASSERT_EQ(data->Allocate(c.vertices, c.indices), 0) << c.name;
        float* v = data->GetVertexArray();
        // Puts the points in the plane y = 0, at (0, 0, 2), (3, 0, 5) and (6, 0, 8) for three
        // vertices. They lie on one line, so the triangle has no area and Build accepts it all the
        // same; the cases differ only in counts and indices.
        for (int i = 0; i < c.vertices * 3; ++i)
            v[i] = float(i % 3 == 1 ? 0 : i);
        for (size_t i = 0; i < c.fill.size(); ++i)
            data->GetIndexArray()[i] = c.fill[i];
        data->SetIndexCount(c.usedIndices);
        data->SetVertexCount(c.vertices);
        EXPECT_EQ(data->Build(), c.built) << c.name;
        // Status 0 has to mean a built mesh and nothing else, since it can be read without knowing
        // what Build answered.
        EXPECT_EQ(data->GetStatus() == 0, c.built == 1) << c.name;
    }
}

TEST(TriMeshDataTest, AllocateRefusesImpossibleSizes)
{
    // Three coordinates for 2^30 vertices exceed a 32-bit int, and 2^30 indices of four bytes take
    // 2^32 bytes, so the limits have to be tested before any multiplication can wrap.
    const int sizes[][2] = {{-1, 3}, {3, -3}, {1 << 30, 3}, {3, 1 << 30}};
    for (const auto& s : sizes) {
        kalvor::TriMesh mesh(0, 0, 0.0f);
        EXPECT_NE(mesh.GetData()->Allocate(s[0], s[1]), 0);
        EXPECT_NE(mesh.GetData()->GetStatus(), 0);
        // A refused Allocate leaves the mesh unbuildable, so a caller that ignores its result
        // still gets 0 here.
        EXPECT_EQ(mesh.GetData()->Build(), 0);
    }
}

// One world with a single ball and no ground. A test sets its callback and then calls Restart,
// which fetches the ground and puts the ball back at its start.
class GroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = universe.CreateWorld();
        auto* group = static_cast<IBodyGroup*>(world->CreateEntity(3)->GetInterface(3));
        // Type 3 is a sphere, here of radius 0.25. Its start at (10, 2, 10) lies over even the
        // 8-wide grid, which spans 0 to 14.
        ShapeDesc ball{3, 0.25f, 1.0f, {0, 0, 0}};
        ballPart = group->CreateBody(&ball, AsVector({10, 2, 10}), nullptr);
        universe.Start();
    }

    // Each call advances by exactly one fixed step. A ball that has left the world has no body,
    // and -1000 stands for that, far from any resting height.
    float BallHeightAfter(float seconds)
    {
        for (int i = 0; i < int(seconds * 100); ++i)
            universe.Advance(0.01f);
        return ballPart->body ? float(dBodyGetPosition(ballPart->body)[1]) : -1000.0f;
    }

    // The fixture outlives the locals of a test, so a callback is already destroyed when this
    // universe ends.
    kalvor::Universe universe;
    IWorld* world = nullptr;
    EntityPart* ballPart = nullptr;
};

TEST_F(GroundTest, TheMeshFromTheCallbackCarriesBodies)
{
    GridCallback ground(FlatGrid(16, 1.0f));
    world->SetCallback(&ground);
    universe.Restart();
    // The ball is geometry 0 and the ground, added by the restart, is geometry 1. It belongs to no
    // entity, hence the null owner.
    ASSERT_EQ(world->GetGeometryCount(), 2);
    EXPECT_EQ(world->GetGeometry(1)->GetType(), 4);
    EXPECT_EQ(world->GetGeometry(1)->GetOwner(), nullptr);
    // Ground at 1.0 plus the radius of 0.25.
    EXPECT_NEAR(BallHeightAfter(3.0f), 1.25f, 0.01f);
}

TEST_F(GroundTest, ACallbackThatAnswersZeroLeavesTheWorldWithoutGround)
{
    GridCallback ground(FlatGrid(16, 1.0f));
    world->SetCallback(&ground);
    universe.Restart();
    // The first restart has to succeed, or there would be no earlier ground whose removal could be
    // seen.
    ground.refuse = true;
    universe.Restart();
    EXPECT_EQ(ground.calls, 2);
    EXPECT_EQ(world->GetGeometryCount(), 1) << "the earlier ground is gone too";
    EXPECT_EQ(BallHeightAfter(4.0f), -1000.0f) << "the ball fell out of the world";
}

TEST_F(GroundTest, ARestartReplacesTheGround)
{
    GridCallback low(FlatGrid(16, 0.0f));
    GridCallback high(FlatGrid(16, 1.5f));
    world->SetCallback(&low);
    universe.Restart();
    EXPECT_NEAR(BallHeightAfter(2.0f), 0.25f, 0.01f);
    world->SetCallback(&high);
    // The restart also lifts the ball back to y = 2. Left at 0.25 it would lie beneath the new
    // surface at 1.5 instead of coming to rest at 1.75.
    universe.Restart();
    EXPECT_EQ(world->GetGeometryCount(), 2);
    EXPECT_EQ(universe.GetGeometryCount(), 2);
    EXPECT_NEAR(BallHeightAfter(2.0f), 1.75f, 0.01f) << "it rests on the new ground only";
}

// A callback that makes a mesh and fills it wrongly.
class BrokenMeshCallback : public IWorldCallback {
public:
    int BuildTerrainMesh(TriMeshRequest* request) override
    {
        request->mesh = request->factory->CreateTriMesh(0, 0, 0, 3.0f);
        ITriMeshData* data = request->mesh->GetData();
        data->Allocate(3, 3);
        int32_t* indices = data->GetIndexArray();
        indices[0] = 0;
        indices[1] = 1;
        indices[2] = 7;
        data->SetIndexCount(3);
        data->SetVertexCount(3);
        // The index 7 has no vertex among the three, so this fails and the result is dropped. The
        // world has to look at the mesh's own state instead of trusting the answer.
        data->Build();
        return 1; // claims success regardless
    }
};

TEST_F(GroundTest, AMeshThatFailedToBuildIsNotUsed)
{
    BrokenMeshCallback broken;
    world->SetCallback(&broken);
    universe.Restart();
    EXPECT_EQ(world->GetGeometryCount(), 1);
}

TEST_F(GroundTest, TheGroundsRemovalCallbackRunsWhenItIsReplaced)
{
    GridCallback ground(FlatGrid(8, 0.0f));
    world->SetCallback(&ground);
    universe.Restart();
    // Static, so that the lambda can use it without a capture. Only a lambda without captures
    // converts to a plain function pointer.
    static int s_removed = 0;
    world->GetGeometry(1)->SetRemovalCallback([](void* data) { s_removed += *static_cast<int*>(data); });
    int weight = 1;
    world->GetGeometry(1)->SetUserData(&weight);
    // The callback adds the user data's value, so a total of 1 shows one call with the right
    // pointer. The new ground has no callback set, so nothing uses weight after the test returns.
    universe.Restart();
    EXPECT_EQ(s_removed, 1);
}

} // namespace
