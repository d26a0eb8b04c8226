// X protocol errors: a request about a window that the server has just destroyed (a popup
// menu or drop-down list closing while SDL still talks about it) fails with BadWindow. Xlib's
// default handler ends the program for that; ours notes the first few on stderr and goes on,
// as such races are part of talking to an X server. A lost connection is handled apart.
#include <dlfcn.h>

#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

int s_reported = 0;

int NoteProtocolError(Display*, XErrorEvent* error)
{
    if (error && s_reported < 5) {
        ++s_reported;
        std::fprintf(stderr, "sdl host: the X server refused a request (error %d, request %d.%d); going on\n",
                     int(error->error_code), int(error->request_code), int(error->minor_code));
    }
    return 0;
}

}  // namespace

void KeepGoingOnProtocolErrors()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return;
    using Handler = int (*)(Display*, XErrorEvent*);
    using Setter = Handler (*)(Handler);
    if (auto set = reinterpret_cast<Setter>(dlsym(xlib, "XSetErrorHandler")))
        set(NoteProtocolError);
    dlclose(xlib);
}

}  // namespace win32::host::sdl
