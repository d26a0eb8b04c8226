// The viewer's typical frame as plain data, drawn by both the reference pipeline's
// benchmark and its OpenGL (llvmpipe) peer: a 64 x 64 height field, 16 small meshes and
// 300 text quads at 800 x 600. Matrices use the row-vector convention.
#pragma once

#include <cstdint>
#include <vector>

namespace refbench {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // triangle list
    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
};

struct TextVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

struct Matrix {
    float m[4][4];
};

struct SceneObject {
    const Mesh* mesh;
    Matrix world;
    float diffuse[4];  // material
};

struct Scene {
    Mesh terrain, box, sphere;
    std::vector<SceneObject> objects;  // the terrain first, then the small meshes
    Matrix view, projection;
    float lightDirection[3];  // world space, where the light shines to
    std::vector<TextVertex> text;  // 6 vertices per quad, triangle list
    int fontSize = 256;
    std::vector<uint16_t> font;  // A4R4G4B4 texels, fontSize x fontSize
};

// grid: terrain vertices per side; the terrain keeps its extent, so only its triangle count
// changes with it.
Scene BuildScene(int grid = 64);

}  // namespace refbench
