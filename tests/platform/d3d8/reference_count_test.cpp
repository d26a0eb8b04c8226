// Reference counts as the shell sees them: through creation, binding, unbinding and Release.
#include "d3d8_test_support.h"

#include <algorithm>
#include <vector>

namespace d3d8test {
namespace {

using ReferenceCountTest = DeviceTest;

// AddRef and Release return the count after the call, so an AddRef undone at once is how these
// tests read a count. The value expected from it is one above what was there before.
TEST_F(ReferenceCountTest, BindingsCountOnTheObjectAndReleaseOnUnbind)
{
    CreateSmallDevice();
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* vertices = nullptr;
    IDirect3DIndexBuffer8* indices = nullptr;
    ASSERT_EQ(m_device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(96, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vertices), D3D_OK);
    ASSERT_EQ(m_device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices), D3D_OK);

    // One texture on two stages is counted once for each stage, not once for the device.
    ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(1, texture), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, vertices, 12), D3D_OK);
    ASSERT_EQ(m_device->SetIndices(indices, 0), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 4u);  // ours, two stages, this one
    EXPECT_EQ(texture->Release(), 3u);
    // Three is our reference, the stream's and the probe's. The index buffer below adds up the
    // same way.
    EXPECT_EQ(vertices->AddRef(), 3u);
    EXPECT_EQ(vertices->Release(), 2u);
    EXPECT_EQ(indices->AddRef(), 3u);
    EXPECT_EQ(indices->Release(), 2u);

    // Setting the same object again changes nothing.
    ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
    // Still ours, stage 0, stage 1 and the probe. A rebind that took a reference without dropping
    // the old one would give 5 here.
    EXPECT_EQ(texture->AddRef(), 4u);
    texture->Release();

    // Get* hand out a reference of their own.
    IDirect3DBaseTexture8* got = nullptr;
    ASSERT_EQ(m_device->GetTexture(1, &got), D3D_OK);
    EXPECT_EQ(got, static_cast<IDirect3DBaseTexture8*>(texture));
    // The base pointer shares the texture's count: GetTexture raised it from 3 to 4 and this
    // brings it back.
    EXPECT_EQ(got->Release(), 3u);

    // Every binding has to go before the final releases. The two stages take the texture from 3 to
    // 1, so our Release below can reach zero.
    ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(1, nullptr), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, nullptr, 0), D3D_OK);
    ASSERT_EQ(m_device->SetIndices(nullptr, 0), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
    // Zero here also shows that the three freed objects gave back their references on the device.
    EXPECT_EQ(ReleaseDevice(), 0u);
}

TEST_F(ReferenceCountTest, AForgottenObjectKeepsTheDeviceCountAboveZero)
{
    CreateSmallDevice();
    IDirect3DVertexBuffer8* forgotten = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &forgotten), D3D_OK);
    // The device stood at 2, ours and the buffer's. m_device stays usable after this call because
    // of the buffer's share.
    EXPECT_EQ(m_device->Release(), 1u);  // the buffer still holds the device
    IDirect3DDevice8* owner = nullptr;
    ASSERT_EQ(forgotten->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, m_device);
    // GetDevice handed out a new reference, 1 to 2, and this returns it. Keeping it would leave
    // the device alive after the buffer is gone.
    EXPECT_EQ(owner->Release(), 1u);
    EXPECT_EQ(forgotten->Release(), 0u);  // frees the buffer and then the device
    // The device ended with the buffer, so the fixture's pointer must not be used or released
    // again.
    m_device = nullptr;
}

TEST_F(ReferenceCountTest, ObjectsStillBoundDoNotKeepAReleasedDeviceAlive)
{
    // The font leaves its vertex buffer on stream 0 and its atlas in its state blocks.
    CreateSmallDevice();
    IDirect3DVertexBuffer8* quad = nullptr;
    IDirect3DTexture8* atlas = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(280, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &quad), D3D_OK);
    ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &atlas), D3D_OK);
    m_device->SetStreamSource(0, quad, 28);
    // Between BeginStateBlock and EndStateBlock a SetTexture is recorded in the block and not
    // applied to the device. That is why the same call is repeated after the recording: the first
    // gives the block its reference, the second gives stage 0 one.
    m_device->BeginStateBlock();
    m_device->SetTexture(0, atlas);
    DWORD block = 0;
    m_device->EndStateBlock(&block);
    m_device->SetTexture(0, atlas);
    // What is left is the reference held by stream 0.
    EXPECT_EQ(quad->Release(), 1u);
    // Three holders, ours, the block's and stage 0's, become two.
    EXPECT_EQ(atlas->Release(), 2u);
    // Neither object was unbound and the block was not deleted. If a reference held by the
    // device's own state also kept the device alive, the two would hold each other and this count
    // would stay above zero.
    EXPECT_EQ(ReleaseDevice(), 0u);
}

