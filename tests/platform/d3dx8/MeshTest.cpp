// ID3DXMesh, D3DXCreateMeshFVF, CloneMeshFVF and D3DXComputeNormals on a recording device.
#include <d3dx8.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "FakeDevice.h"

namespace {

// The memory layout must match a vertex of format kPosNormalTex, because Vertices copies raw
// buffer bytes into it: 12 bytes of position, 12 of normal and 8 of texture coordinates, 32 in
// all. Reordering or adding a field would make the tests read the wrong components.
struct PosNormalTex {
    D3DXVECTOR3 p, n;
    float u, v;
};

// The fixture owns the meshes that its tests put in the list, and checks after each test that they
// gave back their buffers and their device reference. A test that releases a mesh itself must keep
// it out of that list.
class MeshTest : public ::testing::Test {
protected:
    // The meshes have to go before the two counts are read, since each live mesh still holds
    // buffers and a device reference. The one reference that remains is the device's own starting
    // count.
    void TearDown() override
    {
        for (ID3DXMesh* m : meshes)
            m->Release();
        EXPECT_EQ(fake::g_liveBuffers, 0) << "a mesh leaked or over-released its buffers";
        EXPECT_EQ(device.Refs(), 1u) << "a mesh leaked or over-released its device";
    }

    // A successful mesh goes straight into the list, so callers must not release it. A failure is
    // recorded without stopping the test and returns null, which is why callers check the pointer
    // before using it.
    ID3DXMesh* Create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf)
    {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(faces, vertices, options, fvf, &device, &mesh), S_OK);
        if (mesh)
            meshes.push_back(mesh);
        return mesh;
    }

    // T has to be as wide as the mesh's indices: WORD normally, DWORD for a D3DXMESH_32BIT mesh.
    // Neither vector may hold more than the mesh was created for, as the copies are not bounded
    // here. A failed ASSERT leaves only this helper, so the calling test runs on.
    template <typename T>
    void Fill(ID3DXMesh* mesh, const std::vector<D3DXVECTOR3>& positions, const std::vector<T>& indices)
    {
        BYTE* data = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, &data), S_OK);
        // Stepping by the format's own size lets the same helper serve any vertex layout that
        // starts with a position. With kPosNormalTex the third position lands at byte 64, and the
        // normal and texture bytes in between are not written.
        const UINT stride = D3DXGetFVFVertexSize(mesh->GetFVF());
        for (size_t i = 0; i < positions.size(); ++i)
            std::memcpy(data + i * stride, &positions[i], sizeof(D3DXVECTOR3));
        ASSERT_EQ(mesh->UnlockVertexBuffer(), S_OK);
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), S_OK);
        std::memcpy(data, indices.data(), indices.size() * sizeof(T));
        ASSERT_EQ(mesh->UnlockIndexBuffer(), S_OK);
    }

    // The viewer's terrain: x = 2 * column, z = 2 * row, two faces per cell.
    ID3DXMesh* Grid(int width, int height, bool reversed, DWORD fvf)
    {
        std::vector<D3DXVECTOR3> positions;
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j)
                positions.emplace_back(2.0f * j, 0.5f, 2.0f * i);
        std::vector<WORD> indices;
        // Stopping one short of each dimension counts cells rather than vertices: a 3 by 2 grid
        // has 2 cells, hence 4 faces and 12 indices.
        for (int a = 0; a + 1 < height; ++a)
            for (int n = 0; n + 1 < width; ++n) {
                // d is the cell's corner with the lowest row and column, and adding w moves one
                // row on. In a grid 3 wide, the first cell has d = 0 and yields the faces 0,4,1
                // and 0,3,4.
                WORD d = WORD(a * width + n), w = WORD(width);
                WORD tri[6] = {d, WORD(d + w + 1), WORD(d + 1), d, WORD(d + w), WORD(d + w + 1)};
                // Swapping the last two corners of each face flips its winding but keeps the same
                // vertices, so 0,4,1 becomes 0,1,4 and the face points the other way.
                if (reversed) {
                    std::swap(tri[1], tri[2]);
                    std::swap(tri[4], tri[5]);
                }
                indices.insert(indices.end(), tri, tri + 6);
            }
        // No 32-bit flag is passed, which must stay in step with the WORD indices built above.
        ID3DXMesh* mesh = Create(DWORD(indices.size() / 3), DWORD(positions.size()), D3DXMESH_MANAGED, fvf);
        if (mesh)
            Fill(mesh, positions, indices);
        return mesh;
    }

    // Only for meshes of format kPosNormalTex: 32 bytes are copied per vertex, so a position-only
    // mesh with 12 would be read past its end. The result is a copy, so it stays valid after the
    // unlock.
    std::vector<PosNormalTex> Vertices(ID3DXMesh* mesh)
    {
        std::vector<PosNormalTex> out(mesh->GetNumVertices());
        BYTE* data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
        if (data)
            std::memcpy(out.data(), data, out.size() * sizeof(PosNormalTex));
        mesh->UnlockVertexBuffer();
        return out;
    }

    fake::Device device;
    // Meshes made through CloneMeshFVF bypass Create and have to be added here by hand.
    std::vector<ID3DXMesh*> meshes;
};

