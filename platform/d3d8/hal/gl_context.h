// The process's one OpenGL context for the hardware device: surfaceless EGL, OpenGL API,
// compatibility profile, current on whichever thread draws.
#pragma once

#include <string>

#include "gl_api.h"

namespace d3d8hal {

struct GlInfo {
    std::string renderer;    // GL_RENDERER
    int maxTextureSize = 0;  // GL_MAX_TEXTURE_SIZE
    int majorVersion = 0;
    int minorVersion = 0;
    int maxSamples = 0;      // GL_MAX_SAMPLES
};

// Opens the context on first call and remembers the answer; false when no display,
// no OpenGL API or no context of at least version 3.3 with clip control can be had.
bool GlAvailable();
const GlInfo& GlContextInfo();
// Makes the context current on the calling thread; false if there is none.
bool MakeGlCurrent();
// Whether renderbuffers of `internalFormat` can be made with exactly `samples` samples
// (the counts the driver lists for the format, not only GL_MAX_SAMPLES).
bool GlSupportsSamples(GLenum internalFormat, int samples);

}  // namespace d3d8hal
