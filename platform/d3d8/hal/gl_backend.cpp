/*
 * Carries out the runtime's clears and draws in OpenGL. Clear and Draw follow one path: make the
 * context current, bind the targets' shadows, set the state, issue the command, check glGetError
 * and then call MarkDrawn, so a failed command returns before its targets are marked. Init must
 * have succeeded first, since both refuse to run until m_ready is set. OpenGL state such as write
 * masks, scissor and sample mask outlives a call, so each path sets again what the other may have
 * changed. The free functions at the top translate the platform's enums, colours and matrices for
 * the methods below.
 */
#include "gl_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "../ref/vertex_processing.h"
#include "../surface.h"
#include "../texture.h"
#include "gl_context.h"

namespace d3d8hal {
namespace {

// OpenGL drivers (llvmpipe among them) start rasterising only at a flush; flushing every
// few draws lets their threads work on the start of a frame while we still submit the
// rest, so less of the frame is left to wait for when it is read back.
constexpr int kDrawsPerFlush = 16;

// The table follows the order of the D3DCMP values, which start at D3DCMP_NEVER: D3DCMP_LESSEQUAL
// is 4, so index 3 yields GL_LEQUAL. A value outside the range compares as always.
GLenum CompareFunc(DWORD func)
{
    static const GLenum kFuncs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? kFuncs[func - D3DCMP_NEVER] : GL_ALWAYS;
}

// The two BOTH* factors set source and destination together, so ApplyRasterStates splits them
// before calling this; here they would fall through to GL_ONE.
GLenum BlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum AddressMode(DWORD mode)
{
    switch (mode) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    // Clamping to the edge keeps the border colour out of filtered samples at the rim.
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// OpenGL holds the minification and mip filters in one enum, so the two settings are combined:
// LINEAR with a POINT mip filter becomes GL_LINEAR_MIPMAP_NEAREST. Filters above LINEAR count as
// linear, and without a mip filter just the base level is sampled.
GLenum MinFilter(DWORD minFilter, DWORD mipFilter)
{
    const bool linear = minFilter >= D3DTEXF_LINEAR;
    if (mipFilter == D3DTEXF_POINT) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mipFilter >= D3DTEXF_LINEAR) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR : GL_NEAREST;
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Number of vertices or indices a draw consumes. Three triangles take 9 as a list but 5 as a strip
// or fan, since after the first triangle each one adds a single vertex.
UINT ElementCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    default: return primitives + 2;
    }
}

// Unpacks a D3DCOLOR, which has alpha in its top byte, into red, green, blue, alpha order:
// 0x80FF0000 becomes 1, 0, 0, 0.502.
void ColorOf(DWORD c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.f;
    out[1] = ((c >> 8) & 0xFF) / 255.f;
    out[2] = (c & 0xFF) / 255.f;
    out[3] = (c >> 24) / 255.f;
}

// Vectors are rows, so the transform in `a` is applied before the one in `b`. The result is
// written while the inputs are still being read, so `out` must not be the same array as either.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
}

// Normals go through the inverse transpose of the upper 3x3 (rows are the platform's
// row vectors, so uploading them as columns gives GLSL the matrix it multiplies by).
void NormalMatrix(const float m[4][4], float out[9])
{
    // The cofactor matrix divided by the determinant is already the inverse transpose, so no
    // transposing step follows. Scaling x by 2 gives c00 = 1, c11 = 2 and det = 2, hence 0.5 for x
    // and 1 for y.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float c10 = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    const float c11 = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    const float c12 = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    const float c20 = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    const float c21 = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    const float c22 = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // A matrix that flattens space has no inverse; zero normals then take the place of infinities.
    const float inv = std::fabs(det) > 1e-30f ? 1.f / det : 0.f;
    const float rows[9] = {c00, c01, c02, c10, c11, c12, c20, c21, c22};
    for (int i = 0; i < 9; ++i) out[i] = rows[i] * inv;
}

// Relies on the D3DTOP values being consecutive over this range. Zero is rejected, as
// D3DTOP_DISABLE is 1.
bool SupportedStageOp(DWORD op) { return op >= D3DTOP_DISABLE && op <= D3DTOP_BLENDCURRENTALPHA; }

