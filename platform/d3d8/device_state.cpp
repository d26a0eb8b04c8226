/*
 * Supplies a device's initial state and decides which state slots exist, which matrix a transform
 * type names and what a state block covers. One table of defaults feeds both SetDefaultState and
 * the set of valid render states, so a state missing from it starts at zero and is refused by
 * IsValidRenderState. SetDefaultState overwrites a DeviceState in place and clears its textures,
 * streams and indices by plain assignment. FillMaskForType builds its mask from the same validity
 * sets and from tables of pixel and vertex states, and takes the lights from the current state.
 */
#include "device_state.h"

#include <cstring>

namespace d3d8 {
namespace {

// State slots are DWORDs, and float states carry the bit pattern of the float: 1.0f is stored as
// 0x3F800000, where a plain cast would store 1. Copying the bytes avoids reading a float through a
// DWORD pointer.
DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

// The state number serves as an index into renderStates and as a bit position in the validity set,
// so it must be below kRenderStateSlots.
struct RenderStateDefault {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// Every render state the platform defines, with its initial value; D3DRS_ZENABLE and
// D3DRS_SOFTWAREVERTEXPROCESSING depend on the creation parameters and are set apart.
const RenderStateDefault kRenderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_LINEPATTERN, 0},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_ZVISIBLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, FloatBits(0.0f)},
    {D3DRS_FOGEND, FloatBits(1.0f)},
    {D3DRS_FOGDENSITY, FloatBits(1.0f)},
    {D3DRS_EDGEANTIALIAS, FALSE},
    {D3DRS_ZBIAS, 0},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_WRAP0, 0},
    {D3DRS_WRAP1, 0},
    {D3DRS_WRAP2, 0},
    {D3DRS_WRAP3, 0},
    {D3DRS_WRAP4, 0},
    {D3DRS_WRAP5, 0},
    {D3DRS_WRAP6, 0},
    {D3DRS_WRAP7, 0},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},
    {D3DRS_POINTSIZE, FloatBits(1.0f)},
    {D3DRS_POINTSIZE_MIN, FloatBits(0.0f)},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
    {D3DRS_POINTSCALE_B, FloatBits(0.0f)},
    {D3DRS_POINTSCALE_C, FloatBits(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_DISCRETE},
    {D3DRS_PATCHSEGMENTS, FloatBits(1.0f)},
    {D3DRS_DEBUGMONITORTOKEN, D3DDMT_ENABLE},
    {D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0x0000000F},
    {D3DRS_TWEENFACTOR, FloatBits(0.0f)},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONORDER, D3DORDER_CUBIC},
    {D3DRS_NORMALORDER, D3DORDER_LINEAR},
};

// The render states a pixel state block covers. Some, such as D3DRS_SHADEMODE and D3DRS_FOGSTART,
// also stand in the vertex table, because both kinds of block record them.
const D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_LINEPATTERN, D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE, D3DRS_LASTPIXEL, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC,
    D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_DITHERENABLE, D3DRS_FOGSTART, D3DRS_FOGEND,
    D3DRS_FOGDENSITY, D3DRS_EDGEANTIALIAS, D3DRS_ALPHABLENDENABLE, D3DRS_ZBIAS,
    D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS,
    D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_STENCILWRITEMASK,
    D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2, D3DRS_WRAP3, D3DRS_WRAP4,
    D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,
};

// The render states a vertex state block covers. A state in neither table, such as D3DRS_ZVISIBLE,
// is recorded only by a block of type D3DSBT_ALL.
const D3DRENDERSTATETYPE kVertexRenderStates[] = {
    D3DRS_SHADEMODE, D3DRS_SPECULARENABLE, D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR,
    D3DRS_FOGTABLEMODE, D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE,
    D3DRS_AMBIENT, D3DRS_COLORVERTEX, D3DRS_FOGVERTEXMODE, D3DRS_CLIPPING, D3DRS_LIGHTING,
    D3DRS_NORMALIZENORMALS, D3DRS_LOCALVIEWER, D3DRS_EMISSIVEMATERIALSOURCE,
    D3DRS_AMBIENTMATERIALSOURCE, D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_SPECULARMATERIALSOURCE,
    D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE, D3DRS_SOFTWAREVERTEXPROCESSING, D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE, D3DRS_PATCHSEGMENTS, D3DRS_POINTSIZE_MAX,
    D3DRS_INDEXEDVERTEXBLENDENABLE, D3DRS_TWEENFACTOR, D3DRS_POSITIONORDER, D3DRS_NORMALORDER,
};

