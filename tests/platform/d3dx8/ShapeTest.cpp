// Shape meshes: counts, extents, outward normals and front faces, argument checks.
#include <d3dx8.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FakeDevice.h"

namespace {

// Builds the D3DX shape meshes on a fake device and compares their geometry with what the shape's
// definition demands. Shapes() supplies a table of makers with expected counts, and the
// table-driven tests loop over it, while the others pick one shape and check its measurements.
// Read() copies a mesh's buffers into a Geometry, so a test can release the mesh first and examine
// the copy afterwards. The fixture's teardown then checks the fake device for leftover buffers and
// references, so every test must release what it creates.
struct PosNormal {
    D3DXVECTOR3 p, n;
};

struct Geometry {
    std::vector<PosNormal> vertices;
    std::vector<WORD> indices;
};

// Both copies rely on the mesh layout: a vertex must be exactly a position and a normal, 24 bytes
// like PosNormal, and the indices must be 16 bits wide. The caller keeps its reference to the mesh
// and still has to release it.
Geometry Read(ID3DXMesh* mesh)
{
    Geometry g;
    g.vertices.resize(mesh->GetNumVertices());
    g.indices.resize(mesh->GetNumFaces() * 3);
    BYTE* data = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), S_OK);
    std::memcpy(g.vertices.data(), data, g.vertices.size() * sizeof(PosNormal));
    mesh->UnlockVertexBuffer();
    EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), S_OK);
    std::memcpy(g.indices.data(), data, g.indices.size() * sizeof(WORD));
    mesh->UnlockIndexBuffer();
    return g;
}

using Maker = std::function<HRESULT(IDirect3DDevice8*, ID3DXMesh**, ID3DXBuffer**)>;

// The maker leaves only the device and the two outputs open, so shapes with different parameters
// can run through the same loop.
struct ShapeCase {
    std::string name;
    Maker make;
    DWORD vertices, faces;
    bool flat;  // a polygon: normals along +z instead of away from the centre
};

// The counts follow from the tessellation. A sphere has slices * (stacks - 1) + 2 vertices and 2 *
// slices * (stacks - 1) faces: 8 x 8 gives 58 and 112. A cylinder has slices * (stacks + 1) side
// vertices plus slices + 1 for each cap, and 2 * slices * stacks + 2 * slices faces: 12 x 1 gives
// 24 + 26 = 50 and 24 + 24 = 48. A polygon has its corners plus a centre, and one face per side.
std::vector<ShapeCase> Shapes()
{
    return {
        {"box 1 x 2 x 3", [](auto d, auto m, auto a) { return D3DXCreateBox(d, 1, 2, 3, m, a); }, 24, 12, false},
        {"cube of zero size", [](auto d, auto m, auto a) { return D3DXCreateBox(d, 0, 0, 0, m, a); }, 24, 12, false},
        {"scene sphere 8 x 8", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 0.5f, 8, 8, m, a); }, 58, 112,
         false},
        {"bipyramid sphere 3 x 2", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 1, 3, 2, m, a); }, 5, 6,
         false},
        {"sphere 5 x 3", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 2, 5, 3, m, a); }, 12, 20, false},
        {"wheel 12 x 1", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 0.4f, 0.4f, 0.05f, 12, 1, m, a); },
         50, 48, false},
        {"cone 6 x 3", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, 0.25f, 2, 6, 3, m, a); }, 38, 48,
         false},
        {"triangle", [](auto d, auto m, auto a) { return D3DXCreatePolygon(d, 1, 3, m, a); }, 4, 3, true},
        {"hexagon", [](auto d, auto m, auto a) { return D3DXCreatePolygon(d, 2, 6, m, a); }, 7, 6, true},
    };
}

class ShapeTest : public ::testing::Test {
protected:
    // The one reference left is the fixture's own. A mesh that a test forgot to release would show
    // up here as a live buffer or an extra device reference.
    void TearDown() override
    {
        EXPECT_EQ(fake::g_liveBuffers, 0);
        EXPECT_EQ(device.Refs(), 1u);
    }

    fake::Device device;
};

}  // namespace

TEST_F(ShapeTest, CountsFormatAndPool)
{
    for (const ShapeCase& c : Shapes()) {
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(c.make(&device, &mesh, nullptr), S_OK) << c.name;
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices) << c.name;
        EXPECT_EQ(mesh->GetNumFaces(), c.faces) << c.name;
        EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL)) << c.name;
        EXPECT_EQ(mesh->GetOptions(), DWORD(D3DXMESH_MANAGED)) << c.name;
        D3DVERTEXBUFFER_DESC vb;
        D3DINDEXBUFFER_DESC ib;
        // The last buffers the fake device recorded belong to the mesh just made, and they are
        // queried before the mesh is released.
        device.vertexBuffers.back()->GetDesc(&vb);
        device.indexBuffers.back()->GetDesc(&ib);
        EXPECT_EQ(vb.Pool, D3DPOOL_MANAGED) << c.name;
        EXPECT_EQ(ib.Pool, D3DPOOL_MANAGED) << c.name;
        EXPECT_EQ(ib.Format, D3DFMT_INDEX16) << c.name;
        mesh->Release();
    }
}

