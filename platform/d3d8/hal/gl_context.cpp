#include "gl_context.h"

#include "gl_api.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace d3d8hal {
namespace {

// The ok flag is set only after the last check passes; the other fields may be partly filled while
// it is false.
struct GlContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GlInfo info;
    bool ok = false;
};

EGLContext CreateContext(EGLDisplay display)
{
    EGLConfig config = EGL_NO_CONFIG_KHR;  // we render into framebuffer objects only
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig can succeed with a count of zero, so both results are checked before falling
    // back to a context without a config.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) config = EGL_NO_CONFIG_KHR;
    const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                              EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                              EGL_NONE};
    return eglCreateContext(display, config, EGL_NO_CONTEXT, attribs);
}

bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

void Open(GlContext* c)
{
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Surfaceless first: it needs no X server; the default display is the fallback.
    if (getDisplay) c->display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // A display that does not initialise is reset to none, so the block below gets to try the
    // default one.
    if (c->display != EGL_NO_DISPLAY && !eglInitialize(c->display, nullptr, nullptr)) c->display = EGL_NO_DISPLAY;
    if (c->display == EGL_NO_DISPLAY) {
        c->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (c->display != EGL_NO_DISPLAY && !eglInitialize(c->display, nullptr, nullptr)) c->display = EGL_NO_DISPLAY;
    }
    // eglCreateContext creates for the API bound on this thread, which starts as OpenGL ES, so
    // OpenGL is bound first.
    if (c->display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return;
    c->context = CreateContext(c->display);
    if (c->context == EGL_NO_CONTEXT) return;
    if (!eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->context)) return;
    glGetIntegerv(GL_MAJOR_VERSION, &c->info.majorVersion);
    glGetIntegerv(GL_MINOR_VERSION, &c->info.minorVersion);
    const int version = c->info.majorVersion * 10 + c->info.minorVersion;
    if (version < 33) return;
    // Clip control gives the platform's depth range and top-down rows.
    if (version < 45 && !HasExtension("GL_ARB_clip_control")) return;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    c->info.renderer = renderer ? renderer : "OpenGL";
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c->info.maxTextureSize);
    glGetIntegerv(GL_MAX_SAMPLES, &c->info.maxSamples);
    c->ok = true;
}

GlContext s_context;

// Keeps a loaded driver mapped after the display is terminated: what it still holds stays
// reachable from its own data instead of pointing into unmapped code.
int PinDriver(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    const size_t n = name ? std::strlen(name) : 0;
    if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The driver's threads live until the display is terminated; ending them at exit, before
// the process's last exit handlers (a leak check among them), leaves those one thread.
// A context still current on another thread is left alone.
void Close()
{
    GlContext& c = s_context;
    if (c.display == EGL_NO_DISPLAY) return;
    if (c.context != EGL_NO_CONTEXT) {
        const bool mine = eglGetCurrentContext() == c.context ||
                          eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context);
        if (!mine || !eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) return;
    }
    c.ok = false;
    dl_iterate_phdr(PinDriver, nullptr);
    if (c.context != EGL_NO_CONTEXT) eglDestroyContext(c.display, c.context);
    c.context = EGL_NO_CONTEXT;
    eglTerminate(c.display);
    c.display = EGL_NO_DISPLAY;
    eglReleaseThread();
}

GlContext& Context()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        Open(&s_context);
        // Registered after the driver's own handlers, so it runs before them.
        if (s_context.display != EGL_NO_DISPLAY) std::atexit(Close);
    });
    return s_context;
}

}  // namespace

bool GlAvailable() { return Context().ok; }

const GlInfo& GlContextInfo() { return Context().info; }

namespace {

// The sample counts the driver offers for a renderbuffer format, largest first.
std::vector<GLint> SampleCounts(GLenum internalFormat)
{
    std::vector<GLint> counts;
    const GlInfo& info = GlContextInfo();
    // glGetInternalformativ is core from OpenGL 4.2; below that, a maximum of 8 gives 8, 4 and 2.
    if (info.majorVersion * 10 + info.minorVersion >= 42) {
        GLint n = 0;
        glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &n);
        if (n > 0) {
            counts.resize(static_cast<size_t>(n));
            glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, n, counts.data());
        }
    } else {
        // Older contexts only say the largest count; powers of two up to it are the rule.
        for (GLint s = info.maxSamples; s >= 2; s /= 2) counts.push_back(s);
    }
    // A format the driver rejects raises an error, and the empty list then means no multisampling.
    if (glGetError() != GL_NO_ERROR) counts.clear();
    return counts;
}

}  // namespace

bool GlSupportsSamples(GLenum internalFormat, int samples)
{
    // Returning before the cache is touched keeps a failure to make the context current from being
    // stored as an empty list.
    if (samples < 2 || !MakeGlCurrent()) return false;
    static std::mutex s_mutex;
    static std::map<GLenum, std::vector<GLint>> s_counts;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_counts.find(internalFormat);
    if (it == s_counts.end()) it = s_counts.emplace(internalFormat, SampleCounts(internalFormat)).first;
    return std::find(it->second.begin(), it->second.end(), samples) != it->second.end();
}

bool MakeGlCurrent()
{
    GlContext& c = Context();
    if (!c.ok) return false;
    if (eglGetCurrentContext() == c.context) return true;
    // EGL lets a context be current on one thread at a time, so this fails while another thread
    // still holds it.
    return eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context) == EGL_TRUE;
}

}  // namespace d3d8hal