const DWORD kPosNormalTex = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

}  // namespace

// Runs one creation per row of options and compares the descriptions of the two device buffers
// behind the mesh. Different face and vertex counts, 5 and 7, keep one from passing for the other.
TEST_F(MeshTest, CreateMeshFVFMakesDeviceBuffersOfTheRequestedKind)
{
    struct Case {
        DWORD options;
        D3DPOOL vbPool, ibPool;
        D3DFORMAT indexFormat;
        DWORD vbUsage;
    };
    // The fourth row shows that the two pools are chosen independently, and the last that the
    // default pool applies when no pool option is given.
    const Case cases[] = {
        {D3DXMESH_MANAGED, D3DPOOL_MANAGED, D3DPOOL_MANAGED, D3DFMT_INDEX16, 0},
        {D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DPOOL_MANAGED, D3DPOOL_MANAGED, D3DFMT_INDEX32, 0},
        {D3DXMESH_SYSTEMMEM, D3DPOOL_SYSTEMMEM, D3DPOOL_SYSTEMMEM, D3DFMT_INDEX16, 0},
        {D3DXMESH_VB_MANAGED | D3DXMESH_IB_SYSTEMMEM, D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM, D3DFMT_INDEX16, 0},
        {D3DXMESH_WRITEONLY | D3DXMESH_DYNAMIC, D3DPOOL_DEFAULT, D3DPOOL_DEFAULT, D3DFMT_INDEX16,
         D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC},
    };
    for (const Case& c : cases) {
        // Clearing the lists makes entry 0 the buffer of the current case. The meshes of earlier
        // cases stay alive until TearDown.
        device.vertexBuffers.clear();
        device.indexBuffers.clear();
        ID3DXMesh* mesh = Create(5, 7, c.options, kPosNormalTex);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetNumFaces(), 5u);
        EXPECT_EQ(mesh->GetNumVertices(), 7u);
        EXPECT_EQ(mesh->GetFVF(), kPosNormalTex);
        EXPECT_EQ(mesh->GetOptions(), c.options);
        ASSERT_EQ(device.vertexBuffers.size(), 1u);
        ASSERT_EQ(device.indexBuffers.size(), 1u);

        D3DVERTEXBUFFER_DESC vb;
        device.vertexBuffers[0]->GetDesc(&vb);
        EXPECT_EQ(vb.Pool, c.vbPool) << c.options;
        EXPECT_EQ(vb.Size, 7u * 32);
        EXPECT_EQ(vb.FVF, kPosNormalTex);
        EXPECT_EQ(vb.Usage, c.vbUsage);
        D3DINDEXBUFFER_DESC ib;
        device.indexBuffers[0]->GetDesc(&ib);
        EXPECT_EQ(ib.Pool, c.ibPool) << c.options;
        EXPECT_EQ(ib.Format, c.indexFormat);
        // Five faces need 15 indices, so 30 bytes at 16 bits or 60 at 32 bits.
        EXPECT_EQ(ib.Size, 15u * (c.indexFormat == D3DFMT_INDEX32 ? 4 : 2));
    }
}

