// The OpenGL copies of the runtime's surfaces: render targets and depth buffers drawn
// into (with their multisampled buffers), textures sampled, and the read-back that puts
// drawn pixels into the surfaces' memory.
#include <cstdio>

#include "../surface.h"
#include "../texture.h"
#include "gl_backend.h"
#include "gl_context.h"

namespace d3d8hal {
namespace {

// Shadows untouched for this many uses of others are dropped (and rebuilt from memory
// if they are used again), so freed surfaces do not hold OpenGL memory for long.
constexpr uint64_t kEvictAge = 4096;

}  // namespace

// Finds or builds the OpenGL copy of a surface and brings it up to date with memory. Null means
// that the format has no mapping or that an OpenGL call failed. The context must be current, and
// `depth` chooses which format table applies when the copy is first made.
GlBackend::Shadow* GlBackend::TargetShadow(d3d8::Surface* surface, bool depth)
{
    auto it = m_shadows.find(surface);
    // Entries are keyed by address, which a new surface can take over from a freed one; the serial
    // tells them apart.
    if (it != m_shadows.end() && it->second.serial != surface->Serial()) {
        DropShadow(it->second);
        m_shadows.erase(it);
        it = m_shadows.end();
    }
    if (it == m_shadows.end()) {
        Shadow s;
        if (!(depth ? DepthFormat(surface->Format(), &s.format) : TargetFormat(surface->Format(), &s.format))) {
            return nullptr;
        }
        s.serial = surface->Serial();
        s.width = surface->Width();
        s.height = surface->Height();
        s.d3dFormat = surface->Format();
        s.generation = surface->Generation() + 1;  // differs: the first use uploads
        glGenTextures(1, &s.texture);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(s.format.internalFormat), static_cast<GLsizei>(s.width),
                     static_cast<GLsizei>(s.height), 0, s.format.format, s.format.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        const D3DMULTISAMPLE_TYPE samples = surface->Spec().multiSample;
        if (samples >= D3DMULTISAMPLE_2_SAMPLES) {
            // Drawing goes into the multisampled buffer; the texture holds its resolved image.
            s.samples = static_cast<GLsizei>(samples);
            glGenRenderbuffers(1, &s.multisampled);
            glBindRenderbuffer(GL_RENDERBUFFER, s.multisampled);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s.samples, s.format.internalFormat,
                                             static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
        }
        // Failed storage shows only as an OpenGL error. The copy is dropped before it enters the
        // map, so the next request starts afresh.
        if (glGetError() != GL_NO_ERROR) {
            DropShadow(s);
            return nullptr;
        }
        it = m_shadows.emplace(surface, s).first;
    }
    Shadow& shadow = it->second;
    shadow.lastUse = ++m_clock;
    // Equal generations mean that the copy matches memory or is newer because of drawing;
    // uploading then would overwrite drawn pixels.
    if (surface->Generation() != shadow.generation && !Upload(surface, shadow)) return nullptr;
    return &shadow;
}

bool GlBackend::Upload(d3d8::Surface* surface, Shadow& shadow)
{
    glBindTexture(GL_TEXTURE_2D, shadow.texture);
    // Row length counts pixels while the pitch counts bytes: 256 bytes at 4 bytes a pixel give 64.
    // It is reset afterwards because it is context-wide and would skew other uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(surface->Pitch() / shadow.format.bytes));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(shadow.width), static_cast<GLsizei>(shadow.height),
                    shadow.format.format, shadow.format.type, surface->Bits());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (shadow.format.opaque) {
        // Memory's unused byte is not alpha: the destination alpha of such a target is one.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_readFbo);
        // A depth buffer left from an earlier read-back could make the framebuffer incomplete, and
        // the clear would then fail.
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadow.texture, 0);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        // Clears obey the scissor and the colour mask, so the scissor goes off and only alpha is
        // writable. Neither is put back here; drawing code has to set both for itself.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    }
    // Done after the alpha clear, so that the samples get the corrected alpha too.
    if (shadow.multisampled) Blit(shadow, true);
    shadow.generation = surface->Generation();
    shadow.newerThanMemory = false;
    return glGetError() == GL_NO_ERROR;
}

