// Fused spans for plain-diffuse states whose blend the fixed-point loops do not cover
// (the viewer's ONE, INVSRCALPHA among them). Unlike those loops they repeat the general
// pixel stage's float interpolation and rounding step for step, so either path gives the
// same bytes and switching between them never changes an image.
#pragma once

#include "blend_math.h"
#include "fragment_pipeline.h"
#include "span_kernels.h"

namespace d3d8ref {

struct BlendSpanKey {
    int depthBytes;  // 0 (no depth test), 2 or 4
    int depthShift;  // 0 or 8
    DWORD zFunc;     // D3DCMP_LESS or D3DCMP_LESSEQUAL
    bool zWrite;
    BlendSetup blend;  // any factors and operation; the write mask must be full
};

// Null when no fused span covers the combination.
FastKernel FindBlendSpanKernel(const BlendSpanKey& key);

// Stage 0 modulating a point-sampled, wrapped, single-level texture of power-of-two size
// with the diffuse colour (alpha modulated or the texture's), an optional alpha test, any
// blend, no depth test: the viewer's font.
struct ModulatedSpanKey {
    D3DFORMAT textureFormat;
    bool alphaModulate;
    bool alphaTest;
    DWORD alphaFunc;
    uint32_t alphaRef;
    BlendSetup blend;  // op ADD with ONE, ZERO when blending is off; the write mask must be full
};
FastKernel FindModulatedSpanKernel(const ModulatedSpanKey& key);

// All rows of a triangle for the same states, span for span the bytes of the loops above.
SpanRowsKernel FindBlendRowsKernel(const BlendSpanKey& key);
SpanRowsKernel FindModulatedRowsKernel(const ModulatedSpanKey& key);

// Tests turn the fused spans (blend and modulated) off to compare them with the general stage.
void SetBlendSpanKernelsEnabled(bool enabled);
bool BlendSpanKernelsEnabled();

}  // namespace d3d8ref