TEST_F(MeshTest, CreateMeshFVFRejectsWhatCannotBeBuilt)
{
    struct Case {
        const char* name;
        DWORD faces, vertices, options, fvf;
        bool withDevice;
    };
    // In the last row, 0x60000000 faces times 3 indices times 4 bytes is 0x480000000. Cut to 32
    // bits that would be 0x80000000, a plausible but wrong length, so the size has to be checked
    // before it is narrowed.
    const Case cases[] = {
        {"no faces", 0, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, true},
        {"no vertices", 1, 0, D3DXMESH_MANAGED, D3DFVF_XYZ, true},
        {"65536 vertices, 16-bit indices", 1, 65536, D3DXMESH_MANAGED, D3DFVF_XYZ, true},
        {"no position in the format", 1, 3, D3DXMESH_MANAGED, D3DFVF_NORMAL, true},
        {"no device", 1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, false},
        {"index buffer beyond 32-bit lengths", 0x60000000, 3, D3DXMESH_32BIT, D3DFVF_XYZ, true},
    };
    for (const Case& c : cases) {
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(&device);  // must be overwritten
        EXPECT_EQ(D3DXCreateMeshFVF(c.faces, c.vertices, c.options, c.fvf, c.withDevice ? &device : nullptr, &mesh),
                  D3DERR_INVALIDCALL)
            << c.name;
        EXPECT_EQ(mesh, nullptr) << c.name;
    }
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ, &device, nullptr), D3DERR_INVALIDCALL);
    // An empty list shows that the arguments are refused before any vertex buffer is requested.
    EXPECT_TRUE(device.vertexBuffers.empty());

    // The limits themselves are fine.
    EXPECT_NE(Create(1, 65535, D3DXMESH_MANAGED, D3DFVF_XYZ), nullptr);
    // The same 65536 vertices that were refused above pass with 32-bit indices, so the limit
    // belongs to the index width and not to the mesh.
    EXPECT_NE(Create(1, 65536, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ), nullptr);
}

// The two halves together pin the creation order: the vertex buffer comes first, so a failing
// index buffer leaves one to undo, while a failing vertex buffer ends the attempt before an index
// buffer is requested.
TEST_F(MeshTest, AFailedBufferCreationReturnsTheDeviceErrorAndLeaksNothing)
{
    device.failIndexBuffer = D3DERR_OUTOFVIDEOMEMORY;
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, &device, &mesh), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(device.vertexBuffers.size(), 1u);  // made, then released: TearDown checks the count

    // The index failure is switched off so that the next error can only come from the vertex
    // buffer.
    device.failIndexBuffer = S_OK;
    device.failVertexBuffer = E_OUTOFMEMORY;
    EXPECT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, &device, &mesh), E_OUTOFMEMORY);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_TRUE(device.indexBuffers.empty());
}

