/*
 * Turns Direct3D 8 render, viewport and stage 0 texture state into decoded members, then uses them
 * to write spans and batches of fragments to a render target. Configure must succeed before
 * anything is drawn; it also picks fused kernels where the state allows. Drawing runs such a
 * kernel when one was found, or the general path: depth test, interpolation, shading, alpha test,
 * blend and write. The general steps pass values through member arrays such as m_depthValue,
 * m_diffuse, m_texel and m_color, so one object handles one batch at a time. SetTile narrows the
 * clip after Configure, and a row window has to be set after both, since each clears it.
 */
#include "fragment_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "blend_span_kernels.h"
#include "ref_common.h"
#include "span_kernels.h"
#include "texture_sampler.h"

namespace d3d8ref {

namespace {

// The new value is the left operand and the stored or reference value the right one, so with
// D3DCMP_LESS a fragment at depth 10 passes against a stored 20.
template <class T>
inline bool Compare(DWORD func, T a, T b)
{
    switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return a < b;
    case D3DCMP_EQUAL: return a == b;
    case D3DCMP_LESSEQUAL: return a <= b;
    case D3DCMP_GREATER: return a > b;
    case D3DCMP_NOTEQUAL: return a != b;
    case D3DCMP_GREATEREQUAL: return a >= b;
    // D3DCMP_ALWAYS ends up here. Configure rejects values outside the enumeration whenever the
    // test that uses them is on.
    default: return true;
    }
}

bool IsCompareFunc(DWORD f) { return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS; }

// Row and column are widened to ptrdiff_t before multiplying, so large surfaces do not overflow
// int. There is no bounds check: coordinates must already be clipped to the surface.
inline uint8_t* PixelAddress(const Surface& s, int x, int y, int bytes)
{
    return s.bits + static_cast<ptrdiff_t>(y) * s.pitch + static_cast<ptrdiff_t>(x) * bytes;
}

// Relies on the numeric order of the enumeration. Each operation accepted here except
// D3DTOP_DISABLE has its own case in CombineChannel, so widening the range means adding cases
// there too.
bool SupportedTextureOp(DWORD op)
{
    return (op >= D3DTOP_DISABLE && op <= D3DTOP_BLENDCURRENTALPHA);
}

// The modifier bits are masked off first, so a complemented or alpha-replicated texture argument
// still counts as reading the texture.
bool ArgReads(DWORD arg, DWORD source) { return (arg & D3DTA_SELECTMASK) == source; }

// Accepts the sources diffuse to specular with the complement and alpha-replicate modifiers. A
// higher source or an unknown modifier bit fails, because the argument lookup in Shade has no case
// for it.
bool SupportedArg(DWORD arg)
{
    DWORD s = arg & D3DTA_SELECTMASK;
    return s <= D3DTA_SPECULAR && (arg & ~(D3DTA_SELECTMASK | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE)) == 0;
}

// Checks each level, not just the first, since the sampler may be given a chain. The pitch must
// hold a whole row, which also rules out negative pitches.
bool ValidTexture(const Texture* t)
{
    if (!t || !t->levels || t->levelCount <= 0) return false;
    for (int i = 0; i < t->levelCount; ++i) {
        const Surface& s = t->levels[i];
        int bpp = ColorBytesPerPixel(s.format);
        if (!s.bits || s.width <= 0 || s.height <= 0 || bpp == 0 || s.pitch < s.width * bpp) return false;
    }
    return true;
}

// The pixel format is a template parameter, so decoding and encoding are settled once per batch
// instead of per pixel. The destination is read back only when blending or a partial write mask
// needs it.
template <D3DFORMAT F>
void WriteBatch(const Surface& target, const FragmentBatch& batch, const uint32_t* color, bool blend,
                const BlendSetup& setup)
{
    // The other formats BlendAndWrite instantiates are all 16 bits wide.
    constexpr int kBytes = (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) ? 4 : 2;
    const int n = batch.count;
    const bool masked = setup.writeMask != 0xFFFFFFFFu;
    // The common source-alpha blend is recognised once outside the loop and gets its own routine;
    // the remaining combinations go through BlendPixel.
    const bool classic = setup.src == D3DBLEND_SRCALPHA && setup.dest == D3DBLEND_INVSRCALPHA &&
                         setup.op == D3DBLENDOP_ADD;
    for (int i = 0; i < n; ++i) {
        if (!batch.mask[i]) continue;
        uint8_t* p = PixelAddress(target, batch.x[i], batch.y[i], kBytes);
        uint32_t src = color[i];
        if (blend || masked) {
            const uint32_t dst = DecodePixel<F>(p);
            if (blend) {
                if (classic) {
                    src = BlendClassic(src, dst);
                } else {
                    src = BlendPixel(setup, src, dst);
                }
            }
            // Masking comes after blending, so protected channels keep their exact old bits. With
            // mask 0x00FF0000, source 0x11223344 and destination 0xAABBCCDD give 0xAA22CCDD.
            if (masked) src = (src & setup.writeMask) | (dst & ~setup.writeMask);
        }
        EncodePixel<F>(p, src);
    }
}

}  // namespace

// The kernel target block is allocated once and refilled by the Choose functions on each
// Configure.
FragmentPipeline::FragmentPipeline() : m_fastTarget(std::make_unique<FastTarget>()) {}
FragmentPipeline::~FragmentPipeline() = default;

