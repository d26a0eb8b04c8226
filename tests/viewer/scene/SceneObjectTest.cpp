/*
 * Checks CSceneObject in two groups. Plain tests need no device and cover the transform, draw
 * flags, materials and squared distance; tests on the SceneObjectOnDevice fixture build meshes and
 * read back what Render asked of a RecordingDevice. The fixture also manages shared state:
 * g_pSceneMatrix, which Render applies after the object's own matrix, and a starting count of live
 * buffers against which mesh ownership is measured. Matrices follow Direct3D's row-vector
 * convention, with the translation in _41 to _43. Tests that render after creating a shape call
 * Forget in between, so the recorded lists hold Render's calls alone.
 */
#include "SceneObject.h"

#include "Kalvor.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scene_test::RecordingDevice;

// A mismatch is labelled like the matrix members: r = 3, c = 0 prints _41, the x translation. The
// expectations are non-fatal, so one run reports all differing entries.
void ExpectMatrixNear(const D3DMATRIX& actual, const D3DMATRIX& expected)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << "_" << r + 1 << c + 1;
}

// Row vector times the object's matrix.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, float x, float y, float z)
{
    D3DXVECTOR3 v(x, y, z), out;
    // The input is taken as a point with w = 1, so the translation row takes part in the result.
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST(SceneObject, StartsWithIdentityBothPassesAndTheTwoMaterials)
{
    CSceneObject object;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ExpectMatrixNear(object.m_matTransform, identity);
    EXPECT_EQ(object.m_bDrawSolid, 1);
    EXPECT_EQ(object.m_bDrawWireframe, 1);
    EXPECT_EQ(object.m_bRemovePending, 0);
    EXPECT_EQ(object.m_pMesh, nullptr);
    ASSERT_EQ(object.m_Materials.size(), 2u);

    // Index 0 is the solid pass's material and index 1 the wireframe's; the render test below
    // relies on this order when it compares the recorded materials.
    const D3DMATERIAL8& solid = object.m_Materials[0];
    EXPECT_FLOAT_EQ(solid.Diffuse.g, 0.3f);
    EXPECT_FLOAT_EQ(solid.Diffuse.a, 0.7f);
    EXPECT_FLOAT_EQ(solid.Ambient.a, 0.7f);
    const D3DMATERIAL8& wire = object.m_Materials[1];
    EXPECT_FLOAT_EQ(wire.Diffuse.g, 0.7f);
    EXPECT_FLOAT_EQ(wire.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(wire.Ambient.a, 0.1f);
    for (const D3DMATERIAL8& m : object.m_Materials) {
        EXPECT_EQ(m.Specular.r + m.Specular.g + m.Specular.b + m.Specular.a, 0.0f);
        EXPECT_EQ(m.Emissive.r + m.Emissive.g + m.Emissive.b + m.Emissive.a, 0.0f);
        EXPECT_EQ(m.Power, 0.0f);
    }
}

// The turn taking x to y, y to z and z to x, in the dynamics library's layout: rows applied
// to column vectors, the fourth float of each row unused.
const float kCycleXYZ[12] = {0, 0, 1, 9, /**/ 1, 0, 0, 9, /**/ 0, 1, 0, 9};

TEST(SceneObject, SetRotationTransposesForRowVectorsThenSetPositionPlacesIt)
{
    CSceneObject object;
    // The rotation has to come first, because SetRotation also clears the translation.
    object.SetRotation(kCycleXYZ);
    object.SetPosition(1, 2, 3);

    struct Case {
        D3DXVECTOR3 in, out;
    };
    // The cycle sends x to (0, 1, 0), and adding the position (1, 2, 3) gives (1, 3, 3). Had the
    // rows been copied without transposing, x would go to (0, 0, 1) and end at (1, 2, 4) instead.
    const Case cases[] = {{{1, 0, 0}, {1, 3, 3}}, {{0, 1, 0}, {1, 2, 4}}, {{0, 0, 1}, {2, 2, 3}}};
    for (const Case& c : cases) {
        D3DXVECTOR3 p = Apply(object.m_matTransform, c.in.x, c.in.y, c.in.z);
        EXPECT_NEAR(p.x, c.out.x, 1e-6f);
        EXPECT_NEAR(p.y, c.out.y, 1e-6f);
        EXPECT_NEAR(p.z, c.out.z, 1e-6f);
    }
    float x, y, z;
    object.GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, 3.0f);
    // The last column must stay 0, 0, 0, 1 for an affine row-vector matrix. A 9 copied along with
    // its row would show up in _14, _24 or _34.
    EXPECT_EQ(object.m_matTransform._14, 0.0f);
    EXPECT_EQ(object.m_matTransform._24, 0.0f);
    EXPECT_EQ(object.m_matTransform._34, 0.0f);
    EXPECT_EQ(object.m_matTransform._44, 1.0f);
}

// Setting a rotation rebuilds the whole matrix, so an earlier position is lost and callers must
// set it again. The zeros also show that the 9s in the input do not reach _41 to _43, where a full
// 4-column transpose would put them.
TEST(SceneObject, SetRotationAfterSetPositionLeavesTheObjectAtTheOrigin)
{
    CSceneObject object;
    object.SetPosition(1, 2, 3);
    object.SetRotation(kCycleXYZ);
    float x, y, z;
    object.GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 0.0f);
}