// Prepares m_drawFbo for a draw; a colour target is required, a depth buffer is optional. The
// output pointers lead into the shadow map and hold only until the entry is dropped.
bool GlBackend::BindTargets(const d3d8::DrawTargets& targets, Shadow** color, Shadow** depth)
{
    *color = targets.renderTarget ? TargetShadow(targets.renderTarget, false) : nullptr;
    *depth = targets.depthStencil ? TargetShadow(targets.depthStencil, true) : nullptr;
    if (!*color || (targets.depthStencil && !*depth)) return false;
    // Bound after the lookups, since an upload in them may bind other framebuffers.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    if (m_attachedColor != *color) {
        Attach(GL_DRAW_FRAMEBUFFER, **color, (*color)->multisampled != 0);
        m_attachedColor = *color;
    }
    if (m_attachedDepth != *depth) {
        // Both points are cleared first: attaching a depth-only buffer replaces just depth and
        // would leave the old stencil in place.
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        if (*depth) Attach(GL_DRAW_FRAMEBUFFER, **depth, (*depth)->multisampled != 0);
        m_attachedDepth = *depth;
    }
    // A multisampled target with a single-sampled depth buffer (or the other way) is
    // incomplete, and the draw fails as the platform's does.
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void GlBackend::MarkDrawn(d3d8::Surface* surface, Shadow* shadow)
{
    if (!surface || !shadow) return;
    shadow->newerThanMemory = true;
    // If the surface is at generation 7, 8 is stored; once the runtime counts the draw the two
    // agree, and TargetShadow does not upload the old memory over the drawing.
    shadow->generation = surface->Generation() + 1;  // the runtime counts the change after we return
}

