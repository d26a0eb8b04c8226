// State blocks hold exactly their states: the font's restore/text pair of recorded blocks,
// and the blocks CreateStateBlock captures by type.
#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

// Fixture that gives each test a live device and a 16x16 managed atlas texture. Its helpers read
// state back through the device's own getters, so the tests compare what the device reports and
// not a shadow copy.
class StateBlockTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Direct3D 8 starts D3DRS_ZENABLE at D3DZB_TRUE only on a device with an automatic depth
        // buffer, and RecordingLeavesTheDeviceStateAlone expects that default.
        CreateSmallDevice(D3DFMT_D16);
        ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &m_atlas), D3D_OK);
    }
    void TearDown() override
    {
        // Null when SetUp failed before the texture existed, or when a test released the atlas
        // itself and cleared the pointer.
        if (m_atlas) m_atlas->Release();
        DeviceTest::TearDown();
    }

    // The states the font records twice (once to restore, once to draw text).
    void SetFontStates()
    {
        m_device->SetTexture(0, m_atlas);
        m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        m_device->SetRenderState(D3DRS_ALPHAREF, 0x08);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        // Fill mode, cull mode and fog get values that are already Direct3D's defaults. A
        // recording stores each state that is set, not only those that change, so applying the
        // block later still turns D3DCULL_NONE into D3DCULL_CCW.
        m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }

    // The odd start value makes a getter that reports success without writing show up as a
    // mismatch. EXPECT is used because gtest's fatal ASSERT macros need a function returning void.
    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(m_device->GetRenderState(state, &value), D3D_OK);
        return value;
    }
    DWORD StageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type)
    {
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(m_device->GetTextureStageState(stage, type, &value), D3D_OK);
        return value;
    }
    // GetTexture adds a reference, dropped here at once so that the reference counts checked at
    // the end of the font test can reach zero. The result is for comparing pointers only; it
    // carries no ownership.
    IDirect3DBaseTexture8* BoundTexture()
    {
        IDirect3DBaseTexture8* texture = nullptr;
        m_device->GetTexture(0, &texture);
        if (texture) texture->Release();
        return texture;
    }

    IDirect3DTexture8* m_atlas = nullptr;
};

TEST_F(StateBlockTest, RecordingLeavesTheDeviceStateAlone)
{
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    // A nested begin is refused but must not end the first recording, which EndStateBlock closes
    // successfully below.
    EXPECT_EQ(m_device->BeginStateBlock(), D3DERR_INVALIDCALL);
    SetFontStates();
    DWORD block = 0;
    ASSERT_EQ(m_device->EndStateBlock(&block), D3D_OK);
    EXPECT_NE(block, 0u);
    // The values read here are the defaults, and each differs from the recorded one: blending was
    // recorded as TRUE and still reads FALSE.
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_CURRENT));
    EXPECT_EQ(BoundTexture(), nullptr);
    DWORD other = 0;
    // The first EndStateBlock closed the recording, so there is nothing left to end.
    EXPECT_EQ(m_device->EndStateBlock(&other), D3DERR_INVALIDCALL);
}

