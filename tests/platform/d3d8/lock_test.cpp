// Locks of every resource kind: what can be locked, where the pointer points, and that
// the data stays.
#include <cstdint>
#include <cstring>

#include "d3d8_test_support.h"

namespace d3d8test {
namespace {

using LockTest = DeviceTest;

// Walks the full mip chain of a 64x16 texture in each format and checks that the description, the
// pitch and the writable memory agree at each level.
TEST_F(LockTest, TextureLevelsHaveHalvingSizesAndTightPitches)
{
    CreateSmallDevice();
    const struct {
        D3DFORMAT format;
        UINT bytes;
    } formats[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_A4R4G4B4, 2},
                   {D3DFMT_R5G6B5, 2},   {D3DFMT_X1R5G5B5, 2}, {D3DFMT_A1R5G5B5, 2}};
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << "format " << f.format);
        IDirect3DTexture8* texture = nullptr;
        // A level count of 0 asks for the whole chain down to 1x1.
        ASSERT_EQ(m_device->CreateTexture(64, 16, 0, 0, f.format, D3DPOOL_MANAGED, &texture), D3D_OK);
        ASSERT_EQ(texture->GetLevelCount(), 7u);  // 64x16 down to 1x1
        for (UINT level = 0; level < 7; ++level) {
            D3DSURFACE_DESC desc = {};
            ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
            // The width reaches exactly 1 at level 6 and needs no clamp. The height would become 0
            // from level 5 on (16 >> 5), so it is held at 1.
            const UINT w = 64u >> level, h = (16u >> level) ? (16u >> level) : 1u;
            EXPECT_EQ(desc.Width, w);
            EXPECT_EQ(desc.Height, h);
            EXPECT_EQ(desc.Format, f.format);
            EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
            // Rows have no padding: level 2 of a 16-bit format is 16 * 4 * 2 = 128 bytes with a
            // pitch of 32. This is also what lets the memset below fill the level in one run.
            EXPECT_EQ(desc.Size, w * h * f.bytes);
            D3DLOCKED_RECT locked = {};
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            EXPECT_EQ(locked.Pitch, static_cast<INT>(w * f.bytes));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(locked.pBits) % 64, 0u) << "pixels start on a cache line";
            std::memset(locked.pBits, 0xAB, desc.Size);  // the whole level is writable
            EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
        }
        D3DSURFACE_DESC desc = {};
        // Levels count from 0, so 7 is the first index past the chain.
        EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(texture->LockRect(7, &locked, nullptr, 0), D3DERR_INVALIDCALL);
        texture->Release();
    }
}