TEST_F(ShapeTest, NormalsPointAwayFromTheCentreAndFrontFacesFaceOut)
{
    for (const ShapeCase& c : Shapes()) {
        // All corners of this cube coincide, so each face's cross product is zero and the strict
        // comparisons below would fail.
        if (c.name == "cube of zero size")
            continue;  // no faces with an area
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(c.make(&device, &mesh, nullptr), S_OK) << c.name;
        const Geometry g = Read(mesh);
        mesh->Release();

        for (size_t k = 0; k < g.vertices.size(); ++k) {
            const PosNormal& v = g.vertices[k];
            EXPECT_NEAR(D3DXVec3Length(&v.n), 1.0f, 1e-5f) << c.name << " vertex " << k;
            // The flat shapes need their own rule: their vertices lie in the plane z = 0, so the
            // dot product of position and normal is zero there. For the solids, centred on the
            // origin, the position itself serves as the outward direction.
            if (c.flat)
                EXPECT_EQ(v.n, D3DXVECTOR3(0, 0, 1)) << c.name << " vertex " << k;
            else
                EXPECT_GT(D3DXVec3Dot(&v.n, &v.p), 0.0f) << c.name << " vertex " << k;
        }

        // Clockwise seen from outside: (b - a) x (c - a) points outwards, like the normals.
        for (size_t f = 0; f < g.indices.size(); f += 3) {
            const PosNormal &a = g.vertices[g.indices[f]], &b = g.vertices[g.indices[f + 1]],
                            &d = g.vertices[g.indices[f + 2]];
            D3DXVECTOR3 e1 = b.p - a.p, e2 = d.p - a.p, n;
            D3DXVec3Cross(&n, &e1, &e2);
            EXPECT_GT(D3DXVec3Length(&n), 0.0f) << c.name << " face " << f / 3 << " is degenerate";
            D3DXVECTOR3 centroid = (a.p + b.p + d.p) / 3.0f;
            // These solids are convex around the origin, so a face's centroid points out of the
            // shape. Dividing by three does not change the sign that is tested.
            D3DXVECTOR3 outward = c.flat ? D3DXVECTOR3(0, 0, 1) : centroid;
            EXPECT_GT(D3DXVec3Dot(&n, &outward), 0.0f) << c.name << " face " << f / 3 << " is wound inwards";
            // Compares the winding with the stored normals as well, since lighting uses the
            // normals and culling uses the winding. The sum needs no normalising because only its
            // sign matters.
            D3DXVECTOR3 vertexNormals = a.n + b.n + d.n;
            EXPECT_GT(D3DXVec3Dot(&n, &vertexNormals), 0.0f) << c.name << " face " << f / 3;
        }
    }
}

TEST_F(ShapeTest, BoxSpansItsSidesAroundTheOrigin)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateBox(&device, 1, 2, 3, &mesh, nullptr), S_OK);
    const Geometry g = Read(mesh);
    mesh->Release();
    for (const PosNormal& v : g.vertices) {
        // The sides 1, 2 and 3 are halved around the origin, and the halves are exact in binary,
        // so plain equality is enough.
        EXPECT_EQ(std::fabs(v.p.x), 0.5f);
        EXPECT_EQ(std::fabs(v.p.y), 1.0f);
        EXPECT_EQ(std::fabs(v.p.z), 1.5f);
    }
    // Six sides with four vertices each, one axis-aligned normal per side.
    int perAxis[3] = {};
    for (const PosNormal& v : g.vertices) {
        // A unit normal has an absolute component sum of 1 only when it lies along an axis; a
        // leaning one such as (0.6, 0.8, 0) would give 1.4.
        EXPECT_EQ(std::fabs(v.n.x) + std::fabs(v.n.y) + std::fabs(v.n.z), 1.0f);
        perAxis[v.n.x != 0 ? 0 : v.n.y != 0 ? 1 : 2]++;
    }
    // Each axis has two opposite sides of four vertices. Corners are not shared between sides,
    // because each side needs its own normal there.
    EXPECT_EQ(perAxis[0], 8);
    EXPECT_EQ(perAxis[1], 8);
    EXPECT_EQ(perAxis[2], 8);
}