// Walks the font's cycle: capture the caller's values into one block, apply the other to draw,
// then apply the first again. Both blocks are recorded from the same states, so they cover the
// same set.
TEST_F(StateBlockTest, FontRestoreAndTextPairPutsTheCallersStatesBack)
{
    DWORD restore = 0, text = 0;
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    SetFontStates();
    ASSERT_EQ(m_device->EndStateBlock(&restore), D3D_OK);
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    SetFontStates();
    ASSERT_EQ(m_device->EndStateBlock(&text), D3D_OK);
    // Equal contents still give two separate blocks.
    EXPECT_NE(restore, text);

    // The caller's scene states, some recorded by the blocks and some not.
    IDirect3DTexture8* sceneTexture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sceneTexture), D3D_OK);
    m_device->SetTexture(0, sceneTexture);
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);  // not in the blocks
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);  // not in the blocks

    // Capturing replaces the font values recorded in this block with the device's current ones,
    // for the recorded states only. It must come before the text block is applied, or it would
    // save the font's states instead of the caller's.
    ASSERT_EQ(m_device->CaptureStateBlock(restore), D3D_OK);
    ASSERT_EQ(m_device->ApplyStateBlock(text), D3D_OK);
    EXPECT_EQ(BoundTexture(), static_cast<IDirect3DBaseTexture8*>(m_atlas));
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(RenderState(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_SOLID));
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 0x08u);
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
    // Lighting and the mag filter were never recorded, so the scene's values survive the text
    // block.
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(StageState(0, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));

    // Text drawing changes states outside the blocks too; those stay as they are.
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    // Unlike the mag filter, this state is in the blocks: restoring takes it from 0x40 back to the
    // captured 0, while the mag filter keeps D3DTEXF_POINT.
    m_device->SetRenderState(D3DRS_ALPHAREF, 0x40);

    ASSERT_EQ(m_device->ApplyStateBlock(restore), D3D_OK);
    EXPECT_EQ(BoundTexture(), static_cast<IDirect3DBaseTexture8*>(sceneTexture));
    EXPECT_EQ(RenderState(D3DRS_ZENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(RenderState(D3DRS_FILLMODE), static_cast<DWORD>(D3DFILL_WIREFRAME));
    EXPECT_EQ(RenderState(D3DRS_ALPHAREF), 0u);  // the caller's default, captured
    EXPECT_EQ(StageState(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_TFACTOR));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(StageState(0, D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTEXF_POINT));

    // Deleting the blocks drops their hold on both textures.
    ASSERT_EQ(m_device->DeleteStateBlock(restore), D3D_OK);
    ASSERT_EQ(m_device->DeleteStateBlock(text), D3D_OK);
    // A deleted token is dead for applying and for a second delete.
    EXPECT_EQ(m_device->ApplyStateBlock(text), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DeleteStateBlock(text), D3DERR_INVALIDCALL);
    // The restore block left the scene texture bound. Once it is unbound, a count of zero on
    // Release proves that neither the device nor a deleted block still holds it.
    m_device->SetTexture(0, nullptr);
    EXPECT_EQ(sceneTexture->Release(), 0u);
    EXPECT_EQ(m_atlas->Release(), 0u);
    // Stops TearDown from releasing the atlas a second time.
    m_atlas = nullptr;
}

TEST_F(StateBlockTest, BlocksByTypeCaptureTheirHalfOfTheStates)
{
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);  // pixel state
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);         // vertex state
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);       // pixel
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);          // vertex
    D3DMATRIX view = {};
    view._11 = view._22 = view._33 = view._44 = 2.0f;
    m_device->SetTransform(D3DTS_VIEW, &view);
    m_device->LightEnable(0, TRUE);

    DWORD pixel = 0, vertex = 0, all = 0;
    // CreateStateBlock captures at once, so the values set above are fixed in the blocks before
    // scramble changes them.
    ASSERT_EQ(m_device->CreateStateBlock(D3DSBT_PIXELSTATE, &pixel), D3D_OK);
    ASSERT_EQ(m_device->CreateStateBlock(D3DSBT_VERTEXSTATE, &vertex), D3D_OK);
    ASSERT_EQ(m_device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    // Zero is no valid block type. The call is handed the live pixel token, which is applied
    // further down, so a failed creation must leave it alone.
    EXPECT_EQ(m_device->CreateStateBlock(D3DSTATEBLOCKTYPE(0), &pixel), D3DERR_INVALIDCALL);

    // Moves each state away from its captured value. It runs before each apply, so nothing
    // restored by the previous block can make the next check pass.
    auto scramble = [&] {
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SUBTRACT);
        m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 3);
        D3DMATRIX identity = {};
        identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
        m_device->SetTransform(D3DTS_VIEW, &identity);
        m_device->LightEnable(0, FALSE);
    };

    scramble();
    ASSERT_EQ(m_device->ApplyStateBlock(pixel), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_ADD));
    // The vertex half keeps the scrambled values, here D3DCULL_NONE and coordinate set 3.
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 3u);

    scramble();
    ASSERT_EQ(m_device->ApplyStateBlock(vertex), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    EXPECT_EQ(StageState(0, D3DTSS_TEXCOORDINDEX), 1u);
    // Starts as FALSE, so a getter that writes nothing fails the check.
    BOOL enabled = FALSE;
    m_device->GetLightEnable(0, &enabled);
    EXPECT_TRUE(enabled);

    scramble();
    ASSERT_EQ(m_device->ApplyStateBlock(all), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    D3DMATRIX got = {};
    m_device->GetTransform(D3DTS_VIEW, &got);
    EXPECT_EQ(got._11, 2.0f);
}

TEST_F(StateBlockTest, BlocksCannotBeAppliedOrCapturedWhileRecording)
{
    DWORD block = 0;
    ASSERT_EQ(m_device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    ASSERT_EQ(m_device->BeginStateBlock(), D3D_OK);
    // Both calls are refused without ending the recording or adding to it; the block closed below
    // turns out to be empty.
    EXPECT_EQ(m_device->ApplyStateBlock(block), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CaptureStateBlock(block), D3DERR_INVALIDCALL);
    DWORD recorded = 0;
    ASSERT_EQ(m_device->EndStateBlock(&recorded), D3D_OK);
    // An empty recording is a valid block that changes nothing.
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Had the block picked up the device's states, the cull mode would return from D3DCULL_CW to
    // its earlier value.
    ASSERT_EQ(m_device->ApplyStateBlock(recorded), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
}

}  // namespace
}  // namespace d3d8test