// Locks a whole surface and then a part of it, and compares the two pointers to find where the
// part begins.
TEST_F(LockTest, SubRectanglesPointIntoTheSurfaceAndKeepTheirData)
{
    CreateSmallDevice();
    IDirect3DSurface8* image = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(16, 8, D3DFMT_A8R8G8B8, &image), D3D_OK);
    D3DLOCKED_RECT whole = {};
    ASSERT_EQ(image->LockRect(&whole, nullptr, 0), D3D_OK);
    // Only the address is used after the unlock, for comparison. The check below therefore needs
    // the surface to return the same memory on each lock.
    BYTE* base = static_cast<BYTE*>(whole.pBits);
    ASSERT_EQ(image->UnlockRect(), D3D_OK);

    RECT r = {3, 2, 10, 7};
    D3DLOCKED_RECT part = {};
    ASSERT_EQ(image->LockRect(&part, &r, 0), D3D_OK);
    // The rectangle starts at column 3 of row 2, and a pixel takes 4 bytes, so its offset is two
    // pitches plus 12 bytes.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits), base + 2 * whole.Pitch + 3 * 4);
    static_cast<DWORD*>(part.pBits)[0] = 0x11223344;
    ASSERT_EQ(image->UnlockRect(), D3D_OK);
    ASSERT_EQ(image->LockRect(&whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Finds the same pixel from the start of the surface, which shows that the value was stored
    // and outlived the unlock.
    EXPECT_EQ(reinterpret_cast<DWORD*>(static_cast<BYTE*>(whole.pBits) + 2 * whole.Pitch)[3], 0x11223344u);
    image->UnlockRect();

    // In order: a negative left edge, a right edge past 16, a bottom edge past 8, a rectangle of
    // zero width, and one whose left and right are swapped.
    const RECT bad[] = {{-1, 0, 4, 4}, {0, 0, 17, 4}, {0, 0, 4, 9}, {4, 4, 4, 6}, {5, 1, 2, 3}};
    for (const RECT& b : bad) {
        EXPECT_EQ(image->LockRect(&part, &b, 0), D3DERR_INVALIDCALL) << b.left << "," << b.top << "," << b.right << ","
                                                                      << b.bottom;
    }
    image->Release();
}

// A level holds at most one lock at a time, and an unlock needs a lock to match it. Both mistakes
// return an error.
TEST_F(LockTest, LockingTwiceOrUnlockingUnlockedSurfacesFails)
{
    CreateSmallDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &texture), D3D_OK);
    D3DLOCKED_RECT locked = {};
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // The refused second lock must leave the first one in place, since the unlock of level 0
    // further down still succeeds.
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), D3D_OK);  // levels lock on their own
    EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // Level 0 is unlocked at this point, so the missing output structure is what makes the call
    // fail.
    EXPECT_EQ(texture->LockRect(0, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

// Goes through the surface kinds one by one. The refused and accepted variants mostly differ in a
// single flag or argument, which is then what decides.
TEST_F(LockTest, WhichSurfacesCanBeLocked)
{
    CreateSmallDevice(D3DFMT_D24S8);
    // Releases a lock that succeeded, so that the probe leaves the surface as it found it.
    auto lockable = [](IDirect3DSurface8* s) {
        D3DLOCKED_RECT locked = {};
        HRESULT hr = s->LockRect(&locked, nullptr, 0);
        if (SUCCEEDED(hr)) s->UnlockRect();
        return hr == D3D_OK;
    };
    IDirect3DSurface8* s = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s), D3D_OK);
    EXPECT_FALSE(lockable(s)) << "back buffer without the lockable flag";
    s->Release();
    ASSERT_EQ(m_device->GetDepthStencilSurface(&s), D3D_OK);
    EXPECT_FALSE(lockable(s)) << "D24S8";
    s->Release();
    ASSERT_EQ(m_device->CreateDepthStencilSurface(8, 8, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, &s), D3D_OK);
    EXPECT_TRUE(lockable(s)) << "D16_LOCKABLE";
    s->Release();
    // This target and the next differ only in the Lockable argument, TRUE here and FALSE there.
    ASSERT_EQ(m_device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &s), D3D_OK);
    EXPECT_TRUE(lockable(s)) << "lockable render target";
    s->Release();
    ASSERT_EQ(m_device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, FALSE, &s), D3D_OK);
    EXPECT_FALSE(lockable(s)) << "render target";
    s->Release();

    IDirect3DTexture8* texture = nullptr;
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "default pool texture";
    texture->Release();
    // The same texture as before apart from D3DUSAGE_DYNAMIC, which is what permits a lock in the
    // default pool. D3DLOCK_DISCARD is valid only for dynamic resources.
    ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture), D3D_OK);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK) << "dynamic texture";
    texture->UnlockRect(0);
    texture->Release();

    // Reset fails while the application still holds default pool resources, so this case comes
    // last, after each surface and texture above has been released.
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 64, 48);
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s), D3D_OK);
    EXPECT_TRUE(lockable(s)) << "back buffer with the lockable flag";
    s->Release();
}