// Copies drawn pixels back into the surface's memory, and does nothing if the copy is not newer.
// Afterwards the copy is no longer the sole holder of the pixels, so Evict may drop it.
void GlBackend::Resolve(d3d8::Surface* surface)
{
    if (!surface || !m_ready) return;
    auto it = m_shadows.find(surface);
    if (it == m_shadows.end() || it->second.serial != surface->Serial() || !it->second.newerThanMemory) return;
    if (!MakeGlCurrent()) return;
    Shadow& shadow = it->second;
    // glReadPixels cannot read a multisampled framebuffer, so the samples are resolved into the
    // texture first.
    if (shadow.multisampled) Blit(shadow, false);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    Detach(GL_READ_FRAMEBUFFER);
    Attach(GL_READ_FRAMEBUFFER, shadow, false);
    // A depth buffer has no colour attachment to read; naming one would make the framebuffer
    // incomplete under OpenGL 3.3.
    glReadBuffer(shadow.format.depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(surface->Pitch() / shadow.format.bytes));
    glReadPixels(0, 0, static_cast<GLsizei>(shadow.width), static_cast<GLsizei>(shadow.height), shadow.format.format,
                 shadow.format.type, surface->Bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (glGetError() != GL_NO_ERROR) {
        static bool s_said = false;
        ReportOnce(&s_said, "reading back this surface format");
    }
    shadow.newerThanMemory = false;
    shadow.generation = surface->Generation();
    m_drawsSinceFlush = 0;  // the read-back flushed
    Evict();
}

GLenum GlBackend::AttachmentPoint(const Shadow& shadow)
{
    if (!shadow.format.depth) return GL_COLOR_ATTACHMENT0;
    // Depth formats without stencil must use the depth point alone, or the framebuffer is
    // incomplete.
    return shadow.format.format == GL_DEPTH_STENCIL ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

void GlBackend::Attach(GLenum framebuffer, const Shadow& shadow, bool samples)
{
    if (samples)
        glFramebufferRenderbuffer(framebuffer, AttachmentPoint(shadow), GL_RENDERBUFFER, shadow.multisampled);
    else
        glFramebufferTexture2D(framebuffer, AttachmentPoint(shadow), GL_TEXTURE_2D, shadow.texture, 0);
}

void GlBackend::Detach(GLenum framebuffer)
{
    glFramebufferTexture2D(framebuffer, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
}

// Resolves the multisampled buffer into the texture (toSamples false), or spreads the
// texture's pixels over every sample after memory changed behind us (toSamples true).
void GlBackend::Blit(const Shadow& shadow, bool toSamples)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    Detach(GL_READ_FRAMEBUFFER);
    Detach(GL_DRAW_FRAMEBUFFER);
    Attach(GL_READ_FRAMEBUFFER, shadow, !toSamples);
    Attach(GL_DRAW_FRAMEBUFFER, shadow, toSamples);
    const bool depth = shadow.format.depth;
    glReadBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    glDrawBuffer(depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (depth) mask = shadow.format.format == GL_DEPTH_STENCIL ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_DEPTH_BUFFER_BIT;
    // The scissor would clip the blit to part of the surface.
    glDisable(GL_SCISSOR_TEST);
    const GLint w = static_cast<GLint>(shadow.width), h = static_cast<GLint>(shadow.height);
    // Depth and stencil blits must use GL_NEAREST, and a multisampled blit may not scale, so both
    // rectangles are the same.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, mask, GL_NEAREST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
}

void GlBackend::DropShadow(Shadow& shadow)
{
    // A new shadow could later sit at this address; forgetting it here makes BindTargets attach
    // the new one instead of taking it for the old.
    if (m_attachedColor == &shadow) m_attachedColor = nullptr;
    if (m_attachedDepth == &shadow) m_attachedDepth = nullptr;
    glDeleteTextures(1, &shadow.texture);
    if (shadow.multisampled) glDeleteRenderbuffers(1, &shadow.multisampled);
    shadow.texture = shadow.multisampled = 0;
}

void GlBackend::Evict()
{
    // With a smaller clock the unsigned subtraction would wrap to a huge value and make recent
    // entries look old. At a clock of 5000, copies last used before 904 go.
    if (m_clock < kEvictAge) return;
    const uint64_t oldest = m_clock - kEvictAge;
    for (auto it = m_shadows.begin(); it != m_shadows.end();) {
        // Drawn pixels not yet read back exist only here, so such copies stay whatever their age.
        if (it->second.lastUse < oldest && !it->second.newerThanMemory) {
            DropShadow(it->second);
            it = m_shadows.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // These textures hold nothing that memory lacks, so age alone decides.
        if (it->second.lastUse < oldest) {
            glDeleteTextures(1, &it->second.texture);
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- textures

GLuint GlBackend::TextureFor(d3d8::BaseTexture* texture)
{
    if (!texture || texture->LevelCount() == 0 || !texture->Level(0)) return 0;
    d3d8::Surface* top = texture->Level(0);
    GlFormat format;
    if (!TextureFormat(top->Format(), &format)) return 0;
    const UINT levels = texture->LevelCount();
    // The whole mip chain is kept under the surface of its top level; a changed serial or level
    // count calls for other storage, so it is rebuilt.
    auto it = m_textures.find(top);
    if (it != m_textures.end() && (it->second.serial != top->Serial() || it->second.levelSerials.size() != levels)) {
        glDeleteTextures(1, &it->second.texture);
        m_textures.erase(it);
        it = m_textures.end();
    }
    if (it == m_textures.end()) {
        TextureShadow t;
        t.serial = top->Serial();
        t.levelSerials.assign(levels, 0);
        t.levelGenerations.assign(levels, 0);
        glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        for (UINT i = 0; i < levels; ++i) {
            d3d8::Surface* level = texture->Level(i);
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(format.internalFormat),
                         static_cast<GLsizei>(level->Width()), static_cast<GLsizei>(level->Height()), 0, format.format,
                         format.type, nullptr);
        }
        // Without this limit a chain that stops before 1x1 would be incomplete when sampled with
        // mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
        it = m_textures.emplace(top, t).first;
    }
    TextureShadow& t = it->second;
    // Set before the loop: Resolve may call Evict, and the fresh mark keeps this entry from being
    // deleted while t refers to it.
    t.lastUse = ++m_clock;
    glBindTexture(GL_TEXTURE_2D, t.texture);
    for (UINT i = 0; i < levels; ++i) {
        d3d8::Surface* level = texture->Level(i);
        // Drawing exists only in the target's own copy until this puts it into memory, from where
        // the upload below takes it. The texture binding made above survives, as Resolve binds
        // only framebuffers.
        Resolve(level);  // a level drawn into as a render target
        if (t.levelSerials[i] == level->Serial() && t.levelGenerations[i] == level->Generation()) continue;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level->Pitch() / format.bytes));
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), 0, 0, static_cast<GLsizei>(level->Width()),
                        static_cast<GLsizei>(level->Height()), format.format, format.type, level->Bits());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        t.levelSerials[i] = level->Serial();
        t.levelGenerations[i] = level->Generation();
    }
    return t.texture;
}

}  // namespace d3d8hal