// These two stage states belong to vertex blocks; pixel blocks take all the other valid ones, so
// this short list splits the set in two.
const D3DTEXTURESTAGESTATETYPE kVertexStageStates[] = {D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS};

// Derived from the defaults table, so adding a state there also makes it valid. bitset::set throws
// for a position past the end, so kRenderStateSlots must be larger than the highest state listed.
std::bitset<kRenderStateSlots> ValidRenderStates()
{
    std::bitset<kRenderStateSlots> valid;
    for (const RenderStateDefault& d : kRenderStateDefaults) valid.set(d.state);
    return valid;
}

std::bitset<kStageStateSlots> ValidStageStates()
{
    std::bitset<kStageStateSlots> valid;
    for (DWORD t = D3DTSS_COLOROP; t <= D3DTSS_RESULTARG; ++t) {
        if (t != 12) valid.set(t);  // 12 is unused by the platform
    }
    return valid;
}

// Writes every valid stage state but leaves the unused slots alone, so the caller has to zero the
// array first.
void SetStageDefaults(DWORD* states, int stage)
{
    // Only stage 0 starts enabled. It multiplies the texture colour by the current colour, which
    // at the first stage is the diffuse one, and takes alpha from the texture alone.
    states[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    states[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    states[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    states[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    states[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    states[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    states[D3DTSS_BUMPENVMAT00] = FloatBits(0.0f);
    states[D3DTSS_BUMPENVMAT01] = FloatBits(0.0f);
    states[D3DTSS_BUMPENVMAT10] = FloatBits(0.0f);
    states[D3DTSS_BUMPENVMAT11] = FloatBits(0.0f);
    // Each stage starts with the texture coordinate set of its own number, so stage 1 reads set 1.
    states[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(stage);
    states[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    states[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    states[D3DTSS_BORDERCOLOR] = 0;
    states[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    states[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    states[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    states[D3DTSS_MIPMAPLODBIAS] = FloatBits(0.0f);
    states[D3DTSS_MAXMIPLEVEL] = 0;
    states[D3DTSS_MAXANISOTROPY] = 1;
    states[D3DTSS_BUMPENVLSCALE] = FloatBits(0.0f);
    states[D3DTSS_BUMPENVLOFFSET] = FloatBits(0.0f);
    states[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    states[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    states[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    states[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    states[D3DTSS_RESULTARG] = D3DTA_CURRENT;
}

}  // namespace

D3DMATRIX IdentityMatrix()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// A white directional light shining along positive z. All other fields stay zero, including
// ambient, specular and the alpha of the diffuse colour.
D3DLIGHT8 DefaultLight()
{
    D3DLIGHT8 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

void SetDefaultState(DeviceState* state, bool zEnable, bool softwareVertexProcessing, UINT targetWidth,
                     UINT targetHeight)
{
    // Zeroing comes first so that slots without an entry in the table hold a known value.
    std::memset(state->renderStates, 0, sizeof state->renderStates);
    for (const RenderStateDefault& d : kRenderStateDefaults) state->renderStates[d.state] = d.value;
    // These two must follow the loop, which has just written the table's fixed values for the same
    // states.
    state->renderStates[D3DRS_ZENABLE] = zEnable ? D3DZB_TRUE : D3DZB_FALSE;
    state->renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] = softwareVertexProcessing ? TRUE : FALSE;

    for (int s = 0; s < kStageCount; ++s) {
        std::memset(state->stageStates[s], 0, sizeof state->stageStates[s]);
        SetStageDefaults(state->stageStates[s], s);
        state->textures[s] = nullptr;
        state->textureTransforms[s] = IdentityMatrix();
    }
    state->view = IdentityMatrix();
    state->projection = IdentityMatrix();
    for (D3DMATRIX& m : state->world) m = IdentityMatrix();
    // The viewport starts out covering the whole render target with the full depth range, the same
    // values SetRenderTarget restores.
    state->viewport = {0, 0, targetWidth, targetHeight, 0.0f, 1.0f};
    state->material = {};
    state->lights.clear();
    std::memset(state->clipPlanes, 0, sizeof state->clipPlanes);
    state->vertexShader = 0;
    state->pixelShader = 0;
    for (StreamBinding& s : state->streams) s = {};
    state->indices = nullptr;
    state->baseVertexIndex = 0;
}

// The set is built once, on the first call. The range test has to come first because bitset::test
// throws for a position past the end.
bool IsValidRenderState(DWORD state)
{
    static const std::bitset<kRenderStateSlots> s_valid = ValidRenderStates();
    return state < kRenderStateSlots && s_valid.test(state);
}

bool IsValidStageState(DWORD type)
{
    static const std::bitset<kStageStateSlots> s_valid = ValidStageStates();
    return type < kStageStateSlots && s_valid.test(type);
}

// Returns a pointer into the given state, so one lookup serves both reading and writing and is
// valid only as long as that state is. Unknown types give null, which the caller must check.
D3DMATRIX* TransformSlot(DeviceState* state, D3DTRANSFORMSTATETYPE type)
{
    DWORD t = static_cast<DWORD>(type);
    if (t == D3DTS_VIEW) return &state->view;
    if (t == D3DTS_PROJECTION) return &state->projection;
    // The texture types are consecutive, so the difference is the stage: D3DTS_TEXTURE2 gives
    // index 2. The array must therefore have at least eight entries.
    if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return &state->textureTransforms[t - D3DTS_TEXTURE0];
    // World matrices are numbered from 256, so 256 is world[0] and 259 is world[3], as long as
    // kWorldMatrixCount covers it.
    if (t >= 256 && t < 256 + kWorldMatrixCount) return &state->world[t - 256];
    return nullptr;
}

// The mask is reset first, so nothing from an earlier use remains and an unknown block type gives
// an empty one. D3DSBT_ALL runs all three sections below, the other two types one each.
void FillMaskForType(StateMask* mask, D3DSTATEBLOCKTYPE type, const DeviceState& current)
{
    *mask = StateMask();
    const bool all = type == D3DSBT_ALL;
    const bool pixel = all || type == D3DSBT_PIXELSTATE;
    const bool vertex = all || type == D3DSBT_VERTEXSTATE;
    static const std::bitset<kStageStateSlots> s_stageValid = ValidStageStates();

    // Transforms, viewport, material, clip planes, streams and indices are recorded only for
    // D3DSBT_ALL. Shaders and lights are missing here because the pixel and vertex sections, which
    // also run for this type, add them.
    if (all) {
        mask->renderStates = ValidRenderStates();
        for (int s = 0; s < kStageCount; ++s) mask->stageStates[s] = s_stageValid;
        mask->textures.set();
        mask->view = mask->projection = true;
        mask->textureTransforms.set();
        mask->world.set();
        mask->viewport = mask->material = true;
        mask->clipPlanes.set();
        mask->streams.set();
        mask->indices = true;
    }
    if (pixel) {
        for (D3DRENDERSTATETYPE rs : kPixelRenderStates) mask->renderStates.set(rs);
        for (int s = 0; s < kStageCount; ++s) {
            std::bitset<kStageStateSlots> stage = s_stageValid;
            // Works on a copy, because s_stageValid is shared by all calls and must keep its full
            // set.
            for (D3DTEXTURESTAGESTATETYPE t : kVertexStageStates) stage.reset(t);
            // Merged with OR so that bits set by the section for D3DSBT_ALL are kept.
            mask->stageStates[s] |= stage;
        }
        mask->pixelShader = true;
    }
    if (vertex) {
        for (D3DRENDERSTATETYPE rs : kVertexRenderStates) mask->renderStates.set(rs);
        for (int s = 0; s < kStageCount; ++s) {
            for (D3DTEXTURESTAGESTATETYPE t : kVertexStageStates) mask->stageStates[s].set(t);
        }
        // Lights have no fixed number of slots, so only the indices present in the current state
        // are recorded, each with its enable flag. A light first set after this call is not part
        // of the mask.
        for (const auto& entry : current.lights) {
            mask->lights.insert(entry.first);
            mask->lightEnables.insert(entry.first);
        }
        mask->vertexShader = true;
    }
}

}  // namespace d3d8