TEST_F(LockTest, BufferLocksCoverTheirRangeOnly)
{
    CreateSmallDevice();
    IDirect3DVertexBuffer8* vb = nullptr;
    // A vertex of this format takes 16 bytes, so 120 bytes hold seven and a half of them. The size
    // need not be a multiple of the vertex size and is reported unrounded.
    ASSERT_EQ(m_device->CreateVertexBuffer(120, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                           D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    D3DVERTEXBUFFER_DESC vdesc = {};
    ASSERT_EQ(vb->GetDesc(&vdesc), D3D_OK);
    EXPECT_EQ(vdesc.Size, 120u);
    EXPECT_EQ(vdesc.FVF, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(vdesc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(vdesc.Type, D3DRTYPE_VERTEXBUFFER);

    BYTE* whole = nullptr;
    // A size of 0 locks the whole buffer.
    ASSERT_EQ(vb->Lock(0, 0, &whole, D3DLOCK_DISCARD), D3D_OK);
    std::memset(whole, 0x5A, 120);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    BYTE* part = nullptr;
    ASSERT_EQ(vb->Lock(32, 16, &part, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(part, whole + 32);
    // Byte 15 of the part is byte 47 of the buffer, the last one in the locked range.
    EXPECT_EQ(part[15], 0x5A);  // contents kept
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);

    // 121 starts past the end, while 100 + 21 and 0 + 121 both end one byte too far. In the last
    // row the 32-bit sum wraps round to 0x10, so a check that only adds offset and size would let
    // it through.
    const struct {
        UINT offset, size;
    } bad[] = {{121, 0}, {100, 21}, {0, 121}, {0xFFFFFFF0u, 0x20}};
    for (const auto& b : bad) {
        // Starts from a value that is not null, so the check below shows that the failed lock
        // itself cleared the pointer.
        part = reinterpret_cast<BYTE*>(1);
        EXPECT_EQ(vb->Lock(b.offset, b.size, &part, 0), D3DERR_INVALIDCALL) << b.offset << "+" << b.size;
        EXPECT_EQ(part, nullptr);
    }
    // The offset may equal the size of the buffer, though not exceed it: 120 is accepted here
    // while 121 is refused above.
    EXPECT_EQ(vb->Lock(120, 0, &part, 0), D3D_OK);  // an empty range at the end
    vb->Unlock();
    vb->Release();
}

// Creates, describes and fills an index buffer of each width, then tries sizes, formats and pools
// that must be refused.
TEST_F(LockTest, IndexBuffersOfSixteenAndThirtyTwoBits)
{
    CreateSmallDevice();
    const struct {
        D3DFORMAT format;
        // In bytes, not indices: both lengths hold three indices, at 2 and at 4 bytes each.
        UINT length;
    } cases[] = {{D3DFMT_INDEX16, 6}, {D3DFMT_INDEX32, 12}};
    for (const auto& c : cases) {
        IDirect3DIndexBuffer8* ib = nullptr;
        ASSERT_EQ(m_device->CreateIndexBuffer(c.length, 0, c.format, D3DPOOL_MANAGED, &ib), D3D_OK);
        D3DINDEXBUFFER_DESC desc = {};
        ASSERT_EQ(ib->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Size, c.length);
        EXPECT_EQ(desc.Type, D3DRTYPE_INDEXBUFFER);
        BYTE* data = nullptr;
        ASSERT_EQ(ib->Lock(0, c.length, &data, 0), D3D_OK);
        std::memset(data, 1, c.length);
        EXPECT_EQ(ib->Unlock(), D3D_OK);
        ib->Release();
    }
    IDirect3DIndexBuffer8* ib = nullptr;
    // Only the two index formats are accepted, and a length of 0 is refused as well.
    EXPECT_EQ(m_device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer8* vb = nullptr;
    // A position alone takes three floats, 12 bytes, so 8 bytes cannot hold one vertex.
    EXPECT_EQ(m_device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3DERR_INVALIDCALL)
        << "shorter than one vertex";
    // The scratch pool is not open to vertex buffers.
    EXPECT_EQ(m_device->CreateVertexBuffer(64, 0, 0, D3DPOOL_SCRATCH, &vb), D3DERR_INVALIDCALL);
}

TEST_F(LockTest, CopyRectsMovesPixelsBetweenSurfacesOfOneFormat)
{
    CreateSmallDevice();
    IDirect3DSurface8* source = nullptr;
    IDirect3DSurface8* dest = nullptr;
    IDirect3DSurface8* other = nullptr;
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &source), D3D_OK);
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_R5G6B5, &dest), D3D_OK);
    ASSERT_EQ(m_device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, &other), D3D_OK);
    D3DLOCKED_RECT locked = {};
    source->LockRect(&locked, nullptr, 0);
    for (int y = 0; y < 8; ++y) {
        // Each pixel stores its own index, y * 8 + x, so a copied value tells which source pixel
        // it came from.
        for (int x = 0; x < 8; ++x) reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] = WORD(y * 8 + x);
    }
    source->UnlockRect();
    // Right and bottom are exclusive, so this is the 2x2 block of columns 2 and 3 in rows 1 and 2.
    RECT r = {2, 1, 4, 3};
    POINT at = {5, 6};
    ASSERT_EQ(m_device->CopyRects(source, &r, 1, dest, &at), D3D_OK);
    dest->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    // Reads through the current contents of locked, so it may be called only while dest is locked.
    auto pixel = [&](int x, int y) { return reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x]; };
    // The block's first pixel, source (2, 1), holds 10 and lands on (5, 6). Its last, source (3,
    // 2), holds 19 and lands on (6, 7).
    EXPECT_EQ(pixel(5, 6), 1 * 8 + 2);
    EXPECT_EQ(pixel(6, 7), 2 * 8 + 3);
    // Just left of the copied block. The test never wrote to dest directly, so this also expects a
    // new image surface to start out as zeros.
    EXPECT_EQ(pixel(4, 6), 0);
    dest->UnlockRect();
    // The 2x2 block placed here would reach column and row 8, one past the surface. The copy is
    // refused rather than clipped.
    POINT outside = {7, 7};
    EXPECT_EQ(m_device->CopyRects(source, &r, 1, dest, &outside), D3DERR_INVALIDCALL);
    // No rectangles means the whole surface. The sizes match, so the differing formats are the
    // reason for the failure: CopyRects does not convert.
    EXPECT_EQ(m_device->CopyRects(source, nullptr, 0, other, nullptr), D3DERR_INVALIDCALL);
    source->Release();
    dest->Release();
    other->Release();
}

}  // namespace
}  // namespace d3d8test