TEST_F(MeshTest, ReferenceCountsAreReal)
{
    // Created directly instead of through Create, because this test drops the last reference
    // itself and TearDown would otherwise release a dead mesh.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_MANAGED, D3DFVF_XYZ, &device, &mesh), S_OK);
    EXPECT_EQ(device.Refs(), 2u);  // the mesh holds its device
    EXPECT_EQ(mesh->AddRef(), 2u);
    EXPECT_EQ(mesh->Release(), 1u);

    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DDevice8* dev = nullptr;
    ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
    ASSERT_EQ(mesh->GetIndexBuffer(&ib), S_OK);
    ASSERT_EQ(mesh->GetDevice(&dev), S_OK);
    EXPECT_EQ(vb, device.vertexBuffers[0]);
    EXPECT_EQ(ib, device.indexBuffers[0]);
    EXPECT_EQ(dev, &device);
    // One reference belongs to the mesh and one to vb, since GetVertexBuffer hands the caller a
    // reference of its own.
    EXPECT_EQ(device.vertexBuffers[0]->Refs(), 2u);
    // The third reference comes from GetDevice, on top of the device's own and the mesh's, and has
    // to be released by the caller.
    EXPECT_EQ(device.Refs(), 3u);
    dev->Release();

    void* asMesh = nullptr;
    // Starting from a non-null value makes the later null check meaningful: a refused interface
    // must clear the output, not leave it alone.
    void* other = &device;
    EXPECT_EQ(mesh->QueryInterface(IID_ID3DXBaseMesh, &asMesh), S_OK);
    EXPECT_EQ(asMesh, mesh);
    EXPECT_EQ(mesh->QueryInterface(IID_IDirect3DTexture8, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(mesh->Release(), 1u);  // the QueryInterface reference

    // The last mesh reference goes; the buffers live on while the caller holds them.
    EXPECT_EQ(mesh->Release(), 0u);
    // The count is back to 1 although both buffers are still alive, so buffers of the fake device
    // hold no reference to it. The device check in TearDown therefore measures meshes, not
    // buffers.
    EXPECT_EQ(device.Refs(), 1u);
    EXPECT_EQ(fake::g_liveBuffers, 2);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(ib->Release(), 0u);
}

// Writes through the mesh and then reads the fake buffers' bytes directly, so a mesh that kept a
// private copy would fail.
TEST_F(MeshTest, LocksReachTheDeviceBuffers)
{
    ID3DXMesh* mesh = Create(1, 3, D3DXMESH_MANAGED, D3DFVF_XYZ);
    ASSERT_NE(mesh, nullptr);
    Fill(mesh, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, std::vector<WORD>{2, 1, 0});
    float seventh = 0;
    // Byte 24 is the start of the third 12-byte vertex, which is the seventh float written.
    std::memcpy(&seventh, device.vertexBuffers[0]->Bytes().data() + 24, 4);
    EXPECT_EQ(seventh, 7.0f);
    WORD first = 0;
    std::memcpy(&first, device.indexBuffers[0]->Bytes().data(), 2);
    EXPECT_EQ(first, 2);
    EXPECT_FALSE(device.vertexBuffers[0]->Locked());
    EXPECT_EQ(mesh->LockVertexBuffer(0, nullptr), D3DERR_INVALIDCALL);
}

// The buffers are never filled, as only the recorded calls matter. New meshes have all faces in
// subset 0, so the six faces form a single run.
TEST_F(MeshTest, DrawSubsetIssuesOneIndexedDrawOfTheWholeMesh)
{
    ID3DXMesh* mesh = Create(6, 9, D3DXMESH_MANAGED, kPosNormalTex);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    // The comparison is exact in order and number. Stream, indices and shader must be set before
    // the draw, which uses them.
    const std::vector<std::string> expected = {"SetStreamSource", "SetIndices", "SetVertexShader",
                                               "DrawIndexedPrimitive"};
    EXPECT_EQ(device.calls, expected);
    EXPECT_EQ(device.stream0, device.vertexBuffers[0]);
    EXPECT_EQ(device.stride0, 32u);
    EXPECT_EQ(device.indices, device.indexBuffers[0]);
    // In Direct3D 8 a fixed-function vertex format is selected by passing its FVF code to
    // SetVertexShader.
    EXPECT_EQ(device.vertexShader, kPosNormalTex);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(device.draws[0].minIndex, 0u);
    EXPECT_EQ(device.draws[0].numVertices, 9u);
    EXPECT_EQ(device.draws[0].startIndex, 0u);
    EXPECT_EQ(device.draws[0].primCount, 6u);

    // No face carries attribute 1: nothing is drawn and no state is touched.
    device.calls.clear();
    EXPECT_EQ(mesh->DrawSubset(1), S_OK);
    EXPECT_TRUE(device.calls.empty());
}

// Faces of one subset need not be adjacent, so DrawSubset must issue one draw for each unbroken
// run of faces with the requested attribute.
TEST_F(MeshTest, DrawSubsetFollowsTheAttributeBuffer)
{
    ID3DXMesh* mesh = Create(5, 9, D3DXMESH_MANAGED, D3DFVF_XYZ);
    ASSERT_NE(mesh, nullptr);
    DWORD* attributes = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(0, &attributes), S_OK);
    for (DWORD f = 0; f < 5; ++f)
        EXPECT_EQ(attributes[f], 0u) << "attributes start as subset 0";
    const DWORD ids[5] = {0, 0, 1, 1, 0};
    std::memcpy(attributes, ids, sizeof ids);
    EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL) << "drawing while the attributes are locked";
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), S_OK);

    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    // Subset 0 consists of faces 0 to 1 and face 4, hence two draws. The list was not cleared
    // after the refused call, so this also proves that the refusal drew nothing.
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].startIndex, 0u);
    EXPECT_EQ(device.draws[0].primCount, 2u);
    // Face 4 starts at index 4 * 3 = 12.
    EXPECT_EQ(device.draws[1].startIndex, 12u);
    EXPECT_EQ(device.draws[1].primCount, 1u);
    device.draws.clear();
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].startIndex, 6u);
    EXPECT_EQ(device.draws[0].primCount, 2u);
}

