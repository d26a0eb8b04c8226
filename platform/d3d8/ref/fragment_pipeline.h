// The pixel stage: depth test, texture stage 0 (and a disabled stage 1), alpha test,
// blending and the write into the render target, run on batches of fragments.
#pragma once

#include <cstdint>
#include <memory>

#include "pipeline.h"
#include "raster_vertex.h"
#include "ref_common.h"
#include "surface_formats.h"

namespace d3d8ref {

constexpr int kBatchSize = 64;
// Spans of triangles whose values step from the span's start are cut where this grid from
// the viewport's left edge crosses them, as well as at the row's own ends. The tiles of a
// binned draw are as wide, so a pixel gets the same value drawn in a tile or in one piece.
constexpr int kSpanGrid = 64;
static_assert(kSpanGrid <= kBatchSize, "a cell of the grid is one batch of fragments at most");

struct FastTarget;
struct FragmentRun;
struct FixedPlanes;
struct RowRange;
using FastRowsKernel = void (*)(const FastTarget& target, const FixedPlanes& planes, const RowRange* rows, int count);
struct SpanPlanes;
using SpanRowsKernel = void (*)(const FastTarget& target, const SpanPlanes& planes, const RowRange* rows, int count);
struct LineRun;
using FastLineKernel = void (*)(const FastTarget& target, const LineRun& line);
struct PerspectiveLineRun;
using PerspectiveLineKernelFn = void (*)(const FastTarget& target, const PerspectiveLineRun& line);
// What a fused line loop made of a line: drawn (or nothing to draw), a line of no length whose
// one pixel the caller draws, or one the general path takes (perspective).
enum class LineOutcome { kDone, kPoint, kGeneral };
using DiffuseLineKernel = LineOutcome (*)(const FastTarget& target, const ScreenVertex& a, const ScreenVertex& b,
                                          bool lastPixel, const PixelRect& clip);
struct Interpolants;
using FastKernel = void (*)(const FastTarget& target, const Interpolants& in, const FragmentRun& run);

// Values along a batch are linear in the fragment index i: base + step * i. With
// perspective on, attr holds attribute * rhw and q is rhw, divided out per fragment.
struct Interpolants {
    float z0 = 0.f, dz = 0.f;
    float q0 = 1.f, dq = 0.f;
    float a0[kAttrCount];  // only the attributes the pixel stage reads are set
    float da[kAttrCount];
    bool perspective = false;
    float lod = 0.f;  // texture level of detail, log2 of texels per pixel
    // Per-primitive steps in fixed point for screen-linear primitives, so that a run
    // converts only its start values: colours 16.16, depth 16.16 of the integer depth.
    bool fixedSteps = false;
    int32_t colorStep[4] = {};
    int64_t depthStep = 0;
};

struct FragmentBatch {
    int count = 0;
    bool contiguous = false;  // a span: x[i] = x[0] + i, y[i] = y[0]
    alignas(32) int x[kBatchSize];
    alignas(32) int y[kBatchSize];
    alignas(32) uint8_t mask[kBatchSize];
};

struct SamplerConfig {
    const Texture* texture = nullptr;
    DWORD magFilter = D3DTEXF_POINT, minFilter = D3DTEXF_POINT, mipFilter = D3DTEXF_NONE;
    DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    DWORD maxMipLevel = 0;
    uint32_t border = 0;
};

struct StageConfig {
    DWORD colorOp = D3DTOP_DISABLE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
    DWORD alphaOp = D3DTOP_DISABLE, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
    SamplerConfig sampler;
    bool usesTexture = false;
};

class FragmentPipeline {
public:
    FragmentPipeline();
    ~FragmentPipeline();
    // Reads the states of one draw. kInvalidCall for a target or depth format the
    // pipeline cannot write, or a state it cannot honour.
    HRESULT Configure(const DrawState& state);

    // Which interpolated attributes the shading reads, so setup can skip the rest.
    bool UsesSpecular() const { return m_specularAdd || m_stageReadsSpecular; }
    bool UsesTexture(int stage) const { return stage == 0 && m_stage.usesTexture; }
    // Size of the texture's largest level, for the level-of-detail estimate.
    void TextureSize(int* width, int* height) const;