TEST_F(ShapeTest, SphereHasItsPolesOnZ)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateSphere(&device, 2.5f, 8, 8, &mesh, nullptr), S_OK);
    const Geometry g = Read(mesh);
    mesh->Release();
    // The vertex order is part of the check: the +z pole comes first and the -z pole last, with
    // the rings in between.
    EXPECT_EQ(g.vertices.front().p, D3DXVECTOR3(0, 0, 2.5f));
    EXPECT_EQ(g.vertices.back().p, D3DXVECTOR3(0, 0, -2.5f));
    for (const PosNormal& v : g.vertices)
        EXPECT_NEAR(D3DXVec3Length(&v.p), 2.5f, 1e-5f);
}

TEST_F(ShapeTest, CylinderRunsAlongZWithRadius1AtMinusZ)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateCylinder(&device, 1.0f, 0.5f, 4.0f, 8, 2, &mesh, nullptr), S_OK);
    const Geometry g = Read(mesh);
    mesh->Release();
    // The three counters sort all 42 vertices by height, so the totals at the end also prove that
    // no ring is missing or doubled.
    int atBottom = 0, atTop = 0, between = 0;
    for (const PosNormal& v : g.vertices) {
        const float r = std::hypot(v.p.x, v.p.y);
        if (v.p.z == -2.0f) {
            // A radius of zero is the cap's centre; everything else at this end must lie on the
            // rim of radius 1.
            EXPECT_TRUE(r == 0.0f || std::fabs(r - 1.0f) < 1e-5f) << r;
            ++atBottom;
        } else if (v.p.z == 2.0f) {
            EXPECT_TRUE(r == 0.0f || std::fabs(r - 0.5f) < 1e-5f) << r;
            ++atTop;
        } else {
            EXPECT_NEAR(v.p.z, 0.0f, 1e-6f);  // the one inner ring of two stacks
            // The radius runs linearly from 1 to 0.5 along the axis, so halfway up it is 0.75.
            EXPECT_NEAR(r, 0.75f, 1e-5f);
            EXPECT_GT(v.n.z, 0.0f) << "a side narrowing towards +z leans its normals to +z";
            ++between;
        }
    }
    // Each end: the cap's centre and ring plus the side's ring.
    EXPECT_EQ(atBottom, 1 + 8 + 8);
    EXPECT_EQ(atTop, 1 + 8 + 8);
    EXPECT_EQ(between, 8);
}

TEST_F(ShapeTest, PolygonLiesInTheXYPlaneWithTheGivenSideLength)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreatePolygon(&device, 2.0f, 6, &mesh, nullptr), S_OK);
    const Geometry g = Read(mesh);
    mesh->Release();
    // Vertex 0 is the centre of the fan, and the rim starts at vertex 1.
    EXPECT_EQ(g.vertices[0].p, D3DXVECTOR3(0, 0, 0));
    for (size_t k = 1; k < g.vertices.size(); ++k) {
        EXPECT_EQ(g.vertices[k].p.z, 0.0f);
        // Steps to the next rim vertex and wraps past the centre: k = 2 gives 3, and k = 6 gives
        // 1, which closes the hexagon.
        const D3DXVECTOR3 next = g.vertices[k % 6 + 1].p, edge = next - g.vertices[k].p;
        EXPECT_NEAR(D3DXVec3Length(&edge), 2.0f, 1e-5f);
    }
}

TEST_F(ShapeTest, ClosedShapesHaveANeighbourAcrossEveryEdge)
{
    for (const ShapeCase& c : Shapes()) {
        if (c.flat || c.name == "cube of zero size")
            continue;
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ASSERT_EQ(c.make(&device, &mesh, &adjacency), S_OK) << c.name;
        ASSERT_NE(adjacency, nullptr) << c.name;
        ASSERT_EQ(adjacency->GetBufferSize(), c.faces * 3 * sizeof(DWORD)) << c.name;
        const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        for (DWORD f = 0; f < c.faces; ++f)
            for (int e = 0; e < 3; ++e) {
                const DWORD other = adj[f * 3 + e];
                // The marker for an open edge, 0xFFFFFFFF, also fails this bound. The assertion
                // stops the test before the value is used as an index below.
                ASSERT_LT(other, c.faces) << c.name << " face " << f << " edge " << e;
                EXPECT_NE(other, f) << c.name;
                // The neighbour's three entries must name this face in turn. Which of its edges
                // does so is left open, as the two faces may start at different corners.
                const DWORD* back = adj + other * 3;
                EXPECT_TRUE(back[0] == f || back[1] == f || back[2] == f) << c.name << " not symmetric at " << f;
            }
        adjacency->Release();
        mesh->Release();
    }

    // The open polygon: every rim edge has no neighbour.
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreatePolygon(&device, 1, 4, &mesh, &adjacency), S_OK);
    const DWORD* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    // A square's fan has 4 faces and 12 edge entries. Each face shares two edges with its
    // neighbours and has one on the rim, so 4 entries stay open.
    int open = 0;
    for (DWORD i = 0; i < 12; ++i)
        open += adj[i] == 0xFFFFFFFF;
    EXPECT_EQ(open, 4);
    adjacency->Release();
    mesh->Release();
}

