// The peer of ref_frame: the same frame and the same triangle tiles drawn through OpenGL
// on Mesa's llvmpipe (surfaceless EGL, compatibility context, a framebuffer object), with
// the same states. Run it with LP_NUM_THREADS=0 for llvmpipe's single-threaded figure.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ref_frame_scene.h"

namespace {

using refbench::kHeight;
using refbench::kWidth;

// Matrices here follow the row-vector convention, so a * b applies a first and b second; swapping
// the arguments gives a different transform.
refbench::Matrix Multiply(const refbench::Matrix& a, const refbench::Matrix& b)
{
    // The empty braces zero all sixteen elements, which the += in the innermost loop depends on.
    refbench::Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Holds the EGL handles and the framebuffer object that the GL code below draws into. It has no
// destructor: the static instance in Context() lasts until the process ends.
class GlContext {
public:
    // Stops at the first step that fails and returns false. On success the context is current on
    // the calling thread, the framebuffer object is bound and the viewport is set; the later GL
    // code relies on all three and sets none of them again.
    bool Open()
    {
        // The final 0 keeps a value already present in the environment, so another driver can
        // still be chosen from outside. It has to be set before the display is initialised,
        // because Mesa reads it when it picks a driver.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return false;
        m_display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, nullptr, nullptr)) return false;
        // EGL starts out with OpenGL ES as the bound API, so desktop OpenGL must be selected
        // before the context is created.
        if (!eglBindAPI(EGL_OPENGL_API)) return false;
        const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = EGL_NO_CONFIG_KHR;  // rendering goes to a framebuffer object anyway
        EGLint count = 0;
        // The attribute list names no surface type, so EGL's default of a window surface applies
        // and a surfaceless display may match nothing. That is not fatal: the context is then
        // created without a config.
        if (!eglChooseConfig(m_display, configAttribs, &config, 1, &count) || count == 0) config = EGL_NO_CONFIG_KHR;
        // The matrix stack, fixed lighting and client arrays used below exist in the compatibility
        // profile but not in a core one.
        const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                         EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
        if (m_context == EGL_NO_CONTEXT) return false;
        // Without surfaces there is no default framebuffer to draw into, which is why a
        // framebuffer object with its own colour and depth storage follows.
        if (!eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) return false;

        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glGenRenderbuffers(2, m_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_rb[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_rb[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, m_rb[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_rb[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
        // A context first made current without a surface starts with an empty viewport, so drawing
        // would leave no pixels without this call.
        glViewport(0, 0, kWidth, kHeight);
        return true;
    }
    const char* Renderer() const { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    GLuint m_fbo = 0, m_rb[2] = {0, 0};
};

// The statics are initialised in order on the first call, so Open runs once per process and a
// failure ends the program. Later calls return the same context, which means GL state left behind
// by one benchmark is what the next one starts with.
GlContext& Context()
{
    static GlContext s_context;
    static bool s_open = s_context.Open();
    if (!s_open) {
        std::fprintf(stderr, "llvmpipe_frame: no surfaceless OpenGL context\n");
        std::exit(1);
    }
    return s_context;
}

// Plain GL names without ownership: copying a GpuMesh copies the names, and both copies refer to
// the same buffers.
struct GpuMesh {
    GLuint vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

GpuMesh Upload(const refbench::Mesh& m)
{
    GpuMesh g;
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, m.vertices.size() * sizeof(refbench::MeshVertex), m.vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    // Each index takes 2 bytes, which has to agree with GL_UNSIGNED_SHORT in the draw call.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, m.indices.size() * 2, m.indices.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(m.indices.size());
    return g;
}

class FrameRenderer {
public:
    FrameRenderer() : m_scene(refbench::BuildScene())
    {
        // The context must be current before the first upload. The loop then adds one entry per
        // object, so m_meshes[i] belongs to m_scene.objects[i]; Render depends on that pairing.
        Context();
        for (const auto& o : m_scene.objects) m_meshes.push_back(Upload(*o.mesh));
        glGenBuffers(1, &m_textVbo);
        glBindBuffer(GL_ARRAY_BUFFER, m_textVbo);
        glBufferData(GL_ARRAY_BUFFER, m_scene.text.size() * sizeof(refbench::TextVertex), m_scene.text.data(), GL_STATIC_DRAW);
        glGenTextures(1, &m_font);
        glBindTexture(GL_TEXTURE_2D, m_font);
        // BGRA with the reversed 4-4-4-4 type puts alpha in the top four bits, then red, green and
        // blue. A texel of 0xFFFF is opaque white and 0x0FFF is white with zero alpha.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, m_scene.fontSize, m_scene.fontSize, 0, GL_BGRA,
                     GL_UNSIGNED_SHORT_4_4_4_4_REV, m_scene.font.data());
        // The default minifying filter expects mipmaps; with a single level the texture would be
        // incomplete and would not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // The z range of the row-vector projection is [0, 1]; OpenGL's is [-1, 1].
        refbench::Matrix remap{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, -1, 1}}};
        // Multiplying on the right applies the remap after the projection and gives z' = 2z - w.
        // After the divide by w, a depth of 0 becomes -1 and a depth of 1 stays 1.
        m_projection = Multiply(m_scene.projection, remap);
    }

    void Render()
    {
        glClearColor(0x30 / 255.f, 0x30 / 255.f, 0x50 / 255.f, 1.f);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        // OpenGL reads the array as columns for column vectors. A row-major matrix for row vectors
        // has the same memory layout, so no transpose is needed.
        glLoadMatrixf(&m_projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&m_scene.view.m[0][0]);
        const float toLight[4] = {-m_scene.lightDirection[0], -m_scene.lightDirection[1], -m_scene.lightDirection[2], 0.f};
        const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
        const float ambient[4] = {0x20 / 255.f, 0x20 / 255.f, 0x20 / 255.f, 1.f};
        // The position is transformed by the modelview matrix current at this call, so the view
        // must be loaded first and no object's world yet. The w of 0 makes the light directional,
        // and the vector points towards the light, hence the negated direction.
        glLightfv(GL_LIGHT0, GL_POSITION, toLight);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        // The light adds no ambient of its own, so the ambient term comes from the light model
        // alone.
        glLightfv(GL_LIGHT0, GL_AMBIENT, black);
        glLightfv(GL_LIGHT0, GL_SPECULAR, black);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glShadeModel(GL_SMOOTH);
        glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        for (size_t i = 0; i < m_scene.objects.size(); ++i) {
            const refbench::SceneObject& o = m_scene.objects[i];
            // World first, then view. The product replaces the modelview matrix and leaves the
            // light where it was, since that was already stored in eye space.
            const refbench::Matrix mv = Multiply(o.world, m_scene.view);
            glLoadMatrixf(&mv.m[0][0]);
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, o.diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
            glBindBuffer(GL_ARRAY_BUFFER, m_meshes[i].vbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_meshes[i].ibo);
            glVertexPointer(3, GL_FLOAT, sizeof(refbench::MeshVertex), nullptr);
            // Normals start 12 bytes in, after the three position floats; the pointer is an offset
            // because a buffer is bound.
            glNormalPointer(GL_FLOAT, sizeof(refbench::MeshVertex), reinterpret_cast<void*>(12));
            // Each mesh is drawn twice: opaque lines, then a fill blended over them with the
            // material's alpha. With an alpha of 0.6, a filled pixel takes 0.6 of its own colour
            // and 0.4 of what is already there.
            for (int pass = 0; pass < 2; ++pass) {
                glPolygonMode(GL_FRONT_AND_BACK, pass == 0 ? GL_LINE : GL_FILL);
                if (pass == 1) glEnable(GL_BLEND);
                else glDisable(GL_BLEND);
                glDrawElements(GL_TRIANGLES, m_meshes[i].indexCount, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The half-pixel shift puts integer coordinates on pixel centres, and the swapped bottom
        // and top make y grow downwards. A glyph edge at x = 7.5 lands on window x = 8, a pixel
        // boundary.
        glOrtho(-0.5, kWidth - 0.5, kHeight - 0.5, -0.5, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_font);
        glBindBuffer(GL_ARRAY_BUFFER, m_textVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(refbench::TextVertex), nullptr);
        // Colour follows four position floats, so it sits at byte 16 and the texture coordinates
        // at 20. GL_BGRA matches the byte order of a 0xAARRGGBB integer in little-endian memory.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(refbench::TextVertex), reinterpret_cast<void*>(16));
        glTexCoordPointer(2, GL_FLOAT, sizeof(refbench::TextVertex), reinterpret_cast<void*>(20));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_scene.text.size()));
        // Left enabled, these arrays would still be sourced from the text buffer during the next
        // frame's mesh draws.
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
        // GL calls may return before the pixels are drawn; waiting here puts the rasterising
        // inside the measured time.
        glFinish();
    }

    int Triangles() const
    {
        int n = 0;
        // The factor of 2 counts the line pass and the fill pass separately.
        for (const auto& o : m_scene.objects) n += 2 * o.mesh->TriangleCount();
        return n + static_cast<int>(m_scene.text.size() / 3);
    }

private:
    refbench::Scene m_scene;
    refbench::Matrix m_projection;
    std::vector<GpuMesh> m_meshes;
    GLuint m_textVbo = 0, m_font = 0;
};

void BM_ViewerFrame(benchmark::State& state)
{
    FrameRenderer frame;
    // A first frame outside the loop keeps one-time work, such as the driver building its shaders,
    // out of the timing.
    frame.Render();
    state.SetLabel(Context().Renderer());
    for (auto _ : state) frame.Render();
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(frame.Triangles()), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall-clock time is used because drawing may run on other threads, whose work the calling
// thread's CPU time would miss.
BENCHMARK(BM_ViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Triangles(benchmark::State& state)
{
    Context();
    const int side = static_cast<int>(state.range(0));
    struct V {
        float x, y, z;
        uint32_t color;
    };
    std::vector<V> v;
    const int perRow = kWidth / side, rows = kHeight / side;
    // Whole layers are stacked until there are about 20000 triangles, and at least one is made. If
    // a layer holds 600 triangles, 20000 / 600 gives 33 layers. The side must not exceed the
    // target's width or height, or the divisor would be zero.
    const int layers = std::max(1, 20000 / (perRow * rows * 2));
    for (int l = 0; l < layers; ++l)
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < perRow; ++i) {
                auto ndc = [&](int px, int py) {
                    // Pixel row 0 maps to y = +1, the top. The colour depends on the cell and
                    // layer alone, so a square's four corners share it: i = 2, j = 1, l = 0 gives
                    // 2 * 37 + 11 = 85 in the low bits.
                    return V{static_cast<float>(px) / kWidth * 2.f - 1.f, 1.f - static_cast<float>(py) / kHeight * 2.f,
                             2.f * (0.5f - 0.01f * l) - 1.f, 0xFF000000u | static_cast<uint32_t>((i * 37 + j * 11 + l * 5) & 0xFFFFFF)};
                };
                const V a = ndc(i * side, j * side), b = ndc((i + 1) * side, j * side);
                const V c = ndc(i * side, (j + 1) * side), d = ndc((i + 1) * side, (j + 1) * side);
                v.insert(v.end(), {a, b, c, b, d, c});
            }
    GLuint vbo;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(V), v.data(), GL_STATIC_DRAW);
    // The positions are already in clip space, so both matrices must be identity. The context is
    // shared, so matrices and switches are set again here and not assumed.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(V), nullptr);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(V), reinterpret_cast<void*>(12));
    for (auto _ : state) {
        state.PauseTiming();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Waiting before the timer resumes keeps the cost of the clear out of the draw's figure.
        glFinish();
        state.ResumeTiming();
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
        glFinish();
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDeleteBuffers(1, &vbo);
    const double triangles = static_cast<double>(v.size() / 3);
    state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    // Two triangles form one square, so with a side of 4 each pair is counted as 16 pixels.
    state.counters["pixels/s"] = benchmark::Counter(triangles / 2 * side * side, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Triangles)->Arg(4)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