// Unlike SetRotation, the quaternion setter replaces only the turn, so it can be called after
// SetPosition.
TEST(SceneObject, SetRotationQuaternionKeepsTheTranslation)
{
    CSceneObject object;
    object.SetPosition(4, 5, 6);
    D3DXQUATERNION q;
    D3DXVECTOR3 axis(0, 1, 0);
    D3DXQuaternionRotationAxis(&q, &axis, float(M_PI / 2));
    object.SetRotationQuaternion(&q);

    float x, y, z;
    object.GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, 5.0f);
    EXPECT_EQ(z, 6.0f);
    // D3DX's left-handed quarter turn about y takes x to -z.
    D3DXVECTOR3 p = Apply(object.m_matTransform, 1, 0, 0);
    // The turned point (0, 0, -1) plus the position (4, 5, 6) gives x = 4 and z = 5.
    EXPECT_NEAR(p.x, 4.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
}

// Stands in for a dynamics geometry: it hands out whatever pose the test stores and records how it
// was asked. The other overrides return fixed values.
class FixedGeometry : public IGeometry {
public:
    D3DXMATRIX pose;
    int calls = 0;
    // Starts at -1 so that a recorded 0 proves GetTransform was really called with 0.
    int lastFlags = -1;
    void GetTransform(D3DXMATRIX* pOut, int nFlags) override
    {
        ++calls;
        lastFlags = nFlags;
        *pOut = pose;
    }
    int GetType() override { return KALVOR_GEOM_BOX; }
    IEntity* GetOwner() override { return nullptr; }
    void GetBoxSize(float* pOut3) override { pOut3[0] = pOut3[1] = pOut3[2] = 1; }
    float GetRadius() override { return 0; }
    void SetUserData(void*) override {}
    void SetRemovalCallback(KalvorRemovalCallback) override {}
};

TEST(SceneObject, UpdateCopiesTheGeometryPoseAndWithoutOneKeepsTheTransform)
{
    CSceneObject object;
    object.SetPosition(7, 8, 9);
    D3DXMATRIX before = object.m_matTransform;
    // With no geometry attached, Update still succeeds and a position set by hand survives it.
    EXPECT_EQ(object.Update(nullptr), S_OK);
    ExpectMatrixNear(object.m_matTransform, before);

    FixedGeometry geometry;
    D3DXMatrixRotationX(&geometry.pose, 0.5f);
    // The translation is written after D3DXMatrixRotationX, which fills the entire matrix and
    // would wipe it.
    geometry.pose._41 = -1;
    geometry.pose._43 = 12;
    object.SetGeometry(&geometry);
    EXPECT_EQ(object.Update(nullptr), S_OK);
    EXPECT_EQ(geometry.calls, 1);
    EXPECT_EQ(geometry.lastFlags, 0);
    ExpectMatrixNear(object.m_matTransform, geometry.pose);
}

