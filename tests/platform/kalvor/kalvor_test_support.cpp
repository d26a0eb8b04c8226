/*
 * Supplies the terrain, the demonstration world and the pose readers that the tests share. A grid
 * is built once as vertices and indices and then used twice: GridCallback copies it into the mesh
 * a world asks for on restart, and GridHeight interpolates over the same triangles, so a test can
 * compare a body with the ground it really touches. The two uses agree only while AddCells and
 * GridHeight split a cell along the same diagonal. BuildDemoWorld leaves the universe unstarted
 * and without ground; the caller runs Start and Restart, and keeps the callback and filter alive
 * while it drives.
 */
#include "kalvor_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kalvor_test {

namespace {

// Each cell becomes two triangles that share the diagonal from d to d + w + 1, both wound so that
// their normals point up. With w = 64, row 1 and column 2, d is 66 and the triangles are 66, 131,
// 67 and 66, 130, 131. Indices are 16 bits wide, which limits the width to 256. A width below 2
// adds nothing.
void AddCells(Grid& grid)
{
    int w = grid.width;
    for (int row = 0; row + 1 < w; ++row) {
        for (int col = 0; col + 1 < w; ++col) {
            int d = row * w + col;
            for (int i : {d, d + w + 1, d + 1, d, d + w, d + w + 1})
                grid.indices.push_back(uint16_t(i));
        }
    }
}

} // namespace

// Vertices go in row by row, so vertex (row, col) is number row * width + col, as AddCells and
// GridHeight expect.
Grid FlatGrid(int width, float height)
{
    Grid grid;
    grid.width = width;
    for (int row = 0; row < width; ++row)
        for (int col = 0; col < width; ++col)
            grid.vertices.insert(grid.vertices.end(), {2.0f * col, height, 2.0f * row});
    AddCells(grid);
    return grid;
}

Grid HeightmapGrid()
{
    const char* source = std::getenv("PV_SOURCE_DIR");
    std::string path = std::string(source ? source : ".") + "/viewer/Data/Terrain/Heightmap.tga";
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    const int w = 64;
    // The pixels follow an 18-byte header, so 4114 bytes are needed. A file that cannot be opened
    // yields no bytes and ends here too, with the empty grid whose width of 0 the tests check for.
    if (bytes.size() < size_t(18 + w * w))
        return Grid{};
    Grid grid;
    grid.width = w;
    for (int row = 0; row < w; ++row)
        for (int col = 0; col < w; ++col)
            grid.vertices.insert(grid.vertices.end(),
                                 {2.0f * col, bytes[size_t(18 + row * w + col)] / 64.0f, 2.0f * row});
    AddCells(grid);
    return grid;
}

float GridHeight(const Grid& grid, float x, float z)
{
    int w = grid.width;
    // An empty grid has no cell to look up, so its height reads as 0.
    if (w < 2)
        return 0.0f;
    float fc = x / 2.0f, fr = z / 2.0f;
    // Clamping to w - 2 keeps the vertices at col + 1 and row + 1 inside the grid. Only the cell
    // is clamped, not u and v, so a point outside gets the edge cell's plane extended. For x = 5
    // and z = 2.5 the cell is column 2, row 1, with u = 0.5 and v = 0.25, which picks the first
    // triangle.
    int col = std::clamp(int(std::floor(fc)), 0, w - 2);
    int row = std::clamp(int(std::floor(fr)), 0, w - 2);
    float u = fc - col, v = fr - row;
    auto h = [&](int r, int c) { return grid.vertices[size_t((r * w + c) * 3 + 1)]; };
    float h00 = h(row, col), h01 = h(row, col + 1), h10 = h(row + 1, col), h11 = h(row + 1, col + 1);
    // The cell's diagonal runs from (row, col) to (row + 1, col + 1).
    if (u >= v)
        return h00 + u * (h01 - h00) + v * (h11 - h01);
    return h00 + v * (h10 - h00) + u * (h11 - h10);
}

int GridCallback::BuildTerrainMesh(TriMeshRequest* pRequest)
{
    // Counted before the refusal, so a refused request shows in calls as well.
    ++calls;
    if (refuse)
        return 0;
    // calls has already been raised, so with no offset the first request gets tag 1 and the fifth
    // gets 0.
    float tag = float((calls + tagOffset) % 5);
    tags.push_back(tag);
    pRequest->mesh = pRequest->factory->CreateTriMesh(0, 0, 0, tag);
    ITriMeshData* data = pRequest->mesh->GetData();
    if (int status = data->GetStatus())
        return status;
    int nVertices = int(m_grid.vertices.size() / 3);
    int nIndices = int(m_grid.indices.size());
    data->Allocate(nVertices, nIndices);
    float* vertices = data->GetVertexArray();
    int32_t* indices = data->GetIndexArray();
    for (size_t i = 0; i < m_grid.vertices.size(); ++i)
        vertices[i] = m_grid.vertices[i];
    for (size_t i = 0; i < m_grid.indices.size(); ++i)
        indices[i] = int32_t(uint32_t(m_grid.indices[i]));
    data->SetIndexCount(nIndices);
    data->SetVertexCount(nVertices);
    // Build reads the arrays and both counts, so it comes last. Its result, 1 for a usable mesh
    // and 0 otherwise, is the answer to the world.
    return data->Build();
}

