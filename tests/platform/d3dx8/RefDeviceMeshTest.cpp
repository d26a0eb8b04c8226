// Meshes on the runtime's reference device: real managed buffers, real drawing.
#include <d3dx8.h>

#include <gtest/gtest.h>

#include "RefDeviceFixture.h"

#include <cstring>
#include <vector>

namespace {

// Runs D3DX meshes through Direct3D's reference device, so buffer pools, locking and culling are
// those of the real runtime rather than of a fake. One test takes a flat grid through the create,
// fill, clone and compute-normals sequence and reads the vertices back. The other draws ready-made
// shapes from chosen eye positions and judges visibility by reading single pixels of the 64 x 64
// target. The device comes from the base fixture, and each test releases its own meshes.
class RefDeviceMeshTest : public RefDeviceTest {
protected:
    static constexpr UINT kSize = 64;

    RefDeviceMeshTest() : RefDeviceTest(RefDeviceSpec{kSize, kSize}, "a mesh kept its device") {}
};

}  // namespace

TEST_F(RefDeviceMeshTest, TheTerrainPathBuildsNormalsInManagedBuffers)
{
    // 3 x 3 grid in the x-z plane, wound as the viewer's terrain.
    const WORD indices[] = {0, 4, 1, 0, 3, 4, 1, 5, 2, 1, 4, 5, 3, 7, 4, 3, 6, 7, 4, 8, 5, 4, 7, 8};
    ID3DXMesh* positions = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(8, 9, D3DXMESH_MANAGED, D3DFVF_XYZ, m_device, &positions), S_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(positions->LockVertexBuffer(0, &data), S_OK);
    for (int k = 0; k < 9; ++k) {
        // The vertex number gives column and row: k = 5 is column 2, row 1, so (4, 1, 2). The
        // height is constant, so every true normal is vertical.
        D3DXVECTOR3 p(2.0f * (k % 3), 1.0f, 2.0f * (k / 3));
        std::memcpy(data + k * 12, &p, 12);
    }
    positions->UnlockVertexBuffer();
    ASSERT_EQ(positions->LockIndexBuffer(0, &data), S_OK);
    std::memcpy(data, indices, sizeof indices);
    positions->UnlockIndexBuffer();

    ID3DXMesh* mesh = nullptr;
    // The clone widens each vertex from 12 to 32 bytes: position 12, normal 12, one texture
    // coordinate pair 8. The normals must be computed on the clone, because the first mesh has no
    // room for them.
    ASSERT_EQ(positions->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, m_device, &mesh),
              S_OK);
    positions->Release();
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), S_OK);

    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Size, 9u * 32);
    vb->Release();

    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    for (int k = 0; k < 9; ++k) {
        float v[8];
        std::memcpy(v, data + k * 32, sizeof v);
        EXPECT_EQ(v[0], 2.0f * (k % 3));
        EXPECT_EQ(v[2], 2.0f * (k / 3));
        // Floats 3 to 5 hold the normal, so v[4] is its y. Face 0, 4, 1 has edges (2, 0, 2) and
        // (2, 0, 0), whose cross product is (0, 4, 0): the winding makes the normals point up, not
        // down.
        EXPECT_NEAR(v[4], 1.0f, 1e-6f) << "normal of vertex " << k;
    }
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(RefDeviceMeshTest, DefaultCullingKeepsTheFrontOfAShapeOnly)
{
    // The polygon faces +z: seen from +z it is drawn, from -z it is culled by D3DCULL_CCW.
    ID3DXMesh* polygon = nullptr;
    ASSERT_EQ(D3DXCreatePolygon(m_device, 1.0f, 8, &polygon, nullptr), S_OK);
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(m_device, 1.0f, 16, 16, &sphere, nullptr), S_OK);

    struct Case {
        const char* name;
        ID3DXMesh* mesh;
        float eyeZ;
        bool covered;
    };
    const Case cases[] = {
        {"polygon seen from the front", polygon, 3.0f, true},
        {"polygon seen from behind", polygon, -3.0f, false},
        {"sphere", sphere, -4.0f, true},
    };
    for (const Case& c : cases) {
        D3DXMATRIX world, view, projection;
        // At distance 3 the 60 degree view reaches about 1.73 from the centre, while the octagon
        // of side 1 has a radius of about 1.31. It therefore covers the middle pixel and leaves
        // the corner free.
        D3DXVECTOR3 eye(0, 0, c.eyeZ), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixIdentity(&world);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 1.0f, 0.1f, 100.0f);
        m_device->SetTransform(D3DTS_WORLD, &world);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);  // unlit vertices without colour are white

        // Clearing for each case removes the previous shape's colour and depth, which would
        // otherwise decide this case's pixels.
        ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0),
                  S_OK);
        ASSERT_EQ(m_device->BeginScene(), S_OK);
        EXPECT_EQ(c.mesh->DrawSubset(0), S_OK) << c.name;
        ASSERT_EQ(m_device->EndScene(), S_OK);

        if (c.covered)
            EXPECT_NE(Pixel(kSize / 2, kSize / 2), 0x0000FFu) << c.name;
        else
            EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0x0000FFu) << c.name;
        EXPECT_EQ(Pixel(1, 1), 0x0000FFu) << c.name << ": the corner stays clear";
    }
    EXPECT_EQ(polygon->Release(), 0u);
    EXPECT_EQ(sphere->Release(), 0u);
}
