// The application object without a device: the ordering rule of the start-up check, the
// device check, the terrain callback, the objects made per geometry (once, also after a
// device change) and their removal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "CameraDialogBridge.h"
#include "DemoWorld.h"
#include "PhysicsViewerApp.h"
#include "SortProbe.h"

namespace {

TEST(SortProbe, FarthestFirstAndNeverEqual)
{
    const float reference[3] = {0, 0, 3};
    std::vector<CSortProbe> probes = {{0, 0, 2}, {0, 0, 0}, {0, 0, 3}, {0, 0, 1}, {0, 0, 5}};
    std::vector<CSortProbe*> order;
    for (CSortProbe& probe : probes) {
        probe.UpdateDistance(reference);
        order.push_back(&probe);
    }
    EXPECT_FLOAT_EQ(probes[1].m_fDistanceSq, 9.0f);
    qsort(order.data(), order.size(), sizeof(CSortProbe*), CompareFarthestFirst);
    EXPECT_EQ(order[0]->m_fZ, 0.0f);
    EXPECT_EQ(order[3]->m_fZ, 2.0f);
    EXPECT_EQ(order[4]->m_fZ, 3.0f);

    // The bias counts in the key; equal keys give -1 both ways.
    CSortProbe a(0, 0, 0), b(0, 0, 0);
    CSortProbe* pa = &a;
    CSortProbe* pb = &b;
    EXPECT_EQ(CompareFarthestFirst(&pa, &pb), -1);
    EXPECT_EQ(CompareFarthestFirst(&pb, &pa), -1);
    b.m_fBias = 1.0f;
    EXPECT_EQ(CompareFarthestFirst(&pa, &pb), 1);
}

struct CapsCase {
    DWORD behavior;
    DWORD shaderVersion;
    DWORD vertexCaps;
    HRESULT expected;
};

class ViewerAppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pApp = new CPhysicsViewerApp;
        g_pApp = s_pApp;
        IWorld* pWorld = CreateDemoWorld(s_pApp);
        ASSERT_NE(pWorld, nullptr);
        CreateVehicle(pWorld);
        pWorld->Prepare();
        CreateDemoBodies(pWorld);
    }
    static void TearDownTestSuite()
    {
        g_pApp = NULL;
        delete s_pApp;
        s_pApp = NULL;
    }
    static CPhysicsViewerApp* s_pApp;
};

CPhysicsViewerApp* ViewerAppTest::s_pApp = NULL;

TEST_F(ViewerAppTest, DeviceCheckRejectsHardwareProcessingWithoutShadersOrPositionalLights)
{
    const DWORD v10 = D3DVS_VERSION(1, 0), v00 = D3DVS_VERSION(0, 0);
    const CapsCase cases[] = {
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING, v00, 0, S_OK},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, v00, D3DVTXPCAPS_POSITIONALLIGHTS, E_FAIL},
        {D3DCREATE_MIXED_VERTEXPROCESSING, v00, D3DVTXPCAPS_POSITIONALLIGHTS, E_FAIL},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, v00, D3DVTXPCAPS_POSITIONALLIGHTS, E_FAIL},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, v10, 0, E_FAIL},
        {D3DCREATE_HARDWARE_VERTEXPROCESSING, v10, D3DVTXPCAPS_POSITIONALLIGHTS, S_OK},
        {D3DCREATE_MIXED_VERTEXPROCESSING, v10, D3DVTXPCAPS_POSITIONALLIGHTS, S_OK},
    };
    for (const CapsCase& c : cases) {
        D3DCAPS8 caps = {};
        caps.VertexShaderVersion = c.shaderVersion;
        caps.VertexProcessingCaps = c.vertexCaps;
        EXPECT_EQ(s_pApp->ValidateDeviceCaps(&caps, c.behavior, D3DFMT_X8R8G8B8), c.expected)
            << std::hex << c.behavior << " " << c.shaderVersion << " " << c.vertexCaps;
    }
}

// A mesh factory that records what it was asked and fails on request.
class FakeMeshData : public ITriMeshData {
public:
    int Allocate(int nVertices, int nIndices) override
    {
        vertices.assign(size_t(nVertices) * 3, 0.0f);
        indices.assign(size_t(nIndices), -1);
        return 0;
    }
    int32_t* GetIndexArray() override { return indices.data(); }
    float* GetVertexArray() override { return vertices.data(); }
    void SetIndexCount(int n) override { indexCount = n; }
    void SetVertexCount(int n) override { vertexCount = n; }
    int GetStatus() override { return status; }
    int Build() override { return ++builds; }
    std::vector<float> vertices;
    std::vector<int32_t> indices;
    int indexCount = -1, vertexCount = -1, status = 0, builds = 0;
};

class FakeMesh : public ITriMesh, public ITriMeshFactory {
public:
    ITriMeshData* GetData() override { return &data; }
    ITriMesh* CreateTriMesh(uint32_t, uint32_t, uint32_t, float fTag) override
    {
        tag = fTag;
        ++made;
        return this;
    }
    FakeMeshData data;
    float tag = -1;
    int made = 0;
};

