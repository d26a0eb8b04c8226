// Shape meshes. Faces are wound clockwise seen from outside: for a triangle (a, b, c)
// the cross product (b - a) x (c - a) points away from the shape.
#include <d3dx8.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "unsupported.h"

namespace {

// Copied byte for byte into the vertex buffer, so the member order and the 24-byte size must match
// D3DFVF_XYZ | D3DFVF_NORMAL in make_mesh.
struct Vertex {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};

// Geometry collected in memory before a mesh exists. Indices are kept as DWORD and narrowed only
// in make_mesh, and each group of three is one face.
struct Shape {
    std::vector<Vertex> vertices;
    std::vector<DWORD> indices;

    void Add(const D3DXVECTOR3& p, const D3DXVECTOR3& n) { vertices.push_back({p, n}); }
    void Triangle(DWORD a, DWORD b, DWORD c)
    {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
};

// Larger shapes would not fit the 32-bit buffer lengths anyway.
constexpr uint64_t kMaxVertices = 1u << 24;

// Rejects NaN, infinities and negative sizes. Zero is accepted and gives a flat or collapsed
// shape.
bool is_size(FLOAT f) { return std::isfinite(f) && f >= 0.0f; }

// Each stage runs only while hr is a success, and *ppMesh is set at the very end, so a failure at
// any stage releases the mesh and hands out nothing.
HRESULT make_mesh(IDirect3DDevice8* device, const Shape& shape, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    const DWORD numVertices = DWORD(shape.vertices.size());
    const DWORD numFaces = DWORD(shape.indices.size() / 3);
    // With 65535 vertices the highest index is 65534, which fits a WORD; from 65536 vertices on,
    // the mesh needs 32-bit indices.
    DWORD options = D3DXMESH_MANAGED | (numVertices > 0xFFFF ? D3DXMESH_32BIT : 0);
    LPD3DXMESH mesh = nullptr;
    HRESULT hr = D3DXCreateMeshFVF(numFaces, numVertices, options, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh);
    if (FAILED(hr))
        return hr;

    BYTE* data = nullptr;
    hr = mesh->LockVertexBuffer(0, &data);
    if (SUCCEEDED(hr)) {
        std::memcpy(data, shape.vertices.data(), shape.vertices.size() * sizeof(Vertex));
        mesh->UnlockVertexBuffer();
        // The vertex buffer is unlocked first, and data is then reused for the index buffer.
        hr = mesh->LockIndexBuffer(0, &data);
    }
    if (SUCCEEDED(hr)) {
        for (size_t i = 0; i < shape.indices.size(); ++i) {
            // The width written here must agree with the options the mesh was created with, or the
            // faces would be scrambled.
            if (options & D3DXMESH_32BIT) {
                std::memcpy(data + i * 4, &shape.indices[i], 4);
            } else {
                WORD w = WORD(shape.indices[i]);
                std::memcpy(data + i * 2, &w, 2);
            }
        }
        mesh->UnlockIndexBuffer();
    }
    if (SUCCEEDED(hr) && ppAdjacency) {
        // Adjacency holds one DWORD for each of the three edges of a face.
        hr = D3DXCreateBuffer(numFaces * 3 * sizeof(DWORD), ppAdjacency);
        if (SUCCEEDED(hr)) {
            // An epsilon of 0 matches vertices at equal positions, so faces are still joined where
            // a shape duplicates vertices for different normals, as along box edges.
            hr = mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>((*ppAdjacency)->GetBufferPointer()));
            if (FAILED(hr)) {
                (*ppAdjacency)->Release();
                *ppAdjacency = nullptr;
            }
        }
    }
    if (FAILED(hr)) {
        mesh->Release();
        return hr;
    }
    *ppMesh = mesh;
    return S_OK;
}

// Runs a builder and turns the result into a mesh; failures leave both outputs NULL.
template <typename Build>
HRESULT create_shape(IDirect3DDevice8* device, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency, Build build)
{
    // Cleared before ppMesh is checked, so the adjacency output is reset even when ppMesh is null.
    if (ppAdjacency)
        *ppAdjacency = nullptr;
    if (!ppMesh)
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    if (!device)
        return D3DERR_INVALIDCALL;
    Shape shape;
    // Builders grow vectors, which can throw; the exception is turned into an HRESULT here so that
    // it does not leave the API call.
    try {
        build(shape);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return make_mesh(device, shape, ppMesh, ppAdjacency);
}

// One side of the box: normal n, in-plane axes u, v with u x v = n, half extents h.
void box_side(Shape& s, const D3DXVECTOR3& n, const D3DXVECTOR3& u, const D3DXVECTOR3& v, const D3DXVECTOR3& h)
{
    // n, u and v have components of 0 or 1 in size, so a corner such as n + u + v is a point of
    // the cube from -1 to 1, and scaling by h stretches it to the box.
    auto scaled = [&](const D3DXVECTOR3& p) { return D3DXVECTOR3(p.x * h.x, p.y * h.y, p.z * h.z); };
    const DWORD first = DWORD(s.vertices.size());
    s.Add(scaled(n - u - v), n);
    s.Add(scaled(n + u - v), n);
    s.Add(scaled(n + u + v), n);
    s.Add(scaled(n - u + v), n);
    // The edges from the first corner are 2u and 2u + 2v, whose cross product is 4 (u x v), along
    // n. Swapping u and v would turn the side inwards.
    s.Triangle(first, first + 1, first + 2);
    s.Triangle(first, first + 2, first + 3);
}

// A ring of points about the z axis, counter-clockwise seen from +z.
D3DXVECTOR3 ring_point(FLOAT radius, FLOAT z, UINT slice, UINT slices)
{
    // Slice 0 lies on +x; with 4 slices, slice 1 lies on +y. Slice number `slices` is never
    // stored, as band and fan wrap back to slice 0.
    FLOAT phi = 2.0f * D3DX_PI * FLOAT(slice) / FLOAT(slices);
    return D3DXVECTOR3(radius * std::cos(phi), radius * std::sin(phi), z);
}

// Quads between an upper ring (larger z) and a lower ring of `slices` vertices each.
void band(Shape& s, DWORD upper, DWORD lower, UINT slices)
{
    for (UINT j = 0; j < slices; ++j) {
        // The last quad wraps to the start of the rings. With 4 slices, upper = 1 and lower = 5, j
        // = 3 gives the triangles (4, 8, 1) and (1, 8, 5).
        DWORD k = (j + 1) % slices;
        s.Triangle(upper + j, lower + j, upper + k);
        s.Triangle(upper + k, lower + j, lower + k);
    }
}

// A fan from `centre` over a ring; facing +z when `up`, else -z.
void fan(Shape& s, DWORD centre, DWORD ring, UINT slices, bool up)
{
    for (UINT j = 0; j < slices; ++j) {
        DWORD k = (j + 1) % slices;
        // Ring points run counter-clockwise seen from +z, so centre, j, k has its cross product
        // along +z; swapping the last two reverses it.
        if (up)
            s.Triangle(centre, ring + j, ring + k);
        else
            s.Triangle(centre, ring + k, ring + j);
    }
}

}  // namespace

HRESULT D3DXCreateBox(LPDIRECT3DDEVICE8 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                      LPD3DXBUFFER* ppAdjacency)
{
    // The outputs are cleared here as well, since this path returns before create_shape can do it.
    if (!is_size(Width) || !is_size(Height) || !is_size(Depth)) {
        if (ppMesh)
            *ppMesh = nullptr;
        if (ppAdjacency)
            *ppAdjacency = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return create_shape(pDevice, ppMesh, ppAdjacency, [&](Shape& s) {
        // Sizes 2, 4 and 6 give h = (1, 2, 3), so the box is centred on the origin and spans
        // -1..1, -2..2 and -3..3.
        const D3DXVECTOR3 h(Width * 0.5f, Height * 0.5f, Depth * 0.5f);
        const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
        // Each side has its own four vertices, 24 in all, so that normals stay flat across the
        // edges. In each call the third argument crossed with the fourth must equal the second:
        // here z x y = -x.
        box_side(s, -x, z, y, h);
        box_side(s, y, z, x, h);
        box_side(s, x, y, z, h);
        box_side(s, -y, x, z, h);
        box_side(s, z, x, y, h);
        box_side(s, -z, y, x, h);
    });
}

HRESULT D3DXCreateSphere(LPDIRECT3DDEVICE8 pDevice, FLOAT Radius, UINT Slices, UINT Stacks, LPD3DXMESH* ppMesh,
                         LPD3DXBUFFER* ppAdjacency)
{
    // The product is taken in 64 bits, since two large UINT counts would wrap in 32 bits and pass
    // the limit.
    if (!is_size(Radius) || Slices < 2 || Stacks < 2 || uint64_t(Slices) * (Stacks - 1) + 2 > kMaxVertices) {
        if (ppMesh)
            *ppMesh = nullptr;
        if (ppAdjacency)
            *ppAdjacency = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return create_shape(pDevice, ppMesh, ppAdjacency, [&](Shape& s) {
        // Two poles plus Stacks - 1 rings: 8 slices and 4 stacks give 26 vertices.
        s.vertices.reserve(size_t(Slices) * (Stacks - 1) + 2);
        // Two pole fans and Stacks - 2 bands make 2 * Slices * (Stacks - 1) triangles: 48 for 8
        // slices and 4 stacks, or 144 indices.
        s.indices.reserve(size_t(Slices) * (Stacks - 1) * 6);
        s.Add(D3DXVECTOR3(0, 0, Radius), D3DXVECTOR3(0, 0, 1));
        // Vertex 0 is the +z pole, and ring i starts at 1 + (i - 1) * Slices. theta grows away
        // from that pole, so a ring with a smaller i is the upper one for band.
        for (UINT i = 1; i < Stacks; ++i) {
            FLOAT theta = D3DX_PI * FLOAT(i) / FLOAT(Stacks);
            for (UINT j = 0; j < Slices; ++j) {
                // The unit direction is the normal; it stays valid for a zero radius.
                D3DXVECTOR3 n = ring_point(std::sin(theta), std::cos(theta), j, Slices);
                s.Add(n * Radius, n);
            }
        }
        const DWORD south = DWORD(s.vertices.size());
        s.Add(D3DXVECTOR3(0, 0, -Radius), D3DXVECTOR3(0, 0, -1));

        // With 2 stacks there is a single ring: the band loop does not run and both fans use that
        // ring.
        fan(s, 0, 1, Slices, true);
        for (UINT i = 1; i + 1 < Stacks; ++i)
            band(s, 1 + (i - 1) * Slices, 1 + i * Slices, Slices);
        fan(s, south, 1 + (Stacks - 2) * Slices, Slices, false);
    });
}

HRESULT D3DXCreateCylinder(LPDIRECT3DDEVICE8 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length, UINT Slices,
                           UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    // Stacks is widened before 3 is added so that the sum cannot wrap. The total is two caps of
    // Slices + 1 vertices and Stacks + 1 side rings: 8 slices and 2 stacks give 42.
    if (!is_size(Radius1) || !is_size(Radius2) || !is_size(Length) || Slices < 2 || Stacks < 1 ||
        uint64_t(Slices) * (uint64_t(Stacks) + 3) + 2 > kMaxVertices) {
        if (ppMesh)
            *ppMesh = nullptr;
        if (ppAdjacency)
            *ppAdjacency = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return create_shape(pDevice, ppMesh, ppAdjacency, [&](Shape& s) {
        const FLOAT z0 = -Length * 0.5f;
        // The side leans towards the narrower end: its normal tilts by (r1 - r2) / length.
        const FLOAT slope = Length > 0.0f ? (Radius1 - Radius2) / Length : 0.0f;

        // Bottom cap (radius1 at -z), facing -z.
        const DWORD bottomCentre = 0;
        // The caps repeat the positions of the end rings because their normals point along z while
        // those of the side point outwards.
        s.Add(D3DXVECTOR3(0, 0, z0), D3DXVECTOR3(0, 0, -1));
        for (UINT j = 0; j < Slices; ++j)
            s.Add(ring_point(Radius1, z0, j, Slices), D3DXVECTOR3(0, 0, -1));

        // Side rings from -z up to +z.
        const DWORD side = DWORD(s.vertices.size());
        // Stacks + 1 rings enclose Stacks bands. The radius changes linearly from Radius1 at z0 to
        // Radius2 at -z0.
        for (UINT i = 0; i <= Stacks; ++i) {
            FLOAT t = FLOAT(i) / FLOAT(Stacks);
            FLOAT radius = Radius1 + (Radius2 - Radius1) * t;
            for (UINT j = 0; j < Slices; ++j) {
                // Using slope as z gives (cos, sin, slope), at right angles to the side line.
                // Radii 2 and 1 with length 1 give a slope of 1, a tilt of 45 degrees towards +z.
                D3DXVECTOR3 n = ring_point(1.0f, slope, j, Slices);
                D3DXVec3Normalize(&n, &n);
                s.Add(ring_point(radius, z0 + Length * t, j, Slices), n);
            }
        }

        // Top cap (radius2 at +z), facing +z.
        const DWORD topCentre = DWORD(s.vertices.size());
        s.Add(D3DXVECTOR3(0, 0, -z0), D3DXVECTOR3(0, 0, 1));
        for (UINT j = 0; j < Slices; ++j)
            s.Add(ring_point(Radius2, -z0, j, Slices), D3DXVECTOR3(0, 0, 1));

        fan(s, bottomCentre, bottomCentre + 1, Slices, false);
        // Rings were stored from -z upwards, so ring i is the upper and ring i - 1 the lower one;
        // passing them the other way round would turn the side inwards.
        for (UINT i = Stacks; i > 0; --i)
            band(s, side + i * Slices, side + (i - 1) * Slices, Slices);
        fan(s, topCentre, topCentre + 1, Slices, true);
    });
}

HRESULT D3DXCreatePolygon(LPDIRECT3DDEVICE8 pDevice, FLOAT Length, UINT Sides, LPD3DXMESH* ppMesh,
                          LPD3DXBUFFER* ppAdjacency)
{
    // The centre adds one vertex to Sides, so >= keeps the total within kMaxVertices.
    if (!is_size(Length) || Sides < 3 || Sides >= kMaxVertices) {
        if (ppMesh)
            *ppMesh = nullptr;
        if (ppAdjacency)
            *ppAdjacency = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return create_shape(pDevice, ppMesh, ppAdjacency, [&](Shape& s) {
        // Circumradius of a regular polygon with this side length.
        const FLOAT radius = Length / (2.0f * std::sin(D3DX_PI / FLOAT(Sides)));
        // The polygon lies in the z = 0 plane and faces +z. Four sides of length 1 give a radius
        // of 1 / (2 * 0.7071) = 0.7071.
        const D3DXVECTOR3 n(0, 0, 1);
        s.Add(D3DXVECTOR3(0, 0, 0), n);
        for (UINT j = 0; j < Sides; ++j)
            s.Add(ring_point(radius, 0.0f, j, Sides), n);
        fan(s, 0, 1, Sides, true);
    });
}

HRESULT D3DXCreateTorus(LPDIRECT3DDEVICE8, FLOAT, FLOAT, UINT, UINT, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    // The outputs are cleared before E_NOTIMPL is returned, so callers never see a stale pointer.
    if (ppMesh)
        *ppMesh = nullptr;
    if (ppAdjacency)
        *ppAdjacency = nullptr;
    return d3dx::not_implemented("D3DXCreateTorus");
}

HRESULT D3DXCreateTeapot(LPDIRECT3DDEVICE8, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency)
{
    if (ppMesh)
        *ppMesh = nullptr;
    if (ppAdjacency)
        *ppAdjacency = nullptr;
    return d3dx::not_implemented("D3DXCreateTeapot");
}
