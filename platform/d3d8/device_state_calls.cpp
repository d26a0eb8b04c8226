// Set*/Get* of the device state, state blocks, shaders (FVF codes only) and streams.
// While a state block records, Set* calls write into the block and leave the device alone.
#include <cstring>

#include "buffers.h"
#include "device.h"
#include "surface.h"
#include "texture.h"
#include "unsupported.h"

namespace d3d8 {
namespace {

// Each element is row i of a times column j of b. The sums go into a separate matrix, so both
// inputs stay intact while later elements still read them. The order of arguments matters, since
// matrix products do not commute.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r = {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

// Range is tested only for point and spot lights, because a directional light has no position to
// measure from. A spot's inner cone Theta must be non-negative and fit inside Phi: Theta 0.5 with
// Phi 0.3 is refused, while equal angles pass.
bool ValidLight(const D3DLIGHT8& light)
{
    if (light.Type != D3DLIGHT_POINT && light.Type != D3DLIGHT_SPOT && light.Type != D3DLIGHT_DIRECTIONAL) return false;
    if (light.Type != D3DLIGHT_DIRECTIONAL && light.Range < 0.0f) return false;
    if (light.Type == D3DLIGHT_SPOT && (light.Theta < 0.0f || light.Phi < light.Theta)) return false;
    return true;
}

}  // namespace

// ---- transforms, viewport, material, lights, clip planes

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    // Looking the slot up in Target() lets the same code write to the device or to the block being
    // recorded. A type without a slot gives null, and the call fails before anything is written.
    D3DMATRIX* slot = TransformSlot(&Target(), state);
    if (!slot) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    if (StateMask* mask = RecordingMask()) {
        // The mask bit has to name the slot just written. D3DTS_TEXTURE0 is 16, so D3DTS_TEXTURE2
        // (18) sets bit 2; world matrices start at 256, so type 259 sets world bit 3. The last
        // branch takes whatever is left as a world matrix and so relies on TransformSlot having
        // refused other types.
        const DWORD t = static_cast<DWORD>(state);
        if (t == D3DTS_VIEW) mask->view = true;
        else if (t == D3DTS_PROJECTION) mask->projection = true;
        else if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) mask->textureTransforms.set(t - D3DTS_TEXTURE0);
        else mask->world.set(t - 256);
    }
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    // Like the other getters here, this reads m_state and not Target(), so during a recording it
    // returns what the device holds, not what the block has collected.
    D3DMATRIX* slot = TransformSlot(&m_state, state);
    if (!slot) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix)
{
    if (!matrix) return D3DERR_INVALIDCALL;
    D3DMATRIX* slot = TransformSlot(&m_state, state);
    if (!slot) return D3DERR_INVALIDCALL;
    // The caller's matrix is the left factor, so with Direct3D's row vectors it acts before the
    // current transform. Storing the product through SetTransform keeps the mask handling in one
    // place.
    const D3DMATRIX product = Multiply(*matrix, *slot);
    return SetTransform(state, &product);
}

