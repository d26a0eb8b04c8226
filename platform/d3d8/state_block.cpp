/*
 * Copies chosen parts of a device state into another and keeps the binding counts of textures,
 * streams and indices right while doing so. CopyMaskedState takes plain source and destination
 * states, so the same routine can fill a block or apply one. Bound objects go through Rebind, and
 * ReleaseBindings gives those references back when a block dies.
 */
#include "state_block.h"

#include "buffers.h"
#include "texture.h"

namespace d3d8 {

StateBlock::StateBlock()
{
    SetDefaultState(&values, false, false, 0, 0);
}

// The bindings are raw pointers that carry a reference, so destroying the values alone would not
// give it back.
StateBlock::~StateBlock() { ReleaseBindings(&values); }

// Leaves the slots null, so a second call finds nothing to release.
void ReleaseBindings(DeviceState* state)
{
    for (BaseTexture*& texture : state->textures) Rebind<BaseTexture>(texture, nullptr);
    for (StreamBinding& stream : state->streams) {
        Rebind<VertexBuffer>(stream.buffer, nullptr);
        stream.stride = 0;
    }
    Rebind<IndexBuffer>(state->indices, nullptr);
}

void CopyMaskedState(const StateMask& mask, const DeviceState& from, DeviceState* to)
{
    for (int rs = 0; rs < kRenderStateSlots; ++rs) {
        if (mask.renderStates.test(rs)) to->renderStates[rs] = from.renderStates[rs];
    }
    for (int s = 0; s < kStageCount; ++s) {
        for (int t = 0; t < kStageStateSlots; ++t) {
            if (mask.stageStates[s].test(t)) to->stageStates[s][t] = from.stageStates[s][t];
        }
        if (mask.textures.test(s)) Rebind<BaseTexture>(to->textures[s], from.textures[s]);
        if (mask.textureTransforms.test(s)) to->textureTransforms[s] = from.textureTransforms[s];
    }
    if (mask.view) to->view = from.view;
    if (mask.projection) to->projection = from.projection;
    for (int w = 0; w < kWorldMatrixCount; ++w) {
        if (mask.world.test(w)) to->world[w] = from.world[w];
    }
    if (mask.viewport) to->viewport = from.viewport;
    if (mask.material) to->material = from.material;
    // A light the source never defined is skipped, leaving the destination's as it was.
    for (DWORD index : mask.lights) {
        auto found = from.lights.find(index);
        if (found == from.lights.end()) continue;
        // emplace does nothing when the index exists, so the next line writes the light in both
        // cases. An existing slot keeps its enabled flag; a new one starts disabled.
        auto inserted = to->lights.emplace(index, LightSlot{found->second.light, false});
        inserted.first->second.light = found->second.light;
    }
    // Flags are copied apart from light values. If only the flag of light 2 is masked and the
    // destination has no light 2, it gets the default light with the source's flag.
    for (DWORD index : mask.lightEnables) {
        auto found = from.lights.find(index);
        if (found == from.lights.end()) continue;
        auto inserted = to->lights.emplace(index, LightSlot{DefaultLight(), false});
        inserted.first->second.enabled = found->second.enabled;
    }
    for (int p = 0; p < kClipPlaneCount; ++p) {
        if (!mask.clipPlanes.test(p)) continue;
        for (int i = 0; i < 4; ++i) to->clipPlanes[p][i] = from.clipPlanes[p][i];
    }
    if (mask.vertexShader) to->vertexShader = from.vertexShader;
    if (mask.pixelShader) to->pixelShader = from.pixelShader;
    for (int s = 0; s < kStreamCount; ++s) {
        if (!mask.streams.test(s)) continue;
        Rebind<VertexBuffer>(to->streams[s].buffer, from.streams[s].buffer);
        to->streams[s].stride = from.streams[s].stride;
    }
    if (mask.indices) {
        Rebind<IndexBuffer>(to->indices, from.indices);
        // Travels with the index buffer because Direct3D 8 sets both in one SetIndices call.
        to->baseVertexIndex = from.baseVertexIndex;
    }
}

}  // namespace d3d8