// The mask strips the complement and alpha-replicate modifiers, so a complemented texture argument
// still counts as reading the texture.
bool ArgReads(DWORD arg, DWORD source) { return (arg & D3DTA_SELECTMASK) == source; }

}  // namespace

// The flag belongs to the caller. Callers here pass a function-level static, so a message appears
// once per call site for the whole process, not once per device or frame.
void ReportOnce(bool* said, const char* what)
{
    if (*said) return;
    *said = true;
    std::fprintf(stderr, "d3d8 HAL: %s is not supported\n", what);
}

GlBackend::~GlBackend()
{
    // Deleting OpenGL objects needs the context that owns them to be current.
    if (!m_ready || !MakeGlCurrent()) return;
    for (auto& entry : m_shadows) DropShadow(entry.second);
    for (auto& entry : m_textures) glDeleteTextures(1, &entry.second.texture);
    glDeleteFramebuffers(1, &m_drawFbo);
    glDeleteFramebuffers(1, &m_readFbo);
    glDeleteFramebuffers(1, &m_blitFbo);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ibo);
    glDeleteSamplers(1, &m_sampler);
    glDeleteTextures(1, &m_white);
}

bool GlBackend::Init()
{
    if (!MakeGlCurrent()) return false;
    // Both programs are built up front, so Draw can switch between flat and smooth shading without
    // compiling anything.
    if (!m_smooth.Build(false) || !m_flat.Build(true)) return false;
    glGenFramebuffers(1, &m_drawFbo);
    glGenFramebuffers(1, &m_readFbo);
    glGenFramebuffers(1, &m_blitFbo);
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    glGenSamplers(1, &m_sampler);
    glGenTextures(1, &m_white);
    // A single white texel, bound by ApplyTextureStage when the stage has no texture to sample.
    // All four bytes are equal, so channel order does not matter.
    glBindTexture(GL_TEXTURE_2D, m_white);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    // The default minification filter expects mip levels. Capping the range at level 0 makes this
    // one-level texture complete; otherwise it could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // The platform's conventions: depth from 0 to 1, row 0 at the top, pixel centres
    // handled in the vertex program, flat shading from a primitive's first vertex.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // The draw buffer setting is stored in the framebuffer object, so m_drawFbo has to be bound
    // before it is chosen.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // OpenGL pads rows to 4 bytes by default. With alignment 1, a row of three 16-bit pixels takes
    // 6 bytes instead of 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // One check covers all the setup above, because OpenGL keeps an error until it is asked for.
    m_ready = glGetError() == GL_NO_ERROR;
    return m_ready;
}

// ---- Clear

HRESULT GlBackend::Clear(const d3d8::DeviceState& state, const d3d8::DrawTargets& targets, DWORD rectCount,
                         const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (!m_ready || !MakeGlCurrent()) return D3DERR_INVALIDCALL;
    // Asking for a depth or stencil clear without a depth buffer fails the whole call, before the
    // colour target is touched.
    if (((flags & D3DCLEAR_ZBUFFER) || (flags & D3DCLEAR_STENCIL)) && !targets.depthStencil) return D3DERR_INVALIDCALL;
    Shadow *colorShadow = nullptr, *depthShadow = nullptr;
    if (!BindTargets(targets, &colorShadow, &depthShadow)) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT8& vp = state.viewport;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        ColorOf(color, c);
        // An opaque target gets alpha 1 whatever the colour says. Draws leave alpha writes off on
        // such targets, so blending that reads destination alpha finds 1.
        glClearColor(c[0], c[1], c[2], colorShadow->format.opaque ? 1.f : c[3]);
        // glClear obeys the write masks, and the last draw may have left channels switched off.
        // The depth and stencil masks below are opened for the same reason.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // When the shadow's format has no stencil part, the flag is ignored and the call can still
    // succeed.
    if ((flags & D3DCLEAR_STENCIL) && depthShadow && depthShadow->format.format == GL_DEPTH_STENCIL) {
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glDisable(GL_SAMPLE_MASK);  // a clear writes every sample
    // glClear ignores the viewport but respects the scissor, so the scissor does all the clipping
    // to rectangles.
    glEnable(GL_SCISSOR_TEST);
    const LONG vx0 = static_cast<LONG>(vp.X), vy0 = static_cast<LONG>(vp.Y);
    const LONG vx1 = static_cast<LONG>(vp.X + vp.Width), vy1 = static_cast<LONG>(vp.Y + vp.Height);
    const D3DRECT whole = {vx0, vy0, vx1, vy1};
    // With no rectangles given, the loop runs once over the whole viewport.
    const DWORD count = rectCount ? rectCount : 1;
    for (DWORD i = 0; i < count; ++i) {
        const D3DRECT& r = rectCount ? rects[i] : whole;
        // Rectangles are cut to the viewport: x from -10 to 50 against a viewport from 0 to 640
        // clears 0 to 50.
        const LONG x0 = std::max(r.x1, vx0), y0 = std::max(r.y1, vy0);
        const LONG x1 = std::min(r.x2, vx1), y1 = std::min(r.y2, vy1);
        // Skips rectangles that lie outside the viewport or are inverted; glScissor would raise an
        // error for a negative size.
        if (x1 <= x0 || y1 <= y0) continue;
        glScissor(x0, y0, x1 - x0, y1 - y0);
        if (mask) glClear(mask);
    }
    if (glGetError() != GL_NO_ERROR) return D3DERR_INVALIDCALL;
    if (flags & D3DCLEAR_TARGET) MarkDrawn(targets.renderTarget, colorShadow);
    // The check at the top guarantees a depth buffer whenever one of these flags is set.
    if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) MarkDrawn(targets.depthStencil, depthShadow);
    return D3D_OK;
}