TEST_F(ViewerAppTest, ObjectsPerGeometryAreMadeOnceAlsoAfterADeviceChangeAndTheTerrainBecomesTheMesh)
{
    // Before the device resources there is no terrain: nothing is made, the request stays.
    FakeMesh early;
    ITriMesh* const sentinel = reinterpret_cast<ITriMesh*>(&early.data);
    TriMeshRequest request = {NULL, &early, sentinel};
    EXPECT_EQ(s_pApp->BuildTerrainMesh(&request), 0);
    EXPECT_EQ(request.mesh, sentinel);
    EXPECT_EQ(early.made, 0);

    // Ten boxes, the sphere, the chassis and four wheels, and the terrain; twice, as after a
    // device change, without doubling anything.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s_pApp->CreateDeviceResources();
        ASSERT_NE(s_pApp->m_pTerrain, nullptr);
        int terrains = 0;
        for (CSceneObject* pObject : s_pApp->m_objects.m_Objects)
            terrains += dynamic_cast<CTerrain*>(pObject) != NULL;
        EXPECT_EQ(terrains, 1);
        EXPECT_EQ(s_pApp->m_objects.m_Objects.size(), 17u);
        EXPECT_EQ(s_pApp->m_objects.m_Objects.front(), s_pApp->m_pTerrain);
        EXPECT_EQ(s_pApp->m_objects.m_nCount, 17u);
        for (CSceneObject* pObject : s_pApp->m_objects.m_Objects) {
            if (pObject != s_pApp->m_pTerrain) {
                EXPECT_NE(pObject->m_pGeometry, nullptr);
            }
        }
    }
    EXPECT_EQ(g_pSceneMatrix, &s_pApp->m_matScene);
    EXPECT_EQ(g_pLineWorldMatrix, &s_pApp->m_matScene);

    // The terrain's grid, indices widened.
    CTerrain* pTerrain = s_pApp->m_pTerrain;
    ASSERT_GT(pTerrain->m_nVertexCount, 0) << "the heightmap beside the test program was not read";
    FakeMesh mesh;
    request = {NULL, &mesh, NULL};
    EXPECT_EQ(s_pApp->BuildTerrainMesh(&request), 1);
    EXPECT_EQ(request.mesh, &mesh);
    EXPECT_GE(mesh.tag, 0.0f);
    EXPECT_LE(mesh.tag, 4.0f);
    EXPECT_EQ(mesh.tag, float(int(mesh.tag)));
    EXPECT_EQ(mesh.data.vertexCount, pTerrain->m_nVertexCount);
    EXPECT_EQ(mesh.data.indexCount, pTerrain->m_nIndexCount);
    const int last = pTerrain->m_nVertexCount - 1;
    EXPECT_EQ(mesh.data.vertices[size_t(last) * 3 + 1], pTerrain->GetVertices()[last].y);
    for (int i = 0; i < pTerrain->m_nIndexCount; ++i)
        ASSERT_EQ(mesh.data.indices[size_t(i)], int32_t(pTerrain->GetIndices()[i])) << i;

    // A mesh that reports a failure is handed back with its status, nothing filled.
    FakeMesh failing;
    failing.data.status = 7;
    request = {NULL, &failing, NULL};
    EXPECT_EQ(s_pApp->BuildTerrainMesh(&request), 7);
    EXPECT_TRUE(failing.data.vertices.empty());

    // An ended geometry's object leaves the list.
    CSceneObject* pEnded = s_pApp->m_objects.m_Objects.back();
    RemoveSceneObject(pEnded);
    EXPECT_EQ(s_pApp->m_objects.m_Objects.size(), 16u);
    for (CSceneObject* pObject : s_pApp->m_objects.m_Objects)
        EXPECT_NE(pObject, pEnded);
}

// The shell's frame time, which the frame update reads.
struct FrameDeltaPeek : CPhysicsViewerApp {
    static float CShellApp::*Member() { return &FrameDeltaPeek::m_frameDelta; }
};

TEST_F(ViewerAppTest, TheMillisecondClockKeepsWholeStepsAfterHoursOfRunning)
{
    struct Case {
        int start;  // g_nSimTimeMs before the frame
        float frameDelta;
        int step;  // whole milliseconds added by the frame
    };
    // About 75 and 37 hours in, a float sum can no longer hold the fraction: the clock would
    // jump by 32 or stand still.
    const Case cases[] = {
        {0, 1.0f / 60.0f, 16},
        {1 << 28, 1.0f / 60.0f, 16},
        {1 << 27, 1.0f / 144.0f, 6},
    };
    const int saved = g_nSimTimeMs;
    for (const Case& c : cases) {
        g_nSimTimeMs = c.start;
        s_pApp->*FrameDeltaPeek::Member() = c.frameDelta;
        EXPECT_EQ(s_pApp->UpdateScene(), S_OK);
        EXPECT_EQ(g_nSimTimeMs - c.start, c.step) << c.start << " + " << c.frameDelta;
    }
    g_nSimTimeMs = saved;
}

TEST_F(ViewerAppTest, WithoutTheDialogTheCameraReadsNothing)
{
    ASSERT_EQ(g_pCameraDialog, nullptr);
    D3DXVECTOR3 trans(1, 2, 3), rot(4, 5, 6);
    ReadCameraDialog(&trans, &rot);
    EXPECT_EQ(trans, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(rot, D3DXVECTOR3(4, 5, 6));
}

}  // namespace
