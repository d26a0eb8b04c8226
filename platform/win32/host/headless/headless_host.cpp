// The headless host: a virtual 1920 x 1080 x 32 desktop, message boxes on stderr, and the
// script, frame limit and fixed clock that drive programs in tests.
//
// Idle: a modal loop (GetMessageA) presents no frames, so frame-numbered events could never
// come due there. When GetMessageA finds nothing, the next script events are delivered at
// once (all events of the next frame number). With no events left, it waits for posted
// messages; after WIN32_HOST_IDLE_MS (default 10000) of real time with nothing at all it
// closes the active window, then after another such wait posts WM_QUIT, so an unattended
// run always ends.
//
// Stall: a render loop that goes on without presenting (a lost full-screen device, a
// minimised window) would hold frame-numbered events back for ever. After kStallMs of real
// time without a frame, the next events are delivered as in a modal loop, one frame number
// at a time, and stderr says so once; with none left, the idle limit above applies.
//
// Fixed clock: the clock (and the timers, which fall due by it) moves one step per frame; a
// GetMessageA waiting for a timer moves it on to the timer in whole steps instead of
// waiting for real time that would not move it. A timer that keeps a modal loop busy
// without frames counts as a stall.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../Host.h"
#include "host_script.h"
#include "png_writer.h"

namespace win32::host {
namespace {

constexpr DisplayMode kDesktop{1920, 1080, 60, 32};
constexpr int kStallMs = 1000;

using SteadyClock = std::chrono::steady_clock;

struct State {
    std::vector<DisplayMode> modes;
    DisplayMode current = kDesktop;
    std::vector<ScriptEvent> events;
    size_t nextEvent = 0;
    uint64_t frames = 0;
    uint64_t frameLimit = 0;
    bool fixedClock = false;
    int64_t fixedStepNs = 0;
    int64_t fixedNowNs = 0;
    bool presentedSinceIdle = false;
    bool stalling = false;
    bool stallReported = false;
    SteadyClock::time_point stallSince{};
    int idleLimitMs = 10000;
    int idleStrikes = 0;
    std::mutex wakeLock;
    std::condition_variable wakeSignal;
    bool woken = false;
};

State& S()
{
    static auto* s_state = new State;
    return *s_state;
}

void ReadEnvironment(State& s)
{
    if (const char* clock = std::getenv("WIN32_HOST_CLOCK"); clock && *clock) {
        char* end = nullptr;
        const char* prefix = "fixed:";
        const double ms = std::strncmp(clock, prefix, 6) == 0 ? std::strtod(clock + 6, &end) : -1.0;
        if (end && *end == '\0' && ms > 0.0 && ms <= 3600000.0) {
            s.fixedClock = true;
            s.fixedStepNs = int64_t(ms * 1e6 + 0.5);
        } else {
            std::fprintf(stderr, "headless host: WIN32_HOST_CLOCK=%.64s is not fixed:MS; using the real clock\n", clock);
        }
    }
    if (const char* frames = std::getenv("WIN32_HOST_FRAMES"); frames && *frames) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(frames, &end, 10);
        if (end && *end == '\0' && n > 0 && n <= 1000000000ull)
            s.frameLimit = n;
        else
            std::fprintf(stderr, "headless host: WIN32_HOST_FRAMES=%.64s is not a frame count; ignored\n", frames);
    }
    if (const char* idle = std::getenv("WIN32_HOST_IDLE_MS"); idle && *idle) {
        char* end = nullptr;
        const long n = std::strtol(idle, &end, 10);
        if (end && *end == '\0' && n > 0 && n <= 3600000)
            s.idleLimitMs = int(n);
    }
    if (const char* script = std::getenv("WIN32_HOST_SCRIPT"); script && *script) {
        std::vector<std::string> errors;
        s.events = LoadScript(script, &errors);
        for (const std::string& error : errors)
            std::fprintf(stderr, "headless host: %s\n", error.c_str());
    }
}

bool Start()
{
    State& s = S();
    for (uint32_t bits : {16u, 32u})
        for (const auto& size : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 720u}, {1280u, 1024u},
                                 {1920u, 1080u}})
            for (uint32_t rate : {60u, 75u})
                s.modes.push_back(DisplayMode{size.first, size.second, rate, bits});
    ReadEnvironment(s);
    return true;
}

int DisplayCountImpl() { return 1; }

bool DisplayNameImpl(int display, char* name, size_t nameSize, char* description, size_t descriptionSize)
{
    if (display != 0)
        return false;
    if (name && nameSize)
        std::snprintf(name, nameSize, "%s", "DISPLAY1");
    if (description && descriptionSize)
        std::snprintf(description, descriptionSize, "%s", "Headless virtual display");
    return true;
}