// ---- Draw

void GlBackend::ApplyViewport(const D3DVIEWPORT8& vp, bool pretransformed)
{
    // The scissor test stays on between calls and Clear leaves its last rectangle set, so the
    // scissor is moved back to the viewport here; otherwise a draw would be cut to that rectangle.
    glViewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
              static_cast<GLsizei>(vp.Height));
    // Pre-transformed depth is final; the viewport's depth range scales only ours.
    if (pretransformed) {
        glDepthRange(0.0, 1.0);
        // Clamping replaces clipping at the near and far planes, so a pre-transformed vertex with
        // z outside 0 to 1 keeps its triangle whole.
        glEnable(GL_DEPTH_CLAMP);
    } else {
        // With MinZ 0 and MaxZ 0.5, a projected depth of 0.5 is stored as 0.25.
        glDepthRange(vp.MinZ, vp.MaxZ);
        glDisable(GL_DEPTH_CLAMP);
    }
}

void GlBackend::ApplyRasterStates(const DWORD* rs, bool hasDepth, bool opaqueTarget)
{
    if (hasDepth && rs[D3DRS_ZENABLE] != D3DZB_FALSE) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    } else {
        // OpenGL writes no depth while the test is off, so ZWRITEENABLE has no effect here.
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_STENCIL_TEST);
    // Both only matter on multisampled targets, as on the platform.
    if (rs[D3DRS_MULTISAMPLEANTIALIAS])
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    // A full mask is the same as no mask, so the test is then switched off.
    if (rs[D3DRS_MULTISAMPLEMASK] != 0xFFFFFFFFu) {
        glEnable(GL_SAMPLE_MASK);
        glSampleMaski(0, rs[D3DRS_MULTISAMPLEMASK]);
    } else {
        glDisable(GL_SAMPLE_MASK);
    }
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // These modes are given in the source state alone and override whatever DESTBLEND holds.
        if (src == D3DBLEND_BOTHSRCALPHA) {
            src = D3DBLEND_SRCALPHA;
            dst = D3DBLEND_INVSRCALPHA;
        } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
            src = D3DBLEND_INVSRCALPHA;
            dst = D3DBLEND_SRCALPHA;
        }
        // The same factors apply to colour and alpha. GL_MIN and GL_MAX ignore them.
        glBlendFunc(BlendFactor(src), BlendFactor(dst));
        glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    const DWORD write = rs[D3DRS_COLORWRITEENABLE];
    // The alpha mask also depends on the target: an opaque one keeps its alpha even when the state
    // allows writing it.
    glColorMask((write & D3DCOLORWRITEENABLE_RED) ? GL_TRUE : GL_FALSE, (write & D3DCOLORWRITEENABLE_GREEN) ? GL_TRUE : GL_FALSE,
                (write & D3DCOLORWRITEENABLE_BLUE) ? GL_TRUE : GL_FALSE,
                (write & D3DCOLORWRITEENABLE_ALPHA) && !opaqueTarget ? GL_TRUE : GL_FALSE);
    // The cull mode names the winding to remove. Clockwise faces are set as front faces below, so
    // D3DCULL_CW culls GL_FRONT, and the default case, which includes D3DCULL_CCW, culls GL_BACK.
    switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_NONE: glDisable(GL_CULL_FACE); break;
    case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    }
    // Front faces are clockwise on the screen; clip control's upper-left origin keeps
    // OpenGL's facing in screen terms.
    glFrontFace(GL_CW);
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    if (rs[D3DRS_FOGENABLE]) {
        static bool s_said = false;
        ReportOnce(&s_said, "fog");
    }
    if (rs[D3DRS_STENCILENABLE]) {
        static bool s_said = false;
        ReportOnce(&s_said, "the stencil test");
    }
}

