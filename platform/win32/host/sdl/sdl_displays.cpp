// SDL's displays and modes as the adapter's. 24-bit X visuals are reported as 32 bits per
// pixel, as the home platform reports them.
#include <cstdio>
#include <optional>

#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

std::optional<SDL_DisplayMode> g_fullScreen;  // display 0 only, where full-screen devices live

uint32_t BitsOf(Uint32 format)
{
    // Only two depths come out: a 24-bit format becomes 32 and a 15-bit one becomes 16.
    const int bits = SDL_BITSPERPIXEL(format);
    return bits > 16 ? 32u : 16u;
}

DisplayMode ToMode(const SDL_DisplayMode& mode)
{
    // SDL gives a refresh rate of 0 when it is unknown; 60 is reported in its place.
    return DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(mode.refresh_rate > 0 ? mode.refresh_rate : 60),
                       BitsOf(mode.format)};
}

bool ValidDisplay(int display) { return display >= 0 && display < SDL_GetNumVideoDisplays(); }

}  // namespace

int DisplayCount()
{
    const int count = SDL_GetNumVideoDisplays();
    return count > 0 ? count : 0;
}

bool DisplayName(int display, char* name, size_t nameSize, char* description, size_t descriptionSize)
{
    if (!ValidDisplay(display))
        return false;
    // Names count from 1, so display 0 is "DISPLAY1". Either buffer may be left out, and text that
    // is too long is cut to fit.
    if (name && nameSize)
        std::snprintf(name, nameSize, "DISPLAY%d", display + 1);
    if (description && descriptionSize) {
        const char* sdlName = SDL_GetDisplayName(display);
        std::snprintf(description, descriptionSize, "%s", sdlName && *sdlName ? sdlName : "SDL display");
    }
    return true;
}

bool DesktopMode(int display, DisplayMode* mode)
{
    if (!ValidDisplay(display) || !mode)
        return false;
    // While a full-screen mode is set, it is reported as the current mode of display 0 in place of
    // SDL's desktop mode.
    if (display == 0 && g_fullScreen) {
        *mode = ToMode(*g_fullScreen);
        return true;
    }
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0)
        return false;
    *mode = ToMode(desktop);
    return true;
}

int DisplayModes(int display, DisplayMode* modes, int capacity)
{
    if (!ValidDisplay(display))
        return -1;
    const int count = SDL_GetNumDisplayModes(display);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        // Counting goes on past the capacity, so a call with null modes returns the number needed.
        // With 10 modes and room for 4, 4 are stored and 10 is returned.
        if (modes && written < capacity)
            modes[written] = ToMode(mode);
        ++written;
    }
    return written;
}

bool SetDisplayMode(int display, const DisplayMode* mode)
{
    if (display != 0)
        return false;
    // A null mode means a return to the desktop mode.
    if (!mode) {
        g_fullScreen.reset();
        ApplyFullScreen();
        return true;
    }
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode candidate{};
        if (SDL_GetDisplayMode(display, i, &candidate) != 0)
            continue;
        const DisplayMode known = ToMode(candidate);
        // Compared after ToMode, so a mode obtained from DisplayModes matches again, including its
        // rounded depth and substituted rate. A requested rate of 0 takes the first mode with the
        // right size and depth. If nothing matches, the current setting stays untouched.
        if (known.width == mode->width && known.height == mode->height && known.bitsPerPixel == mode->bitsPerPixel &&
            (mode->refreshRate == 0 || known.refreshRate == mode->refreshRate)) {
            // Stored before ApplyFullScreen runs, so FullScreenMode already gives the new mode by
            // then.
            g_fullScreen = candidate;
            ApplyFullScreen();
            return true;
        }
    }
    return false;
}

// The pointer refers to the shared setting itself, so use it at once: SetDisplayMode can overwrite
// or clear what it points to.
const SDL_DisplayMode* FullScreenMode() { return g_fullScreen ? &*g_fullScreen : nullptr; }

}  // namespace win32::host::sdl
