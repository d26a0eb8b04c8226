// Meshes on the runtime's reference device: real managed buffers, real drawing.
#include <d3dx8.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class RefDeviceMeshTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 64;

    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "D3DXRefDeviceTest";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "D3DXRefDeviceTest", "d3dx", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;  // the test reads pixels back
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &pp, &device),
                  S_OK);
    }

    void TearDown() override
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u) << "a mesh kept its device";
        }
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
    }

    // The back buffer's pixel at (x, y) as 0x00RRGGBB.
    DWORD Pixel(UINT x, UINT y)
    {
        IDirect3DSurface8* back = nullptr;
        EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        if (!back)
            return 0xDEADBEEF;
        D3DLOCKED_RECT locked{};
        DWORD value = 0xDEADBEEF;
        if (SUCCEEDED(back->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            std::memcpy(&value, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            back->UnlockRect();
        }
        back->Release();
        return value & 0x00FFFFFF;
    }

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
};

}  // namespace

TEST_F(RefDeviceMeshTest, TheTerrainPathBuildsNormalsInManagedBuffers)
{
    // 3 x 3 grid in the x-z plane, wound as the viewer's terrain.
    const WORD indices[] = {0, 4, 1, 0, 3, 4, 1, 5, 2, 1, 4, 5, 3, 7, 4, 3, 6, 7, 4, 8, 5, 4, 7, 8};
    ID3DXMesh* positions = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(8, 9, D3DXMESH_MANAGED, D3DFVF_XYZ, device, &positions), S_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(positions->LockVertexBuffer(0, &data), S_OK);
    for (int k = 0; k < 9; ++k) {
        D3DXVECTOR3 p(2.0f * (k % 3), 1.0f, 2.0f * (k / 3));
        std::memcpy(data + k * 12, &p, 12);
    }
    positions->UnlockVertexBuffer();
    ASSERT_EQ(positions->LockIndexBuffer(0, &data), S_OK);
    std::memcpy(data, indices, sizeof indices);
    positions->UnlockIndexBuffer();

    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(positions->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &mesh),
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
        EXPECT_NEAR(v[4], 1.0f, 1e-6f) << "normal of vertex " << k;
    }
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(RefDeviceMeshTest, DefaultCullingKeepsTheFrontOfAShapeOnly)
{
    // The polygon faces +z: seen from +z it is drawn, from -z it is culled by D3DCULL_CCW.
    ID3DXMesh* polygon = nullptr;
    ASSERT_EQ(D3DXCreatePolygon(device, 1.0f, 8, &polygon, nullptr), S_OK);
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device, 1.0f, 16, 16, &sphere, nullptr), S_OK);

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
        D3DXVECTOR3 eye(0, 0, c.eyeZ), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixIdentity(&world);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 3, 1.0f, 0.1f, 100.0f);
        device->SetTransform(D3DTS_WORLD, &world);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);  // unlit vertices without colour are white

        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0),
                  S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
        EXPECT_EQ(c.mesh->DrawSubset(0), S_OK) << c.name;
        ASSERT_EQ(device->EndScene(), S_OK);

        if (c.covered)
            EXPECT_NE(Pixel(kSize / 2, kSize / 2), 0x0000FFu) << c.name;
        else
            EXPECT_EQ(Pixel(kSize / 2, kSize / 2), 0x0000FFu) << c.name;
        EXPECT_EQ(Pixel(1, 1), 0x0000FFu) << c.name << ": the corner stays clear";
    }
    EXPECT_EQ(polygon->Release(), 0u);
    EXPECT_EQ(sphere->Release(), 0u);
}
