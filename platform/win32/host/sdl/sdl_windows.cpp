// One SDL window per shown top-level window. A window with a caption shows its menu bar
// and client area, and the desktop's window manager draws the frame and caption around
// them; a window without one (popups, full-screen windows) shows all its pixels, borderless.
// Win32 screen coordinates are the desktop's: the shown area sits where the win32 rectangle
// says, and the window manager's moves and resizes move the win32 rectangle.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../../platform_services.h"
#include "../../window.h"
#include "../../window_icon.h"
#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

// A window that presents frames is shown by its Present; painting between frames (the
// erase before a frame) waits this long so that it never reaches the screen by itself.
constexpr Uint32 kFrameHoldMs = 250;
// The window manager tells no end of a drag: it ends when geometry events stop this long.
constexpr Uint32 kSizeMoveQuietMs = 300;
// Geometry we asked SDL for comes back as events; those are not the user's.
constexpr Uint32 kEchoMs = 2000;

struct Geometry {
    int x, y, width, height;
    bool operator==(const Geometry&) const = default;
};

struct Echo {
    Geometry geometry;
    Uint32 ticks;
};

struct Mirror {
    HWND hwnd = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Uint32 id = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    bool shown = false;
    bool decorated = false;
    bool resizable = false;
    bool fullScreen = false;
    bool dirty = true;
    bool presentsFrames = false;
    Uint32 lastFrameTicks = 0;
    bool sizeMoving = false;
    Uint32 lastSizeMoveTicks = 0;
    std::string title;
    HICON icon = nullptr;  // what the SDL window was last given
    std::deque<Echo> echoes;

