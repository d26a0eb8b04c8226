// Small doubles and builders shared by the Kalvor tests.
#pragma once

#include "Kalvor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalvor_test {

struct Vec3 {
    float x, y, z;
};

// Kalvor reads vectors and matrices as plain floats.
inline const D3DXVECTOR3* AsVector(const Vec3& v)
{
    return reinterpret_cast<const D3DXVECTOR3*>(&v);
}
inline const D3DXMATRIX* AsMatrix(const float* m16)
{
    return reinterpret_cast<const D3DXMATRIX*>(m16);
}

// A terrain grid as the viewer builds it: vertex (2*col, height, 2*row), two triangles a cell.
struct Grid {
    int width = 0;
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
};
Grid FlatGrid(int width, float height);
// The committed 64x64 heightmap, heights pixel / 64.
Grid HeightmapGrid();
// Height of the grid surface at (x, z), interpolated over the grid's triangles.
float GridHeight(const Grid& grid, float x, float z);

// Answers BuildTerrainMesh the way the viewer does, from a grid; counts the requests.
class GridCallback : public IWorldCallback {
public:
    explicit GridCallback(Grid grid) : m_grid(std::move(grid)) {}
    int BuildTerrainMesh(TriMeshRequest* pRequest) override;

    int calls = 0;
    std::vector<float> tags;
    bool refuse = false; // answer 0 without a mesh
    int tagOffset = 0;   // shifts the tags handed to CreateTriMesh

private:
    Grid m_grid;
};

// Records every call of the sink.
class RecordingSink : public IDebugSink {
public:
    void DrawLine(const float*, const float*, uint32_t) override { ++lines; }
    void DrawCross(const float*, float, uint32_t) override { ++crosses; }
    void PrintLine(const char* text, uint32_t, int) override { texts.emplace_back(text ? text : ""); }
    void PrintAt(int, int, const char* text, uint32_t) override { texts.emplace_back(text ? text : ""); }

    int lines = 0;
    int crosses = 0;
    std::vector<std::string> texts;
};

// Passes every value through unchanged, like the viewer's, and records what it saw.
class RecordingFilter : public IControlFilter {
public:
    struct Seen {
        int channel;
        int value;
        float amount;
    };
    int FilterInt(int channel, int, int value) override
    {
        pendingChannel = channel;
        pendingValue = value;
        return value;
    }
    float FilterFloat(int channel, float, float value) override
    {
        seen.push_back({channel, channel == pendingChannel ? pendingValue : -999, value});
        return value;
    }
    std::vector<Seen> seen;
    int pendingChannel = -1;
    int pendingValue = 0;
};

// The viewer's demonstration world with the values the viewer passes.
struct DemoWorld {
    IWorld* world = nullptr;
    IVehicle* vehicle = nullptr;
    IEntity* vehicleEntity = nullptr;
    IEntity* group = nullptr;
};
DemoWorld BuildDemoWorld(IUniverse* universe, IWorldCallback* callback, IControlFilter* filter);

// Chassis position and its z axis (the direction it drives) in world coordinates.
Vec3 PartPosition(IEntity* entity, int part);
Vec3 PartAxis(IEntity* entity, int part, int axis);

} // namespace kalvor_test
