// The SDL host: real windows on an X11 or Wayland desktop. SDL's events become the window
// layer's input; GetMessageA sleeps in SDL_WaitEventTimeout until an event, a wake-up or
// the next timer, never polling.
//
// [X] One SDL window per shown top-level window; moves, resizes, minimise/restore, close box,
//     focus from the window manager as window messages
// [X] X-level stacking follows the window layer's z-order (owned windows in front of their
//     owner, drop-down lists and menus on top) and the active window has the keyboard, also
//     without a window manager, from the moment the program activates it
// [X] Keys as virtual-key codes, non-ASCII text input as WM_CHAR, mouse buttons and wheel;
//     keys typed ahead each go to the window that has the focus as it is taken (the window
//     layer chooses it then), so a whole burst of events is handed over in one pass
// [X] On X11 only the keys the X server reports reach the program, not those SDL releases
//     and presses itself when the focus moves between our windows; keys still down when the
//     keyboard leaves the program are released
// [ ] Keys that an X input method takes (dead keys, compose) reach the program as text only
// [X] Window pixels streamed to a texture, only for changed windows
// [X] Each window's icon (WM_SETICON, else its class's; a dialog its owner's) as the desktop's
//     window icon, following WM_SETICON
// [X] Display modes from SDL; full-screen windows switch the mode (or scale a desktop-sized one)
// [X] Modal message boxes as dialogs of the window layer: caption, text, buttons (SDL's own
//     box when the dialog cannot be made)
// [ ] The icon of a message box (MB_ICON*) and its sound
// [X] A lost X connection ends the process with one line on stderr instead of spinning;
//     a refused request (a window that just went away) is noted on stderr and survived
// [X] A full-screen window minimises when the keyboard focus leaves the program, as on the
//     home platform (a window manager restores it; without one it stays minimised)
// [ ] Mouse buttons beyond the middle one, horizontal wheel, touch and pen input
// [ ] WM_CHAR for ASCII text comes from TranslateMessage (a US layout), not from the desktop
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL_syswm.h>

#include "sdl_host.h"
#include "sdl_user_keys.h"

