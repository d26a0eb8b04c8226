/*
 * Builds the frame that both renderers draw: terrain, boxes and spheres, their placement and
 * colours, a camera, a light, and text quads with a generated font. Everything is computed from
 * constants and the grid size, without random numbers or files, so the two benchmarks get
 * identical input. BuildScene calls the mesh and matrix helpers and gathers their results in one
 * Scene, whose objects point at its shared meshes instead of holding copies. Matrices are for row
 * vectors, with the translation in the bottom row, a left-handed view and a depth range of 0 to 1.
 */
#include "ref_frame_scene.h"

#include <cmath>

namespace refbench {

namespace {

Matrix Identity()
{
    Matrix r{};
    r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.f;
    return r;
}

Matrix Translate(float x, float y, float z)
{
    Matrix r = Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

// Makes an n x n grid centred on the origin and returns its vertices row by row along z. Below n =
// 2 there are no triangles.
Mesh HeightField(int n, float spacing)
{
    Mesh mesh;
    auto height = [](float x, float z) { return 3.f * std::sin(x * 0.11f) * std::cos(z * 0.07f) + 1.5f * std::sin(z * 0.23f + x * 0.05f); };
    // Half the total width: n = 64 with a spacing of 2 gives 63, so x and z run from -63 to 63.
    const float offset = (n - 1) * spacing * 0.5f;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = i * spacing - offset, z = j * spacing - offset;
            const float e = 0.01f;
            // The slopes are central differences taken 0.01 to either side. The normal is (-dx, 1,
            // -dz) scaled to unit length, which is straight up where the ground is flat.
            const float dx = (height(x + e, z) - height(x - e, z)) / (2 * e);
            const float dz = (height(x, z + e) - height(x, z - e)) / (2 * e);
            const float len = std::sqrt(dx * dx + 1 + dz * dz);
            mesh.vertices.push_back({x, height(x, z), z, -dx / len, 1 / len, -dz / len});
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            // Vertex (i, j) has index j * n + i. The largest is n * n - 1, so 16 bits suffice up
            // to n = 256; beyond that the casts would wrap.
            const uint16_t a = static_cast<uint16_t>(j * n + i), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + n), d = static_cast<uint16_t>(c + 1);
            // Clockwise seen from above with y up and a left-handed view.
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    return mesh;
}

// The argument is half the edge length, so 0.8 gives a box 1.6 wide. Each face has its own four
// vertices, 24 in all, because corners shared between faces could not carry flat normals.
Mesh Box(float h)
{
    Mesh mesh;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        const float* nf = n[f];
        // Two axes spanning the face, ordered so that the face winds clockwise from outside.
        float u[3] = {nf[1], nf[2], nf[0]};
        // Rotating the normal's components gives a perpendicular u, and v is the cross product of
        // normal and u. For the +x face, u is (0, 0, 1) and v is (0, -1, 0).
        float v[3] = {nf[1] * u[2] - nf[2] * u[1], nf[2] * u[0] - nf[0] * u[2], nf[0] * u[1] - nf[1] * u[0]};
        const uint16_t base = static_cast<uint16_t>(mesh.vertices.size());
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k)
            mesh.vertices.push_back({h * (nf[0] + su[k] * u[0] + sv[k] * v[0]), h * (nf[1] + su[k] * u[1] + sv[k] * v[1]),
                                     h * (nf[2] + su[k] * u[2] + sv[k] * v[2]), nf[0], nf[1], nf[2]});
        mesh.indices.insert(mesh.indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                                 static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    return mesh;
}

Mesh Sphere(float r, int slices, int stacks)
{
    Mesh mesh;
    // Both loops include their end value, so the seam's vertices appear twice and 16 slices by 12
    // stacks make 17 * 13 = 221 vertices. At the poles a whole row falls on one point, and half of
    // the triangles there have no area.
    for (int j = 0; j <= stacks; ++j) {
        const float phi = static_cast<float>(M_PI) * j / stacks;
        for (int i = 0; i <= slices; ++i) {
            const float theta = 2.f * static_cast<float>(M_PI) * i / slices;
            const float nx = std::sin(phi) * std::cos(theta), ny = std::cos(phi), nz = std::sin(phi) * std::sin(theta);
            mesh.vertices.push_back({r * nx, r * ny, r * nz, nx, ny, nz});
        }
    }
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            const uint16_t a = static_cast<uint16_t>(j * (slices + 1) + i), b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + slices + 1), d = static_cast<uint16_t>(c + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
        }
    return mesh;
}

// The axes become the columns and the negated dot products move the eye to the origin. The eye
// must differ from the target and the view must not run straight up or down, or a length of zero
// is divided by.
Matrix LookAt(const float eye[3], const float at[3])
{
    float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    float l = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    for (float& c : z) c /= l;
    const float up[3] = {0, 1, 0};
    float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    l = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (float& c : x) c /= l;
    const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    Matrix m = Identity();
    for (int i = 0; i < 3; ++i) {
        m.m[i][0] = x[i];
        m.m[i][1] = y[i];
        m.m[i][2] = z[i];
    }
    m.m[3][0] = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
    m.m[3][1] = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
    m.m[3][2] = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
    return m;
}

Matrix Perspective(float fovY, float aspect, float zn, float zf)
{
    Matrix m{};
    const float ys = 1.f / std::tan(fovY / 2);
    m.m[0][0] = ys / aspect;
    m.m[1][1] = ys;
    // With w set to the view depth z, the near plane divides to 0 and the far plane to 1.
    m.m[2][2] = zf / (zf - zn);
    m.m[2][3] = 1.f;
    m.m[3][2] = -zn * zf / (zf - zn);
    return m;
}

}  // namespace