    PixelRect ClipRect() const { return m_clip; }
    // Confines drawing to a tile of the viewport; Configure resets it to the viewport.
    void SetTile(const PixelRect& tile);
    // Lines and points write rows [top, bottom) only, until the next SetTile.
    void SetRowWindow(int top, int bottom);
    // False when there is no row window.
    bool RowWindow(int* top, int* bottom) const;
    PixelRect ViewportRect() const { return m_viewClip; }
    // Whole screen-linear triangles in one call, when the states allow; see span_kernels.h.
    bool HasRowsPath() const { return m_fastRows != nullptr; }
    // Integer depth per unit of z, 0 without a depth test.
    double DepthScale() const { return m_zTest ? static_cast<double>(m_depthLayout.maxDepth) : 0.0; }
    void DrawRows(const FixedPlanes& planes, const RowRange* rows, int count);
    // Whole triangles whose spans a fused span loop would draw, in one call with the planes
    // the spans start from; gives the bytes of Span called span by span.
    bool HasSpanRowsPath(bool perspective) const { return SpanRowsFor(perspective) != nullptr; }
    void DrawSpanRows(const SpanPlanes& planes, const RowRange* rows, int count);
    bool HasLinePath() const { return m_fastLine != nullptr; }
    // Lines of diffuse colour alone go from their ends to their pixels in one call; decided
    // with the kernels rather than for every line.
    bool HasDiffuseLinePath() const { return m_diffuseLine != nullptr; }
    LineOutcome DrawDiffuseLine(const ScreenVertex& a, const ScreenVertex& b, bool lastPixel)
    {
        return m_diffuseLine(*m_fastTarget, a, b, lastPixel, m_clip);
    }
    // No fused loop covers the states: every fragment takes the general stage.
    bool GeneralOnly() const
    {
        return !m_fastSpan && !m_fastList && !m_fastTexturedSpan && !m_blendSpan && !m_modulatedSpan && !m_fastRows;
    }
    // Inline: a wireframe frame draws tens of thousands of short lines.
    void DrawLineRun(const LineRun& line) { m_fastLine(*m_fastTarget, line); }
    // Batches of perspective-correct lines that Process would hand to a fused loop's pixel list.
    bool HasPerspectiveLinePath() const { return m_perspectiveLine != nullptr; }
    void DrawPerspectiveLine(const PerspectiveLineRun& line) { m_perspectiveLine(*m_fastTarget, line); }
    // Sets the fixed-point steps from the float ones when the primitive is screen-linear.
    void PrepareSteps(Interpolants& in) const;
    // A run of n pixels from (x, y) to the right.
    void Span(int x, int y, int n, const Interpolants& in);
    void Process(const Interpolants& in, FragmentBatch& batch);

private:
    bool DepthTest(const Interpolants& in, FragmentBatch& batch);
    void DepthWrite(const FragmentBatch& batch);
    void InterpolateColors(const Interpolants& in, int n);
    void Shade(const Interpolants& in, const FragmentBatch& batch);
    void Sample(const Interpolants& in, int n);
    void AlphaTest(FragmentBatch& batch);
    void BlendAndWrite(const FragmentBatch& batch);
    void ChooseFastKernels();
    void ChooseTexturedKernel();
    void ChooseBlendSpanKernel();
    void ChooseModulatedSpanKernel();
    // The rows loop of the span loop Span would pick for such a triangle, if it has one:
    // Span tries its loops in this order.
    SpanRowsKernel SpanRowsFor(bool perspective) const
    {
        if (m_fastTexturedSpan && !perspective) return m_texturedRows;
        if (m_fastSpan) return perspective ? m_perspectiveRows : nullptr;
        if (m_blendSpan) return m_blendRows;
        if (m_modulatedSpan) return m_modulatedRows;
        return nullptr;
    }

    Surface* m_target = nullptr;
    Surface* m_depth = nullptr;
    DepthLayout m_depthLayout;
    PixelRect m_clip;
    PixelRect m_viewClip;
    bool m_zTest = false, m_zWrite = false;
    DWORD m_zFunc = D3DCMP_LESSEQUAL;
    bool m_alphaTest = false;
    DWORD m_alphaFunc = D3DCMP_ALWAYS;
    uint32_t m_alphaRef = 0;
    bool m_blend = false;
    DWORD m_srcBlend = D3DBLEND_ONE, m_destBlend = D3DBLEND_ZERO;
    DWORD m_blendOp = D3DBLENDOP_ADD;
    uint32_t m_writeMask = 0xFFFFFFFFu;
    bool m_specularAdd = false;
    bool m_stageReadsSpecular = false;
    bool m_readsTexture = false;
    bool m_plainDiffuse = true;  // colour and alpha are the interpolated diffuse
    uint32_t m_textureFactor = 0;
    StageConfig m_stage;
    std::unique_ptr<FastTarget> m_fastTarget;
    FastKernel m_fastSpan = nullptr;
    FastKernel m_fastList = nullptr;
    FastKernel m_fastTexturedSpan = nullptr;
    FastKernel m_blendSpan = nullptr;
    FastKernel m_modulatedSpan = nullptr;
    FastRowsKernel m_fastRows = nullptr;
    SpanRowsKernel m_perspectiveRows = nullptr;
    SpanRowsKernel m_texturedRows = nullptr;
    SpanRowsKernel m_blendRows = nullptr;
    SpanRowsKernel m_modulatedRows = nullptr;
    FastLineKernel m_fastLine = nullptr;
    FragmentBatch m_spanBatch;

    alignas(32) uint32_t m_depthValue[kBatchSize];
    alignas(32) float m_diffuse[4][kBatchSize];
    alignas(32) float m_specular[3][kBatchSize];
    alignas(32) float m_uv[2][kBatchSize];
    alignas(32) float m_texel[4][kBatchSize];
    alignas(32) float m_arg[2][4][kBatchSize];
    alignas(32) float m_current[4][kBatchSize];
    alignas(32) uint32_t m_color[kBatchSize];
    // Behind the arrays: eight bytes more ahead of them moved them, and the triangle loops
    // that reach them ran a tenth slower.
    DiffuseLineKernel m_diffuseLine = nullptr;
    PerspectiveLineKernelFn m_perspectiveLine = nullptr;
};

}  // namespace d3d8ref