TEST(SceneObject, SetDrawFlagsCopiesTheThreeBytes)
{
    CSceneObject object;
    SceneObjectFlags flags = {0, 1, 1};
    object.SetDrawFlags(&flags);
    EXPECT_EQ(object.m_bDrawSolid, 0);
    EXPECT_EQ(object.m_bDrawWireframe, 1);
    EXPECT_EQ(object.m_bRemovePending, 1);
}

class SceneObjectOnDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Buffer counts are compared with this starting value, not with zero, so buffers already
        // alive do not disturb a test.
        m_liveBefore = fake::g_liveBuffers;
        D3DXMatrixTranslation(&m_scene, 0, 0, 10);
        // Only the address is handed over, so a test can change m_scene later and the next Render
        // sees it.
        g_pSceneMatrix = &m_scene;
    }
    // The pointer refers to a fixture member and must not outlive it.
    void TearDown() override { g_pSceneMatrix = nullptr; }

    // Vertex positions of a mesh, read back through its vertex buffer.
    static std::vector<D3DXVECTOR3> Positions(ID3DXMesh* mesh)
    {
        std::vector<D3DXVECTOR3> out;
        BYTE* data = nullptr;
        UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
        // On a failed lock the result is empty; the cylinder test then keeps its 1e9 and -1e9
        // start values and fails its range checks.
        if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)))
            return out;
        for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
            // The position comes first in a vertex, so three floats at each stride suffice
            // whatever else the format holds.
            const float* p = reinterpret_cast<const float*>(data + i * stride);
            out.emplace_back(p[0], p[1], p[2]);
        }
        mesh->UnlockVertexBuffer();
        return out;
    }

    RecordingDevice m_device;
    D3DXMATRIX m_scene;
    int m_liveBefore = 0;
};

TEST_F(SceneObjectOnDevice, RenderWithoutAMeshTouchesNoState)
{
    CSceneObject object;
    EXPECT_EQ(object.Render(&m_device), S_OK);
    EXPECT_TRUE(m_device.calls.empty());
}

TEST_F(SceneObjectOnDevice, RenderDrawsWireframeThenBlendedSolidInTheSceneMatrix)
{
    CSceneObject object;
    ASSERT_EQ(object.CreateBox(&m_device, 1, 2, 3), S_OK);
    object.SetPosition(1, 0, 0);
    m_device.Forget();

    EXPECT_EQ(object.Render(&m_device), S_OK);

    ASSERT_EQ(m_device.worldTransforms.size(), 1u);
    D3DXMATRIX expected;
    // The object's offset (1, 0, 0) plus the scene's (0, 0, 10) gives (1, 0, 10). Pure
    // translations give this in either order, which is why a turned scene follows.
    D3DXMatrixTranslation(&expected, 1, 0, 10);
    ExpectMatrixNear(m_device.worldTransforms[0], expected);

    // Object first, then the scene matrix: the object's offset is turned by the scene.
    D3DXMATRIX turn, shift;
    D3DXMatrixRotationY(&turn, float(M_PI / 2));
    D3DXMatrixTranslation(&shift, 0, 0, 10);
    D3DXMatrixMultiply(&m_scene, &turn, &shift);
    object.Render(&m_device);
    ASSERT_EQ(m_device.worldTransforms.size(), 2u);
    // The object's origin moves to (1, 0, 0), the quarter turn takes that to (0, 0, -1) and the
    // shift to (0, 0, 9). With the factors swapped it would land at (1, 0, 10).
    D3DXVECTOR3 origin = Apply(*static_cast<D3DXMATRIX*>(&m_device.worldTransforms[1]), 0, 0, 0);
    EXPECT_NEAR(origin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 9.0f, 1e-5f);
    // Two renders have been recorded by now; starting afresh makes the counts below those of a
    // single Render.
    m_device.Forget();
    object.Render(&m_device);

    // The depth test is set once and stays for both passes. The wireframe pass then turns blending
    // off, and the solid pass turns it on again with its own destination blend and fill mode.
    ASSERT_EQ(m_device.renderStates.size(), 6u);
    const scene_test::RenderStateCall states[] = {
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},         {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FILLMODE, D3DFILL_WIREFRAME},     {D3DRS_ALPHABLENDENABLE, TRUE},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_FILLMODE, D3DFILL_SOLID}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m_device.renderStates[i].state, states[i].state) << i;
        EXPECT_EQ(m_device.renderStates[i].value, states[i].value) << i;
    }
    EXPECT_EQ(m_device.LastState(D3DRS_SRCBLEND), 0xDEADBEEFu) << "the source blend is the device's";

    ASSERT_EQ(m_device.materials.size(), 2u);
    // The indices are crossed because the wireframe, material 1, is drawn before the solid,
    // material 0.
    EXPECT_EQ(memcmp(&m_device.materials[0], &object.m_Materials[1], sizeof(D3DMATERIAL8)), 0);
    EXPECT_EQ(memcmp(&m_device.materials[1], &object.m_Materials[0], sizeof(D3DMATERIAL8)), 0);
    ASSERT_EQ(m_device.textures.size(), 2u);
    EXPECT_EQ(m_device.textures[0], nullptr);
    EXPECT_EQ(m_device.textures[1], nullptr);

    // Each pass draws the box's twelve triangles once, after its own states.
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_EQ(m_device.draws[0].primCount, 12u);
    EXPECT_EQ(m_device.draws[1].primCount, 12u);
    const auto& calls = m_device.calls;
    auto firstDraw = std::find(calls.begin(), calls.end(), "DrawIndexedPrimitive");
    // Three of the six states precede the first draw, so the solid pass's three cannot leak into
    // the wireframe.
    EXPECT_EQ(std::count(calls.begin(), firstDraw, "SetRenderState"), 3);
}