bool DesktopModeImpl(int display, DisplayMode* mode)
{
    if (display != 0 || !mode)
        return false;
    *mode = S().current;
    return true;
}

int DisplayModesImpl(int display, DisplayMode* modes, int capacity)
{
    if (display != 0)
        return -1;
    const std::vector<DisplayMode>& all = S().modes;
    for (int i = 0; i < capacity && size_t(i) < all.size(); ++i)
        modes[i] = all[size_t(i)];
    return int(all.size());
}

bool SetDisplayModeImpl(int display, const DisplayMode* mode)
{
    State& s = S();
    if (display != 0)
        return false;
    if (!mode) {
        s.current = kDesktop;
        return true;
    }
    for (const DisplayMode& known : s.modes) {
        if (known.width == mode->width && known.height == mode->height && known.bitsPerPixel == mode->bitsPerPixel &&
            (mode->refreshRate == 0 || known.refreshRate == mode->refreshRate)) {
            s.current = known;
            return true;
        }
    }
    return false;
}

HWND CaptureTarget(const ScriptEvent& event)
{
    return event.window.empty() ? MainWindow() : FindTopLevelWindow(event.window.c_str());
}

void Capture(const ScriptEvent& event)
{
    const HWND hwnd = CaptureTarget(event);
    int width = 0, height = 0;
    if (!hwnd || !CopyWindowPixels(hwnd, nullptr, 0, &width, &height)) {
        if (!hwnd || width <= 0 || height <= 0) {
            std::fprintf(stderr, "headless host: script line %d: no window %s%s%s to capture\n", event.line,
                         event.window.empty() ? "main" : "\"", event.window.c_str(), event.window.empty() ? "" : "\"");
            return;
        }
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    std::string error;
    if (!CopyWindowPixels(hwnd, pixels.data(), int(pixels.size()), &width, &height) ||
        !WritePng(event.file.c_str(), pixels.data(), width, height, &error))
        std::fprintf(stderr, "headless host: script line %d: capture to %s failed: %s\n", event.line,
                     event.file.c_str(), error.empty() ? "no pixels" : error.c_str());
}

void Run(const ScriptEvent& event)
{
    switch (event.action) {
    case ScriptAction::KeyDown: KeyInput(event.key, true); break;
    case ScriptAction::KeyUp: KeyInput(event.key, false); break;
    case ScriptAction::Key:
        KeyInput(event.key, true);
        KeyInput(event.key, false);
        break;
    case ScriptAction::Char: CharInput(char(event.key)); break;
    case ScriptAction::MouseMove: MouseMoveInput(event.x, event.y); break;
    case ScriptAction::MouseDown:
        MouseMoveInput(event.x, event.y);
        MouseButtonInput(event.button, true, event.x, event.y);
        break;
    case ScriptAction::MouseUp:
        MouseMoveInput(event.x, event.y);
        MouseButtonInput(event.button, false, event.x, event.y);
        break;
    case ScriptAction::Command:
        if (HWND main = MainWindow())
            PostCommand(main, event.command);
        else
            std::fprintf(stderr, "headless host: script line %d: no main window for the command\n", event.line);
        break;
    case ScriptAction::Capture: Capture(event); break;
    case ScriptAction::Close:
        if (HWND main = MainWindow())
            PostMessageA(main, WM_CLOSE, 0, 0);
        break;
    }
}

void RunDue(uint64_t frame)
{
    State& s = S();
    while (s.nextEvent < s.events.size() && s.events[s.nextEvent].frame <= frame)
        Run(s.events[s.nextEvent++]);
}

void PumpEventsImpl()
{
    // Events of frame 0 run as soon as the program has a main window.
    State& s = S();
    if (s.frames == 0 && s.nextEvent < s.events.size() && s.events[s.nextEvent].frame == 0 && MainWindow())
        RunDue(0);
}

void FramePresentedImpl(HWND)
{
    State& s = S();
    ++s.frames;
    if (s.fixedClock)
        s.fixedNowNs += s.fixedStepNs;
    s.presentedSinceIdle = true;
    s.stalling = false;
    s.idleStrikes = 0;
    RunDue(s.frames);
    if (s.frameLimit && s.frames == s.frameLimit)
        if (HWND main = MainWindow())
            PostMessageA(main, WM_CLOSE, 0, 0);
}

// The idle limit's two strikes: close the active window, then end the message loop.
void IdleStrike(State& s)
{
    if (s.idleStrikes++ == 0) {
        HWND target = ActiveTopLevel() ? ActiveTopLevel() : MainWindow();
        std::fprintf(stderr, "headless host: nothing happened for %d ms and the script has no events left; "
                             "closing the active window\n", s.idleLimitMs);
        if (target)
            PostMessageA(target, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(0);
    } else {
        std::fprintf(stderr, "headless host: still idle; ending the message loop\n");
        PostQuitMessage(0);
    }
}

void NoteStall(State& s)
{
    const SteadyClock::time_point now = SteadyClock::now();
    if (!s.stalling) {
        s.stalling = true;
        s.stallSince = now;
        return;
    }
    const auto stalledMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - s.stallSince).count();
    if (s.nextEvent < s.events.size()) {
        if (stalledMs < kStallMs)
            return;
        if (!s.stallReported)
            std::fprintf(stderr, "headless host: no frame presented for %d ms; the script goes on without frames\n",
                         kStallMs);
        s.stallReported = true;
        s.stallSince = now;
        RunDue(s.events[s.nextEvent].frame);
    } else if (stalledMs >= s.idleLimitMs) {
        s.stallSince = now;
        IdleStrike(s);
    }
}

void RenderLoopIdleImpl()
{
    // A render-loop pass that presented nothing still moves the fixed clock on, so a loop
    // that skips a frame with an unchanged clock cannot spin forever.
    State& s = S();
    if (!s.presentedSinceIdle) {
        if (s.fixedClock)
            s.fixedNowNs += s.fixedStepNs;
        NoteStall(s);
    }
    s.presentedSinceIdle = false;
}

void WaitEventsImpl(int timeoutMs)
{
    State& s = S();
    if (s.nextEvent < s.events.size()) {
        RunDue(s.events[s.nextEvent].frame);
        return;
    }
    if (s.fixedClock && timeoutMs >= 0) {
        // Waiting for a timer: only frames move the fixed clock, so the wait moves it on to
        // the timer in whole steps, as if that time had passed.
        const int64_t steps = (int64_t(timeoutMs) * 1000000 + s.fixedStepNs - 1) / s.fixedStepNs;
        s.fixedNowNs += std::max<int64_t>(steps, 1) * s.fixedStepNs;
        NoteStall(s);
        return;
    }
    const int waitMs = timeoutMs >= 0 ? std::min(timeoutMs, s.idleLimitMs) : s.idleLimitMs;
    std::unique_lock<std::mutex> hold(s.wakeLock);
    const bool woken = s.wakeSignal.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return s.woken; });
    s.woken = false;
    hold.unlock();
    if (woken || (timeoutMs >= 0 && timeoutMs <= s.idleLimitMs)) {
        s.idleStrikes = 0;
        return;
    }
    IdleStrike(s);
}