// Validates the state and caches it. After kInvalidCall the members are only partly updated, so
// nothing may be drawn until a later call succeeds. Pointers to the target, depth and texture
// surfaces are kept, not copies, so those must outlive the drawing.
HRESULT FragmentPipeline::Configure(const DrawState& state)
{
    m_fastTarget->rowWindow = false;
    const DWORD* rs = state.renderStates;
    m_target = state.renderTarget;
    if (!m_target || !m_target->bits || !IsRenderTargetFormat(m_target->format) ||
        m_target->pitch < m_target->width * ColorBytesPerPixel(m_target->format))
        return kInvalidCall;

    const D3DVIEWPORT8& vp = state.viewport;
    // The viewport origin is unsigned. Capping it at 2^30 before the cast keeps it from turning
    // negative; an origin beyond the target then simply leaves an empty clip rectangle.
    m_clip.left = static_cast<int>(std::min<DWORD>(vp.X, 1u << 30));
    m_clip.top = static_cast<int>(std::min<DWORD>(vp.Y, 1u << 30));
    // The sum is formed in 64 bits because X + Width could wrap in 32: X 0xFFFFFFFF with Width 2
    // would come out as 1.
    m_clip.right = static_cast<int>(std::min<int64_t>(int64_t(vp.X) + vp.Width, m_target->width));
    m_clip.bottom = static_cast<int>(std::min<int64_t>(int64_t(vp.Y) + vp.Height, m_target->height));

    const bool zEnable = rs[D3DRS_ZENABLE] != 0;
    // Depth enabled with no depth surface bound is treated as no depth test, not as an error.
    m_depth = zEnable ? state.depthStencil : nullptr;
    if (m_depth) {
        if (!m_depth->bits || !GetDepthLayout(m_depth->format, &m_depthLayout) ||
            m_depth->pitch < m_depth->width * m_depthLayout.bytes)
            return kInvalidCall;
        // The depth surface may be smaller than the target, so the clip is limited to the area
        // both cover.
        m_clip.right = std::min(m_clip.right, m_depth->width);
        m_clip.bottom = std::min(m_clip.bottom, m_depth->height);
    }
    // Keeps the full clip of the draw, from which SetTile derives each tile's clip.
    m_viewClip = m_clip;
    m_zTest = m_depth != nullptr;
    // Depth writes depend on the test being on, so turning off D3DRS_ZENABLE stops writes whatever
    // D3DRS_ZWRITEENABLE says.
    m_zWrite = m_zTest && rs[D3DRS_ZWRITEENABLE] != 0;
    m_zFunc = rs[D3DRS_ZFUNC];
    if (m_zTest && !IsCompareFunc(m_zFunc)) return kInvalidCall;

    m_alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    m_alphaFunc = rs[D3DRS_ALPHAFUNC];
    m_alphaRef = rs[D3DRS_ALPHAREF] & 0xFF;
    if (m_alphaTest && !IsCompareFunc(m_alphaFunc)) return kInvalidCall;

    m_blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    m_srcBlend = rs[D3DRS_SRCBLEND];
    m_destBlend = rs[D3DRS_DESTBLEND];
    // The two BOTH source factors set both sides and override the destination state. They are
    // expanded before the range check below, which would otherwise reject them.
    if (m_srcBlend == D3DBLEND_BOTHSRCALPHA) {
        m_srcBlend = D3DBLEND_SRCALPHA;
        m_destBlend = D3DBLEND_INVSRCALPHA;
    } else if (m_srcBlend == D3DBLEND_BOTHINVSRCALPHA) {
        m_srcBlend = D3DBLEND_INVSRCALPHA;
        m_destBlend = D3DBLEND_SRCALPHA;
    }
    // Factors and operation are checked only while blending is on, so stale values in disabled
    // state do not fail the draw.
    if (m_blend && (m_srcBlend < D3DBLEND_ZERO || m_srcBlend > D3DBLEND_SRCALPHASAT ||
                    m_destBlend < D3DBLEND_ZERO || m_destBlend > D3DBLEND_SRCALPHASAT))
        return kInvalidCall;
    m_blendOp = rs[D3DRS_BLENDOP];
    if (m_blend && (m_blendOp < D3DBLENDOP_ADD || m_blendOp > D3DBLENDOP_MAX)) return kInvalidCall;

    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    // Spreads the four enable bits to byte masks matching the ARGB layout of m_color: red plus
    // alpha gives 0xFFFF0000.
    m_writeMask = ((write & D3DCOLORWRITEENABLE_RED) ? 0x00FF0000u : 0u) |
                  ((write & D3DCOLORWRITEENABLE_GREEN) ? 0x0000FF00u : 0u) |
                  ((write & D3DCOLORWRITEENABLE_BLUE) ? 0x000000FFu : 0u) |
                  ((write & D3DCOLORWRITEENABLE_ALPHA) ? 0xFF000000u : 0u);

    m_specularAdd = rs[D3DRS_SPECULARENABLE] != 0;
    m_textureFactor = rs[D3DRS_TEXTUREFACTOR];
    // Fog and stencil are reported but the draw goes on without them, unlike the stage operations
    // and arguments below, which fail the call.
    if (rs[D3DRS_FOGENABLE]) ReportUnsupported("fog");
    if (rs[D3DRS_STENCILENABLE]) ReportUnsupported("the stencil test");

    const DWORD* ts = state.stageStates[0];
    if (!ts) return kInvalidCall;
    StageConfig& st = m_stage;
    st.colorOp = ts[D3DTSS_COLOROP];
    st.colorArg1 = ts[D3DTSS_COLORARG1];
    st.colorArg2 = ts[D3DTSS_COLORARG2];
    st.alphaOp = ts[D3DTSS_ALPHAOP];
    st.alphaArg1 = ts[D3DTSS_ALPHAARG1];
    st.alphaArg2 = ts[D3DTSS_ALPHAARG2];
    // A disabled colour operation ends the stage, alpha included. Later code relies on this when
    // it tests colorOp alone.
    if (st.colorOp == D3DTOP_DISABLE) st.alphaOp = D3DTOP_DISABLE;
    if (!SupportedTextureOp(st.colorOp) || !SupportedTextureOp(st.alphaOp)) {
        ReportUnsupported("this texture stage operation");
        return kInvalidCall;
    }
    if (!SupportedArg(st.colorArg1) || !SupportedArg(st.colorArg2) || !SupportedArg(st.alphaArg1) ||
        !SupportedArg(st.alphaArg2)) {
        ReportUnsupported("this texture stage argument");
        return kInvalidCall;
    }
    if (state.stageStates[1] && state.stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE)
        ReportUnsupported("texture stage 1");

    // The select operations read one argument, so a texture named in the ignored one does not
    // count as used. Other operations are taken to read both.
    auto opReads = [](DWORD op, DWORD a1, DWORD a2, DWORD source) {
        if (op == D3DTOP_DISABLE) return false;
        if (op == D3DTOP_SELECTARG1) return ArgReads(a1, source);
        if (op == D3DTOP_SELECTARG2) return ArgReads(a2, source);
        return ArgReads(a1, source) || ArgReads(a2, source);
    };
    auto stageReads = [&](DWORD source) {
        return opReads(st.colorOp, st.colorArg1, st.colorArg2, source) ||
               opReads(st.alphaOp, st.alphaArg1, st.alphaArg2, source);
    };
    // These operations take their blend factor from the texel's alpha even when neither argument
    // names the texture, so sampling is needed all the same.
    const bool textureAlphaBlend = st.colorOp == D3DTOP_BLENDTEXTUREALPHA || st.alphaOp == D3DTOP_BLENDTEXTUREALPHA ||
                                   st.colorOp == D3DTOP_BLENDTEXTUREALPHAPM || st.alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
    const Texture* texture = state.textures[0];
    // A bound texture is validated even if the stage turns out not to read it.
    if (texture && !ValidTexture(texture)) return kInvalidCall;
    m_readsTexture = stageReads(D3DTA_TEXTURE) || textureAlphaBlend;
    st.usesTexture = texture && m_readsTexture;
    st.sampler.texture = st.usesTexture ? texture : nullptr;
    st.sampler.magFilter = ts[D3DTSS_MAGFILTER];
    st.sampler.minFilter = ts[D3DTSS_MINFILTER];
    st.sampler.mipFilter = ts[D3DTSS_MIPFILTER];
    st.sampler.addressU = ts[D3DTSS_ADDRESSU];
    st.sampler.addressV = ts[D3DTSS_ADDRESSV];
    st.sampler.maxMipLevel = ts[D3DTSS_MAXMIPLEVEL];
    st.sampler.border = ts[D3DTSS_BORDERCOLOR];

    // A stage that reads a texture with none bound passes the diffuse colour through.
    if (m_readsTexture && !texture) {
        st.colorOp = D3DTOP_DISABLE;
        st.alphaOp = D3DTOP_DISABLE;
        m_readsTexture = false;
    }
    // Evaluated after the missing-texture fallback above, because an operation just disabled no
    // longer reads specular.
    m_stageReadsSpecular = stageReads(D3DTA_SPECULAR);
    // Arguments are compared whole, so a complemented or alpha-replicated diffuse does not
    // qualify. D3DTOP_DISABLE needs no alpha check here, since it has already disabled the alpha
    // operation.
    m_plainDiffuse = st.colorOp == D3DTOP_DISABLE ||
                     (st.colorOp == D3DTOP_SELECTARG1 && st.colorArg1 == D3DTA_DIFFUSE &&
                      (st.alphaOp == D3DTOP_DISABLE ||
                       (st.alphaOp == D3DTOP_SELECTARG1 && st.alphaArg1 == D3DTA_DIFFUSE)));
    // Has to follow the decoding above, as the choice depends on the final stage, blend and depth
    // members. The line after it must come later still, since this call resets and may set
    // m_diffuseLine.
    ChooseFastKernels();
    if (UsesSpecular() || UsesTexture(0)) m_diffuseLine = nullptr;
    return kOk;
}