TEST_F(SceneObjectOnDevice, WithBothFlagsOffRenderSetsTransformAndDepthTestOnly)
{
    CSceneObject object;
    ASSERT_EQ(object.CreateSphere(&m_device, 1, 8, 8), S_OK);
    SceneObjectFlags none = {0, 0, 0};
    object.SetDrawFlags(&none);
    m_device.Forget();

    // The flags skip the passes but not the shared setup: a mesh is present, so the transform and
    // depth function are still set.
    object.Render(&m_device);
    EXPECT_EQ(m_device.worldTransforms.size(), 1u);
    ASSERT_EQ(m_device.renderStates.size(), 1u);
    EXPECT_EQ(m_device.renderStates[0].state, D3DRS_ZFUNC);
    EXPECT_TRUE(m_device.draws.empty());
    EXPECT_TRUE(m_device.materials.empty());
}

TEST_F(SceneObjectOnDevice, CylinderDefaults)
{
    const float r = 0.3f;
    CSceneObject reference;
    // The mesh is stored straight into an object so that its destructor releases it.
    ASSERT_EQ(D3DXCreateCylinder(&m_device, r, r, 0.05f, 12, 1, &reference.m_pMesh, nullptr), S_OK);

    CSceneObject wheel;
    // Zero slices and stacks must give the same vertex and face counts as the explicit 12 and 1
    // above.
    ASSERT_EQ(wheel.CreateCylinder(&m_device, r, r, 0.05f, 0, 0), S_OK);
    EXPECT_EQ(wheel.m_pMesh->GetNumVertices(), reference.m_pMesh->GetNumVertices());
    EXPECT_EQ(wheel.m_pMesh->GetNumFaces(), reference.m_pMesh->GetNumFaces());

    // radius2 and length -1: radius r at both ends, length 2r along z.
    CSceneObject derived;
    ASSERT_EQ(derived.CreateCylinder(&m_device, r, -1.0f, -1.0f, 0, 0), S_OK);
    EXPECT_EQ(derived.m_pMesh->GetNumFaces(), reference.m_pMesh->GetNumFaces());
    float minZ = 1e9f, maxZ = -1e9f, maxRadiusLow = 0, maxRadiusHigh = 0;
    for (const D3DXVECTOR3& p : Positions(derived.m_pMesh)) {
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        // The widest vertex is tracked separately for each end, so a cone, with a wrong second
        // radius, would fail one of the two checks. Cap centres have radius 0 and do not affect a
        // maximum.
        float radius = std::sqrt(p.x * p.x + p.y * p.y);
        (p.z < 0 ? maxRadiusLow : maxRadiusHigh) = std::max(p.z < 0 ? maxRadiusLow : maxRadiusHigh, radius);
    }
    EXPECT_NEAR(minZ, -r, 1e-5f);
    EXPECT_NEAR(maxZ, r, 1e-5f);
    EXPECT_NEAR(maxRadiusLow, r, 1e-5f);
    EXPECT_NEAR(maxRadiusHigh, r, 1e-5f);
}