TEST_F(ReferenceCountTest, SwapChainSurfacesAndTextureLevelsShareTheRightCounts)
{
    CreateSmallDevice(D3DFMT_D16);
    IDirect3DSurface8* back = nullptr;
    // The back buffer belongs to the device, but once it is handed out it holds a device reference
    // for as long as the application holds the surface.
    ASSERT_EQ(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(m_device->AddRef(), 3u);  // ours, the back buffer's, this one
    m_device->Release();
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(m_device->GetRenderTarget(&target), D3D_OK);
    EXPECT_EQ(target, back);
    // Both pointers are one surface with one count: 2 while both were held, 1 after this.
    EXPECT_EQ(target->Release(), 1u);
    // The count reaches zero, and with it the surface gives up its device reference. The next
    // probe therefore reads 2, ours and its own, where it read 3 before.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(m_device->AddRef(), 2u);
    m_device->Release();

    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(32, 32, 3, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DSurface8* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), D3D_OK);
    // Our texture reference, the one taken through the level, and the probe.
    EXPECT_EQ(texture->AddRef(), 3u);  // a level's reference is the texture's
    texture->Release();
    IDirect3DTexture8* container = nullptr;
    ASSERT_EQ(level->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, texture);
    // GetContainer added a reference to the texture; dropping it returns the count to 2, one from
    // creation and one through the level.
    container->Release();
    // The texture outlives our own reference because the level still holds it. Releasing the level
    // next takes the shared count to zero.
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(level->Release(), 0u);

    IDirect3D8* d3d = nullptr;
    ASSERT_EQ(m_device->GetDirect3D(&d3d), D3D_OK);
    EXPECT_EQ(d3d, m_d3d);
    // GetDirect3D had raised the count to 3, so the returned reference leaves 2.
    EXPECT_EQ(d3d->Release(), 2u);  // ours and the device's
    EXPECT_EQ(ReleaseDevice(), 0u);
    // With the device gone its share is gone as well: ours plus the probe.
    EXPECT_EQ(m_d3d->AddRef(), 2u);
    m_d3d->Release();
}

TEST_F(ReferenceCountTest, InterfacesAreQueriedWithTheirCounts)
{
    CreateSmallDevice();
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    IDirect3DBaseTexture8* base = nullptr;
    ASSERT_EQ(texture->QueryInterface(IID_IDirect3DBaseTexture8, reinterpret_cast<void**>(&base)), D3D_OK);
    EXPECT_EQ(base->GetType(), D3DRTYPE_TEXTURE);
    EXPECT_EQ(base->GetLevelCount(), 1u);
    // The queried interface counts on the same object, 2 back to 1.
    EXPECT_EQ(base->Release(), 1u);
    // Starts as a non-null marker, so the check below proves that a failed query writes null and
    // does not just leave the pointer alone.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DSurface8, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(m_device->QueryInterface(IID_IDirect3DDevice8, reinterpret_cast<void**>(&device)), D3D_OK);
    // A successful query on the device also adds a reference, which has to be returned.
    device->Release();
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(ReferenceCountTest, ObjectsOfOtherDevicesAreRefused)
{
    CreateSmallDevice();
    IDirect3DDevice8* other = nullptr;
    D3DPRESENT_PARAMETERS p = WindowedParameters(m_window, 16, 16);
    // A second device on the same window, so the objects made from it differ from our own in their
    // owner and not in their kind.
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_REF, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &other), D3D_OK);
    IDirect3DTexture8* foreign = nullptr;
    IDirect3DVertexBuffer8* foreignVertices = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign), D3D_OK);
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &foreignVertices), D3D_OK);
    EXPECT_EQ(m_device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetStreamSource(0, foreignVertices, 16), D3DERR_INVALIDCALL);
    // Zero at once shows that the refused calls kept no reference. Both objects go before their
    // device, whose own Release can then reach zero too.
    EXPECT_EQ(foreign->Release(), 0u);
    EXPECT_EQ(foreignVertices->Release(), 0u);
    EXPECT_EQ(other->Release(), 0u);
}

}  // namespace
}  // namespace d3d8test

