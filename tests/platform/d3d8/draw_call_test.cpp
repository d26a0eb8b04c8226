// Checks the runtime makes of Clear and Draw* calls before anything is drawn.
#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

// The members must stay in the order kScreenFvf prescribes: four floats for the position, then the
// colour. That makes 20 bytes without padding, and sizeof serves as the stride.
struct ScreenVertex {
    float x, y, z, rhw;
    DWORD color;
};
// Positions are already in screen space, so x and y are pixels and no transform is applied.
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Gives each test a small device with a filled vertex and index buffer already bound. Tests may
// unbind or rebind them freely, since the buffers belong to the fixture and each test gets fresh
// ones.
class DrawCallTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The lockable back buffer is what lets BackBufferPixel read results. D16 provides depth
        // without stencil, which the Clear test depends on.
        CreateSmallDevice(D3DFMT_D16, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
        // Managed buffers survive the Reset in the Clear test; in the default pool they would have
        // to be released first.
        ASSERT_EQ(m_device->CreateVertexBuffer(sizeof(ScreenVertex) * 6, 0, kScreenFvf, D3DPOOL_MANAGED, &m_vb), D3D_OK);
        ASSERT_EQ(m_device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &m_ib), D3D_OK);
        ScreenVertex* v = nullptr;
        m_vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0);
        // The first four vertices are the corners of the 64 by 48 target in opaque red. The last
        // two are spares that bring the buffer to six, the number the bounds tests count with.
        const ScreenVertex quad[6] = {{0, 0, 0.5f, 1, 0xFFFF0000},  {64, 0, 0.5f, 1, 0xFFFF0000},
                                      {0, 48, 0.5f, 1, 0xFFFF0000}, {64, 48, 0.5f, 1, 0xFFFF0000},
                                      {0, 0, 0.5f, 1, 0xFFFF0000},  {0, 0, 0.5f, 1, 0xFFFF0000}};
        for (int i = 0; i < 6; ++i) v[i] = quad[i];
        m_vb->Unlock();
        WORD* idx = nullptr;
        m_ib->Lock(0, 0, reinterpret_cast<BYTE**>(&idx), 0);
        // Two triangles sharing the diagonal from vertex 1 to vertex 2; together they cover the
        // whole target.
        const WORD indices[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i) idx[i] = indices[i];
        m_ib->Unlock();
        // In Direct3D 8 this call takes either a vertex format code or a shader handle. Here it
        // selects the fixed-function format.
        m_device->SetVertexShader(kScreenFvf);
        m_device->SetStreamSource(0, m_vb, sizeof(ScreenVertex));
        m_device->SetIndices(m_ib, 0);
        // Without culling the winding of a triangle can't decide whether it appears.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    // The order matters: the device lets go of the buffers first, then the fixture releases its
    // own references, and the base class cleans up last. The null checks cover a SetUp that
    // stopped early.
    void TearDown() override
    {
        if (m_device) {
            m_device->SetStreamSource(0, nullptr, 0);
            m_device->SetIndices(nullptr, 0);
        }
        if (m_vb) m_vb->Release();
        if (m_ib) m_ib->Release();
        DeviceTest::TearDown();
    }
    // Reads one pixel of a 32-bit back buffer. The pitch counts bytes, so the row is found through
    // a BYTE pointer before x counts whole pixels: (10, 10) lies 10 pitches plus 40 bytes from the
    // start. The top byte is masked off, so expected values hold just red, green and blue.
    DWORD BackBufferPixel(int x, int y)
    {
        IDirect3DSurface8* back = nullptr;
        m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        D3DLOCKED_RECT locked = {};
        DWORD pixel = 0;
        // If the surface can't be locked the result stays 0, which reads as black.
        if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            pixel = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] & 0x00FFFFFF;
            back->UnlockRect();
        }
        back->Release();
        return pixel;
    }
    // The fixture holds one reference to each buffer; the device holds another while the buffer is
    // bound.
    IDirect3DVertexBuffer8* m_vb = nullptr;
    IDirect3DIndexBuffer8* m_ib = nullptr;
};

