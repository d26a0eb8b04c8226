// Texture sampling for the pixel stage: point and linear filtering, mip level choice per
// primitive, wrap/mirror/clamp/border addressing. Texels come out as 0..255 floats.
#pragma once

#include "fragment_pipeline.h"

namespace d3d8ref {

void SampleTexture(const SamplerConfig& sampler, float lod, const float* u, const float* v, int n,
                   float out[4][kBatchSize]);

}  // namespace d3d8ref
