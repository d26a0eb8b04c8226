// Message boxes through SDL's own: modal, with the icon, caption, text and buttons of the
// MB_ type; Enter answers the default button and Esc the cancelling one.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

struct ButtonSet {
    int ids[3];
    const char* names[3];
    int count;
    int escape;  // the answer to Esc and to closing the box
};

ButtonSet ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL}, {"OK", "Cancel"}, 2, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, {"Abort", "Retry", "Ignore"}, 3, IDABORT};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, {"Yes", "No", "Cancel"}, 3, IDCANCEL};
    case MB_YESNO: return {{IDYES, IDNO}, {"Yes", "No"}, 2, IDNO};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL}, {"Retry", "Cancel"}, 2, IDCANCEL};
    default: return {{IDOK}, {"OK"}, 1, IDOK};
    }
}

Uint32 IconFlags(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
    }
}

}  // namespace

int ShowMessageBox(SDL_Window* owner, const char* text, const char* caption, UINT type)
{
    const ButtonSet set = ButtonsOf(type);
    const int defaultIndex = std::min<int>(int((type & MB_DEFMASK) >> 8), set.count - 1);
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int i = 0; i < set.count; ++i) {
        Uint32 flags = 0;
        if (i == defaultIndex)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (set.ids[i] == set.escape)
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons.push_back(SDL_MessageBoxButtonData{flags, set.ids[i], set.names[i]});
    }
    SDL_MessageBoxData data{};
    data.flags = IconFlags(type) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = owner;
    data.title = caption ? caption : "Error";
    data.message = text ? text : "";
    data.numbuttons = int(buttons.size());
    data.buttons = buttons.data();
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        std::fprintf(stderr, "sdl host: message box failed (%s): %s: %s\n", SDL_GetError(), data.title, data.message);
        return 0;  // MessageBoxA's failure value
    }
    // -1: closed through the window manager, which answers like Esc.
    return answer < 0 ? set.escape : answer;
}

}  // namespace win32::host::sdl