namespace d3d8test {
namespace {

TEST_F(ReferenceCountTest, PrivateDataCopiesBytesAndHoldsInterfaces)
{
    CreateSmallDevice();
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* held = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    ASSERT_EQ(m_device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &held), D3D_OK);
    // The two keys differ in their first field alone, so the entries must be told apart by more
    // than the rest of the GUID.
    const GUID bytesKey = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const GUID objectKey = {0x9, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};

    const char text[] = "atlas";
    ASSERT_EQ(texture->SetPrivateData(bytesKey, text, sizeof text, 0), D3D_OK);
    char out[16] = {};
    // Two bytes are too few for the 6 of "atlas" with its terminator. The call fails but writes 6
    // into size, and that same variable then makes the second call succeed.
    DWORD size = 2;
    EXPECT_EQ(texture->GetPrivateData(bytesKey, out, &size), D3DERR_MOREDATA);
    EXPECT_EQ(size, sizeof text);
    ASSERT_EQ(texture->GetPrivateData(bytesKey, out, &size), D3D_OK);
    EXPECT_STREQ(out, "atlas");

    // With D3DSPD_IUNKNOWN the data is the address of an interface pointer and the size is that of
    // the pointer. The texture keeps a reference to the object behind it, not a copy of its bytes.
    IUnknown* object = held;
    ASSERT_EQ(texture->SetPrivateData(objectKey, &object, sizeof object, D3DSPD_IUNKNOWN), D3D_OK);
    EXPECT_EQ(held->AddRef(), 3u);  // ours, the private data's, this one
    held->Release();
    ASSERT_EQ(texture->FreePrivateData(objectKey), D3D_OK);
    // The first call removed the entry, so the same key is no longer found.
    EXPECT_EQ(texture->FreePrivateData(objectKey), D3DERR_NOTFOUND);
    // Freeing the entry returned its reference: ours and the probe remain.
    EXPECT_EQ(held->AddRef(), 2u);
    held->Release();