// Clears the choices of the previous draw, then looks for kernels matching the new state. A span
// kernel left null sends that work down the general path. All the choosers write to the same
// FastTarget, so the fields they share must get the same values from each.
void FragmentPipeline::ChooseFastKernels()
{
    m_fastSpan = m_fastList = m_fastTexturedSpan = m_blendSpan = m_modulatedSpan = nullptr;
    m_fastRows = nullptr;
    m_perspectiveRows = m_texturedRows = m_blendRows = m_modulatedRows = nullptr;
    m_fastLine = nullptr;
    m_diffuseLine = nullptr;
    m_perspectiveLine = nullptr;
    // These three run before the early return below because their conditions differ: the textured
    // and modulated kernels need a stage that is not plain diffuse, which that return would skip.
    ChooseTexturedKernel();
    ChooseBlendSpanKernel();
    ChooseModulatedSpanKernel();
    const bool target32 = m_target->format == D3DFMT_X8R8G8B8 || m_target->format == D3DFMT_A8R8G8B8;
    // ONE, ZERO with ADD leaves the source unchanged, so it can use the cheaper unblended kernels.
    const bool noBlend = !m_blend || (m_srcBlend == D3DBLEND_ONE && m_destBlend == D3DBLEND_ZERO && m_blendOp == D3DBLENDOP_ADD);
    const bool classic = m_blend && m_srcBlend == D3DBLEND_SRCALPHA && m_destBlend == D3DBLEND_INVSRCALPHA &&
                         m_blendOp == D3DBLENDOP_ADD;
    if (!target32 || m_alphaTest || !m_plainDiffuse || m_specularAdd || m_writeMask != 0xFFFFFFFFu || !(noBlend || classic))
        return;
    FastTarget& t = *m_fastTarget;
    t.color = m_target->bits;
    t.colorPitch = m_target->pitch;
    t.depth = m_zTest ? m_depth->bits : nullptr;
    t.depthPitch = m_zTest ? m_depth->pitch : 0;
    t.depthLayout = m_zTest ? m_depthLayout : DepthLayout{};
    // Without a depth test the size and shift are zero, whatever depth function and write flag
    // accompany them.
    FastKernelKey key{m_zTest ? m_depthLayout.bytes : 0, m_zTest ? m_depthLayout.shift : 0, m_zFunc, m_zWrite, classic, true};
    m_fastSpan = FindFastKernel(key);
    m_fastRows = FindFastRowsKernel(key);
    m_perspectiveRows = FindPerspectiveRowsKernel(key);
    m_fastLine = FindFastLineKernel(key);
    m_diffuseLine = FindDiffuseLineKernel(key);
    // The same state with contiguous cleared asks for the kernel that Process feeds with
    // coordinate and mask arrays instead of a row start.
    key.contiguous = false;
    m_fastList = FindFastKernel(key);
    if (m_fastList) m_perspectiveLine = FindPerspectiveLineKernel(key);
}