Scene BuildScene(int grid)
{
    Scene s;
    // The spacing shrinks as the grid grows, so the terrain always spans 126 units: 2 apart for 64
    // vertices, 8.4 for 16. The grid must be at least 2.
    s.terrain = HeightField(grid, 2.f * 63.f / static_cast<float>(grid - 1));
    s.box = Box(0.8f);
    s.sphere = Sphere(0.9f, 16, 12);
    s.objects.push_back({&s.terrain, Identity(), {0.55f, 0.75f, 0.45f, 0.6f}});
    for (int i = 0; i < 16; ++i) {
        const float x = -14.f + 2.2f * (i % 8), z = -6.f + 5.f * (i / 8);
        // Two rows of eight, with a sphere at every third place: i = 9 is a box at x = -11.8, z =
        // -1. The alpha of 0.6 takes effect in the blended fill pass.
        s.objects.push_back({i % 3 == 2 ? &s.sphere : &s.box, Translate(x, 6.f, z), {0.8f, 0.5f, 0.3f, 0.6f}});
    }
    // A follow camera behind and above the vehicle, looking across the terrain.
    const float eye[3] = {0.f, 18.f, -40.f}, at[3] = {0.f, 2.f, 0.f};
    s.view = LookAt(eye, at);
    s.projection = Perspective(static_cast<float>(M_PI) / 4, static_cast<float>(kWidth) / kHeight, 1.f, 1000.f);
    const float d[3] = {0.3f, -0.8f, 0.5f};
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int i = 0; i < 3; ++i) s.lightDirection[i] = d[i] / l;

    // 300 glyphs of 9 x 15 pixels in lines of 50, as the shell's font draws them.
    const float cell = 1.f / 16;
    for (int q = 0; q < 300; ++q) {
        // Quad q = 57 is the eighth on the second line, at x = 78, y = 26, and samples column 9,
        // row 3 of the font's 16 x 16 cells.
        const float x = 8.f + 10.f * (q % 50), y = 8.f + 18.f * (q / 50);
        const float u = cell * (q % 16), v = cell * ((q / 16) % 16);
        const uint32_t color = 0xFFFFFF00u;
        const TextVertex a{x - 0.5f, y - 0.5f, 0.f, 1.f, color, u, v};
        const TextVertex b{x + 8.5f, y - 0.5f, 0.f, 1.f, color, u + cell * 0.6f, v};
        const TextVertex c{x - 0.5f, y + 14.5f, 0.f, 1.f, color, u, v + cell};
        const TextVertex d2{x + 8.5f, y + 14.5f, 0.f, 1.f, color, u + cell * 0.6f, v + cell};
        s.text.insert(s.text.end(), {a, b, c, b, d2, c});
    }
    s.font.resize(static_cast<size_t>(s.fontSize) * s.fontSize);
    for (int y = 0; y < s.fontSize; ++y)
        for (int x = 0; x < s.fontSize; ++x) {
            const bool ink = ((x * 7 + y * 3) % 11) < 4 && (x % 16) > 2 && (y % 16) > 1;
            // Every texel is white and the top four bits alone decide whether it shows. The
            // remainder tests leave three empty columns and two empty rows in each block of 16,
            // which separates the glyphs.
            s.font[static_cast<size_t>(y) * s.fontSize + x] = ink ? 0xFFFFu : 0x0FFFu;
        }
    return s;
}

}  // namespace refbench