HRESULT Device::SetViewport(CONST D3DVIEWPORT8* viewport)
{
    // The limits come from the render target, so without one no viewport can be accepted. A
    // recorded viewport is checked here as well, against the target bound at the time of
    // recording.
    if (!viewport || !m_renderTarget) return D3DERR_INVALIDCALL;
    // The edges are summed in 64 bits because a 32-bit sum can wrap: X 4294967295 with Width 2
    // would give 1 and pass the size test, but here it gives 4294967297 and is refused.
    const uint64_t right = static_cast<uint64_t>(viewport->X) + viewport->Width;
    const uint64_t bottom = static_cast<uint64_t>(viewport->Y) + viewport->Height;
    // An edge may touch the target's border but not cross it. On a target 640 wide, X 320 with
    // Width 320 passes and Width 321 fails.
    if (viewport->Width == 0 || viewport->Height == 0 || right > m_renderTarget->Width() ||
        bottom > m_renderTarget->Height()) {
        return D3DERR_INVALIDCALL;
    }
    // The test is a negated "all hold" so that a NaN depth, which makes its comparisons false, is
    // refused too. MinZ equal to MaxZ is allowed.
    if (!(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ)) {
        return D3DERR_INVALIDCALL;
    }
    Target().viewport = *viewport;
    if (StateMask* mask = RecordingMask()) mask->viewport = true;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* viewport)
{
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(CONST D3DMATERIAL8* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    Target().material = *material;
    if (StateMask* mask = RecordingMask()) mask->material = true;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material)
{
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_state.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, CONST D3DLIGHT8* light)
{
    if (!light || !ValidLight(*light)) return D3DERR_INVALIDCALL;
    // emplace adds a disabled light at a new index and leaves an existing slot alone. The next
    // line then replaces only the parameters, so a light that is on stays on.
    auto inserted = Target().lights.emplace(index, LightSlot{*light, false});
    inserted.first->second.light = *light;
    // Parameters and the enable flag have separate sets in the mask. A block that saw only
    // SetLight does not claim the flag, although its slot holds one.
    if (StateMask* mask = RecordingMask()) mask->lights.insert(index);
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light)
{
    if (!light) return D3DERR_INVALIDCALL;
    auto found = m_state.lights.find(index);
    // An index is unknown until SetLight or LightEnable has made a slot for it.
    if (found == m_state.lights.end()) return D3DERR_INVALIDCALL;
    *light = found->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    D3DCAPS8 caps = {};
    GetDeviceCaps(&caps);
    DeviceState& target = Target();
    // The slot is created even when the call disables the light. Outside a recording, GetLight
    // then returns the default light for that index and GetLightEnable returns FALSE instead of an
    // error.
    auto inserted = target.lights.emplace(index, LightSlot{DefaultLight(), false});
    if (enable && !inserted.first->second.enabled) {
        // The limit matters only when a light goes from off to on; enabling a lit one again skips
        // the count. This light is still off here, so the total covers the others: with a limit of
        // 8, seven lit lights admit one more and eight do not.
        DWORD enabled = 0;
        for (const auto& entry : target.lights) enabled += entry.second.enabled ? 1 : 0;
        if (enabled >= caps.MaxActiveLights) {
            // Takes back a slot made by this call, so a refused enable leaves no light at an index
            // never set. A slot that existed before is kept.
            if (inserted.second) target.lights.erase(inserted.first);
            return D3DERR_INVALIDCALL;
        }
    }
    inserted.first->second.enabled = enable != FALSE;
    if (StateMask* mask = RecordingMask()) mask->lightEnables.insert(index);
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    if (!enable) return D3DERR_INVALIDCALL;
    auto found = m_state.lights.find(index);
    if (found == m_state.lights.end()) return D3DERR_INVALIDCALL;
    *enable = found->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, CONST float* plane)
{
    if (!plane || index >= static_cast<DWORD>(kClipPlaneCount)) return D3DERR_INVALIDCALL;
    // The caller's pointer must reach four floats, the coefficients of one plane; their values are
    // not checked.
    std::memcpy(Target().clipPlanes[index], plane, 4 * sizeof(float));
    if (StateMask* mask = RecordingMask()) mask->clipPlanes.set(index);
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane)
{
    if (!plane || index >= static_cast<DWORD>(kClipPlaneCount)) return D3DERR_INVALIDCALL;
    std::memcpy(plane, m_state.clipPlanes[index], 4 * sizeof(float));
    return D3D_OK;
}

// ---- render and texture stage states

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Only the state number is checked, because it indexes both the value array and the mask. The
    // value is stored as given.
    if (!IsValidRenderState(state)) return D3DERR_INVALIDCALL;
    Target().renderStates[state] = value;
    if (StateMask* mask = RecordingMask()) mask->renderStates.set(state);
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || !IsValidRenderState(state)) return D3DERR_INVALIDCALL;
    *value = m_state.renderStates[state];
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture)
{
    if (!texture || stage >= static_cast<DWORD>(kStageCount)) return D3DERR_INVALIDCALL;
    // The pointer handed out carries its own reference, which the caller must release. An empty
    // stage gives null and still succeeds.
    BaseTexture* bound = m_state.textures[stage];
    *texture = bound ? bound->Interface() : nullptr;
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= static_cast<DWORD>(kStageCount)) return D3DERR_INVALIDCALL;
    BaseTexture* ours = AsBaseTexture(texture);
    // A non-null texture must convert to this library's own type and belong to this device. Null
    // skips both tests, which lets a caller clear a stage.
    if (texture && (!ours || ours->OwnerDevice() != this)) return D3DERR_INVALIDCALL;
    Rebind<BaseTexture>(Target().textures[stage], ours);
    if (StateMask* mask = RecordingMask()) mask->textures.set(stage);
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= static_cast<DWORD>(kStageCount) || !IsValidStageState(type)) return D3DERR_INVALIDCALL;
    *value = m_state.stageStates[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= static_cast<DWORD>(kStageCount) || !IsValidStageState(type)) return D3DERR_INVALIDCALL;
    Target().stageStates[stage][type] = value;
    if (StateMask* mask = RecordingMask()) mask->stageStates[stage].set(type);
    return D3D_OK;
}