// Clones a small grid to a larger vertex format with wider indices, then clones the result back
// down, checking that the data survives both conversions.
TEST_F(MeshTest, CloneMeshFVFKeepsPositionsIndicesAndAttributes)
{
    ID3DXMesh* terrain = Grid(3, 2, false, D3DFVF_XYZ);
    ASSERT_NE(terrain, nullptr);
    DWORD* attributes = nullptr;
    ASSERT_EQ(terrain->LockAttributeBuffer(0, &attributes), S_OK);
    // Marking only the last of the four faces shows that attributes are copied face by face, since
    // the others keep 0.
    attributes[3] = 7;
    terrain->UnlockAttributeBuffer();

    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(terrain->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, kPosNormalTex, &device, &clone), S_OK);
    meshes.push_back(clone);
    EXPECT_EQ(clone->GetFVF(), kPosNormalTex);
    EXPECT_EQ(clone->GetNumFaces(), terrain->GetNumFaces());
    EXPECT_EQ(clone->GetNumVertices(), 6u);
    D3DVERTEXBUFFER_DESC vb;
    // The clone's buffer is the most recent one, so it is at the back of the list.
    device.vertexBuffers.back()->GetDesc(&vb);
    EXPECT_EQ(vb.Pool, D3DPOOL_MANAGED);

    const std::vector<PosNormalTex> v = Vertices(clone);
    for (int k = 0; k < 6; ++k) {
        // Vertices run row by row, three to a row, so k % 3 is the column and k / 3 the row. Exact
        // comparison works because the values are copied, not computed.
        EXPECT_EQ(v[k].p, D3DXVECTOR3(2.0f * (k % 3), 0.5f, 2.0f * (k / 3))) << k;
        EXPECT_EQ(v[k].n, D3DXVECTOR3(0, 0, 0)) << "a component new to the format starts as zero";
        EXPECT_EQ(v[k].u, 0.0f);
    }

    // 16-bit indices widened to 32 bits, in the same order.
    BYTE* data = nullptr;
    ASSERT_EQ(clone->LockIndexBuffer(D3DLOCK_READONLY, &data), S_OK);
    std::vector<DWORD> indices(12);
    std::memcpy(indices.data(), data, 48);
    clone->UnlockIndexBuffer();
    // The first six indices are the cell with corner 0 and the last six the cell with corner 1, as
    // Grid built them with width 3.
    EXPECT_EQ(indices, (std::vector<DWORD>{0, 4, 1, 0, 3, 4, 1, 5, 2, 1, 4, 5}));

    ASSERT_EQ(clone->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), S_OK);
    EXPECT_EQ(attributes[3], 7u);
    EXPECT_EQ(attributes[2], 0u);
    clone->UnlockAttributeBuffer();

    // And back down to a position-only, 16-bit mesh.
    ID3DXMesh* back = nullptr;
    ASSERT_EQ(clone->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, &device, &back), S_OK);
    meshes.push_back(back);
    ASSERT_EQ(back->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    D3DXVECTOR3 p5;
    // The position-only format has a 12-byte stride, so vertex 5 starts at byte 60. It sits in
    // column 2 of row 1, giving x = 4 and z = 2.
    std::memcpy(&p5, data + 5 * 12, 12);
    back->UnlockVertexBuffer();
    EXPECT_EQ(p5, D3DXVECTOR3(4, 0.5f, 2));
}

// 70000 vertices cannot be addressed with 16-bit indices, so a clone that drops the 32-bit option
// has to be refused.
TEST_F(MeshTest, CloneMeshFVFFailsCleanly)
{
    ID3DXMesh* big = Create(1, 70000, D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ);
    ASSERT_NE(big, nullptr);
    // A non-null start value shows that the failing call really clears the output.
    ID3DXMesh* clone = big;
    EXPECT_EQ(big->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, &device, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);
    EXPECT_EQ(big->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, nullptr, &clone),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(big->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, &device, nullptr),
              D3DERR_INVALIDCALL);
    // Set only after the source mesh exists, so that the failure hits the clone's buffer.
    device.failVertexBuffer = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(big->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DFVF_XYZ, &device, &clone),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(clone, nullptr);
}