    ~Mirror()
    {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
};

std::vector<std::unique_ptr<Mirror>> g_mirrors;
// What the X level last heard from us: the stacking of our shown windows (topmost
// first) and the window given the keyboard.
std::vector<HWND> g_stacked;
HWND g_focused = nullptr;

// A window of ours lost the X focus and none has gained it yet (see FinishFocusLoss).
constexpr Uint32 kFocusLossGraceMs = 150;
HWND g_focusLoss = nullptr;
Uint32 g_focusLossTicks = 0;

// SDL and the window manager restack windows of their own accord (showing, full screen,
// raising on focus): the next sync raises ours again in the window layer's order.
void StackingMayHaveChanged() { g_stacked.clear(); }

Mirror* MirrorOf(HWND hwnd)
{
    for (auto& mirror : g_mirrors)
        if (mirror->hwnd == hwnd)
            return mirror.get();
    return nullptr;
}

Mirror* MirrorOfId(Uint32 id)
{
    for (auto& mirror : g_mirrors)
        if (mirror->window && mirror->id == id)
            return mirror.get();
    return nullptr;
}

bool HasCaption(const Window* window) { return (window->style & WS_CAPTION) == WS_CAPTION; }

// Drop-down lists and popup menus: captionless topmost popups that open without activation.
bool IsFloatingPopup(const Window* window)
{
    return (window->style & WS_POPUP) && !HasCaption(window) && (window->exStyle & WS_EX_TOPMOST);
}

// The part of the window's buffer the SDL window shows, in window coordinates.
RECT ShownArea(const Window* window)
{
    if (!HasCaption(window))
        return RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    const int top = HasMenuBar(window) ? MenuBarRect(window).top : window->client.top;
    return RECT{window->client.left, top, window->client.right, window->client.bottom};
}

Geometry WantedGeometry(const Window* window)
{
    const RECT area = ShownArea(window);
    return Geometry{window->rect.left + area.left, window->rect.top + area.top, area.right - area.left,
                    area.bottom - area.top};
}

Geometry CurrentGeometry(const Mirror& mirror)
{
    Geometry geometry{};
    SDL_GetWindowPosition(mirror.window, &geometry.x, &geometry.y);
    SDL_GetWindowSize(mirror.window, &geometry.width, &geometry.height);
    return geometry;
}

void ForgetOldEchoes(Mirror& mirror, Uint32 now)
{
    while (!mirror.echoes.empty() && now - mirror.echoes.front().ticks > kEchoMs)
        mirror.echoes.pop_front();
}

void Request(Mirror& mirror, const Geometry& wanted)
{
    const Geometry current = CurrentGeometry(mirror);
    if (current == wanted)
        return;
    const Uint32 now = SDL_GetTicks();
    ForgetOldEchoes(mirror, now);
    mirror.echoes.push_back(Echo{wanted, now});
    if (mirror.echoes.size() > 16)
        mirror.echoes.pop_front();
    if (current.width != wanted.width || current.height != wanted.height)
        SDL_SetWindowSize(mirror.window, wanted.width, wanted.height);
    if (current.x != wanted.x || current.y != wanted.y)
        SDL_SetWindowPosition(mirror.window, wanted.x, wanted.y);
}

// The smallest shown area the window manager may make: the tracking size less the frame.
void ApplyMinimumSize(Mirror& mirror, Window* window)
{
    MINMAXINFO info = DefaultMinMaxInfo(window);
    const HWND hwnd = window->handle;
    Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if ((window = FindWindowRecord(hwnd)) == nullptr)
        return;
    const RECT area = ShownArea(window);
    const int frameWidth = (window->rect.right - window->rect.left) - (area.right - area.left);
    const int frameHeight = (window->rect.bottom - window->rect.top) - (area.bottom - area.top);
    SDL_SetWindowMinimumSize(mirror.window, std::max(1, int(info.ptMinTrackSize.x) - frameWidth),
                             std::max(1, int(info.ptMinTrackSize.y) - frameHeight));
}

bool CreateSdlWindow(Mirror& mirror, Window* window, const Geometry& at)
{
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!mirror.decorated)
        flags |= SDL_WINDOW_BORDERLESS;
    if (window->exStyle & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (std::strcmp(window->cls->name.c_str(), kMenuClass) == 0)
        flags |= SDL_WINDOW_POPUP_MENU;
    mirror.window = SDL_CreateWindow(window->text.c_str(), at.x, at.y, at.width, at.height, flags);
    if (!mirror.window) {
        SDL_Log("sdl host: no window for \"%s\": %s", window->text.c_str(), SDL_GetError());
        return false;
    }
    mirror.id = SDL_GetWindowID(mirror.window);
    mirror.title = window->text;
    mirror.renderer = SDL_CreateRenderer(mirror.window, -1, 0);
    if (!mirror.renderer)
        mirror.renderer = SDL_CreateRenderer(mirror.window, -1, SDL_RENDERER_SOFTWARE);
    if (!mirror.renderer) {
        SDL_Log("sdl host: no renderer for \"%s\": %s", window->text.c_str(), SDL_GetError());
        SDL_DestroyWindow(mirror.window);
        mirror.window = nullptr;
        return false;
    }
    return true;
}

void UpdateFrameStyle(Mirror& mirror, Window* window)
{
    const bool decorated = HasCaption(window);
    const bool resizable = decorated && (window->style & WS_THICKFRAME);
    if (mirror.window && decorated != mirror.decorated)
        SDL_SetWindowBordered(mirror.window, decorated ? SDL_TRUE : SDL_FALSE);
    if (mirror.window && resizable != mirror.resizable)
        SDL_SetWindowResizable(mirror.window, resizable ? SDL_TRUE : SDL_FALSE);
    const bool changed = !mirror.window || resizable != mirror.resizable;
    mirror.decorated = decorated;
    mirror.resizable = resizable;
    if (changed && mirror.window && resizable)
        ApplyMinimumSize(mirror, window);
}

// Before a window of ours that may hold the X focus goes away: X would leave the focus
// nowhere, and keys typed until the next sync would be lost, so the active window takes it.
void HandFocusOnFrom(const Mirror& leaving)
{
    const HWND active = ActiveTopLevel();
    Mirror* target = nullptr;
    for (auto& mirror : g_mirrors)
        if (mirror->hwnd == active && mirror.get() != &leaving && mirror->window && mirror->shown)
            target = mirror.get();
    if (!target)
        return;
    GiveKeyboardFocus(target->window);
    g_focused = active;
}

void Hide(Mirror& mirror, bool minimized)
{
    if (!mirror.window || !mirror.shown)
        return;
    HandFocusOnFrom(mirror);
    if (minimized)
        SDL_MinimizeWindow(mirror.window);
    else
        SDL_HideWindow(mirror.window);
    mirror.shown = false;
}

void Sync(Mirror& mirror)
{
    Window* window = FindWindowRecord(mirror.hwnd);
    if (!window || window->destroying)
        return;
    const bool minimized = (window->style & WS_VISIBLE) && (window->style & WS_MINIMIZE);
    const Geometry wanted = WantedGeometry(window);
    if (!IsVisibleOnScreen(window) || minimized || wanted.width <= 0 || wanted.height <= 0) {
        Hide(mirror, minimized);
        return;
    }
    if (!mirror.window) {
        mirror.decorated = HasCaption(window);
        if (!CreateSdlWindow(mirror, window, wanted))
            return;
    }
    UpdateFrameStyle(mirror, window);
    if ((window = FindWindowRecord(mirror.hwnd)) == nullptr)
        return;
    if (!mirror.fullScreen)
        Request(mirror, WantedGeometry(window));
    if (window->text != mirror.title) {
        mirror.title = window->text;
        SDL_SetWindowTitle(mirror.window, mirror.title.c_str());
    }
    // Menus and drop-down lists appear in no task list: they need no icon.
    if (const HICON icon = IsFloatingPopup(window) ? nullptr : DesktopIcon(window);
        icon && icon != mirror.icon && SetWindowIconFrom(mirror.window, icon))
        mirror.icon = icon;
    if (!mirror.shown) {
        if (SDL_GetWindowFlags(mirror.window) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(mirror.window);
        SDL_ShowWindow(mirror.window);
        mirror.shown = true;
        mirror.dirty = true;
        StackingMayHaveChanged();
        // Showing (and raising) may move the X focus: the next sync gives it to the active window.
        g_focused = nullptr;
        if (ActiveTopLevel() == mirror.hwnd)
            SDL_RaiseWindow(mirror.window);
    }
}

bool EnsureTexture(Mirror& mirror, int width, int height)
{
    if (mirror.texture && mirror.textureWidth == width && mirror.textureHeight == height)
        return true;
    if (mirror.texture)
        SDL_DestroyTexture(mirror.texture);
    mirror.texture = SDL_CreateTexture(mirror.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                                       height);
    mirror.textureWidth = mirror.texture ? width : 0;
    mirror.textureHeight = mirror.texture ? height : 0;
    return mirror.texture != nullptr;
}

void Present(Mirror& mirror)
{
    SettlePendingPixels();
    Window* window = FindWindowRecord(mirror.hwnd);
    mirror.dirty = false;
    if (!window || !mirror.shown || !mirror.renderer || window->pixels.empty())
        return;
    RECT area = ShownArea(window);
    area.left = std::clamp<LONG>(area.left, 0, window->bufferWidth);
    area.right = std::clamp<LONG>(area.right, area.left, window->bufferWidth);
    area.top = std::clamp<LONG>(area.top, 0, window->bufferHeight);
    area.bottom = std::clamp<LONG>(area.bottom, area.top, window->bufferHeight);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || !EnsureTexture(mirror, width, height))
        return;
    const uint32_t* first = window->pixels.data() + size_t(area.top) * size_t(window->bufferWidth) + size_t(area.left);
    SDL_UpdateTexture(mirror.texture, nullptr, first, window->bufferWidth * int(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(mirror.renderer, 0, 0, 0, 255);
    SDL_RenderClear(mirror.renderer);
    // One to one at the top-left: while the window manager resizes, the buffer catches up.
    const SDL_Rect target{0, 0, width, height};
    SDL_RenderCopy(mirror.renderer, mirror.texture, nullptr, mirror.fullScreen ? nullptr : &target);
    SDL_RenderPresent(mirror.renderer);
}

// Our own request coming back, or the window manager's answer to it: not the user's.
bool IsEcho(Mirror& mirror, const Geometry& seen)
{
    ForgetOldEchoes(mirror, SDL_GetTicks());
    auto it = std::find_if(mirror.echoes.begin(), mirror.echoes.end(),
                           [&](const Echo& echo) { return echo.geometry == seen; });
    if (it == mirror.echoes.end())
        return false;
    mirror.echoes.erase(mirror.echoes.begin(), it + 1);
    return true;
}

void GeometryChanged(Mirror& mirror)
{
    Window* window = FindWindowRecord(mirror.hwnd);
    if (!window || mirror.fullScreen || !mirror.shown || (window->style & WS_MINIMIZE))
        return;
    const Geometry seen = CurrentGeometry(mirror);
    const Geometry wanted = WantedGeometry(window);
    if (seen == wanted || IsEcho(mirror, seen))
        return;
    const HWND hwnd = mirror.hwnd;
    if (!mirror.sizeMoving) {
        mirror.sizeMoving = true;
        BeginSizeMove(hwnd);
        if ((window = FindWindowRecord(hwnd)) == nullptr)
            return;
    }
    mirror.lastSizeMoveTicks = SDL_GetTicks();
    const RECT area = ShownArea(window);
    const int frameWidth = (window->rect.right - window->rect.left) - (area.right - area.left);
    const int frameHeight = (window->rect.bottom - window->rect.top) - (area.bottom - area.top);
    const LONG left = seen.x - area.left;
    const LONG top = seen.y - area.top;
    UpdateSizeMove(hwnd, RECT{left, top, left + seen.width + frameWidth, top + seen.height + frameHeight});
}

// A shown window without a caption that covers the full-screen mode's screen.
bool Covers(const Mirror& mirror, const Window* window, const SDL_DisplayMode* mode)
{
    return mode && window && mirror.window && mirror.shown && !HasCaption(window) && window->rect.left == 0 &&
           window->rect.top == 0 && window->rect.right == mode->w && window->rect.bottom == mode->h;
}

bool WantsFullScreen(const Mirror& mirror) { return Covers(mirror, FindWindowRecord(mirror.hwnd), FullScreenMode()); }

void EnterOrLeaveFullScreen(Mirror& mirror, const SDL_DisplayMode* mode)
{
    Window* window = FindWindowRecord(mirror.hwnd);
    if (!window || !mirror.window)
        return;
    const bool covers = Covers(mirror, window, mode);
    if (covers != mirror.fullScreen)
        StackingMayHaveChanged();
    if (covers && !mirror.fullScreen) {
        SDL_SetWindowDisplayMode(mirror.window, mode);
        // A mode the display cannot take still gets a desktop-sized window, scaled.
        if (SDL_SetWindowFullscreen(mirror.window, SDL_WINDOW_FULLSCREEN) != 0)
            SDL_SetWindowFullscreen(mirror.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_RenderSetLogicalSize(mirror.renderer, mode->w, mode->h);
        mirror.fullScreen = true;
        mirror.dirty = true;
    } else if (!covers && mirror.fullScreen) {
        SDL_SetWindowFullscreen(mirror.window, 0);
        SDL_RenderSetLogicalSize(mirror.renderer, 0, 0);
        mirror.fullScreen = false;
        mirror.dirty = true;
        Request(mirror, WantedGeometry(window));
    }
}

}  // namespace

void WindowCreated(HWND hwnd)
{
    if (MirrorOf(hwnd))
        return;
    auto mirror = std::make_unique<Mirror>();
    mirror->hwnd = hwnd;
    g_mirrors.push_back(std::move(mirror));
    WindowChanged(hwnd);
}

void WindowDestroyed(HWND hwnd)
{
    if (Mirror* mirror = MirrorOf(hwnd); mirror && mirror->window && mirror->shown)
        HandFocusOnFrom(*mirror);
    const bool wasFullScreen = MirrorOf(hwnd) && MirrorOf(hwnd)->fullScreen;
    g_mirrors.erase(std::remove_if(g_mirrors.begin(), g_mirrors.end(), [&](const auto& m) { return m->hwnd == hwnd; }),
                    g_mirrors.end());
    if (wasFullScreen)
        ApplyFullScreen();
}

void WindowChanged(HWND hwnd)
{
    Mirror* mirror = MirrorOf(hwnd);
    if (!mirror)
        return;
    Sync(*mirror);
    if ((mirror = MirrorOf(hwnd)) != nullptr && mirror->fullScreen != WantsFullScreen(*mirror)) {
        EnterOrLeaveFullScreen(*mirror, FullScreenMode());
        RefreshCursor();
    }
}

void WindowPixelsChanged(HWND hwnd)
{
    if (Mirror* mirror = MirrorOf(hwnd))
        mirror->dirty = true;
}

void FramePresented(HWND hwnd)
{
    SettlePendingPixels();  // a shown window shows each frame as it is presented
    Window* top = TopLevelOf(FindWindowRecord(hwnd));
    Mirror* mirror = top ? MirrorOf(top->handle) : nullptr;
    if (!mirror)
        return;
    mirror->presentsFrames = true;
    mirror->lastFrameTicks = SDL_GetTicks();
    if (mirror->dirty)
        Present(*mirror);
}

void DestroyAllWindows() { g_mirrors.clear(); }

// The window layer's z-order and activation, carried to the X level when they change:
// an owner coming forward (the main window after full screen) keeps its owned windows in
// front, and the window we activate gets the keyboard also without a window manager.
void SyncStackingAndFocus()
{
    // Topmost windows (drop-down lists, menus) above the others, each in z-order, as the
    // window layer's hit testing sees them.
    std::vector<HWND> stacking;
    for (bool topmost : {true, false})
        for (Window* window : TopLevelWindows())
            if (Mirror* mirror = MirrorOf(window->handle);
                mirror && mirror->window && mirror->shown && bool(window->exStyle & WS_EX_TOPMOST) == topmost)
                stacking.push_back(window->handle);
    if (stacking != g_stacked) {
        g_stacked = stacking;
        std::vector<SDL_Window*> bottomToTop;
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            bottomToTop.push_back(MirrorOf(*it)->window);
        RaiseWithoutFocus(bottomToTop);
    }
    const HWND active = ActiveTopLevel();
    if (!active)
        g_focused = nullptr;  // another program has the keyboard; coming back is a change
    else if (active != g_focused) {
        Mirror* mirror = MirrorOf(active);
        if (!mirror || !mirror->window || !mirror->shown)
            return;  // tried again once it shows
        g_focused = active;
        GiveKeyboardFocus(mirror->window);
    }
}

void WindowActivated(HWND) { SyncStackingAndFocus(); }

int ShowChangedWindows()
{
    SyncStackingAndFocus();
    const Uint32 now = SDL_GetTicks();
    int next = -1;
    for (size_t i = 0; i < g_mirrors.size(); ++i) {
        Mirror& mirror = *g_mirrors[i];
        if (!mirror.dirty || !mirror.shown)
            continue;
        const Uint32 since = now - mirror.lastFrameTicks;
        if (mirror.presentsFrames && since < kFrameHoldMs) {
            const int wait = int(kFrameHoldMs - since);
            next = next < 0 ? wait : std::min(next, wait);
            continue;
        }
        Present(mirror);
    }
    return next;
}

void HandleWindowEvent(const SDL_WindowEvent& event)
{
    Mirror* mirror = MirrorOfId(event.windowID);
    if (!mirror)
        return;
    const HWND hwnd = mirror->hwnd;
    Window* window = FindWindowRecord(hwnd);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: RequestClose(hwnd); break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: GeometryChanged(*mirror); break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (mirror->shown && !(window->style & WS_MINIMIZE))
            RequestMinimize(hwnd);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        if (window->style & WS_MINIMIZE)
            RequestRestore(hwnd);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        g_focusLoss = nullptr;
        StackingMayHaveChanged();
        if (IsFloatingPopup(window)) {
            // A drop-down list or menu that SDL focused as it showed (it does without a window
            // manager): it never becomes active; the keyboard goes back to the active window.
            g_focused = nullptr;
            break;
        }
        if (window->style & WS_DISABLED) {
            // The owner of a modal dialog: the dialog comes forward, as on the home platform.
            if (Mirror* active = MirrorOf(ActiveTopLevel()); active && active != mirror && active->window)
                SDL_RaiseWindow(active->window);
        } else {
            RequestActivate(hwnd, true);
        }
        // The X server moved the focus itself: only the program's own activations are
        // passed on, or a late focus event and our answer to it would chase each other.
        g_focused = ActiveTopLevel();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Held back a moment: when the focus only moves to another window of ours (a
        // drop-down list that SDL focuses as it shows), the program must not see a deactivation.
        g_focusLoss = hwnd;
        g_focusLossTicks = SDL_GetTicks();
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        mirror->dirty = true;
        // Frames of a device come soon enough; anything else is shown again now.
        if (!mirror->presentsFrames || SDL_GetTicks() - mirror->lastFrameTicks >= kFrameHoldMs)
            Present(*mirror);
        break;
    default: break;
    }
}

int FinishFocusLoss(bool* deactivated)
{
    if (!g_focusLoss)
        return -1;
    const Uint32 since = SDL_GetTicks() - g_focusLossTicks;
    if (since < kFocusLossGraceMs)
        return int(kFocusLossGraceMs - since);
    const HWND lost = g_focusLoss;
    g_focusLoss = nullptr;
    if (deactivated)
        *deactivated = true;
    ReleaseHeldKeys();
    RequestActivate(lost, false);  // another program has the keyboard now
    // A full-screen program that loses the foreground gives the screen back by minimising.
    std::vector<HWND> fullScreen;
    for (const auto& mirror : g_mirrors)
        if (mirror->fullScreen)
            fullScreen.push_back(mirror->hwnd);
    for (HWND hwnd : fullScreen)
        RequestMinimize(hwnd);
    return -1;
}

int FinishQuietSizeMoves(bool* ended)
{
    const Uint32 now = SDL_GetTicks();
    int next = -1;
    for (size_t i = 0; i < g_mirrors.size(); ++i) {
        Mirror& mirror = *g_mirrors[i];
        if (!mirror.sizeMoving)
            continue;
        const Uint32 since = now - mirror.lastSizeMoveTicks;
        if (since < kSizeMoveQuietMs) {
            const int wait = int(kSizeMoveQuietMs - since);
            next = next < 0 ? wait : std::min(next, wait);
            continue;
        }
        mirror.sizeMoving = false;
        if (ended)
            *ended = true;
        const HWND hwnd = mirror.hwnd;
        EndSizeMove(hwnd);  // may destroy windows: the loop index is checked again
    }
    return next;
}

bool ToScreen(Uint32 windowId, int x, int y, POINT* screen)
{
    Mirror* mirror = MirrorOfId(windowId);
    Window* window = mirror ? FindWindowRecord(mirror->hwnd) : nullptr;
    if (!window)
        return false;
    const RECT area = ShownArea(window);
    *screen = POINT{window->rect.left + area.left + x, window->rect.top + area.top + y};
    return true;
}

SDL_Window* SdlWindowOf(HWND hwnd)
{
    Window* top = TopLevelOf(FindWindowRecord(hwnd));
    Mirror* mirror = top ? MirrorOf(top->handle) : nullptr;
    return mirror ? mirror->window : nullptr;
}

bool AnyFullScreen()
{
    return std::any_of(g_mirrors.begin(), g_mirrors.end(), [](const auto& m) { return m->fullScreen; });
}

void ApplyFullScreen()
{
    const SDL_DisplayMode* mode = FullScreenMode();
    for (size_t i = 0; i < g_mirrors.size(); ++i)
        EnterOrLeaveFullScreen(*g_mirrors[i], mode);
    RefreshCursor();
}

}  // namespace win32::host::sdl