namespace win32::host::sdl {
namespace {

Uint32 g_wakeEvent = Uint32(-1);
UserKeys* g_userKeys = nullptr;  // on X11 only
bool g_started = false;
bool g_cursorVisible = true;
POINT g_lastMouse{0, 0};

// Shortly after a display mode change SDL holds an X focus change back for 200 ms and
// passes it on only at a later pump: a waiting host must wake for it, or a focus loss
// (which minimises a full-screen window) stays unseen until some other event.
constexpr Uint32 kSdlFocusHoldMs = 250;
bool g_sdlFocusHeld = false;
Uint32 g_sdlFocusDueTicks = 0;

// A press of a key already down is auto-repeat (KeyInput marks it so); a release of a key
// that is up (released when the keyboard left the program) is dropped.
void DeliverUserKey(UINT vk, bool down)
{
    if (!down && GetAsyncKeyState(int(vk)) >= 0)
        return;
    KeyInput(vk, down);
}

bool DisplayPresent()
{
    // SDL would otherwise start a console driver (KMS) on a machine without a desktop.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

// Xlib calls this once the server is gone; nothing can be drawn or cleaned up through
// it any more, and returning (or running exit handlers that touch the display) would loop.
int DisplayLost(void*)
{
    static const char kLine[] = "sdl host: the connection to the X server was lost; the program ends\n";
    const ssize_t written = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
    (void)written;
    _exit(1);
}

// SDL loads Xlib itself, so its handler setter is looked up in the copy already loaded.
void EndOnLostDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return;
    using Handler = int (*)(void*);
    using Setter = Handler (*)(Handler);
    if (auto set = reinterpret_cast<Setter>(dlsym(xlib, "XSetIOErrorHandler")))
        set(DisplayLost);
    dlclose(xlib);
}

// Xlib writes to the server's socket; once the server has gone that raises SIGPIPE, which
// would end the program silently before the lost-connection handler could say why.
void SurviveWritesToALostServer()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        signal(SIGPIPE, SIG_IGN);
}

bool Start()
{
    if (!DisplayPresent())
        return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SDL would minimise a full-screen window whenever the focus moves to another of our
    // windows (a dialog over it); the host does it when the focus leaves the program.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Window pixels are shown without OpenGL: a GLX context of SDL's made current on the
    // thread that also drives the hardware device's EGL context fails with BadAccess.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl host: SDL's video did not start: %s\n", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    EndOnLostDisplay();
    SurviveWritesToALostServer();
    KeepGoingOnProtocolErrors();
    g_wakeEvent = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    if (std::strcmp(driver, "x11") == 0) {
        // X's own events tell the user's keys from SDL's (see sdl_user_keys.h).
        static UserKeys s_userKeys(DeliverUserKey);
        g_userKeys = &s_userKeys;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    g_started = true;
    return true;
}

void Stop()
{
    if (!g_started)
        return;
    DestroyAllWindows();
    g_userKeys = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_started = false;
}

int ButtonIndex(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

void HandleKey(const SDL_KeyboardEvent& event)
{
    const UINT vk = VirtualKeyOf(event.keysym);
    const bool down = event.type == SDL_KEYDOWN;
    if (g_userKeys) {
        g_userKeys->SdlKey(vk, down);
        return;
    }
    if (!vk)
        return;
    // Elsewhere the compositor keeps the focus on the active window; a press of a key held
    // down that is not marked repeated is SDL's own.
    const bool held = GetAsyncKeyState(int(vk)) < 0;
    if (down && !event.repeat && held)
        return;
    KeyInput(vk, down);
}

void HandleSystemEvent(const SDL_SysWMmsg& message)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (!g_userKeys || message.subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = message.msg.x11.event;
    if (x.type == FocusIn || x.type == FocusOut) {
        g_sdlFocusHeld = true;
        g_sdlFocusDueTicks = SDL_GetTicks() + kSdlFocusHoldMs;
    }
    if (x.type == KeyPress || x.type == KeyRelease)
        g_userKeys->XKey(x.xkey.keycode, x.type == KeyPress, x.xkey.time);
    else
        g_userKeys->XOther();
#else
    (void)message;
#endif
}

void HandleText(const SDL_TextInputEvent& event)
{
    char characters[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    const int count = NonAsciiCharacters(event.text, characters, int(sizeof(characters)));
    for (int i = 0; i < count; ++i)
        CharInput(characters[i]);
}

void HandleEvent(const SDL_Event& event)
{
    POINT screen{};
    switch (event.type) {
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(event.key); break;
    case SDL_TEXTINPUT: HandleText(event.text); break;
    case SDL_MOUSEMOTION:
        if (ToScreen(event.motion.windowID, event.motion.x, event.motion.y, &screen)) {
            g_lastMouse = screen;
            MouseMoveInput(screen.x, screen.y);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (ButtonIndex(event.button.button) >= 0 &&
            ToScreen(event.button.windowID, event.button.x, event.button.y, &screen)) {
            g_lastMouse = screen;
            MouseButtonInput(ButtonIndex(event.button.button), event.type == SDL_MOUSEBUTTONDOWN, screen.x, screen.y);
        }
        break;
    case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        if (notches)
            MouseWheelInput(notches * WHEEL_DELTA, g_lastMouse.x, g_lastMouse.y);
        break;
    }
    case SDL_SYSWMEVENT:
        if (event.syswm.msg)
            HandleSystemEvent(*event.syswm.msg);
        break;
    default: break;  // SDL_QUIT too: closing is the windows' WM_CLOSE
    }
}

// True if there was any event (it may have become a message, or been a wake-up for one).
bool DrainEvents()
{
    bool any = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        any = true;
        HandleEvent(event);
    }
    if (g_userKeys)
        g_userKeys->Flush();
    return any;
}

// Milliseconds until SDL must be pumped again for a focus change it may be holding back
// (-1: none); `pumpedTicks` is when it was last pumped.
int HeldFocusDue(Uint32 pumpedTicks)
{
    if (!g_sdlFocusHeld)
        return -1;
    if (Sint32(g_sdlFocusDueTicks - pumpedTicks) <= 0) {
        g_sdlFocusHeld = false;  // that pump has passed the change on
        return -1;
    }
    const Sint32 left = Sint32(g_sdlFocusDueTicks - SDL_GetTicks());
    return left > 0 ? int(left) : 0;
}

int Earliest(int a, int b)
{
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

void PumpEventsImpl()
{
    // Before the events: the focus events already queued are older than the program's
    // activations since the last pass, which must win.
    SyncStackingAndFocus();
    DrainEvents();
    FinishQuietSizeMoves();
    FinishFocusLoss();
}

void WaitEventsImpl(int timeoutMs)
{
    SyncStackingAndFocus();
    // Events that came after the caller last looked at its queue may have become messages
    // here (a close request, the wake-up of a message posted from another thread): the
    // caller takes them before anyone sleeps, or they would wait for the next event.
    const Uint32 pumpedTicks = SDL_GetTicks();
    bool gaveMessages = DrainEvents();
    int due = ShowChangedWindows();
    due = Earliest(due, FinishQuietSizeMoves(&gaveMessages));
    due = Earliest(due, FinishFocusLoss(&gaveMessages));
    due = Earliest(due, HeldFocusDue(pumpedTicks));
    if (gaveMessages)
        return;
    const int wait = Earliest(timeoutMs, due);
    SDL_Event event;
    const int got = wait < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, wait);
    if (got)
        HandleEvent(event);
    DrainEvents();
    FinishQuietSizeMoves();
    FinishFocusLoss();
}

void RenderLoopIdleImpl() { ShowChangedWindows(); }

void WakeImpl()
{
    if (g_wakeEvent == Uint32(-1))
        return;
    SDL_Event event{};
    event.type = g_wakeEvent;
    SDL_PushEvent(&event);
}

int MessageBoxImpl(HWND owner, const char* text, const char* caption, UINT type)
{
    ShowChangedWindows();
    // Our own dialog, so that it takes the keyboard like our other windows (SDL's box has
    // its own X connection and gets no key without a window manager to focus it).
    if (const int answer = WindowLayerMessageBox(owner, text, caption, type))
        return answer;
    return ShowMessageBox(owner ? SdlWindowOf(owner) : nullptr, text, caption, type);
}

void SetCursorPosImpl(int x, int y) { SDL_WarpMouseGlobal(x, y); }

void ShowCursorImpl(bool visible)
{
    g_cursorVisible = visible;
    RefreshCursor();
}

void ClipCursorImpl(const RECT* rect)
{
    SDL_Window* active = SdlWindowOf(ActiveTopLevel());
    if (!rect || !active) {
        if (SDL_Window* grabbed = SDL_GetGrabbedWindow())
            SDL_SetWindowMouseRect(grabbed, nullptr);
        if (active)
            SDL_SetWindowMouseRect(active, nullptr);
        return;
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(active, &x, &y);
    const SDL_Rect area{rect->left - x, rect->top - y, rect->right - rect->left, rect->bottom - rect->top};
    SDL_SetWindowMouseRect(active, &area);
}

Backend MakeBackend()
{
    Backend backend{};
    backend.name = "sdl";
    backend.priority = 10;
    backend.start = Start;
    backend.stop = Stop;
    backend.displayCount = DisplayCount;
    backend.displayName = DisplayName;
    backend.desktopMode = DesktopMode;
    backend.displayModes = DisplayModes;
    backend.setDisplayMode = SetDisplayMode;
    backend.windowCreated = WindowCreated;
    backend.windowDestroyed = WindowDestroyed;
    backend.windowChanged = WindowChanged;
    backend.windowPixelsChanged = WindowPixelsChanged;
    backend.pumpEvents = PumpEventsImpl;
    backend.waitEvents = WaitEventsImpl;
    backend.renderLoopIdle = RenderLoopIdleImpl;
    backend.wake = WakeImpl;
    backend.framePresented = FramePresented;
    backend.messageBox = MessageBoxImpl;
    backend.setCursorPos = SetCursorPosImpl;
    backend.showCursor = ShowCursorImpl;
    backend.clipCursor = ClipCursorImpl;
    backend.windowActivated = WindowActivated;
    return backend;
}

const Backend kSdl = MakeBackend();
WIN32_HOST_BACKEND(kSdl);

}  // namespace

// In full screen the device draws its own cursor into the frame.
void RefreshCursor() { SDL_ShowCursor(g_cursorVisible && !AnyFullScreen() ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace win32::host::sdl