// In the unreversed grid the first face is 0,5,1, with edges (2,0,2) and (2,0,0). Their cross
// product is (0,4,0), which points up; reversing the winding negates it.
TEST_F(MeshTest, ComputeNormalsOnAFlatGridFollowsTheWinding)
{
    struct Case {
        bool reversed;
        D3DXVECTOR3 normal;
    };
    // The terrain's winding is clockwise seen from above, so its front faces look up.
    const Case cases[] = {{false, {0, 1, 0}}, {true, {0, -1, 0}}};
    for (const Case& c : cases) {
        ID3DXMesh* grid = Grid(4, 3, c.reversed, kPosNormalTex);
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(D3DXComputeNormals(grid, nullptr), S_OK);
        const std::vector<PosNormalTex> v = Vertices(grid);
        // Depending on its place in the grid, a vertex belongs to between one and six faces. All
        // must still end with unit length, so the summed face normals have to be normalized.
        for (size_t k = 0; k < v.size(); ++k) {
            EXPECT_NEAR(v[k].n.x, c.normal.x, 1e-6f) << k;
            EXPECT_NEAR(v[k].n.y, c.normal.y, 1e-6f) << k;
            EXPECT_NEAR(v[k].n.z, c.normal.z, 1e-6f) << k;
            EXPECT_EQ(v[k].p, D3DXVECTOR3(2.0f * (k % 4), 0.5f, 2.0f * (k / 4))) << "positions untouched";
        }
    }
}

TEST_F(MeshTest, ComputeNormalsWeightsFacesByArea)
{
    // Vertex 0 is shared by a large face in the x-y plane and a small one in the y-z plane.
    ID3DXMesh* mesh = Create(2, 5, D3DXMESH_MANAGED, kPosNormalTex);
    ASSERT_NE(mesh, nullptr);
    // The faces share only vertex 0, whose sum is (-1,0,-4) with length sqrt(17). Normalizing each
    // face before adding would give equal x and z parts instead.
    Fill(mesh, {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0, 0, 1}, {0, 1, 0}}, std::vector<WORD>{0, 1, 2, 0, 3, 4});
    ASSERT_EQ(D3DXComputeNormals(mesh, nullptr), S_OK);
    const std::vector<PosNormalTex> v = Vertices(mesh);
    // Face 0: (0,2,0) x (2,0,0) = (0,0,-4); face 1: (0,0,1) x (0,1,0) = (-1,0,0).
    const float len = std::sqrt(17.0f);
    EXPECT_NEAR(v[0].n.x, -1.0f / len, 1e-6f);
    EXPECT_NEAR(v[0].n.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v[0].n.z, -4.0f / len, 1e-6f);
    // A vertex used by a single face takes that face's direction: (0,0,-4) divided by its length
    // 4.
    EXPECT_EQ(v[1].n, D3DXVECTOR3(0, 0, -1));
    EXPECT_EQ(v[4].n, D3DXVECTOR3(-1, 0, 0));
}

