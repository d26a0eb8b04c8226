/*
 * Maps Direct3D surface formats to OpenGL storage, transfer layout and swizzle, with separate
 * answers for render targets, sampled textures and depth buffers. The colour paths share Transfer,
 * which describes the rows in memory, and then choose their own internal format. A false result
 * means the format has no mapping, and callers must not use the output then.
 */
#include "gl_formats.h"

namespace d3d8hal {
namespace {

GlFormat Make(GLenum internalFormat, GLenum format, GLenum type, int bytes)
{
    GlFormat f;
    f.internalFormat = internalFormat;
    f.format = format;
    f.type = type;
    f.bytes = bytes;
    return f;
}

void Swizzle(GlFormat* f, GLint r, GLint g, GLint b, GLint a)
{
    f->swizzle[0] = r;
    f->swizzle[1] = g;
    f->swizzle[2] = b;
    f->swizzle[3] = a;
}

// Memory layouts of the colour formats, little-endian as on the platform.
bool Transfer(D3DFORMAT format, GlFormat* f)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    // The packed type reads a whole 32-bit word with alpha in the top byte: 0x80FF0000 is alpha
    // 0x80 and full red. X formats share it, and their unused byte is dealt with by the storage
    // format or the opaque flag.
    case D3DFMT_X8R8G8B8: *f = Make(0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4); return true;
    case D3DFMT_R5G6B5: *f = Make(0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2); return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: *f = Make(0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2); return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: *f = Make(0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2); return true;
    default: return false;
    }
}

bool HasAlpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4;
}

}  // namespace

bool TargetFormat(D3DFORMAT format, GlFormat* out)
{
    // Make replaces the whole struct and leaves the internal format at zero here, so the fields
    // below have to be set after this call.
    if (!Transfer(format, out)) return false;
    out->internalFormat = GL_RGBA8;
    out->opaque = !HasAlpha(format);
    return true;
}

bool TextureFormat(D3DFORMAT format, GlFormat* out)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: Transfer(format, out); out->internalFormat = GL_RGBA8; return true;
    case D3DFMT_X8R8G8B8: Transfer(format, out); out->internalFormat = GL_RGB8; return true;
    case D3DFMT_R5G6B5: Transfer(format, out); out->internalFormat = GL_RGB565; return true;
    case D3DFMT_X1R5G5B5: Transfer(format, out); out->internalFormat = GL_RGB5; return true;
    case D3DFMT_A1R5G5B5: Transfer(format, out); out->internalFormat = GL_RGB5_A1; return true;
    case D3DFMT_A4R4G4B4: Transfer(format, out); out->internalFormat = GL_RGBA4; return true;
    case D3DFMT_X4R4G4B4: Transfer(format, out); out->internalFormat = GL_RGB4; return true;
    case D3DFMT_A8:
        *out = Make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
        // Sampling gives black with the stored byte as alpha.
        Swizzle(out, GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        return true;
    case D3DFMT_L8:
        *out = Make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
        Swizzle(out, GL_RED, GL_RED, GL_RED, GL_ONE);
        return true;
    case D3DFMT_A8L8:
        *out = Make(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2);
        Swizzle(out, GL_RED, GL_RED, GL_RED, GL_GREEN);
        return true;
    default: return false;
    }
}

bool DepthFormat(D3DFORMAT format, GlFormat* out)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: *out = Make(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2); break;
    // Depth sits in the high 24 bits and stencil in the low 8, so 0xFFFFFF01 is the largest depth
    // with stencil 1.
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: *out = Make(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4); break;
    case D3DFMT_D32: *out = Make(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4); break;
    default: return false;
    }
    out->depth = true;
    return true;
}

}  // namespace d3d8hal