// Covers plain diffuse with blending and no alpha test on 32-bit targets. It may also find a
// kernel for the classic blend, but Span tries m_fastSpan first. FastTarget is filled only once a
// kernel is found.
void FragmentPipeline::ChooseBlendSpanKernel()
{
    const bool target32 = m_target->format == D3DFMT_X8R8G8B8 || m_target->format == D3DFMT_A8R8G8B8;
    if (!target32 || !m_blend || m_alphaTest || !m_plainDiffuse || m_specularAdd) return;
    const BlendSpanKey key{m_zTest ? m_depthLayout.bytes : 0, m_zTest ? m_depthLayout.shift : 0, m_zFunc, m_zWrite,
                           BlendSetup{m_srcBlend, m_destBlend, m_blendOp, m_writeMask}};
    m_blendSpan = FindBlendSpanKernel(key);
    if (!m_blendSpan) return;
    m_blendRows = FindBlendRowsKernel(key);
    FastTarget& t = *m_fastTarget;
    t.color = m_target->bits;
    t.colorPitch = m_target->pitch;
    t.depth = m_zTest ? m_depth->bits : nullptr;
    t.depthPitch = m_zTest ? m_depth->pitch : 0;
    t.depthLayout = m_zTest ? m_depthLayout : DepthLayout{};
    t.blend = key.blend;
    // X8R8G8B8 stores no alpha, so the kernel is handed the alpha bits of an opaque destination;
    // A8R8G8B8 passes zero.
    t.destAlpha = m_target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
}