// Reports one pass whatever states are set; none of them is looked at.
HRESULT Device::ValidateDevice(DWORD* passes)
{
    if (!passes) return D3DERR_INVALIDCALL;
    *passes = 1;
    return D3D_OK;
}

HRESULT Device::GetInfo(DWORD id, void* info, DWORD size)
{
    (void)id, (void)info, (void)size;
    // The query is reported but not failed: S_FALSE counts as success for SUCCEEDED, so the caller
    // has to compare the result itself to learn that info was not filled.
    ReportUnsupported("IDirect3DDevice8::GetInfo");
    return S_FALSE;  // the platform's answer for a query the driver does not serve
}

// The four palette calls share one answer: the arguments are ignored, nothing is stored and output
// buffers stay unwritten.
HRESULT Device::SetPaletteEntries(UINT palette, CONST PALETTEENTRY* entries)
{
    (void)palette, (void)entries;
    return Unsupported("palettes (IDirect3DDevice8::SetPaletteEntries)");
}

HRESULT Device::GetPaletteEntries(UINT palette, PALETTEENTRY* entries)
{
    (void)palette, (void)entries;
    return Unsupported("palettes (IDirect3DDevice8::GetPaletteEntries)");
}

HRESULT Device::SetCurrentTexturePalette(UINT palette)
{
    (void)palette;
    return Unsupported("palettes (IDirect3DDevice8::SetCurrentTexturePalette)");
}

HRESULT Device::GetCurrentTexturePalette(UINT* palette)
{
    (void)palette;
    return Unsupported("palettes (IDirect3DDevice8::GetCurrentTexturePalette)");
}

HRESULT Device::SetClipStatus(CONST D3DCLIPSTATUS8* status)
{
    if (!status) return D3DERR_INVALIDCALL;
    // Clip status lives beside m_state and not in it, so state blocks neither record nor restore
    // it, and the call takes effect at once even during a recording.
    m_clipStatus = *status;
    return D3D_OK;
}

HRESULT Device::GetClipStatus(D3DCLIPSTATUS8* status)
{
    if (!status) return D3DERR_INVALIDCALL;
    *status = m_clipStatus;
    return D3D_OK;
}

// ---- state blocks