void WakeImpl()
{
    State& s = S();
    {
        std::lock_guard<std::mutex> hold(s.wakeLock);
        s.woken = true;
    }
    s.wakeSignal.notify_all();
}

const char* DefaultButtonName(UINT type, int* button)
{
    static const int kButtons[6][3] = {{IDOK, IDOK, IDOK},          {IDOK, IDCANCEL, IDCANCEL},
                                       {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                       {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
    static const char* kNames[10] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No", "Close", "Help"};
    const UINT kind = (type & MB_TYPEMASK) <= 5 ? (type & MB_TYPEMASK) : 0;
    const UINT which = std::min<UINT>((type & MB_DEFMASK) >> 8, 2);
    *button = kButtons[kind][which];
    return kNames[*button];
}

int MessageBoxImpl(HWND, const char* text, const char* caption, UINT type)
{
    int button = IDOK;
    const char* name = DefaultButtonName(type, &button);
    const UINT icon = type & MB_ICONMASK;
    const char* kind = icon == MB_ICONERROR ? "error" : icon == MB_ICONWARNING ? "warning"
                       : icon == MB_ICONINFORMATION ? "information" : icon == MB_ICONQUESTION ? "question" : "message";
    std::fprintf(stderr, "[message box, %s] %s\n%s\n[answered: %s]\n", kind, caption, text, name);
    return button;
}

int64_t ClockImpl()
{
    State& s = S();
    if (s.fixedClock)
        return s.fixedNowNs;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

Backend MakeBackend()
{
    Backend backend{};
    backend.name = "headless";
    backend.priority = 0;
    backend.start = Start;
    backend.displayCount = DisplayCountImpl;
    backend.displayName = DisplayNameImpl;
    backend.desktopMode = DesktopModeImpl;
    backend.displayModes = DisplayModesImpl;
    backend.setDisplayMode = SetDisplayModeImpl;
    backend.pumpEvents = PumpEventsImpl;
    backend.waitEvents = WaitEventsImpl;
    backend.renderLoopIdle = RenderLoopIdleImpl;
    backend.wake = WakeImpl;
    backend.framePresented = FramePresentedImpl;
    backend.messageBox = MessageBoxImpl;
    backend.clockNanoseconds = ClockImpl;
    return backend;
}

const Backend kHeadless = MakeBackend();
WIN32_HOST_BACKEND(kHeadless);

}  // namespace
}  // namespace win32::host
