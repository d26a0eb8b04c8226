// The reference device's software pipeline: fixed-function vertex processing, clipping,
// rasterisation and the pixel stage, drawing into surfaces the caller owns.
//
// Contract with the runtime:
// - The runtime owns every piece of state and memory. It fills a DrawState per call (it may
//   keep one and update it in place); the pipeline only reads it during the call and keeps
//   no pointer into it afterwards.
// - renderStates holds kRenderStateCount DWORDs indexed by D3DRENDERSTATETYPE and
//   stageStates[s] holds kStageStateCount DWORDs indexed by D3DTEXTURESTAGESTATETYPE, both
//   with the platform's defaults for every state the application did not set.
// - lights points at the enabled lights only, lightCount of them, in any order.
// - textures[s] is null when stage s has no texture bound.
// - Surfaces are top-down, pitch in bytes; the pipeline never touches memory outside
//   [bits, bits + pitch * height).
// - Draw takes vertices already offset by the runtime to vertex 0 of the call
//   (stream offset + StartVertex, or + BaseVertexIndex for indexed draws), and
//   vertexCount, the number of whole vertices readable from there. Indices are offset to the
//   first index of the call. An index at or past vertexCount fails the whole call.
// - Results are deterministic: the same input gives the same pixels on any x86-64 machine
//   and with any number of threads. Draws of many primitives are binned into 64-pixel
//   tiles and drawn by a pool of worker threads (D3D8_REF_THREADS=N sets their number,
//   1 keeps everything on the calling thread); each tile is drawn by one thread, in order.
//   One thread draws them in one piece, with the pixels of the tiles: spans are cut on the
//   same 64-pixel grid, and no line's pixels depend on where a clip cuts it.
// - Steady-state draws allocate nothing: scratch buffers live in the Pipeline and only grow.
// - Deferred (SetDeferred(true), with more than one thread): Draw checks and records the
//   call, keeping copies of the states, the surface descriptions and the screen vertices it
//   needs, and Flush draws every recorded call at once, tile by tile on the workers, with the
//   pixels of immediate drawing. A small draw that follows large ones sets the workers drawing
//   what came before while the recording goes on; Flush finishes that too. The memory of the
//   target, depth and textures a recorded call uses must stay as it was until Flush: the
//   caller flushes before anything reads, writes or frees it. Clear, a draw into another
//   target or viewport, and a recording past its bound flush by themselves; destroying the
//   Pipeline waits for what the workers began and drops what was not flushed. Submit hands
//   the whole recording to the workers without waiting, as a present does.
// - One Pipeline per device; a Pipeline is not safe to use from two threads at once.
//
// [X] FVF XYZ, XYZRHW, XYZB1-5 (weights skipped), NORMAL, PSIZE (skipped), DIFFUSE,
//     SPECULAR, TEX0-8 of 1-4 components; indexed 16/32-bit and non-indexed draws
// [X] world x view x projection, directional/point/spot lights with range, attenuation,
//     falloff; material and colour-vertex sources; ambient, specular, local viewer,
//     normalisation; at most 8 lights are used
// [X] clipping at the near and far planes, a guard band of 4096 pixels at the sides
// [X] point/line/triangle lists, strips and fans; solid, wireframe and point fill; cull
//     modes; flat and Gouraud shading; last pixel of lines
// [X] z test (all compare functions) and z write on D16, D15S1, D24S8, D24X8, D24X4S4, D32
// [X] texture stage 0: DISABLE through BLENDCURRENTALPHA with DIFFUSE/CURRENT/TEXTURE/
//     TFACTOR/SPECULAR, COMPLEMENT and ALPHAREPLICATE; point and linear filtering; one
//     mip level per primitive; wrap, mirror, clamp, border and mirror-once addressing;
//     textures A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, A8, L8, A8L8
// [X] alpha test, every blend factor and blend operation, colour write mask; targets
//     A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4
// [ ] texture stage 1 and beyond (ignored, reported once), texture transforms and
//     generated coordinates, vertex blending, fog, stencil test, dithering, point sprites,
//     user clip planes, linear blending between mip levels
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <d3d8types.h>

namespace d3d8ref {

constexpr int kRenderStateCount = 256;
constexpr int kStageStateCount = 32;
constexpr int kStageCount = 2;

struct Surface {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes per row
    D3DFORMAT format = D3DFMT_UNKNOWN;
};

struct Texture {
    const Surface* levels = nullptr;  // level 0 is the largest
    int levelCount = 0;
};

struct DrawState {
    const DWORD* renderStates = nullptr;
    const DWORD* stageStates[kStageCount] = {nullptr, nullptr};
    const Texture* textures[kStageCount] = {nullptr, nullptr};
    D3DMATRIX world;
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DMATERIAL8 material;
    const D3DLIGHT8* lights = nullptr;
    int lightCount = 0;
    D3DVIEWPORT8 viewport;
    Surface* renderTarget = nullptr;
    Surface* depthStencil = nullptr;  // may be null: depth test and write are then off
};

struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    const uint8_t* vertices = nullptr;
    UINT stride = 0;  // bytes between vertices, at least the FVF's size
    DWORD fvf = 0;
    UINT vertexCount = 0;
    const void* indices = nullptr;  // null for non-indexed draws
    bool indices32 = false;
};

// Formats the pipeline can render to, depth-test against and sample from.
bool IsRenderTargetFormat(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool IsTextureFormat(D3DFORMAT format);
// Bytes per vertex of an FVF, or 0 if the pipeline cannot read it.
UINT VertexSizeOfFvf(DWORD fvf);

class PipelineImpl;

class Pipeline {
public:
    Pipeline();
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    // IDirect3DDevice8::Clear: rects (or the whole viewport when rectCount is 0) are
    // intersected with the viewport. D3DERR_INVALIDCALL when a flag names a surface
    // that is missing or has no such channel.
    HRESULT Clear(const DrawState& state, DWORD rectCount, const D3DRECT* rects, DWORD flags,
                  D3DCOLOR color, float z, DWORD stencil);

    // Every Draw* call. D3DERR_INVALIDCALL for null or short data, an unreadable FVF,
    // an unsupported target format or an out-of-range index; nothing is drawn then.
    HRESULT Draw(const DrawState& state, const DrawCall& call);

    // Off by default. Turning it off flushes.
    void SetDeferred(bool deferred);
    // Draws everything recorded; nothing when drawing immediately.
    void Flush();
    // Sets the workers drawing everything recorded and returns at once: true while they
    // still draw, false when it was all drawn before returning. Until Flush, nothing may
    // read, write or free the memory the recorded calls use; Clear and Draw flush first.
    bool Submit();
    // Until `wait` has been called, nothing writes pixels: the first clear, draw or flush
    // that would calls it first, once. A null `wait` lifts the hold.
    void HoldWrites(void (*wait)(void* context), void* context);
    // Runs `job` on one of the workers beside the calls that follow, which do not wait for
    // it: false, and nothing run, without workers. WaitAside returns once it has ended.
    bool RunAside(std::function<void()> job);
    void WaitAside();

private:
    std::unique_ptr<PipelineImpl> m_impl;
};

}  // namespace d3d8ref