TEST_F(DrawCallTest, ScenesDoNotNest)
{
    // No scene is open yet, so there is nothing to end.
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    // The refused second call must leave the first scene open, otherwise the EndScene below would
    // fail.
    EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(DrawCallTest, DrawsOutsideASceneAreRefused)
{
    // Both draws stay within the buffers, needing four vertices and six indices, so the missing
    // scene is what gets them refused.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
}

TEST_F(DrawCallTest, DrawsThroughTheBackendIntoTheRenderTarget)
{
    // Clears to opaque blue and the farthest depth, so that the quad at depth 0.5 passes the
    // default less-or-equal test.
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(BackBufferPixel(10, 10), 0x0000FFu);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // After the type come the lowest vertex index, the number of vertices, the first index and the
    // number of triangles.
    ASSERT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    // The two samples fall in different triangles. (10, 10) lies on the upper left side of the
    // diagonal, since 10/64 + 10/48 is below 1, and (60, 40) lies on the other side.
    EXPECT_EQ(BackBufferPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(BackBufferPixel(60, 40), 0xFF0000u);
}

TEST_F(DrawCallTest, CallsReachingPastTheirBuffersAreRefused)
{
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 4), D3D_OK);  // six vertices exactly
    // Starting at vertex 1 the same strip needs vertices 1 to 6, but the last one is 5. Below,
    // three separate triangles need nine vertices and six joined lines need seven.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 6), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPRIMITIVETYPE(0), 0, 1), D3DERR_INVALIDCALL);
    // The index buffer is checked in the same way: two triangles from index 1 would read up to
    // index 6, and three triangles need nine of the six indices.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 3), D3DERR_INVALIDCALL);
    // A base vertex past the buffer leaves no vertex to read.
    m_device->SetIndices(m_ib, 6);
    // The base is added to each index, so index 0 already means vertex 6 while the buffer ends at
    // 5.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    m_device->SetIndices(m_ib, 0);
    // A stride shorter than the vertex format.
    m_device->SetStreamSource(0, m_vb, 8);
    // The format needs 20 bytes per vertex, but the stream now advances by 8.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    m_device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // None of the refused draws closed the scene.
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(DrawCallTest, DrawsFromUserMemoryUnsetTheStreamAndIndices)
{
    // A green triangle over the upper left half of the target, in a colour different from the red
    // of the fixture's buffers.
    const ScreenVertex tri[3] = {{0, 0, 0.5f, 1, 0xFF00FF00}, {64, 0, 0.5f, 1, 0xFF00FF00}, {0, 48, 0.5f, 1, 0xFF00FF00}};
    const WORD indices[3] = {0, 1, 2};
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    // A draw from user memory leaves stream 0 empty afterwards, so the fixture's vertex buffer has
    // to be set again before an ordinary draw.
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex)), D3D_OK);
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    m_device->GetStreamSource(0, &stream, &stride);
    EXPECT_EQ(stream, nullptr);
    // The count would be 3 if the device still held the buffer.
    EXPECT_EQ(m_vb->AddRef(), 2u);  // only ours is left
    m_vb->Release();
    // The indexed form drops the index buffer as well, which GetIndices confirms below.
    ASSERT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, tri,
                                               sizeof(ScreenVertex)),
              D3D_OK);
    IDirect3DIndexBuffer8* ib = nullptr;
    UINT base = 7;
    m_device->GetIndices(&ib, &base);
    EXPECT_EQ(ib, nullptr);
    // A colour format can't describe indices, and the next call has no vertices to read.
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_A8R8G8B8, tri,
                                               sizeof(ScreenVertex)),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(ScreenVertex)), D3DERR_INVALIDCALL);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    // (5, 5) lies well inside the triangle; the refused calls in between have drawn nothing over
    // it.
    EXPECT_EQ(BackBufferPixel(5, 5), 0x00FF00u);
}

TEST_F(DrawCallTest, ClearChecksItsFlagsAgainstTheSurfaces)
{
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // D16 has none
    // Depth must lie between 0 and 1. The next two calls announce one rectangle without passing
    // any, and ask for nothing to be cleared.
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // The rectangle covers pixels 8 to 15 both ways, because its right and bottom edges are
    // excluded. (10, 10) is inside and turns white; (20, 10) stays black.
    D3DRECT r = {8, 8, 16, 16};
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(BackBufferPixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(BackBufferPixel(20, 10), 0x000000u);

    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 64, 48);
    m_device->SetStreamSource(0, nullptr, 0);
    m_device->SetIndices(nullptr, 0);
    // The new parameters request no depth buffer, so a depth clear that was valid before the reset
    // must now be refused.
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth buffer
}

TEST_F(DrawCallTest, ShadersBeyondFixedFunctionAreDeclined)
{
    // Starts non-zero to show that the failed creation clears the handle.
    DWORD handle = 5;
    EXPECT_TRUE(FAILED(m_device->CreateVertexShader(nullptr, nullptr, &handle, 0)));
    EXPECT_EQ(handle, 0u);
    // Shader handles are told apart from vertex formats by their lowest bit, which formats keep
    // reserved. 0x101 is therefore a handle, and no such shader exists.
    EXPECT_EQ(m_device->SetVertexShader(0x101), D3DERR_INVALIDCALL);  // a shader handle
    EXPECT_EQ(m_device->SetVertexShader(D3DFVF_XYZ | D3DFVF_RESERVED2), D3DERR_INVALIDCALL);
    // Zero selects the fixed-function pixel pipeline, so it is valid even where pixel shaders are
    // declined.
    EXPECT_EQ(m_device->SetPixelShader(0), D3D_OK);
    EXPECT_EQ(m_device->SetPixelShader(1), D3DERR_INVALIDCALL);
    EXPECT_TRUE(FAILED(m_device->CreatePixelShader(nullptr, &handle)));
    DWORD fvf = 0;
    // The refused SetVertexShader calls must leave the format chosen in SetUp in force.
    m_device->GetVertexShader(&fvf);
    EXPECT_EQ(fvf, kScreenFvf);
}

}  // namespace
}  // namespace d3d8test

