// Everything a device remembers between calls, with the platform's defaults.
#pragma once

#include <d3d8.h>

#include <bitset>
#include <map>
#include <set>

namespace d3d8 {

class BaseTexture;
class Surface;
class VertexBuffer;
class IndexBuffer;

constexpr int kStageCount = 8;
constexpr int kRenderStateSlots = 256;
constexpr int kStageStateSlots = 32;
constexpr int kWorldMatrixCount = 256;
constexpr int kClipPlaneCount = 6;
constexpr int kStreamCount = 16;

struct LightSlot {
    D3DLIGHT8 light;
    bool enabled = false;
};

struct StreamBinding {
    VertexBuffer* buffer = nullptr;
    UINT stride = 0;
};

struct DeviceState {
    DWORD renderStates[kRenderStateSlots];
    DWORD stageStates[kStageCount][kStageStateSlots];
    BaseTexture* textures[kStageCount];
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATRIX textureTransforms[kStageCount];
    D3DMATRIX world[kWorldMatrixCount];
    D3DVIEWPORT8 viewport;
    D3DMATERIAL8 material;
    std::map<DWORD, LightSlot> lights;
    float clipPlanes[kClipPlaneCount][4];
    DWORD vertexShader;
    DWORD pixelShader;
    StreamBinding streams[kStreamCount];
    IndexBuffer* indices;
    UINT baseVertexIndex;
};

// Which states a state block holds.
struct StateMask {
    std::bitset<kRenderStateSlots> renderStates;
    std::bitset<kStageStateSlots> stageStates[kStageCount];
    std::bitset<kStageCount> textures;
    bool view = false;
    bool projection = false;
    std::bitset<kStageCount> textureTransforms;
    std::bitset<kWorldMatrixCount> world;
    bool viewport = false;
    bool material = false;
    std::set<DWORD> lights;        // SetLight
    std::set<DWORD> lightEnables;  // LightEnable
    std::bitset<kClipPlaneCount> clipPlanes;
    bool vertexShader = false;
    bool pixelShader = false;
    std::bitset<kStreamCount> streams;
    bool indices = false;
};

// The platform's initial states. `zEnable` follows EnableAutoDepthStencil and
// `softwareVertexProcessing` the creation flags; the viewport covers `target`.
void SetDefaultState(DeviceState* state, bool zEnable, bool softwareVertexProcessing, UINT targetWidth,
                     UINT targetHeight);
// The light LightEnable creates at an index never set: white, directional, along +z.
D3DLIGHT8 DefaultLight();
D3DMATRIX IdentityMatrix();

bool IsValidRenderState(DWORD state);
bool IsValidStageState(DWORD type);
// Transform state types addressable by SetTransform; writes the matrix slot through `slot`.
D3DMATRIX* TransformSlot(DeviceState* state, D3DTRANSFORMSTATETYPE type);

// The sets CreateStateBlock captures for D3DSBT_ALL, D3DSBT_PIXELSTATE, D3DSBT_VERTEXSTATE;
// lights are those the device knows at that moment.
void FillMaskForType(StateMask* mask, D3DSTATEBLOCKTYPE type, const DeviceState& current);

}  // namespace d3d8