HRESULT Device::BeginStateBlock()
{
    // Recordings do not nest. A non-null m_recording is the sign that one is open, and until
    // EndStateBlock clears it, applying, capturing, deleting and creating blocks are refused as
    // well.
    if (m_recording) return D3DERR_INVALIDCALL;
    m_recording.reset(new (std::nothrow) StateBlock());
    return m_recording ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT Device::EndStateBlock(DWORD* token)
{
    if (!token || !m_recording) return D3DERR_INVALIDCALL;
    *token = m_nextStateBlock++;
    // Moving the pointer out leaves m_recording null, which ends the recording and sends later
    // Set* calls to the device again. The token comes from the same counter CreateStateBlock uses,
    // so both kinds of block share one number range.
    m_stateBlocks[*token] = std::move(m_recording);
    return D3D_OK;
}

HRESULT Device::ApplyStateBlock(DWORD token)
{
    auto found = m_stateBlocks.find(token);
    if (m_recording || found == m_stateBlocks.end()) return D3DERR_INVALIDCALL;
    // Only what the mask names is copied from the block to the device; other states keep their
    // current values.
    CopyMaskedState(found->second->mask, found->second->values, &m_state);
    return D3D_OK;
}

HRESULT Device::CaptureStateBlock(DWORD token)
{
    auto found = m_stateBlocks.find(token);
    if (m_recording || found == m_stateBlocks.end()) return D3DERR_INVALIDCALL;
    StateBlock& block = *found->second;
    // The same copy in the other direction. The mask stays as it was, so a block that recorded
    // only the material takes the device's present material and nothing else.
    CopyMaskedState(block.mask, m_state, &block.values);
    return D3D_OK;
}

HRESULT Device::DeleteStateBlock(DWORD token)
{
    auto found = m_stateBlocks.find(token);
    if (m_recording || found == m_stateBlocks.end()) return D3DERR_INVALIDCALL;
    // The map owns the block, so erasing the entry destroys it. The token is unknown from then on,
    // and deleting it twice fails.
    m_stateBlocks.erase(found);
    return D3D_OK;
}

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token)
{
    if (!token || m_recording) return D3DERR_INVALIDCALL;
    if (type != D3DSBT_ALL && type != D3DSBT_PIXELSTATE && type != D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
    std::unique_ptr<StateBlock> block(new (std::nothrow) StateBlock());
    if (!block) return E_OUTOFMEMORY;
    // The mask has to be filled before the copy, which takes only what the mask names. Both steps
    // read m_state, so the block is a snapshot of this moment and can be applied without a capture
    // first.
    FillMaskForType(&block->mask, type, m_state);
    CopyMaskedState(block->mask, m_state, &block->values);
    *token = m_nextStateBlock++;
    m_stateBlocks[*token] = std::move(block);
    return D3D_OK;
}

// ---- shaders: FVF codes only

HRESULT Device::CreateVertexShader(CONST DWORD* declaration, CONST DWORD* function, DWORD* handle, DWORD usage)
{
    (void)declaration, (void)function, (void)usage;
    // Clearing the handle leaves a caller that ignores the failure with 0, a value SetVertexShader
    // accepts.
    if (handle) *handle = 0;
    return Unsupported("programmable vertex shaders (IDirect3DDevice8::CreateVertexShader)");
}

HRESULT Device::SetVertexShader(DWORD handle)
{
    // Shader handles have the low bit set; FVF codes never do.
    if (handle & D3DFVF_RESERVED0) return Unsupported("programmable vertex shaders (SetVertexShader with a handle)");
    // Zero passes without a size check. Any other code must describe a vertex that FvfVertexSize
    // can measure, as a result of 0 marks it invalid.
    if (handle != 0 && FvfVertexSize(handle) == 0) return D3DERR_INVALIDCALL;
    Target().vertexShader = handle;
    if (StateMask* mask = RecordingMask()) mask->vertexShader = true;
    return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_state.vertexShader;
    return D3D_OK;
}

HRESULT Device::DeleteVertexShader(DWORD handle)
{
    (void)handle;
    return D3DERR_INVALIDCALL;  // no handle was ever given out
}

HRESULT Device::SetVertexShaderConstant(DWORD reg, CONST void* data, DWORD count)
{
    (void)reg, (void)data, (void)count;
    return Unsupported("vertex shader constants");
}

HRESULT Device::GetVertexShaderConstant(DWORD reg, void* data, DWORD count)
{
    (void)reg, (void)data, (void)count;
    return Unsupported("vertex shader constants");
}

// With no shader handles in existence there is no declaration to return, so the call fails for any
// handle and leaves data and size unwritten.
HRESULT Device::GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size)
{
    (void)handle, (void)data, (void)size;
    return D3DERR_INVALIDCALL;
}

HRESULT Device::GetVertexShaderFunction(DWORD handle, void* data, DWORD* size)
{
    (void)handle, (void)data, (void)size;
    return D3DERR_INVALIDCALL;
}

HRESULT Device::CreatePixelShader(CONST DWORD* function, DWORD* handle)
{
    (void)function;
    if (handle) *handle = 0;
    return Unsupported("pixel shaders (IDirect3DDevice8::CreatePixelShader)");
}

