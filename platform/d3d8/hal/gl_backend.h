// The hardware device's backend: draws through OpenGL into framebuffer objects whose
// attachments shadow the runtime's surfaces, and copies them back into the surfaces'
// memory when the runtime reads them (Present, locks, copies).
//
// [X] FVF vertices as the reference device reads them; world x view x projection and the
//     platform's lighting formulas (8 lights, material sources, local viewer) in GLSL
// [X] pre-transformed vertices, pixel centres at whole coordinates, clockwise front faces
// [X] point/line/triangle lists, strips, fans; solid, wireframe, point fill; flat shading
// [X] z test and write on D16, D24S8, D24X8, D24X4S4, D32; alpha test, blend factors and
//     operations, colour write mask; texture stage 0 DISABLE..BLENDCURRENTALPHA
// [X] textures A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, A8, L8,
//     A8L8 with filters, mip levels, address modes, border colour
// [X] multisampled targets and depth buffers (the sample counts the context lists),
//     resolved before read-back; MULTISAMPLEANTIALIAS and MULTISAMPLEMASK
// [ ] texture stage 1 and beyond, fog, stencil test, texture transforms, vertex blending,
//     user clip planes, D15S1 (each reported once on stderr)
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "../backend.h"
#include "gl_api.h"
#include "gl_formats.h"
#include "gl_program.h"

namespace d3d8 {
class BaseTexture;
}

namespace d3d8hal {

// Says once on stderr that `what` is not supported (`said` remembers it).
void ReportOnce(bool* said, const char* what);

class GlBackend final : public d3d8::Backend {
public:
    GlBackend() = default;
    ~GlBackend() override;
    // False when the context or the shaders cannot be had.
    bool Init();

    HRESULT Clear(const d3d8::DeviceState& state, const d3d8::DrawTargets& targets, DWORD rectCount,
                  const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT Draw(const d3d8::DeviceState& state, const d3d8::DrawTargets& targets,
                 const d3d8::DrawRequest& request) override;
    void Resolve(d3d8::Surface* surface) override;

private:
    // A surface's copy in OpenGL. `generation` is what the surface's counter will read
    // once the runtime has counted our last change; any other value means its memory
    // changed behind us and is uploaded again.
    struct Shadow {
        uint64_t serial = 0;
        GLuint texture = 0;
        GlFormat format;
        UINT width = 0, height = 0;
        D3DFORMAT d3dFormat = D3DFMT_UNKNOWN;
        uint64_t generation = 0;
        bool newerThanMemory = false;
        uint64_t lastUse = 0;
        GLuint multisampled = 0;  // renderbuffer drawn into when the surface is multisampled
        GLsizei samples = 0;
    };
    struct TextureShadow {
        uint64_t serial = 0;  // of level 0
        GLuint texture = 0;
        std::vector<uint64_t> levelSerials;
        std::vector<uint64_t> levelGenerations;
        uint64_t lastUse = 0;
    };

    Shadow* TargetShadow(d3d8::Surface* surface, bool depth);
    bool Upload(d3d8::Surface* surface, Shadow& shadow);
    bool BindTargets(const d3d8::DrawTargets& targets, Shadow** color, Shadow** depth);
    void MarkDrawn(d3d8::Surface* surface, Shadow* shadow);
    static GLenum AttachmentPoint(const Shadow& shadow);
    // Attaches the shadow's multisampled buffer (samples) or its texture.
    static void Attach(GLenum framebuffer, const Shadow& shadow, bool samples);
    static void Detach(GLenum framebuffer);
    void Blit(const Shadow& shadow, bool toSamples);
    void DropShadow(Shadow& shadow);
    GLuint TextureFor(d3d8::BaseTexture* texture);
    void ApplyViewport(const D3DVIEWPORT8& viewport, bool pretransformed);
    void ApplyRasterStates(const DWORD* rs, bool hasDepth, bool opaqueTarget);
    void ApplyTextureStage(const d3d8::DeviceState& state, const GlProgram& program);
    void ApplyTransformAndLighting(const d3d8::DeviceState& state, const GlProgram& program, bool pretransformed,
                                   bool lighting);
    bool SetupVertices(const d3d8::DrawRequest& request, UINT vertexBytes);
    void Evict();

    std::unordered_map<d3d8::Surface*, Shadow> m_shadows;
    std::unordered_map<d3d8::Surface*, TextureShadow> m_textures;
    GlProgram m_smooth, m_flat;
    GLuint m_drawFbo = 0, m_readFbo = 0, m_blitFbo = 0, m_vao = 0, m_vbo = 0, m_ibo = 0, m_sampler = 0, m_white = 0;
    const Shadow* m_attachedColor = nullptr;
    const Shadow* m_attachedDepth = nullptr;
    int m_drawsSinceFlush = 0;
    std::vector<uint8_t> m_scratch;
    uint64_t m_clock = 0;
    bool m_ready = false;
};

}  // namespace d3d8hal