TEST_F(MeshTest, ComputeNormalsRejectsMeshesItCannotServe)
{
    ID3DXMesh* positionsOnly = Grid(2, 2, false, D3DFVF_XYZ);
    EXPECT_EQ(D3DXComputeNormals(positionsOnly, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);

    // An index past the last vertex must not write outside the buffer.
    ID3DXMesh* broken = Create(1, 3, D3DXMESH_MANAGED, kPosNormalTex);
    ASSERT_NE(broken, nullptr);
    // With three vertices the valid indices are 0 to 2, so 3 is the first one out of range.
    Fill(broken, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, std::vector<WORD>{0, 1, 3});
    EXPECT_EQ(D3DXComputeNormals(broken, nullptr), D3DERR_INVALIDCALL);
    // The refusal must also undo its locks. Both buffers at the back of the lists belong to this
    // mesh, the last one created.
    EXPECT_FALSE(device.vertexBuffers.back()->Locked());
    EXPECT_FALSE(device.indexBuffers.back()->Locked());
}

// The result has three entries per face. Entry 3 * f + e names the face across the edge from
// corner e of face f to the next corner, or 0xFFFFFFFF where there is none.
TEST_F(MeshTest, GenerateAdjacencyMatchesEdgesByPosition)
{
    // Two triangles sharing the edge (1, 2); the second has its own copies of those corners.
    ID3DXMesh* mesh = Create(2, 6, D3DXMESH_MANAGED, D3DFVF_XYZ);
    ASSERT_NE(mesh, nullptr);
    Fill(mesh, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.0f, 1.001f, 0}},
         std::vector<WORD>{0, 1, 2, 3, 4, 5});
    DWORD adjacency[6];
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency), S_OK);
    const DWORD none = 0xFFFFFFFF;
    // Edge 1 of face 0 runs from (0,1,0) to (1,0,0), and edge 0 of face 1 runs the opposite way.
    // Entries 1 and 3 therefore name each other's face although the two share no index.
    EXPECT_EQ(std::vector<DWORD>(adjacency, adjacency + 6), (std::vector<DWORD>{none, 1, none, 0, none, none}));

    // Nudge a shared corner: exact matching loses the edge, a tolerance finds it again.
    Fill(mesh, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1.0005f, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         std::vector<WORD>{0, 1, 2, 3, 4, 5});
    ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency), S_OK);
    EXPECT_EQ(adjacency[1], none);
    // The nudged corner is about 0.0005 away, which lies within this tolerance.
    ASSERT_EQ(mesh->GenerateAdjacency(0.001f, adjacency), S_OK);
    EXPECT_EQ(adjacency[1], 1u);
    EXPECT_EQ(adjacency[3], 0u);

    EXPECT_EQ(mesh->GenerateAdjacency(-1.0f, adjacency), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh->GenerateAdjacency(0.0f, nullptr), D3DERR_INVALIDCALL);
}

TEST(D3DXFvf, VertexSizes)
{
    struct Case {
        DWORD fvf;
        UINT size;
    };
    // A texture coordinate set takes two floats unless a size flag says otherwise, so the fourth
    // row is 16 + 4 + 8 and the fifth 12 + 8 + 12 + 4. A format without a position has size 0.
    const Case cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZB2 | D3DFVF_NORMAL | D3DFVF_SPECULAR, 36},
        {D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(0) | D3DFVF_TEXCOORDSIZE1(1), 12 + 4 + 12 + 4},
        {D3DFVF_NORMAL, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << std::hex << c.fvf;
}

// A new buffer starts with one reference owned by the caller. The byte pointer belongs to the
// buffer and must not be used after the final release.
TEST(D3DXBuffer, HoldsZeroedBytesAndCountsReferences)
{
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXCreateBuffer(12, &buffer), S_OK);
    EXPECT_EQ(buffer->GetBufferSize(), 12u);
    const BYTE* bytes = static_cast<const BYTE*>(buffer->GetBufferPointer());
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(D3DXCreateBuffer(4, nullptr), D3DERR_INVALIDCALL);
}

TEST(D3DXBounds, BoxAndSphereOfAVertexArray)
{
    PosNormalTex v[3] = {{{1, -2, 3}, {}, 0, 0}, {{-1, 4, 3}, {}, 0, 0}, {{0, 1, -3}, {}, 0, 0}};
    D3DXVECTOR3 lo, hi, centre;
    float radius = 0;
    ASSERT_EQ(D3DXComputeBoundingBox(v, 3, kPosNormalTex, &lo, &hi), S_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -2, -3));
    EXPECT_EQ(hi, D3DXVECTOR3(1, 4, 3));
    ASSERT_EQ(D3DXComputeBoundingSphere(v, 3, kPosNormalTex, &centre, &radius), S_OK);
    // The centre is the average of the three points, not the middle of the box, which would have z
    // = 0.
    EXPECT_EQ(centre, D3DXVECTOR3(0, 1, 1));
    // The other two points are only sqrt(14), about 3.74, from the centre, so the farthest one
    // sets the radius.
    EXPECT_NEAR(radius, 4.0f, 1e-5f);  // the third point, (0, 0, -4) from the centre
    // An empty array has no extent, so it is an error rather than an empty box.
    EXPECT_EQ(D3DXComputeBoundingBox(v, 0, kPosNormalTex, &lo, &hi), D3DERR_INVALIDCALL);
}