    // Stored again so that this time the texture's end, not FreePrivateData, has to return the
    // reference.
    ASSERT_EQ(texture->SetPrivateData(objectKey, &object, sizeof object, D3DSPD_IUNKNOWN), D3D_OK);
    EXPECT_EQ(texture->Release(), 0u);  // ending the texture lets go of what it held
    // Ours was the last one. A reference left behind by the texture would give 1.
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_EQ(ReleaseDevice(), 0u);
}

TEST_F(ReferenceCountTest, EachResourceAnswersForItsOwnInterfacesAndPool)
{
    CreateSmallDevice();
    // One kind of resource in one pool. The type picks the create call and the pool decides what
    // the priority calls should return.
    struct Case {
        const char* name;
        D3DPOOL pool;
        D3DRESOURCETYPE type;
        std::vector<const IID*> answered;  // besides IUnknown and IDirect3DResource8
    };
    const Case cases[] = {
        {"managed texture", D3DPOOL_MANAGED, D3DRTYPE_TEXTURE, {&IID_IDirect3DBaseTexture8, &IID_IDirect3DTexture8}},
        {"default texture", D3DPOOL_DEFAULT, D3DRTYPE_TEXTURE, {&IID_IDirect3DBaseTexture8, &IID_IDirect3DTexture8}},
        {"managed vertex buffer", D3DPOOL_MANAGED, D3DRTYPE_VERTEXBUFFER, {&IID_IDirect3DVertexBuffer8}},
        {"default vertex buffer", D3DPOOL_DEFAULT, D3DRTYPE_VERTEXBUFFER, {&IID_IDirect3DVertexBuffer8}},
        {"managed index buffer", D3DPOOL_MANAGED, D3DRTYPE_INDEXBUFFER, {&IID_IDirect3DIndexBuffer8}},
        {"default index buffer", D3DPOOL_DEFAULT, D3DRTYPE_INDEXBUFFER, {&IID_IDirect3DIndexBuffer8}},
    };
    // Holds the interfaces of other resource kinds and of the device as well, so each case is also
    // asked for ones it must refuse.
    const IID* const everyResourceIid[] = {&IID_IDirect3DBaseTexture8,   &IID_IDirect3DTexture8,
                                           &IID_IDirect3DVertexBuffer8,  &IID_IDirect3DIndexBuffer8,
                                           &IID_IDirect3DSurface8,       &IID_IDirect3DCubeTexture8,
                                           &IID_IDirect3DVolumeTexture8, &IID_IDirect3DDevice8};
    for (const Case& c : cases) {
        IDirect3DResource8* resource = nullptr;
        if (c.type == D3DRTYPE_TEXTURE) {
            IDirect3DTexture8* texture = nullptr;
            ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, c.pool, &texture), D3D_OK) << c.name;
            // The upcast adds no reference, so resource now stands for the single one from
            // creation.
            resource = texture;
        } else if (c.type == D3DRTYPE_VERTEXBUFFER) {
            IDirect3DVertexBuffer8* buffer = nullptr;
            ASSERT_EQ(m_device->CreateVertexBuffer(48, 0, D3DFVF_XYZ, c.pool, &buffer), D3D_OK) << c.name;
            resource = buffer;
        } else {
            IDirect3DIndexBuffer8* buffer = nullptr;
            ASSERT_EQ(m_device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, c.pool, &buffer), D3D_OK) << c.name;
            resource = buffer;
        }
        EXPECT_EQ(resource->GetType(), c.type) << c.name;

        // Copied because the case is const; the two interfaces common to all the resources are
        // added to the copy.
        std::vector<const IID*> answered = c.answered;
        answered.push_back(&IID_IUnknown);
        answered.push_back(&IID_IDirect3DResource8);
        for (const IID* iid : answered) {
            void* object = nullptr;
            ASSERT_EQ(resource->QueryInterface(*iid, &object), S_OK) << c.name;
            ASSERT_NE(object, nullptr) << c.name;
            // The same object, counted once more.
            EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u) << c.name;
        }
        for (const IID* iid : everyResourceIid) {
            // Compares addresses, not GUID contents. This works because both lists point at the
            // same IID objects.
            if (std::find(answered.begin(), answered.end(), iid) != answered.end())
                continue;
            void* object = reinterpret_cast<void*>(1);
            EXPECT_EQ(resource->QueryInterface(*iid, &object), E_NOINTERFACE) << c.name;
            EXPECT_EQ(object, nullptr) << c.name;
        }
        EXPECT_EQ(resource->QueryInterface(IID_IUnknown, nullptr), E_POINTER) << c.name;

        // Priorities belong to the managed pool alone.
        const bool managed = c.pool == D3DPOOL_MANAGED;
        // SetPriority returns the previous value, so a new resource gives 0 in either pool. The
        // second call tells them apart: 7 if the first value was stored, 0 if it was ignored.
        EXPECT_EQ(resource->SetPriority(7), 0u) << c.name;
        EXPECT_EQ(resource->SetPriority(9), managed ? 7u : 0u) << c.name;
        EXPECT_EQ(resource->GetPriority(), managed ? 9u : 0u) << c.name;

        // Keys that differ only in their last byte are different keys.
        const GUID first = {0x5, 0x6, 0x7, {1, 2, 3, 4, 5, 6, 7, 8}};
        const GUID second = {0x5, 0x6, 0x7, {1, 2, 3, 4, 5, 6, 7, 9}};
        const DWORD one = 1, two = 2;
        ASSERT_EQ(resource->SetPrivateData(first, &one, sizeof one, 0), D3D_OK) << c.name;
        ASSERT_EQ(resource->SetPrivateData(second, &two, sizeof two, 0), D3D_OK) << c.name;
        DWORD got = 0, size = sizeof got;
        ASSERT_EQ(resource->GetPrivateData(first, &got, &size), D3D_OK) << c.name;
        EXPECT_EQ(got, one) << c.name;
        ASSERT_EQ(resource->FreePrivateData(second), D3D_OK) << c.name;
        // The second entry is gone while the first can still be read, so the free matched the
        // whole key.
        EXPECT_EQ(resource->GetPrivateData(second, &got, &size), D3DERR_NOTFOUND) << c.name;
        EXPECT_EQ(resource->GetPrivateData(first, &got, &size), D3D_OK) << c.name;

        IDirect3DDevice8* owner = nullptr;
        ASSERT_EQ(resource->GetDevice(&owner), D3D_OK) << c.name;
        EXPECT_EQ(owner, m_device) << c.name;
        owner->Release();
        // Each resource ends within its own turn, which lets the device reach zero after the loop.
        EXPECT_EQ(resource->Release(), 0u) << c.name;
    }
    EXPECT_EQ(ReleaseDevice(), 0u);
}

}  // namespace
}  // namespace d3d8test