TEST_F(ShapeTest, InvalidSizesAndCountsAreRejected)
{
    // Every ordered comparison with NaN is false, so a check written as "less than zero" would let
    // it through; the case needs a test of its own.
    const float nan = std::nanf("");
    const std::vector<std::pair<std::string, Maker>> cases = {
        {"negative width", [](auto d, auto m, auto a) { return D3DXCreateBox(d, -1, 1, 1, m, a); }},
        {"NaN depth", [nan](auto d, auto m, auto a) { return D3DXCreateBox(d, 1, 1, nan, m, a); }},
        {"negative radius", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, -0.5f, 8, 8, m, a); }},
        {"sphere of one slice", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 1, 1, 8, m, a); }},
        {"sphere of one stack", [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 1, 8, 1, m, a); }},
        {"sphere too large for any buffer",
         [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 1, 0x10000, 0x10000, m, a); }},
        {"cylinder of one slice", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, 1, 1, 1, 1, m, a); }},
        {"cylinder of no stacks", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, 1, 1, 12, 0, m, a); }},
        {"negative length", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, 1, -1, 12, 1, m, a); }},
        {"negative radius2", [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, -1, 2, 12, 1, m, a); }},
        {"two-sided polygon", [](auto d, auto m, auto a) { return D3DXCreatePolygon(d, 1, 2, m, a); }},
        {"negative side", [](auto d, auto m, auto a) { return D3DXCreatePolygon(d, -1, 5, m, a); }},
        {"no device", [](auto, auto m, auto a) { return D3DXCreateBox(nullptr, 1, 1, 1, m, a); }},
    };
    for (const auto& [name, make] : cases) {
        // Starting from a non-null value shows that a rejected call clears both outputs, instead
        // of leaving a caller with a stale pointer. The false pointers are only compared, never
        // dereferenced.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(&device);  // must be overwritten
        ID3DXBuffer* adjacency = reinterpret_cast<ID3DXBuffer*>(&device);
        EXPECT_EQ(make(&device, &mesh, &adjacency), D3DERR_INVALIDCALL) << name;
        EXPECT_EQ(mesh, nullptr) << name;
        EXPECT_EQ(adjacency, nullptr) << name;
    }
    EXPECT_EQ(D3DXCreateSphere(&device, 1, 8, 8, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The rejections have to come before any vertex buffer is created, not after a cleanup.
    EXPECT_TRUE(device.vertexBuffers.empty());

    // The smallest counts accepted make flat but valid meshes.
    ID3DXMesh* mesh = nullptr;
    // Two slices and two stacks give one ring of 2 vertices plus the poles, 4 in all, and 2 * 2 *
    // 1 = 4 faces.
    ASSERT_EQ(D3DXCreateSphere(&device, 1, 2, 2, &mesh, nullptr), S_OK);
    EXPECT_EQ(mesh->GetNumVertices(), 4u);
    EXPECT_EQ(mesh->GetNumFaces(), 4u);
    mesh->Release();
    ASSERT_EQ(D3DXCreateCylinder(&device, 1, 1, 1, 2, 1, &mesh, nullptr), S_OK);
    // The side has two rings of 2 vertices, and each cap a centre and 2 more: 4 + 6 = 10. The side
    // and the caps contribute 4 faces each.
    EXPECT_EQ(mesh->GetNumVertices(), 2u * 2 + 2 * 3);
    EXPECT_EQ(mesh->GetNumFaces(), 2u * 2 * 2);
    mesh->Release();
}

TEST_F(ShapeTest, AShapeDrawsAsOneSubset)
{
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateSphere(&device, 1, 8, 8, &mesh, nullptr), S_OK);
    // Subset 0 must cover the whole shape in one draw call, so a caller can draw it without an
    // attribute table.
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].numVertices, 58u);
    EXPECT_EQ(device.draws[0].primCount, 112u);
    // Direct3D 8 takes the vertex format code through the vertex shader setting, so that is where
    // the fake device sees it. The stride of 24 is two vectors of three floats.
    EXPECT_EQ(device.vertexShader, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    EXPECT_EQ(device.stride0, 24u);
    mesh->Release();
}

TEST_F(ShapeTest, UnsupportedShapesSayNotImplemented)
{
    // The preset pointer shows that even an unimplemented shape clears its output. Nothing is
    // created, so nothing is released.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(&device);
    EXPECT_EQ(D3DXCreateTorus(&device, 0.5f, 1, 8, 8, &mesh, nullptr), E_NOTIMPL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(D3DXCreateTeapot(&device, &mesh, nullptr), E_NOTIMPL);
}