// Sends matrices, material and lights to `program`. glUniform calls write to the program in use,
// so Draw must call Use first. Lighting is worked out in view space, which is why positions,
// directions and normals go through the view matrix.
void GlBackend::ApplyTransformAndLighting(const d3d8::DeviceState& state, const GlProgram& program,
                                          bool pretransformed, bool lighting)
{
    const ProgramUniforms& u = program.Uniforms();
    const DWORD* rs = state.renderStates;
    const D3DVIEWPORT8& vp = state.viewport;
    glUniform1i(u.pretransformed, pretransformed);
    // A zero size is sent as 1, so the vertex program never receives a zero viewport extent.
    glUniform4f(u.viewport, static_cast<float>(vp.X), static_cast<float>(vp.Y),
                static_cast<float>(vp.Width ? vp.Width : 1), static_cast<float>(vp.Height ? vp.Height : 1));
    glUniform1i(u.lighting, lighting);
    if (!pretransformed) {
        float wv[4][4], wvp[4][4], nm[9];
        // World comes first, then view, then projection. The intermediate world-view product is
        // kept because lighting and the normal matrix need it.
        Multiply(state.world[0].m, state.view.m, wv);
        Multiply(wv, state.projection.m, wvp);
        NormalMatrix(wv, nm);
        // GL_FALSE uploads the rows as columns. GLSL's matrix times column vector then equals the
        // platform's row vector times matrix, with no explicit transpose.
        glUniformMatrix4fv(u.wvp, 1, GL_FALSE, &wvp[0][0]);
        glUniformMatrix4fv(u.wv, 1, GL_FALSE, &wv[0][0]);
        glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, nm);
    }
    // The uniforms below keep values from an earlier lit draw; u.lighting has already been set to
    // tell the program which case applies.
    if (!lighting) return;
    glUniform1i(u.specularEnable, rs[D3DRS_SPECULARENABLE] != 0);
    glUniform1i(u.normalizeNormals, rs[D3DRS_NORMALIZENORMALS] != 0);
    glUniform1i(u.localViewer, rs[D3DRS_LOCALVIEWER] != 0);
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    // With COLORVERTEX off, all four sources fall back to the material, whatever the separate
    // source states say.
    auto source = [&](D3DRENDERSTATETYPE s) { return colorVertex ? static_cast<GLint>(rs[s]) : D3DMCS_MATERIAL; };
    glUniform4i(u.sources, source(D3DRS_DIFFUSEMATERIALSOURCE), source(D3DRS_AMBIENTMATERIALSOURCE),
                source(D3DRS_SPECULARMATERIALSOURCE), source(D3DRS_EMISSIVEMATERIALSOURCE));
    const D3DMATERIAL8& m = state.material;
    glUniform4f(u.matDiffuse, m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a);
    glUniform4f(u.matAmbient, m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a);
    glUniform4f(u.matSpecular, m.Specular.r, m.Specular.g, m.Specular.b, m.Specular.a);
    glUniform4f(u.matEmissive, m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a);
    glUniform1f(u.power, m.Power);
    float ambient[4];
    ColorOf(rs[D3DRS_AMBIENT], ambient);
    glUniform3f(u.globalAmbient, ambient[0], ambient[1], ambient[2]);

    // Each property has its own array, packed by slot, to match the uniform arrays they are
    // uploaded to in one call each.
    GLint types[kMaxLights] = {};
    float diffuse[kMaxLights][3] = {}, specular[kMaxLights][3] = {}, lightAmbient[kMaxLights][3] = {};
    float position[kMaxLights][3] = {}, direction[kMaxLights][3] = {}, atten[kMaxLights][4] = {}, spot[kMaxLights][3] = {};
    int count = 0;
    const D3DMATRIX& view = state.view;
    for (const auto& entry : state.lights) {
        // Enabled lights are packed into consecutive slots, so three enabled among ten fill slots
        // 0 to 2. Once kMaxLights slots are taken, further lights are skipped.
        if (!entry.second.enabled || count == kMaxLights) continue;
        const D3DLIGHT8& l = entry.second.light;
        const int i = count++;
        types[i] = static_cast<GLint>(l.Type);
        const float p[3] = {l.Position.x, l.Position.y, l.Position.z};
        const float d[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
        for (int c = 0; c < 3; ++c) {
            // A position is a point, so the view's translation row is added; a direction is turned
            // by the upper 3x3 alone.
            position[i][c] = p[0] * view.m[0][c] + p[1] * view.m[1][c] + p[2] * view.m[2][c] + view.m[3][c];
            direction[i][c] = d[0] * view.m[0][c] + d[1] * view.m[1][c] + d[2] * view.m[2][c];
        }
        const float len = std::sqrt(direction[i][0] * direction[i][0] + direction[i][1] * direction[i][1] +
                                    direction[i][2] * direction[i][2]);
        // A view matrix with scale changes the length, so it is restored to 1. A zero direction is
        // left as it is to avoid dividing by zero.
        if (len > 0.f)
            for (float& c : direction[i]) c /= len;
        const float dc[3] = {l.Diffuse.r, l.Diffuse.g, l.Diffuse.b};
        const float sc[3] = {l.Specular.r, l.Specular.g, l.Specular.b};
        const float ac[3] = {l.Ambient.r, l.Ambient.g, l.Ambient.b};
        std::memcpy(diffuse[i], dc, sizeof dc);
        std::memcpy(specular[i], sc, sizeof sc);
        std::memcpy(lightAmbient[i], ac, sizeof ac);
        // The range shares a vector with the three attenuation factors: x is the range, then the
        // constant, linear and quadratic terms.
        atten[i][0] = l.Range;
        atten[i][1] = l.Attenuation0;
        atten[i][2] = l.Attenuation1;
        atten[i][3] = l.Attenuation2;
        // Theta and Phi span the whole cone in radians, so half of each is the angle from the
        // axis. A Phi of 90 degrees gives cos 45 = 0.707.
        spot[i][0] = std::cos(l.Theta * 0.5f);
        spot[i][1] = std::cos(l.Phi * 0.5f);
        spot[i][2] = l.Falloff;
    }
    glUniform1i(u.lightCount, count);
    // With no lights the arrays hold nothing to upload; the count of 0 is enough.
    if (count == 0) return;
    glUniform1iv(u.lightType, count, types);
    glUniform3fv(u.lightDiffuse, count, &diffuse[0][0]);
    glUniform3fv(u.lightSpecular, count, &specular[0][0]);
    glUniform3fv(u.lightAmbient, count, &lightAmbient[0][0]);
    glUniform3fv(u.lightPosition, count, &position[0][0]);
    glUniform3fv(u.lightDirection, count, &direction[0][0]);
    glUniform4fv(u.lightAtten, count, &atten[0][0]);
    glUniform3fv(u.lightSpot, count, &spot[0][0]);
}

