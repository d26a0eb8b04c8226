// Fixed-function vertex processing: FVF decoding, world-view-projection transform and
// the platform's lighting formulas, producing clip-space vertices with clip codes.
#pragma once

#include "pipeline.h"
#include "raster_vertex.h"

namespace d3d8ref {

struct FvfLayout {
    UINT size = 0;
    bool pretransformed = false;  // XYZRHW
    int normal = -1;              // byte offsets, -1 when absent
    int diffuse = -1;
    int specular = -1;
    int texCount = 0;
    int tex[8] = {};
    int texDims[8] = {};
};

bool DecodeFvf(DWORD fvf, FvfLayout* layout);

struct ViewLight {
    D3DLIGHTTYPE type;
    float diffuse[3], specular[3], ambient[3];
    float position[3];   // view space
    float direction[3];  // view space, towards where the light shines, unit length
    float range, falloff, att0, att1, att2;
    float cosHalfTheta, cosHalfPhi;
};

constexpr int kMaxLights = 8;

struct VertexProgram {
    FvfLayout layout;
    float wvp[4][4];
    float wv[4][4];
    float normalMatrix[3][3];
    bool lighting = false;
    bool specularEnable = false;
    bool normalize = false;
    bool localViewer = true;
    int diffuseSource = D3DMCS_MATERIAL, specularSource = D3DMCS_MATERIAL;
    int ambientSource = D3DMCS_MATERIAL, emissiveSource = D3DMCS_MATERIAL;
    float globalAmbient[3];
    D3DMATERIAL8 material;
    ViewLight lights[kMaxLights];
    int lightCount = 0;
    int texSet[kStageCount] = {0, 0};  // which coordinate set each stage reads, -1 none
    float guardX = 1.f, guardY = 1.f;  // guard band in clip units
    float screenGuard = 0.f;           // guard band in pixels for pre-transformed vertices
    // The viewport transform's factors, each as the one-vertex projection computes it.
    float viewX = 0.f, viewY = 0.f, halfWidth = 1.f, halfHeight = 1.f, minZ = 0.f, depthRange = 1.f;
};

// False (with nothing drawn) for an FVF the pipeline cannot read.
bool BuildVertexProgram(const DrawState& state, DWORD fvf, VertexProgram* program);

// When screen is given, it also receives each vertex through the viewport transform, as
// ProjectVertex gives it; its slots for vertices that must be clipped hold no meaningful value.
void ProcessVertices(const VertexProgram& program, const uint8_t* vertices, UINT stride, UINT first,
                     UINT count, ClipVertex* out, ScreenVertex* screen = nullptr);

// The viewport transform of one vertex that needs no clipping (or a pre-transformed one).
ScreenVertex ProjectVertex(const VertexProgram& program, const ClipVertex& v);

// Guard band half-extent in pixels around the viewport centre: the fixed-point
// rasteriser handles screen coordinates within it.
constexpr float kGuardBandPixels = 4096.f;

}  // namespace d3d8ref
