// The scene drawn on the runtime's reference device: real buffers, real pixels.
#include "DebugOverlay.h"
#include "RefDeviceFixture.h"
#include "SceneObjectList.h"
#include "ShellFont.h"
#include "Terrain.h"
#include "ViewCamera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Sets up a camera five units in front of the origin and a 64 by 64 target, so that the middle of
// the picture is near pixel (32, 32). The tests draw and then read single pixels back.
class RefDeviceScene : public RefDeviceTest {
protected:
    static constexpr UINT kSize = 64;

    RefDeviceScene() : RefDeviceTest(RefDeviceSpec{kSize, kSize}, "a mesh kept its device") {}

    void SetUp() override
    {
        RefDeviceTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone, so this check keeps the
        // lines below from using a device that was not created.
        if (HasFatalFailure())
            return;

        // As the viewer draws: the view lives in the scene matrix, the device's view is identity.
        D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        m_camera.SetLookAt(&eye, &at, &up);
        // Both globals hold the address of the camera's matrix, not a copy, so a later SetLookAt
        // moves the scene without setting them again.
        g_pSceneMatrix = &m_camera.m_matView;
        g_pLineWorldMatrix = &m_camera.m_matView;
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        // A 45 degree field of view; the aspect of 1 fits the square target.
        D3DXMatrixPerspectiveFovLH(&projection, float(M_PI / 4), 1.0f, 0.1f, 100.0f);
        m_device->SetTransform(D3DTS_VIEW, &identity);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        // Full white ambient light lets the ambient colour of a material show without any lamp.
        m_device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    }

    void TearDown() override
    {
        // The camera goes away with the fixture, so the globals must not keep pointing at its
        // matrix.
        g_pSceneMatrix = nullptr;
        g_pLineWorldMatrix = nullptr;
        RefDeviceTest::TearDown();
    }

    void Frame(CSceneObjectList& list)
    {
        // The background is cleared to 0 in all channels, alpha included, which is why the tests
        // compare untouched pixels with 0u. Depth starts at the far end, 1.0.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_device->BeginScene();
        list.Render(m_device);
        m_device->EndScene();
    }

    // Pixels come as packed ARGB: red in bits 16 to 23, green in bits 8 to 15.
    static int Red(DWORD c) { return int((c >> 16) & 0xFF); }
    static int Green(DWORD c) { return int((c >> 8) & 0xFF); }

    CViewCamera m_camera;
};

TEST_F(RefDeviceScene, ABoxIsDrawnGreenWhereItsTransformAndTheViewPutIt)
{
    CSceneObjectList list;
    list.m_pEyePosition = m_camera.m_vEye;
    CSceneObject* box = new CSceneObject;
    ASSERT_EQ(box->CreateBox(m_device, 1, 1, 1), S_OK);
    // The projection puts the centre at 32 * (1 / 5) / tan(22.5 degrees) = 15.5 pixels left of the
    // middle, near x = 17. The mirrored column 47 must stay background.
    box->SetPosition(-1, 0, 0);
    list.Add(box);

    Frame(list);
    // One unit left of centre at distance 5 lands about 15 pixels left of the middle.
    const DWORD inside = Pixel(17, 32), outside = Pixel(47, 32);
    EXPECT_GT(Green(inside), 40) << std::hex << inside;
    EXPECT_GT(Green(inside), Red(inside)) << std::hex << inside;
    EXPECT_EQ(outside, 0u) << std::hex << outside;

    // The view moves with the camera: looking from the left puts the box on the right.
    D3DXVECTOR3 eye(-2, 0, -5), at(-2, 0, 0), up(0, 1, 0);
    // The box at x = -1 is now one unit right of the eye at x = -2, so the two sampled columns
    // change roles.
    m_camera.SetLookAt(&eye, &at, &up);
    Frame(list);
    EXPECT_GT(Green(Pixel(47, 32)), 40);
    EXPECT_EQ(Pixel(17, 32), 0u);

    // Deletes the box while the device still exists, since its mesh was created on it.
    list.DeleteAll();
}

TEST_F(RefDeviceScene, ADebugLineIsDrawnInItsColour)
{
    CDebugOverlay overlay;
    overlay.m_pDevice = m_device;
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    // At distance 5 the view reaches about 2.07 units to each side, so a line from -3 to 3 crosses
    // the whole width.
    const float left[3] = {-3, 0, 0}, right[3] = {3, 0, 0};
    overlay.DrawLine(left, right, 0xFFFF0000);
    m_device->EndScene();

    int redPixels = 0;
    // The line lies at the height of the eye, near row 32. A few rows on either side allow for
    // rasterisation, and one red pixel is enough.
    for (UINT y = 28; y <= 36; ++y) {
        DWORD c = Pixel(32, y);
        if (Red(c) > 200 && Green(c) == 0)
            ++redPixels;
    }
    EXPECT_GE(redPixels, 1) << "the line crosses the middle column";
    EXPECT_EQ(Pixel(32, 5), 0u);
}