namespace d3d8test {
namespace {

using RenderTargetTest = DeviceTest;

TEST_F(RenderTargetTest, ATextureLevelAsRenderTargetIsCountedAndSetsTheViewport)
{
    CreateSmallDevice(D3DFMT_D16);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface8* depth = nullptr;
    ASSERT_EQ(m_device->GetDepthStencilSurface(&depth), D3D_OK);
    // The 64 by 48 depth buffer is larger than the 32 by 16 target, which is allowed; one that is
    // too small is refused below.
    ASSERT_EQ(m_device->SetRenderTarget(level, depth), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 4u);  // ours, the level's, the binding, this one
    texture->Release();
    // Changing the target resets the viewport to the whole new surface.
    D3DVIEWPORT8 vp = {};
    m_device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);
    EXPECT_EQ(vp.Height, 16u);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0), D3D_OK);

    // Image surfaces and too-small depth buffers are refused.
    IDirect3DSurface8* image = nullptr;
    IDirect3DSurface8* smallDepth = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(m_device->CreateDepthStencilSurface(8, 8, D3DFMT_D16, D3DMULTISAMPLE_NONE, &smallDepth), D3D_OK);
    EXPECT_EQ(m_device->SetRenderTarget(image, nullptr), D3DERR_INVALIDCALL);
    // An 8 by 8 depth buffer can't cover the 32 by 16 level.
    EXPECT_EQ(m_device->SetRenderTarget(level, smallDepth), D3DERR_INVALIDCALL);
    image->Release();
    smallDepth->Release();

    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Going back to the back buffer drops the device's hold on the texture level. Without this the
    // texture's final Release could not reach zero.
    ASSERT_EQ(m_device->SetRenderTarget(back, depth), D3D_OK);
    m_device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    back->Release();
    depth->Release();
    // The level shares the texture's reference count, so it must go before the texture is expected
    // to reach zero.
    level->Release();
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(ReleaseDevice(), 0u);
}

TEST_F(RenderTargetTest, PresentFlipsThroughTheBackBuffersAndTheTargetFollows)
{
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 32, 32);
    // Two back buffers are valid at indices 0 and 1, which makes index 2 the first one refused.
    p.BackBufferCount = 2;
    ASSERT_EQ(Create(p), D3D_OK);
    IDirect3DSurface8* first = nullptr;
    IDirect3DSurface8* second = nullptr;
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &first), D3D_OK);
    ASSERT_EQ(m_device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &second), D3D_OK);
    EXPECT_NE(first, second);
    IDirect3DSurface8* none = nullptr;
    EXPECT_EQ(m_device->GetBackBuffer(2, D3DBACKBUFFER_TYPE_MONO, &none), D3DERR_INVALIDCALL);
    // From here on the pointers serve for comparison; the swap chain keeps the surfaces alive.
    first->Release();
    second->Release();

    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    IDirect3DSurface8* now = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &now), D3D_OK);
    // Presenting rotates the chain, so the surface that was at index 1 moves up to index 0. The
    // render target moves with it, and code that caches either pointer across Present would
    // address the wrong buffer.
    EXPECT_EQ(now, second);
    ASSERT_EQ(m_device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, second);
    now->Release();
    target->Release();
}

}  // namespace
}  // namespace d3d8test

namespace d3d8test {
namespace {

using UpdateTextureTest = DeviceTest;

TEST_F(UpdateTextureTest, SystemMemoryLevelsReachTheDefaultTextureThatIsDrawn)
{
    CreateSmallDevice(D3DFMT_UNKNOWN, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    IDirect3DTexture8* staging = nullptr;
    IDirect3DTexture8* onDevice = nullptr;
    // The system-memory texture can be locked and filled. The default-pool texture gets its
    // contents through UpdateTexture.
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &onDevice), D3D_OK);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(staging->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
        // Rows are found through the pitch, which may be larger than the 16 bytes of four pixels.
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 4; ++x) row[x] = 0xFFC00000;
    }
    staging->UnlockRect(0);
    EXPECT_EQ(m_device->UpdateTexture(onDevice, staging), D3DERR_INVALIDCALL);  // wrong way round
    ASSERT_EQ(m_device->UpdateTexture(staging, onDevice), D3D_OK);

    // Matches the format set below: a screen position followed by one pair of texture coordinates.
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {64, 0, 0.5f, 1, 1, 0}, {0, 48, 0.5f, 1, 0, 1}, {64, 48, 0.5f, 1, 1, 1}};
    m_device->SetTexture(0, onDevice);
    m_device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Takes the texture's colour unchanged, since the first argument is the texture by default.
    // The default modulate would bring in a second colour.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);

    IDirect3DSurface8* back = nullptr;
    m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The pixel at (32, 24) is the middle of the target, well away from the quad's edges.
    const DWORD center = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + 24 * locked.Pitch)[32];
    back->UnlockRect();
    back->Release();
    EXPECT_EQ(center & 0x00FFFFFF, 0xC00000u);
    // The device holds a reference while the texture is bound, so it is unbound before the test
    // releases its own.
    m_device->SetTexture(0, nullptr);
    staging->Release();
    onDevice->Release();
}

}  // namespace
}  // namespace d3d8test