// Sets up texture stage 0 and the per-pixel uniforms that follow it. It first works out whether
// the stage reads its texture at all, so an unused one is neither looked up nor bound.
void GlBackend::ApplyTextureStage(const d3d8::DeviceState& state, const GlProgram& program)
{
    const ProgramUniforms& u = program.Uniforms();
    const DWORD* ts = state.stageStates[0];
    DWORD colorOp = ts[D3DTSS_COLOROP], alphaOp = ts[D3DTSS_ALPHAOP];
    // A disabled colour operation ends the stage, so its alpha operation must not run either.
    if (colorOp == D3DTOP_DISABLE) alphaOp = D3DTOP_DISABLE;
    // The SELECTARG operations use one argument, so a texture named in the other one does not
    // count as read.
    auto opReads = [](DWORD op, DWORD a1, DWORD a2, DWORD source) {
        if (op == D3DTOP_DISABLE) return false;
        if (op == D3DTOP_SELECTARG1) return ArgReads(a1, source);
        if (op == D3DTOP_SELECTARG2) return ArgReads(a2, source);
        return ArgReads(a1, source) || ArgReads(a2, source);
    };
    // The BLENDTEXTUREALPHA operations take their blend weight from the texture's alpha, even when
    // neither argument names the texture.
    const bool readsTexture = opReads(colorOp, ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], D3DTA_TEXTURE) ||
                              opReads(alphaOp, ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], D3DTA_TEXTURE) ||
                              colorOp == D3DTOP_BLENDTEXTUREALPHA || alphaOp == D3DTOP_BLENDTEXTUREALPHA ||
                              colorOp == D3DTOP_BLENDTEXTUREALPHAPM || alphaOp == D3DTOP_BLENDTEXTUREALPHAPM;
    GLuint texture = readsTexture ? TextureFor(state.textures[0]) : 0;
    // A stage that reads a texture with none bound passes the diffuse colour through.
    if (readsTexture && !texture) colorOp = alphaOp = D3DTOP_DISABLE;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture : m_white);
    if (texture) {
        d3d8::BaseTexture* t = state.textures[0];
        const GLint maxLevel = static_cast<GLint>(t->LevelCount() - 1);
        // The base level is a property of the texture, not the sampler, so it is set again on each
        // textured draw. It is capped at the last level: MAXMIPLEVEL 5 on a three-level texture
        // gives 2.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL,
                        std::min(static_cast<GLint>(ts[D3DTSS_MAXMIPLEVEL]), maxLevel));
        // One sampler object serves all textures. While bound it overrides the texture's own
        // filter and address settings, so those need not be tracked per texture.
        glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
        // A texture with one level is sampled without mips, whatever MIPFILTER asks for.
        glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER,
                            static_cast<GLint>(MinFilter(ts[D3DTSS_MINFILTER], maxLevel > 0 ? ts[D3DTSS_MIPFILTER] : static_cast<DWORD>(D3DTEXF_NONE))));
        glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(ts[D3DTSS_ADDRESSU])));
        glSamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(ts[D3DTSS_ADDRESSV])));
        float border[4];
        ColorOf(ts[D3DTSS_BORDERCOLOR], border);
        glSamplerParameterfv(m_sampler, GL_TEXTURE_BORDER_COLOR, border);
        glBindSampler(0, m_sampler);
    } else {
        // Without a sampler the white texture's own parameters apply, including the level cap set
        // in Init.
        glBindSampler(0, 0);
    }
    // The operation and argument codes go to the program as raw platform values. colorOp and
    // alphaOp are the adjusted ones, not those in the state.
    glUniform3i(u.colorStage, static_cast<GLint>(colorOp), static_cast<GLint>(ts[D3DTSS_COLORARG1]),
                static_cast<GLint>(ts[D3DTSS_COLORARG2]));
    glUniform3i(u.alphaStage, static_cast<GLint>(alphaOp), static_cast<GLint>(ts[D3DTSS_ALPHAARG1]),
                static_cast<GLint>(ts[D3DTSS_ALPHAARG2]));
    const DWORD* rs = state.renderStates;
    float factor[4];
    ColorOf(rs[D3DRS_TEXTUREFACTOR], factor);
    glUniform4fv(u.factor, 1, factor);
    // Set apart from u.specularEnable, which is sent for lit draws alone; this one also reaches
    // unlit and pre-transformed draws.
    glUniform1i(u.specularAdd, rs[D3DRS_SPECULARENABLE] != 0);
    glUniform1i(u.alphaTest, rs[D3DRS_ALPHATESTENABLE] != 0);
    glUniform1i(u.alphaFunc, static_cast<GLint>(rs[D3DRS_ALPHAFUNC]));
    // The low 8 bits count: a reference of 0x180 is compared as 0x80, or 128.
    glUniform1f(u.alphaRef, static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
}