HRESULT Device::SetPixelShader(DWORD handle)
{
    // Zero selects the fixed-function texture stages and is the sole value accepted, so the stored
    // value is 0 as well. The mask is still marked, since a recorded block must know that the call
    // was made.
    if (handle != 0) return Unsupported("pixel shaders (SetPixelShader with a handle)");
    Target().pixelShader = 0;
    if (StateMask* mask = RecordingMask()) mask->pixelShader = true;
    return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle)
{
    if (!handle) return D3DERR_INVALIDCALL;
    *handle = m_state.pixelShader;
    return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD handle)
{
    (void)handle;
    return D3DERR_INVALIDCALL;
}

HRESULT Device::SetPixelShaderConstant(DWORD reg, CONST void* data, DWORD count)
{
    (void)reg, (void)data, (void)count;
    return Unsupported("pixel shader constants");
}

HRESULT Device::GetPixelShaderConstant(DWORD reg, void* data, DWORD count)
{
    (void)reg, (void)data, (void)count;
    return Unsupported("pixel shader constants");
}

HRESULT Device::GetPixelShaderFunction(DWORD handle, void* data, DWORD* size)
{
    (void)handle, (void)data, (void)size;
    return D3DERR_INVALIDCALL;
}

// ---- streams and indices

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride)
{
    if (stream >= static_cast<UINT>(kStreamCount)) return D3DERR_INVALIDCALL;
    VertexBuffer* ours = AsVertexBuffer(buffer);
    // A stride of 0 is refused only together with a buffer. When a stream is cleared with null,
    // the stride passed in is stored as it is and GetStreamSource returns it.
    if (buffer && (!ours || ours->OwnerDevice() != this || stride == 0)) return D3DERR_INVALIDCALL;
    StreamBinding& binding = Target().streams[stream];
    Rebind<VertexBuffer>(binding.buffer, ours);
    binding.stride = stride;
    if (StateMask* mask = RecordingMask()) mask->streams.set(stream);
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride)
{
    if (!buffer || !stride || stream >= static_cast<UINT>(kStreamCount)) return D3DERR_INVALIDCALL;
    const StreamBinding& binding = m_state.streams[stream];
    *buffer = binding.buffer;
    // The caller gets a reference of its own and must release it; an unbound stream returns null
    // without one.
    if (binding.buffer) binding.buffer->AddRef();
    *stride = binding.stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex)
{
    IndexBuffer* ours = AsIndexBuffer(buffer);
    if (buffer && (!ours || ours->OwnerDevice() != this)) return D3DERR_INVALIDCALL;
    // The buffer and its base index go to the same target and share one mask bit, so a block
    // treats them as a pair.
    DeviceState& target = Target();
    Rebind<IndexBuffer>(target.indices, ours);
    target.baseVertexIndex = baseVertexIndex;
    if (StateMask* mask = RecordingMask()) mask->indices = true;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex)
{
    if (!buffer || !baseVertexIndex) return D3DERR_INVALIDCALL;
    *buffer = m_state.indices;
    // As with streams, the reference added here belongs to the caller.
    if (m_state.indices) m_state.indices->AddRef();
    *baseVertexIndex = m_state.baseVertexIndex;
    return D3D_OK;
}

// ---- patches

HRESULT Device::DrawRectPatch(UINT handle, CONST float* segments, CONST D3DRECTPATCH_INFO* info)
{
    (void)handle, (void)segments, (void)info;
    // The three patch calls ignore their arguments and draw or free nothing.
    return Unsupported("higher-order patches (IDirect3DDevice8::DrawRectPatch)");
}

HRESULT Device::DrawTriPatch(UINT handle, CONST float* segments, CONST D3DTRIPATCH_INFO* info)
{
    (void)handle, (void)segments, (void)info;
    return Unsupported("higher-order patches (IDirect3DDevice8::DrawTriPatch)");
}

HRESULT Device::DeletePatch(UINT handle)
{
    (void)handle;
    return Unsupported("higher-order patches (IDirect3DDevice8::DeletePatch)");
}

}  // namespace d3d8
