// Stacking and keyboard focus of our SDL windows at the X level. SDL raises a window only
// together with taking the focus; owned windows must come in front of their owner without
// it, and without a window manager nobody else gives the focus to the window we activate.
// Xlib is the one SDL has loaded already: its functions are looked up there, so the host
// neither links it nor needs it on Wayland, where all of this is left to the compositor.
#include <dlfcn.h>

#include <SDL_syswm.h>

#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

using RaiseWindowFunction = int (*)(Display*, ::Window);
using FlushFunction = int (*)(Display*);

struct Xlib {
    bool looked = false;
    RaiseWindowFunction raise = nullptr;
    FlushFunction flush = nullptr;
};

Xlib& X()
{
    static Xlib s_xlib;
    if (!s_xlib.looked) {
        s_xlib.looked = true;
        if (void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD)) {
            s_xlib.raise = reinterpret_cast<RaiseWindowFunction>(dlsym(library, "XRaiseWindow"));
            s_xlib.flush = reinterpret_cast<FlushFunction>(dlsym(library, "XFlush"));
            dlclose(library);  // stays loaded: SDL holds it
        }
    }
    return s_xlib;
}

bool X11Window(SDL_Window* window, Display** display, ::Window* handle)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *handle = info.info.x11.window;
    return *display && *handle;
}

}  // namespace

void RaiseWithoutFocus(const std::vector<SDL_Window*>& bottomToTop)
{
    Xlib& xlib = X();
    Display* used = nullptr;
    for (SDL_Window* window : bottomToTop) {
        Display* display = nullptr;
        ::Window handle = 0;
        if (!xlib.raise || !X11Window(window, &display, &handle))
            continue;
        xlib.raise(display, handle);
        used = display;
    }
    if (used && xlib.flush)
        xlib.flush(used);
}

// SDL's focus flag lags behind focus events not yet taken, so it is not asked first.
void GiveKeyboardFocus(SDL_Window* window)
{
    if (window)
        SDL_SetWindowInputFocus(window);
}

}  // namespace win32::host::sdl
