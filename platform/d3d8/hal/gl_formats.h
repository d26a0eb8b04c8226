// How each surface format lives in OpenGL: storage, the transfer format of its memory
// rows, and the swizzle that gives the platform's channel values when sampled.
#pragma once

#include <d3d8types.h>

#include "gl_api.h"

namespace d3d8hal {

struct GlFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;  // of the rows in our memory
    GLenum type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    int bytes = 0;  // per pixel in our memory
    bool depth = false;
    bool opaque = false;  // a target without alpha: its alpha stays one
};

// Colour render targets: stored as RGBA at 8 bits a channel, which reads back into
// 32-bit memory as a plain copy; X formats never write alpha, so the destination alpha
// reads as one. 16-bit memory is converted at read-back.
bool TargetFormat(D3DFORMAT format, GlFormat* out);
// Textures as sampled.
bool TextureFormat(D3DFORMAT format, GlFormat* out);
// Depth buffers; the 24-bit layouts are byte for byte the platform's.
bool DepthFormat(D3DFORMAT format, GlFormat* out);

}  // namespace d3d8hal