TEST_F(RefDeviceScene, OverlayTextsAreDrawnThroughTheFontAtTheirPositions)
{
    CShellFont font("Arial", 10, FontBold);
    // The font needs its glyph texture and its drawing state before any text is drawn; both are
    // released at the end, in reverse order, while the device is still there.
    ASSERT_EQ(font.CreateGlyphTexture(m_device), S_OK);
    ASSERT_EQ(font.CreateDrawingState(), S_OK);
    CDebugOverlay overlay;
    overlay.m_pDevice = m_device;
    overlay.m_pFont = &font;
    overlay.m_nLineHeight = 16;
    overlay.m_fCursorX = 2;
    overlay.m_fCursorY = 2;
    overlay.PrintLine("MMMM", 0xFFFFFF00, 0);
    // The cursor has moved from y = 2 to y = 18, which gives the two bands counted below.
    overlay.PrintLine("MMMM", 0xFF00FFFF, 0);

    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_device->BeginScene();
    overlay.DrawAllText();
    // An empty text succeeds and leaves no pixels; the loop over rows 40 and below covers the
    // place where it would appear.
    EXPECT_EQ(overlay.DrawTextAt(40, 40, 0xFFFFFFFF, "", 0), S_OK);
    m_device->EndScene();

    // Yellow glyphs on the first line, cyan ones a line height below, nothing further down.
    auto count = [this](UINT top, UINT bottom, DWORD colour) {
        // A pixel counts if the colour's channels are full and the remaining ones are zero, with
        // alpha left out. Partly covered edge pixels are therefore skipped.
        int n = 0;
        for (UINT y = top; y < bottom; ++y)
            for (UINT x = 0; x < kSize; ++x)
                n += (Pixel(x, y) & colour) == colour && (Pixel(x, y) & ~colour & 0xFFFFFF) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_GT(count(2, 18, 0xFFFF00), 10);
    EXPECT_EQ(count(2, 18, 0x00FFFF), 0);
    EXPECT_GT(count(18, 34, 0x00FFFF), 10);
    for (UINT y = 40; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            ASSERT_EQ(Pixel(x, y), 0u) << x << ", " << y;

    font.ReleaseDrawingState();
    font.ReleaseGlyphTexture();
}

TEST_F(RefDeviceScene, TheViewersHeightmapBuildsFromAWindowsStylePath)
{
    const char* source = std::getenv("PV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    CTerrain* terrain = new CTerrain;
    terrain->m_strHeightmapPath.Assign(source);
    // The path mixes both kinds of separator, and a mesh below proves that the file was found and
    // decoded.
    terrain->m_strHeightmapPath.Append("/viewer\\Data\\Terrain\\Heightmap.tga");

    CSceneObjectList list;
    list.Add(terrain);
    list.CreateDeviceResources(m_device);
    ASSERT_NE(terrain->m_pMesh, nullptr);
    EXPECT_EQ(terrain->m_nVertexCount, 64 * 64);
    // 64 samples a side make 63 * 63 cells, each of two triangles with three indices: 23814
    // indices and 7938 faces.
    EXPECT_EQ(terrain->m_nIndexCount, 6 * 63 * 63);
    EXPECT_EQ(terrain->m_pMesh->GetNumFaces(), DWORD(2 * 63 * 63));
    EXPECT_EQ(terrain->m_pMesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    for (int k = 0; k < terrain->m_nVertexCount; ++k) {
        const TerrainVertex& v = terrain->GetVertices()[k];
        ASSERT_GE(v.y, 0.0f);
        // The upper bound is the brightest sample at 1/64 per grey level: 255 / 64 = 3.984375.
        ASSERT_LE(v.y, 3.984375f);
    }
    // The last vertex is column 63 of row 63 at a spacing of 2 units, hence 63 * 2 = 126 on both
    // axes.
    EXPECT_EQ(terrain->GetVertices()[4095].x, 126.0f);
    EXPECT_EQ(terrain->GetVertices()[4095].z, 126.0f);

    // Seen from above, the ground fills the view.
    D3DXVECTOR3 eye(64, 40, 64), at(64, 0, 64.1f), up(0, 1, 0);
    // The target lies 0.1 off the vertical: looking straight down would be parallel to the up
    // vector and leave the camera without a sideways axis.
    m_camera.SetLookAt(&eye, &at, &up);
    list.m_pEyePosition = m_camera.m_vEye;
    Frame(list);
    EXPECT_GT(Green(Pixel(32, 32)), 20);

    // Releasing drops the mesh but keeps the terrain in the list, so deleting the object remains a
    // separate step.
    list.ReleaseDeviceResources(m_device);
    EXPECT_EQ(terrain->m_pMesh, nullptr);
    list.DeleteAll();
}

}  // namespace