// Uploads the vertices and describes their layout from the FVF. `vertexBytes` must not exceed what
// request.vertices holds, as that many bytes are read. Texture coordinates are left to Draw, which
// knows the set the stage selects.
bool GlBackend::SetupVertices(const d3d8::DrawRequest& request, UINT vertexBytes)
{
    d3d8ref::FvfLayout layout;
    if (!d3d8ref::DecodeFvf(request.fvf, &layout)) return false;
    // The vertex array object records the attribute settings that follow, so it is bound first.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Orphaning the store each call lets the driver keep drawing from the previous one.
    glBufferData(GL_ARRAY_BUFFER, vertexBytes, request.vertices, GL_STREAM_DRAW);
    const GLsizei stride = static_cast<GLsizei>(request.stride);
    // With a buffer bound, OpenGL takes the pointer argument as a byte offset into it.
    auto at = [](int offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); };
    glEnableVertexAttribArray(kAttrPosition);
    // Pre-transformed positions carry a fourth float, the reciprocal w.
    glVertexAttribPointer(kAttrPosition, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, stride, at(0));
    if (layout.normal >= 0) {
        glEnableVertexAttribArray(kAttrNormal);
        glVertexAttribPointer(kAttrNormal, 3, GL_FLOAT, GL_FALSE, stride, at(layout.normal));
    } else {
        // The array's enabled state survives from the last draw, so a missing element must be
        // disabled explicitly. The attribute then takes the constant given next for all vertices.
        glDisableVertexAttribArray(kAttrNormal);
        glVertexAttrib3f(kAttrNormal, 0.f, 0.f, 0.f);
    }
    if (layout.diffuse >= 0) {
        glEnableVertexAttribArray(kAttrDiffuse);
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA reorders it, and
        // normalising maps 0..255 to 0..1.
        glVertexAttribPointer(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.diffuse));
    } else {
        glDisableVertexAttribArray(kAttrDiffuse);
        // Vertices without a diffuse colour count as opaque white.
        glVertexAttrib4f(kAttrDiffuse, 1.f, 1.f, 1.f, 1.f);
    }
    if (layout.specular >= 0) {
        glEnableVertexAttribArray(kAttrSpecular);
        glVertexAttribPointer(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(layout.specular));
    } else {
        glDisableVertexAttribArray(kAttrSpecular);
        // Zero specular contributes nothing when it is added to the pixel.
        glVertexAttrib4f(kAttrSpecular, 0.f, 0.f, 0.f, 0.f);
    }
    return true;
}