DemoWorld BuildDemoWorld(IUniverse* universe, IWorldCallback* callback, IControlFilter* filter)
{
    DemoWorld demo;
    IWorld* world = universe->CreateWorld();
    demo.world = world;
    // Constant 2 is 9.80665, so the world's gravity is a tenth of that, about -0.98.
    float g = universe->GetConstant(2);
    Vec3 gravity{0.0f, -0.1f * g, 0.0f};
    world->SetGravity(AsVector(gravity), 0.6f, 0.00001f);
    SurfaceParams* surface = nullptr;
    world->GetDefaultSurface(&surface);
    surface->mode = 8;
    surface->mu = 2750.0;
    surface->soft_erp = 0.05;
    world->SetCallback(callback);

    IEntity* entity = world->CreateEntity(5);
    entity->GetDebugChannel()->SetSink(world->GetDebugChannel()->GetSink());
    IVehicle* vehicle = static_cast<IVehicle*>(entity->GetInterface(5));
    vehicle->SetOptionA(1);
    vehicle->SetOptionB(1);
    float* p = nullptr;
    vehicle->GetParams(&p);
    p[0] = 0.25f;
    p[1] = 0.1f;
    p[2] = 0.37f;
    p[6] = 0.5f;
    p[7] = 0.1f;
    p[8] = 0.5f;
    p[9] = 0.0f;
    p[10] = -2.5f;
    p[11] = 0.0f;
    p[12] = 2000.0f;
    p[13] = 0.7853982f;
    IAxle* front = vehicle->GetAxle(0);
    IAxle* rear = vehicle->GetAxle(1);
    front->SetAxleRole(1);
    rear->SetAxleRole(0);
    // Offsets from the chassis centre. The order of the AddWheel calls fixes the part numbers: the
    // last one is part 4, at (3.625, 2.46, 3.815) for the start below.
    const Vec3 wheels[4] = {{-0.125f, -0.04f, 0.185f}, {0.125f, -0.04f, 0.185f},
                            {-0.125f, -0.04f, -0.185f}, {0.125f, -0.04f, -0.185f}};
    front->AddWheel(AsVector(wheels[0]), 0.075f);
    front->AddWheel(AsVector(wheels[1]), 0.075f);
    rear->AddWheel(AsVector(wheels[2]), 0.075f);
    rear->AddWheel(AsVector(wheels[3]), 0.075f);
    Vec3 start{3.5f, 2.5f, 4.0f};
    vehicle->PlaceAt(AsVector(start));
    IInputMapper* mapper = vehicle->GetInputMapper();
    mapper->SetFilter(filter);
    mapper->Activate();
    for (int a = 0; a < 2; ++a) {
        for (int w = 0; w < 2; ++w) {
            char unread[4];
            vehicle->GetAxle(a)->GetWheel(w)->GetDetail()->CopyTo(unread);
        }
    }
    demo.vehicle = vehicle;
    demo.vehicleEntity = entity;

    world->Prepare();
    IEntity* groupEntity = world->CreateEntity(3);
    IBodyGroup* group = static_cast<IBodyGroup*>(groupEntity->GetInterface(3));
    SurfaceParams boxSurface{};
    boxSurface.mode = 4;
    boxSurface.mu = 10000.0;
    boxSurface.bounce = 0.5;
    ShapeDesc shape{};
    float e = 0.8f;
    Vec3 at{3.7f, 3.5f, 3.5f};
    // Edge and mass halve from box to box: 0.8 and 80, then 0.4 and 40. The centres move along x
    // by the previous edge, to 3.7, 4.5, 4.9 and on towards 5.3.
    for (int i = 0; i < 10; ++i) {
        shape.type = 2;
        shape.radius = 0.0f;
        shape.mass = 100.0f * e;
        shape.size[0] = shape.size[1] = shape.size[2] = e;
        group->CreateBody(&shape, AsVector(at), &boxSurface);
        at.x += e;
        e *= 0.5f;
    }
    // The description is reused, so the sphere keeps the last box's mass, 100 * 0.0015625 =
    // 0.15625. It becomes part 10 of the group.
    shape.type = 3;
    shape.radius = 0.25f;
    Vec3 sphereAt{5.0f, 4.5f, 6.0f};
    group->CreateBody(&shape, AsVector(sphereAt), &boxSurface);
    demo.group = groupEntity;
    return demo;
}

// The part must exist and still have its body; neither is checked here.
Vec3 PartPosition(IEntity* entity, int part)
{
    const dReal* p = dBodyGetPosition(entity->GetPart(part)->body);
    return {float(p[0]), float(p[1]), float(p[2])};
}

// dQtoR fills rows of four values, so a body axis, seen in world coordinates, is a column at
// offsets 0, 4 and 8.
Vec3 PartAxis(IEntity* entity, int part, int axis)
{
    dMatrix3 r;
    dQtoR(dBodyGetQuaternion(entity->GetPart(part)->body), r);
    return {float(r[axis]), float(r[4 + axis]), float(r[8 + axis])};
}

} // namespace kalvor_test