namespace d3d8test {
namespace {

// Asks for sizes that cannot be met and checks the error for each kind of resource, and for two of
// them that the output pointer is cleared.
TEST_F(LockTest, OversizedResourcesFailWithoutTakingTheMemory)
{
    CreateSmallDevice();
    // Starts as a value that is not null, so that the null check shows the failed call wrote to
    // it.
    IDirect3DVertexBuffer8* vb = reinterpret_cast<IDirect3DVertexBuffer8*>(1);
    EXPECT_EQ(m_device->CreateVertexBuffer(0xFFFFFFF0u, 0, 0, D3DPOOL_DEFAULT, &vb), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(vb, nullptr);
    IDirect3DIndexBuffer8* ib = nullptr;
    // 2 GB from system memory reports E_OUTOFMEMORY, while the default pool above reports the
    // video memory error.
    EXPECT_EQ(m_device->CreateIndexBuffer(0x80000000u, 0, D3DFMT_INDEX32, D3DPOOL_SYSTEMMEM, &ib), E_OUTOFMEMORY);
    IDirect3DSurface8* image = reinterpret_cast<IDirect3DSurface8*>(1);
    // The surface needs 100000 * 100000 * 4 = 40,000,000,000 bytes. In 32 bits that product would
    // wrap to 1,345,294,336, so the size has to be worked out in a wider type or limited
    // beforehand. Any failure code is accepted.
    EXPECT_TRUE(FAILED(m_device->CreateImageSurface(100000, 100000, D3DFMT_A8R8G8B8, &image)));
    EXPECT_EQ(image, nullptr);
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(8192, 8192, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3DERR_INVALIDCALL)
        << "larger than MaxTextureWidth";
    // Zero is expected on release, so none of the failed creations may leave a reference to the
    // device behind.
    EXPECT_EQ(ReleaseDevice(), 0u);
}

}  // namespace
}  // namespace d3d8test