// Checks the request, binds the targets, sets the state for the chosen program, then uploads and
// draws. The request checks come before BindTargets, so a rejected request changes no target.
HRESULT GlBackend::Draw(const d3d8::DeviceState& state, const d3d8::DrawTargets& targets,
                        const d3d8::DrawRequest& request)
{
    if (!m_ready || !MakeGlCurrent()) return D3DERR_INVALIDCALL;
    d3d8ref::FvfLayout layout;
    // A stride smaller than the FVF's vertex size would make neighbouring vertices overlap, so it
    // is refused.
    if (!request.vertices || request.vertexCount == 0 || !d3d8ref::DecodeFvf(request.fvf, &layout) ||
        request.stride < layout.size) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD* ts = state.stageStates[0];
    // An unknown operation on stage 0 fails the draw, while an active stage 1 is just reported and
    // the draw goes on without it.
    if (!SupportedStageOp(ts[D3DTSS_COLOROP]) || !SupportedStageOp(ts[D3DTSS_ALPHAOP])) {
        static bool s_said = false;
        ReportOnce(&s_said, "this texture stage operation");
        return D3DERR_INVALIDCALL;
    }
    if (state.stageStates[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        static bool s_said = false;
        ReportOnce(&s_said, "texture stage 1");
    }
    const UINT elements = ElementCount(request.type, request.primitiveCount);
    // Every index must name a readable vertex; only the vertices up to the largest are sent.
    UINT used = request.vertexCount;
    // Indices 0, 2 and 5 give largest = 5 and used = 6, so six vertices are sent even if the
    // request offers more. An index at or beyond vertexCount fails the draw.
    if (request.indices) {
        UINT largest = 0;
        if (request.indices32) {
            const uint32_t* idx = static_cast<const uint32_t*>(request.indices);
            for (UINT i = 0; i < elements; ++i) largest = std::max(largest, idx[i]);
        } else {
            const uint16_t* idx = static_cast<const uint16_t*>(request.indices);
            for (UINT i = 0; i < elements; ++i) largest = std::max<UINT>(largest, idx[i]);
        }
        if (largest >= request.vertexCount) return D3DERR_INVALIDCALL;
        used = largest + 1;
    }
    Shadow *colorShadow = nullptr, *depthShadow = nullptr;
    if (!BindTargets(targets, &colorShadow, &depthShadow)) return D3DERR_INVALIDCALL;

    const DWORD* rs = state.renderStates;
    const bool pretransformed = layout.pretransformed;
    // Pre-transformed vertices are never lit, whatever the LIGHTING state says.
    const bool lighting = !pretransformed && rs[D3DRS_LIGHTING] != 0;
    // The shade mode is fixed when a program is built, so it is chosen by switching programs.
    // Values other than FLAT draw smooth.
    const GlProgram& program = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? m_flat : m_smooth;
    program.Use();
    ApplyViewport(state.viewport, pretransformed);
    ApplyRasterStates(rs, depthShadow != nullptr, colorShadow->format.opaque);
    ApplyTransformAndLighting(state, program, pretransformed, lighting);
    const ProgramUniforms& u = program.Uniforms();
    glUniform1i(u.hasDiffuse, layout.diffuse >= 0);
    glUniform1i(u.hasSpecular, layout.specular >= 0);
    ApplyTextureStage(state, program);

    // The last vertex needs its own fields but not the padding up to the next. Four vertices of
    // stride 32 and size 24 take 3 * 32 + 24 = 120 bytes, not 128, which avoids reading past the
    // end of the caller's array. `used` is at least 1 here.
    const UINT bytes = (used - 1) * request.stride + layout.size;
    if (!SetupVertices(request, bytes)) return D3DERR_INVALIDCALL;
    // The low 16 bits pick the coordinate set; the bits above them are flags and are masked off.
    const int set = static_cast<int>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    // Must follow SetupVertices: the pointer call refers to the vertex buffer and vertex array
    // object bound there. A set the vertices do not have reads as (0, 0).
    if (set < layout.texCount) {
        glEnableVertexAttribArray(kAttrTexCoord);
        // Sets with more than two components supply their first two. With one component, OpenGL
        // fills the second with 0.
        glVertexAttribPointer(kAttrTexCoord, layout.texDims[set] > 1 ? 2 : 1, GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(request.stride),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(layout.tex[set])));
    } else {
        glDisableVertexAttribArray(kAttrTexCoord);
        glVertexAttrib2f(kAttrTexCoord, 0.f, 0.f);
    }

    const GLenum mode = PrimitiveMode(request.type);
    if (request.indices) {
        const size_t indexBytes = static_cast<size_t>(elements) * (request.indices32 ? 4 : 2);
        // The index buffer binding is part of the vertex array object, so it is made while m_vao
        // is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), request.indices, GL_STREAM_DRAW);
        glDrawElements(mode, static_cast<GLsizei>(elements), request.indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       nullptr);
    } else {
        glDrawArrays(mode, 0, static_cast<GLsizei>(elements));
    }
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        // An error leaves the targets unmarked, as the return comes before MarkDrawn.
        std::fprintf(stderr, "d3d8 HAL: OpenGL error 0x%04x in a draw\n", error);
        return D3DERR_INVALIDCALL;
    }
    MarkDrawn(targets.renderTarget, colorShadow);
    // The counter covers successful draws; failed ones have already returned.
    if (++m_drawsSinceFlush >= kDrawsPerFlush) {
        glFlush();
        m_drawsSinceFlush = 0;
    }
    // Depth counts as drawn when the draw could write it. A draw that merely tests depth leaves
    // the surface's memory current, so it is not marked; its expected generation still moves one
    // ahead, so that the runtime's count for this draw is not taken for an outside change that
    // needs a new upload.
    if (depthShadow && rs[D3DRS_ZENABLE] != D3DZB_FALSE && rs[D3DRS_ZWRITEENABLE])
        MarkDrawn(targets.depthStencil, depthShadow);
    else if (depthShadow)
        depthShadow->generation = targets.depthStencil->Generation() + 1;
    return D3D_OK;
}

}  // namespace d3d8hal
