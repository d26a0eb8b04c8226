/*
 * Checks that debug texts are kept by screen position and that debug lines turn into a world
 * transform, a material and a user-memory draw call. PrintLine stores a text at the overlay's
 * cursor and PrintAt at a given point, and the texts wait in m_Texts until DrawAllText. DrawLine
 * and DrawCross draw at once on m_pDevice, here a recording fake whose vectors the tests compare.
 * Lines take their world matrix from the global g_pLineWorldMatrix, which the fixture must set
 * before a draw and clear afterwards.
 */
#include "DebugOverlay.h"

#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using scene_test::RecordingDevice;

class DebugOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A translation rather than the identity, so the comparison in the line test can tell this
        // matrix from a default one.
        D3DXMatrixTranslation(&m_lineWorld, 1, 2, 3);
        g_pLineWorldMatrix = &m_lineWorld;
    }
    // The global points into this fixture, which is destroyed after each test, so it must not keep
    // the address.
    void TearDown() override { g_pLineWorldMatrix = nullptr; }

    CDebugOverlay m_overlay;
    RecordingDevice m_device;
    D3DXMATRIX m_lineWorld;
};

// Each line advances the cursor by m_nLineHeight: y runs 10, 26, 42. The third argument, 99 and
// then 0, shows in neither the stored position nor the cursor.
TEST_F(DebugOverlayTest, PrintLineStoresAtTheCursorAndMovesItDown)
{
    m_overlay.m_nLineHeight = 16;
    m_overlay.m_fCursorX = 10.7f;  // truncated, not rounded
    m_overlay.m_fCursorY = 10;
    m_overlay.PrintLine("first", 0xFFFFFF00, 99);
    m_overlay.PrintLine("second", 0xFF00FF00, 0);
    ASSERT_EQ(m_overlay.m_Texts.size(), 2u);
    EXPECT_EQ(m_overlay.m_Texts[0]->x, 10);
    EXPECT_EQ(m_overlay.m_Texts[0]->y, 10);
    EXPECT_STREQ(m_overlay.m_Texts[0]->strText.GetText(), "first");
    EXPECT_EQ(m_overlay.m_Texts[0]->dwColour, 0xFFFFFF00u);
    EXPECT_EQ(m_overlay.m_Texts[1]->x, 10);
    EXPECT_EQ(m_overlay.m_Texts[1]->y, 26);
    EXPECT_STREQ(m_overlay.m_Texts[1]->strText.GetText(), "second");
    EXPECT_EQ(m_overlay.m_fCursorY, 42.0f);
    // The cut to 10 applies to the stored text; the cursor keeps its fraction for the next line.
    EXPECT_EQ(m_overlay.m_fCursorX, 10.7f);
}

// Two texts collide only if both x and y match: (5, 8) stands beside (5, 7). The replacement takes
// over the old entry's slot, so "two" is found at index 0 and the count stays at 2.
TEST_F(DebugOverlayTest, ATextAtTheSamePositionReplacesTheEarlierOne)
{
    m_overlay.PrintAt(5, 7, "one", 0xFF0000FF);
    m_overlay.PrintAt(5, 8, "other", 0xFF000000);
    m_overlay.PrintAt(5, 7, "two", 0x80FF0000);
    ASSERT_EQ(m_overlay.m_Texts.size(), 2u);
    EXPECT_STREQ(m_overlay.m_Texts[0]->strText.GetText(), "two");
    EXPECT_EQ(m_overlay.m_Texts[0]->dwColour, 0x80FF0000u);
    EXPECT_STREQ(m_overlay.m_Texts[1]->strText.GetText(), "other");

    // The cursor lands on a stored position: PrintLine replaces it too.
    m_overlay.m_fCursorX = 5;
    m_overlay.m_fCursorY = 8;
    // A null text is stored as an empty string, so it still blanks the entry it replaces.
    m_overlay.PrintLine(nullptr, 0xFF123456, 0);
    ASSERT_EQ(m_overlay.m_Texts.size(), 2u);
    EXPECT_STREQ(m_overlay.m_Texts[1]->strText.GetText(), "");
    EXPECT_EQ(m_overlay.m_Texts[1]->dwColour, 0xFF123456u);
}