// Unlike the textured kernel chosen below, this one allows an alpha test and any blend the lookup
// accepts, but insists on power-of-two sizes. A texture with one level needs no mip selection, so
// a single surface pointer is enough.
void FragmentPipeline::ChooseModulatedSpanKernel()
{
    const StageConfig& st = m_stage;
    const bool target32 = m_target->format == D3DFMT_X8R8G8B8 || m_target->format == D3DFMT_A8R8G8B8;
    if (!target32 || m_zTest || m_specularAdd || !st.usesTexture || st.sampler.texture->levelCount != 1) return;
    const SamplerConfig& sm = st.sampler;
    const Surface& level = sm.texture->levels[0];
    // A power of two shares no bits with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    // Zero would pass too, but ValidTexture has ruled it out.
    const bool pow2 = (level.width & (level.width - 1)) == 0 && (level.height & (level.height - 1)) == 0;
    if (!pow2 || sm.magFilter != D3DTEXF_POINT || sm.minFilter != D3DTEXF_POINT) return;
    if (sm.addressU != D3DTADDRESS_WRAP || sm.addressV != D3DTADDRESS_WRAP) return;
    // In stage 0 the current colour is the diffuse colour, so both names qualify, as they do in
    // Shade. Modifiers make the comparison fail and leave the state to the general path.
    auto isDiffuse = [](DWORD a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    auto modulates = [&](DWORD op, DWORD a1, DWORD a2) {
        return op == D3DTOP_MODULATE && ((a1 == D3DTA_TEXTURE && isDiffuse(a2)) || (a2 == D3DTA_TEXTURE && isDiffuse(a1)));
    };
    // Alpha is either modulated like the colour or taken straight from the texture; the kernel key
    // needs to know which.
    const bool alphaModulate = modulates(st.alphaOp, st.alphaArg1, st.alphaArg2);
    const bool alphaTexture = (st.alphaOp == D3DTOP_SELECTARG1 && st.alphaArg1 == D3DTA_TEXTURE) ||
                              (st.alphaOp == D3DTOP_SELECTARG2 && st.alphaArg2 == D3DTA_TEXTURE);
    if (!modulates(st.colorOp, st.colorArg1, st.colorArg2) || !(alphaModulate || alphaTexture)) return;
    const BlendSetup blend = m_blend ? BlendSetup{m_srcBlend, m_destBlend, m_blendOp, m_writeMask}
                                     : BlendSetup{D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD, m_writeMask};
    const ModulatedSpanKey key{level.format, alphaModulate, m_alphaTest, m_alphaFunc, m_alphaRef, blend};
    m_modulatedSpan = FindModulatedSpanKernel(key);
    if (!m_modulatedSpan) return;
    m_modulatedRows = FindModulatedRowsKernel(key);
    FastTarget& t = *m_fastTarget;
    t.color = m_target->bits;
    t.colorPitch = m_target->pitch;
    t.texture = &level;
    t.blend = blend;
    t.destAlpha = m_target->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u;
    t.alphaFunc = m_alphaFunc;
    t.alphaRef = m_alphaRef;
}

// Covers texture times diffuse with no depth test, no alpha test, a full write mask and either no
// blending or the classic blend. Sizes need not be powers of two here. Span uses the result only
// for spans without perspective.
void FragmentPipeline::ChooseTexturedKernel()
{
    const StageConfig& st = m_stage;
    const bool target32 = m_target->format == D3DFMT_X8R8G8B8 || m_target->format == D3DFMT_A8R8G8B8;
    const bool classic = m_blend && m_srcBlend == D3DBLEND_SRCALPHA && m_destBlend == D3DBLEND_INVSRCALPHA &&
                         m_blendOp == D3DBLENDOP_ADD;
    if (!target32 || m_zTest || m_alphaTest || m_specularAdd || m_writeMask != 0xFFFFFFFFu || (m_blend && !classic))
        return;
    // usesTexture is tested first because the sampler's texture pointer is null without it.
    if (!st.usesTexture || st.sampler.texture->levelCount != 1) return;
    const SamplerConfig& sm = st.sampler;
    if (sm.magFilter != D3DTEXF_POINT || sm.minFilter != D3DTEXF_POINT) return;
    if (sm.addressU != D3DTADDRESS_WRAP || sm.addressV != D3DTADDRESS_WRAP) return;
    auto isDiffuse = [](DWORD a) { return a == D3DTA_DIFFUSE || a == D3DTA_CURRENT; };
    const bool colorModulate = st.colorOp == D3DTOP_MODULATE &&
                               ((st.colorArg1 == D3DTA_TEXTURE && isDiffuse(st.colorArg2)) ||
                                (st.colorArg2 == D3DTA_TEXTURE && isDiffuse(st.colorArg1)));
    const bool alphaModulate = st.alphaOp == D3DTOP_MODULATE &&
                               ((st.alphaArg1 == D3DTA_TEXTURE && isDiffuse(st.alphaArg2)) ||
                                (st.alphaArg2 == D3DTA_TEXTURE && isDiffuse(st.alphaArg1)));
    const bool alphaTexture = (st.alphaOp == D3DTOP_SELECTARG1 && st.alphaArg1 == D3DTA_TEXTURE) ||
                              (st.alphaOp == D3DTOP_SELECTARG2 && st.alphaArg2 == D3DTA_TEXTURE);
    if (!colorModulate || !(alphaModulate || alphaTexture)) return;
    const Surface& level = sm.texture->levels[0];
    FastTarget& t = *m_fastTarget;
    t.color = m_target->bits;
    t.colorPitch = m_target->pitch;
    t.texture = &level;
    const TexturedKernelKey key{level.format, classic, alphaModulate};
    m_fastTexturedSpan = FindTexturedKernel(key);
    if (m_fastTexturedSpan) m_texturedRows = FindTexturedRowsKernel(key);
}

// Intersects with the saved view clip, not the current one, so tiles can follow each other. With a
// view of 0 to 100, tile 0 to 64 and then 64 to 128 gives 64 to 100; narrowing the previous result
// would leave nothing.
void FragmentPipeline::SetTile(const PixelRect& tile)
{
    m_clip.left = std::max(m_viewClip.left, tile.left);
    m_clip.top = std::max(m_viewClip.top, tile.top);
    m_clip.right = std::min(m_viewClip.right, tile.right);
    m_clip.bottom = std::min(m_viewClip.bottom, tile.bottom);
    m_fastTarget->rowWindow = false;
}

// Both outputs are written even when this returns false, and mean nothing in that case.
bool FragmentPipeline::RowWindow(int* top, int* bottom) const
{
    *top = m_fastTarget->rowLo, *bottom = m_fastTarget->rowHi;
    return m_fastTarget->rowWindow;
}

// The window lasts until the next SetTile or Configure.
void FragmentPipeline::SetRowWindow(int top, int bottom)
{
    m_fastTarget->rowWindow = true;
    m_fastTarget->rowLo = top;
    m_fastTarget->rowHi = bottom;
}

// Calls m_fastRows without a null check, so the caller must know that Configure found it. The
// right clip edge is copied at draw time because SetTile may have moved it since.
void FragmentPipeline::DrawRows(const FixedPlanes& planes, const RowRange* rows, int count)
{
    m_fastTarget->clipRight = m_clip.right;
    m_fastRows(*m_fastTarget, planes, rows, count);
}

// The kernel depends on whether the planes need a perspective divide. As in DrawRows, one must
// exist for the current state.
void FragmentPipeline::DrawSpanRows(const SpanPlanes& planes, const RowRange* rows, int count)
{
    m_fastTarget->clipRight = m_clip.right;
    SpanRowsFor(planes.perspective)(*m_fastTarget, planes, rows, count);
}

// Precomputes 16.16 fixed-point steps per pixel for colour and depth. Perspective interpolants get
// none, since their values do not change linearly along the span.
void FragmentPipeline::PrepareSteps(Interpolants& in) const
{
    in.fixedSteps = !in.perspective;
    if (!in.fixedSteps) return;
    for (int c = 0; c < 4; ++c) {
        const float step = in.da[kAttrDiffuse + c] * 65536.f;
        // A colour step of 2 becomes 131072. The limit of 1.6e7 is about 244 levels per pixel;
        // steps beyond it, and NaN, become 0, so the cast never sees a value int32_t cannot hold.
        in.colorStep[c] = step > -1.6e7f && step < 1.6e7f ? static_cast<int32_t>(step) : 0;
    }
    // Clamping to 4 either way bounds the product below, and NaN ends up at -4. The result needs
    // 64 bits: a dz of 4 with a maxDepth of 65535 is already about 1.7e10.
    const double dz = in.dz > -4.f && in.dz < 4.f ? in.dz : (in.dz >= 4.f ? 4.0 : -4.0);
    in.depthStep = m_zTest ? static_cast<int64_t>(dz * static_cast<double>(m_depthLayout.maxDepth) * 65536.0) : 0;
}

// Draws n pixels rightwards from x, y, trying the fused kernels in turn before the general path.
// That path fills arrays of kBatchSize entries, so n must not exceed it there. Clipping is the
// caller's work: the general path does not check the coordinates.
void FragmentPipeline::Span(int x, int y, int n, const Interpolants& in)
{
    m_fastTarget->clipRight = m_clip.right;
    if (m_fastTexturedSpan && !in.perspective) {
        // Null coordinate and mask pointers describe a solid run starting at x, y.
        const FragmentRun run{n, x, y, nullptr, nullptr, nullptr};
        m_fastTexturedSpan(*m_fastTarget, in, run);
        return;
    }
    if (m_fastSpan) {
        const FragmentRun run{n, x, y, nullptr, nullptr, nullptr};
        m_fastSpan(*m_fastTarget, in, run);
        return;
    }
    if (m_blendSpan) {
        const FragmentRun run{n, x, y, nullptr, nullptr, nullptr};
        m_blendSpan(*m_fastTarget, in, run);
        return;
    }
    if (m_modulatedSpan) {
        const FragmentRun run{n, x, y, nullptr, nullptr, nullptr};
        m_modulatedSpan(*m_fastTarget, in, run);
        return;
    }
    // The general path works on explicit coordinates, so the run is spelled out pixel by pixel
    // with the full mask set.
    FragmentBatch& batch = m_spanBatch;
    batch.count = n;
    batch.contiguous = true;
    for (int i = 0; i < n; ++i) {
        batch.x[i] = x + i;
        batch.y[i] = y;
        batch.mask[i] = 1;
    }
    Process(in, batch);
}

// Gives the size of level 0, or 1 by 1 when the stage samples nothing, so the caller gets a usable
// non-zero size either way.
void FragmentPipeline::TextureSize(int* width, int* height) const
{
    const Texture* t = m_stage.sampler.texture;
    *width = t ? t->levels[0].width : 1;
    *height = t ? t->levels[0].height : 1;
}

// Clears the mask of fragments that fail and returns false when none is left, which lets Process
// stop early. The computed depths stay in m_depthValue for DepthWrite.
bool FragmentPipeline::DepthTest(const Interpolants& in, FragmentBatch& batch)
{
    const int n = batch.count;
    const DepthLayout& l = m_depthLayout;
    const DepthStepper stepper(l, in.z0, in.dz);
    // Entry i lies i steps from the start of the span, so masked-out entries must keep their place
    // in the batch; compacting it would shift the depths and colours of the rest.
    for (int i = 0; i < n; ++i) m_depthValue[i] = stepper.At(i);
    const DWORD func = m_zFunc;
    int alive = 0;
    if (l.bytes == 2) {
        for (int i = 0; i < n; ++i) {
            if (!batch.mask[i]) continue;
            // The shift drops bits stored below the depth value: with a shift of 8, 0x12345678
            // compares as 0x123456.
            const uint32_t stored =
                *reinterpret_cast<const uint16_t*>(PixelAddress(*m_depth, batch.x[i], batch.y[i], 2)) >> l.shift;
            const bool pass = Compare(func, m_depthValue[i], stored);
            batch.mask[i] = pass;
            alive += pass;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (!batch.mask[i]) continue;
            const uint32_t stored =
                *reinterpret_cast<const uint32_t*>(PixelAddress(*m_depth, batch.x[i], batch.y[i], 4)) >> l.shift;
            const bool pass = Compare(func, m_depthValue[i], stored);
            batch.mask[i] = pass;
            alive += pass;
        }
    }
    return alive > 0;
}

// Stores the values DepthTest left in m_depthValue, so it has to run after it on the same batch.
void FragmentPipeline::DepthWrite(const FragmentBatch& batch)
{
    const DepthLayout& l = m_depthLayout;
    // Selects the bits that are not depth, so that they survive the write. With a maxDepth of
    // 0xFFFFFF and a shift of 8 it is 0x000000FF.
    const uint32_t keep = ~(l.maxDepth << l.shift);
    for (int i = 0; i < batch.count; ++i) {
        if (!batch.mask[i]) continue;
        uint8_t* p = PixelAddress(*m_depth, batch.x[i], batch.y[i], l.bytes);
        if (l.bytes == 2) {
            uint16_t* d = reinterpret_cast<uint16_t*>(p);
            *d = static_cast<uint16_t>((*d & keep) | (m_depthValue[i] << l.shift));
        } else {
            uint32_t* d = reinterpret_cast<uint32_t*>(p);
            *d = (*d & keep) | (m_depthValue[i] << l.shift);
        }
    }
}

// Each value is computed from the start as a0 + da * i rather than by repeated addition, so
// rounding errors do not build up. The fused blend spans promise the same bytes, so changing the
// arithmetic or its order here would break that match. Specular and texture coordinates are filled
// only when needed and hold old data otherwise.
void FragmentPipeline::InterpolateColors(const Interpolants& in, int n)
{
    const bool spec = UsesSpecular();
    const bool tex = m_stage.usesTexture;
    if (in.perspective) {
        float w[kBatchSize];
        // Perspective attributes are interpolated already multiplied by q, so each is divided by q
        // at its pixel: an interpolated 100 at q 0.5 gives 200. The reciprocal is computed once
        // and shared by all channels; q must not reach zero within the batch.
        for (int i = 0; i < n; ++i) w[i] = 1.f / (in.q0 + in.dq * static_cast<float>(i));
        for (int c = 0; c < 4; ++c) {
            const float a0 = in.a0[kAttrDiffuse + c], da = in.da[kAttrDiffuse + c];
            for (int i = 0; i < n; ++i) m_diffuse[c][i] = (a0 + da * static_cast<float>(i)) * w[i];
        }
        // Specular has three channels here; Shade reads its alpha as zero.
        if (spec)
            for (int c = 0; c < 3; ++c) {
                const float a0 = in.a0[kAttrSpecular + c], da = in.da[kAttrSpecular + c];
                for (int i = 0; i < n; ++i) m_specular[c][i] = (a0 + da * static_cast<float>(i)) * w[i];
            }
        if (tex)
            for (int c = 0; c < 2; ++c) {
                const float a0 = in.a0[kAttrTex0 + c], da = in.da[kAttrTex0 + c];
                for (int i = 0; i < n; ++i) m_uv[c][i] = (a0 + da * static_cast<float>(i)) * w[i];
            }
    } else {
        for (int c = 0; c < 4; ++c) {
            const float a0 = in.a0[kAttrDiffuse + c], da = in.da[kAttrDiffuse + c];
            for (int i = 0; i < n; ++i) m_diffuse[c][i] = a0 + da * static_cast<float>(i);
        }
        if (spec)
            for (int c = 0; c < 3; ++c) {
                const float a0 = in.a0[kAttrSpecular + c], da = in.da[kAttrSpecular + c];
                for (int i = 0; i < n; ++i) m_specular[c][i] = a0 + da * static_cast<float>(i);
            }
        if (tex)
            for (int c = 0; c < 2; ++c) {
                const float a0 = in.a0[kAttrTex0 + c], da = in.da[kAttrTex0 + c];
                for (int i = 0; i < n; ++i) m_uv[c][i] = a0 + da * static_cast<float>(i);
            }
    }
}

namespace {

struct ArgSource {
    const float* channel[4];
};

// Combines one channel of n fragments. Values run from 0 to 255, not 0 to 1, so each product is
// scaled by 1/255: 128 times 128 gives about 64.25. Results stay floats, and rounding to bytes
// waits until the end of Shade.
void CombineChannel(DWORD op, const float* a, const float* b, float* out, const float* diffuseAlpha,
                    const float* textureAlpha, float factorAlpha, int n)
{
    switch (op) {
    case D3DTOP_SELECTARG1: std::memcpy(out, a, sizeof(float) * n); break;
    case D3DTOP_SELECTARG2: std::memcpy(out, b, sizeof(float) * n); break;
    case D3DTOP_MODULATE:
        for (int i = 0; i < n; ++i) out[i] = a[i] * b[i] * (1.f / 255.f);
        break;
    case D3DTOP_MODULATE2X:
        // The doubled product can leave the range: 200 times 200 would give about 314 and is held
        // at 255.
        for (int i = 0; i < n; ++i) out[i] = std::min(255.f, a[i] * b[i] * (2.f / 255.f));
        break;
    case D3DTOP_MODULATE4X:
        for (int i = 0; i < n; ++i) out[i] = std::min(255.f, a[i] * b[i] * (4.f / 255.f));
        break;
    case D3DTOP_ADD:
        for (int i = 0; i < n; ++i) out[i] = std::min(255.f, a[i] + b[i]);
        break;
    case D3DTOP_ADDSIGNED:
        // Subtracting 127.5 makes the middle of the range act as zero, so 100 and 200 give 172.5.
        for (int i = 0; i < n; ++i) out[i] = std::clamp(a[i] + b[i] - 127.5f, 0.f, 255.f);
        break;
    case D3DTOP_ADDSIGNED2X:
        for (int i = 0; i < n; ++i) out[i] = std::clamp(2.f * (a[i] + b[i] - 127.5f), 0.f, 255.f);
        break;
    case D3DTOP_SUBTRACT:
        for (int i = 0; i < n; ++i) out[i] = std::max(0.f, a[i] - b[i]);
        break;
    case D3DTOP_ADDSMOOTH:
        // The sum less the product nears 255 without passing it: 128 and 128 give about 191.75.
        for (int i = 0; i < n; ++i) out[i] = std::min(255.f, a[i] + b[i] - a[i] * b[i] * (1.f / 255.f));
        break;
    // Both share one case because in stage 0 the current alpha is still the diffuse alpha.
    case D3DTOP_BLENDDIFFUSEALPHA:
    case D3DTOP_BLENDCURRENTALPHA:
        for (int i = 0; i < n; ++i) {
            const float t = diffuseAlpha[i] * (1.f / 255.f);
            out[i] = a[i] * t + b[i] * (1.f - t);
        }
        break;
    case D3DTOP_BLENDTEXTUREALPHA:
        for (int i = 0; i < n; ++i) {
            const float t = textureAlpha[i] * (1.f / 255.f);
            out[i] = a[i] * t + b[i] * (1.f - t);
        }
        break;
    // The first argument is taken as already multiplied by the texture alpha, so only the second
    // is scaled, and the sum may need the cap.
    case D3DTOP_BLENDTEXTUREALPHAPM:
        for (int i = 0; i < n; ++i)
            out[i] = std::min(255.f, a[i] + b[i] * (1.f - textureAlpha[i] * (1.f / 255.f)));
        break;
    case D3DTOP_BLENDFACTORALPHA: {
        const float t = factorAlpha * (1.f / 255.f);
        for (int i = 0; i < n; ++i) out[i] = a[i] * t + b[i] * (1.f - t);
        break;
    }
    default: std::memcpy(out, a, sizeof(float) * n); break;
    }
}

}  // namespace

// Needs the coordinates InterpolateColors leaves in m_uv. One level of detail, in.lod, serves the
// whole batch.
void FragmentPipeline::Sample(const Interpolants& in, int n)
{
    const SamplerConfig& s = m_stage.sampler;
    if (!s.texture) {
        for (int c = 0; c < 4; ++c) std::fill(m_texel[c], m_texel[c] + n, 255.f);
        return;
    }
    SampleTexture(s, in.lod, m_uv[0], m_uv[1], n, m_texel);
}

// Turns the interpolated values into packed ARGB in m_color. Masked-out fragments are shaded as
// well, which keeps the loops free of tests; later steps consult the mask.
void FragmentPipeline::Shade(const Interpolants& in, const FragmentBatch& batch)
{
    const int n = batch.count;
    // With nothing to combine or add, the diffuse colour is rounded directly, without the copy
    // through m_current.
    if (m_plainDiffuse && !m_specularAdd) {
        for (int i = 0; i < n; ++i)
            m_color[i] = ToByte(m_diffuse[3][i]) << 24 | ToByte(m_diffuse[0][i]) << 16 | ToByte(m_diffuse[1][i]) << 8 |
                         ToByte(m_diffuse[2][i]);
        return;
    }
    float (*cur)[kBatchSize] = m_current;
    if (m_plainDiffuse) {
        for (int c = 0; c < 4; ++c) std::memcpy(cur[c], m_diffuse[c], sizeof(float) * n);
    } else {
        if (m_readsTexture) Sample(in, n);
        // Unpacks the ARGB texture factor into the red, green, blue, alpha order of the channel
        // arrays.
        float factor[4] = {static_cast<float>((m_textureFactor >> 16) & 0xFF), static_cast<float>((m_textureFactor >> 8) & 0xFF),
                           static_cast<float>(m_textureFactor & 0xFF), static_cast<float>(m_textureFactor >> 24)};
        static float s_zero[kBatchSize] = {};
        // Returns the array holding one channel of an argument. The slot gives each of the two
        // arguments its own scratch space, so using the texture factor or a complement in both
        // does not overwrite the first.
        auto source = [&](DWORD arg, int channel, int slot) -> const float* {
            const int ch = (arg & D3DTA_ALPHAREPLICATE) ? 3 : channel;
            const float* p = s_zero;
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE:
            case D3DTA_CURRENT: p = m_diffuse[ch]; break;
            case D3DTA_TEXTURE: p = m_texel[ch]; break;
            case D3DTA_SPECULAR: p = ch < 3 ? m_specular[ch] : s_zero; break;
            case D3DTA_TFACTOR:
                std::fill(m_arg[slot][channel], m_arg[slot][channel] + n, factor[ch]);
                p = m_arg[slot][channel];
                break;
            default: break;
            }
            // Applied after alpha replication, turning 200 into 55. For the texture factor p and t
            // are the same array, which works because each element is read before it is written.
            if (arg & D3DTA_COMPLEMENT) {
                float* t = m_arg[slot][channel];
                for (int i = 0; i < n; ++i) t[i] = 255.f - p[i];
                p = t;
            }
            return p;
        };
        const StageConfig& st = m_stage;
        for (int c = 0; c < 3; ++c) {
            if (st.colorOp == D3DTOP_DISABLE) {
                std::memcpy(cur[c], m_diffuse[c], sizeof(float) * n);
                continue;
            }
            const float* a = source(st.colorArg1, c, 0);
            const float* b = source(st.colorArg2, c, 1);
            CombineChannel(st.colorOp, a, b, cur[c], m_diffuse[3], m_texel[3], factor[3], n);
        }
        if (st.alphaOp == D3DTOP_DISABLE) {
            std::memcpy(cur[3], m_diffuse[3], sizeof(float) * n);
        } else {
            const float* a = source(st.alphaArg1, 3, 0);
            const float* b = source(st.alphaArg2, 3, 1);
            CombineChannel(st.alphaOp, a, b, cur[3], m_diffuse[3], m_texel[3], factor[3], n);
        }
    }
    // Specular is added after the stage and to the colour channels only, so the alpha test and
    // alpha blend factors see the stage's own alpha.
    if (m_specularAdd)
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i) cur[c][i] += m_specular[c][i];
    // Channels 0 to 3 are red, green, blue and alpha: 128, 0, 64 and 255 pack to 0xFF800040.
    for (int i = 0; i < n; ++i)
        m_color[i] = ToByte(cur[3][i]) << 24 | ToByte(cur[0][i]) << 16 | ToByte(cur[1][i]) << 8 | ToByte(cur[2][i]);
}