TEST_F(SceneObjectOnDevice, AShapeOperationReleasesThePreviousMesh)
{
    {
        CSceneObject object;
        ASSERT_EQ(object.CreateBox(&m_device, 1, 1, 1), S_OK);
        const int liveWithOne = fake::g_liveBuffers;
        EXPECT_GT(liveWithOne, m_liveBefore);
        ASSERT_EQ(object.CreatePolygon(&m_device, 1, 5), S_OK);
        ASSERT_EQ(object.CreateSphere(&m_device, 1, 8, 8), S_OK);
        // Three shapes were created, but the count is still that of one, so each creation gave up
        // the mesh before it.
        EXPECT_EQ(fake::g_liveBuffers, liveWithOne);
    }
    EXPECT_EQ(fake::g_liveBuffers, m_liveBefore) << "the destructor releases the mesh";
}

TEST_F(SceneObjectOnDevice, AFailedShapeLeavesNoMeshAndDrawsNothing)
{
    CSceneObject object;
    ASSERT_EQ(object.CreateBox(&m_device, 1, 1, 1), S_OK);
    // The negative width makes creation fail, and the box held before is gone too: a failed call
    // does not fall back to the old mesh.
    EXPECT_EQ(object.CreateBox(&m_device, -1, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(object.m_pMesh, nullptr);
    EXPECT_EQ(fake::g_liveBuffers, m_liveBefore);
    m_device.Forget();
    object.Render(&m_device);
    EXPECT_TRUE(m_device.calls.empty());
}

TEST_F(SceneObjectOnDevice, ReleaseAndShutdownDropTheMesh)
{
    using Hook = HRESULT (CSceneObject::*)(IDirect3DDevice8*);
    // Both hooks share one signature and must free the buffers while the object is still alive;
    // its destructor then finds a null mesh.
    for (Hook hook : {&CSceneObject::ReleaseDeviceResources, &CSceneObject::Shutdown}) {
        CSceneObject object;
        ASSERT_EQ(object.CreateBox(&m_device, 1, 1, 1), S_OK);
        EXPECT_EQ((object.*hook)(&m_device), S_OK);
        EXPECT_EQ(object.m_pMesh, nullptr);
        EXPECT_EQ(fake::g_liveBuffers, m_liveBefore);
    }
}

// Each setter ignores a null pointer, and GetPosition accepts null outputs. The matrix is compared
// byte for byte, so even a rounding change would be noticed.
TEST(SceneObject, NullArgumentsChangeNothing)
{
    CSceneObject object;
    object.SetPosition(1, 2, 3);
    const D3DXMATRIX before = object.m_matTransform;
    object.SetRotation(nullptr);
    object.SetRotationQuaternion(nullptr);
    object.SetDrawFlags(nullptr);
    object.GetPosition(nullptr, nullptr, nullptr);
    object.UpdateDistance(nullptr);
    EXPECT_EQ(memcmp(&object.m_matTransform, &before, sizeof(before)), 0);
    EXPECT_EQ(object.m_bDrawSolid, 1);
    EXPECT_EQ(object.m_fDistanceSq, 0.0f);
}

TEST(SceneObject, UpdateDistanceIsTheSquaredDistanceToTheEye)
{
    CSceneObject object;
    object.SetPosition(1, 2, 3);
    const float eye[3] = {4, 6, 3};
    // The differences are 3, 4 and 0, so the stored value is 9 + 16 + 0 = 25, with no square root
    // taken.
    object.UpdateDistance(eye);
    EXPECT_FLOAT_EQ(object.m_fDistanceSq, 25.0f);
}

}  // namespace