TEST_F(DebugOverlayTest, DrawLineUsesTheLineWorldAndAMaterialFromTheColour)
{
    m_overlay.m_pDevice = &m_device;
    const float start[3] = {1, 2, 3}, end[3] = {4, 5, 6};
    m_overlay.DrawLine(start, end, 0x80FF0000);

    ASSERT_EQ(m_device.worldTransforms.size(), 1u);
    // The matrix is compared byte for byte, so it has to be passed on unchanged, not recomputed.
    EXPECT_EQ(memcmp(&m_device.worldTransforms[0], &m_lineWorld, sizeof(D3DMATRIX)), 0);
    ASSERT_EQ(m_device.materials.size(), 1u);
    const D3DMATERIAL8& m = m_device.materials[0];
    EXPECT_FLOAT_EQ(m.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Diffuse.g, 0.0f);
    EXPECT_FLOAT_EQ(m.Diffuse.b, 0.0f);
    // The colour is packed as alpha, red, green, blue from the top byte down: 0x80FF0000 has alpha
    // 0x80 = 128 and red 255.
    EXPECT_FLOAT_EQ(m.Diffuse.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(m.Ambient.r, 1.0f);
    EXPECT_FLOAT_EQ(m.Ambient.g, 0.0f);
    EXPECT_FLOAT_EQ(m.Ambient.b, 0.0f);
    // Alpha goes into the diffuse colour alone; the ambient copy keeps 0.
    EXPECT_FLOAT_EQ(m.Ambient.a, 0.0f);
    EXPECT_EQ(m.Specular.r + m.Specular.g + m.Specular.b + m.Specular.a, 0.0f);
    EXPECT_EQ(m.Emissive.r + m.Emissive.g + m.Emissive.b + m.Emissive.a, 0.0f);
    EXPECT_EQ(m.Power, 0.0f);

    EXPECT_EQ(m_device.vertexShader, DWORD(D3DFVF_XYZ));
    ASSERT_EQ(m_device.primitivesUp.size(), 1u);
    EXPECT_EQ(m_device.primitivesUp[0].type, D3DPT_LINELIST);
    EXPECT_EQ(m_device.primitivesUp[0].count, 1u);
    // A vertex is a bare position, three floats of four bytes, which matches D3DFVF_XYZ; a larger
    // stride would make the device read past the two points.
    EXPECT_EQ(m_device.primitivesUp[0].stride, 12u);
    EXPECT_EQ(m_device.primitivesUp[0].floats, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(m_device.renderStates.empty()) << "lines set no render state";

    // Each colour channel lands in its own component.
    m_overlay.DrawLine(start, end, 0x00336699);
    // The second line appends a second material, so its values stand at index 1.
    const D3DMATERIAL8& n = m_device.materials[1];
    EXPECT_FLOAT_EQ(n.Diffuse.r, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(n.Diffuse.g, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(n.Diffuse.b, 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(n.Diffuse.a, 0.0f);
    EXPECT_FLOAT_EQ(n.Ambient.b, 0x99 / 255.0f);
}

TEST_F(DebugOverlayTest, DrawCrossDrawsThreeAxisSegmentsCentredOnThePoint)
{
    m_overlay.m_pDevice = &m_device;
    const float centre[3] = {1, -2, 3};
    const float s = 0.5f;
    // The size is the half length of an arm: with 0.5 around x = 1 the first segment runs from 0.5
    // to 1.5. The values are exact in binary, so the vectors can be compared with plain equality.
    m_overlay.DrawCross(centre, s, 0xFF00FF00);
    ASSERT_EQ(m_device.primitivesUp.size(), 3u);
    const std::vector<float> expected[3] = {{0.5f, -2, 3, 1.5f, -2, 3},
                                            {1, -2.5f, 3, 1, -1.5f, 3},
                                            {1, -2, 2.5f, 1, -2, 3.5f}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_device.primitivesUp[i].floats, expected[i]) << "segment " << i;
    for (const D3DMATERIAL8& m : m_device.materials)
        EXPECT_FLOAT_EQ(m.Diffuse.g, 1.0f);
}

// The overlay's device pointer is left as constructed, so both draw calls must return before using
// it. Storing a text needs no device.
TEST_F(DebugOverlayTest, WithoutADeviceNothingIsDrawnAndTextsStillKept)
{
    const float a[3] = {0, 0, 0}, b[3] = {1, 1, 1};
    m_overlay.DrawLine(a, b, 0xFFFFFFFF);
    m_overlay.DrawCross(a, 1, 0xFFFFFFFF);
    m_overlay.PrintAt(1, 1, "kept", 0xFFFFFFFF);
    EXPECT_EQ(m_overlay.m_Texts.size(), 1u);
    EXPECT_TRUE(m_device.calls.empty());
}

TEST_F(DebugOverlayTest, WithoutAFontTextDrawsNothingAndTheTextsStay)
{
    m_overlay.m_pDevice = &m_device;
    m_overlay.PrintAt(10, 10, "Physics System: 3 Bodies 4 Geometries", 0xFFFFFF00);
    m_overlay.PrintAt(10, 26, "second", 0xFFFFFF00);
    // The missing font makes DrawAllText return without a device call, while DrawTextAt below
    // reports it as E_FAIL. The texts outlive the attempt, so they can still be drawn once a font
    // is set.
    m_overlay.DrawAllText();
    EXPECT_EQ(m_overlay.DrawTextAt(1, 1, 0xFFFFFFFF, "x", 0), E_FAIL);
    EXPECT_TRUE(m_device.calls.empty());
    ASSERT_EQ(m_overlay.m_Texts.size(), 2u);
    EXPECT_STREQ(m_overlay.m_Texts[0]->strText.GetText(), "Physics System: 3 Bodies 4 Geometries");
}

TEST(DebugOverlay, IsTheDynamicsLibrarysDebugSink)
{
    // Stored through the interface and deleted through it, so both the virtual call and the
    // destructor must reach CDebugOverlay.
    CDebugOverlay* overlay = new CDebugOverlay;
    IDebugSink* sink = overlay;
    sink->PrintAt(3, 4, "through the sink", 0xFF00FF00);
    EXPECT_EQ(overlay->m_Texts.size(), 1u);
    delete sink;  // the virtual destructor frees the texts
}

}  // namespace