// Compares the rounded 8-bit alpha, not the float, so with D3DCMP_GREATER and a reference of 128
// an alpha of 128 fails. Fragments already masked out stay out.
void FragmentPipeline::AlphaTest(FragmentBatch& batch)
{
    for (int i = 0; i < batch.count; ++i)
        if (batch.mask[i]) batch.mask[i] = Compare(m_alphaFunc, m_color[i] >> 24, m_alphaRef);
}

// Picks the WriteBatch instance for the target format once per batch. A new render target format
// needs a case here, since the default writes nothing.
void FragmentPipeline::BlendAndWrite(const FragmentBatch& batch)
{
    const BlendSetup setup{m_srcBlend, m_destBlend, m_blendOp, m_writeMask};
    const Surface& t = *m_target;
    switch (t.format) {
    case D3DFMT_A8R8G8B8: WriteBatch<D3DFMT_A8R8G8B8>(t, batch, m_color, m_blend, setup); break;
    case D3DFMT_X8R8G8B8: WriteBatch<D3DFMT_X8R8G8B8>(t, batch, m_color, m_blend, setup); break;
    case D3DFMT_R5G6B5: WriteBatch<D3DFMT_R5G6B5>(t, batch, m_color, m_blend, setup); break;
    case D3DFMT_X1R5G5B5: WriteBatch<D3DFMT_X1R5G5B5>(t, batch, m_color, m_blend, setup); break;
    case D3DFMT_A1R5G5B5: WriteBatch<D3DFMT_A1R5G5B5>(t, batch, m_color, m_blend, setup); break;
    case D3DFMT_A4R4G4B4: WriteBatch<D3DFMT_A4R4G4B4>(t, batch, m_color, m_blend, setup); break;
    case D3DFMT_X4R4G4B4: WriteBatch<D3DFMT_X4R4G4B4>(t, batch, m_color, m_blend, setup); break;
    default: break;
    }
}

// Clears mask entries in the caller's batch as fragments fail, so the batch should not be reused
// without resetting them.
void FragmentPipeline::Process(const Interpolants& in, FragmentBatch& batch)
{
    if (m_fastList) {
        // The start position is left at zero because the coordinate arrays give the place of each
        // fragment.
        const FragmentRun run{batch.count, 0, 0, batch.x, batch.y, batch.mask};
        m_fastList(*m_fastTarget, in, run);
        return;
    }
    if (m_zTest) {
        if (!DepthTest(in, batch)) return;
        // Without an alpha test the surviving fragments are final, so depth can be stored at once.
        // With one, the write waits until after AlphaTest; otherwise transparent fragments would
        // leave depth behind and hide what is drawn later.
        if (m_zWrite && !m_alphaTest) DepthWrite(batch);
    }
    InterpolateColors(in, batch.count);
    Shade(in, batch);
    if (m_alphaTest) {
        AlphaTest(batch);
        if (m_zWrite) DepthWrite(batch);
    }
    BlendAndWrite(batch);
}

}  // namespace d3d8ref
