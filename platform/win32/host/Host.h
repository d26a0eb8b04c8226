// The display host interface: one backend (headless, SDL ...) shows the window layer's
// top-level windows and feeds input back. A backend fills a Backend table and registers it
// with WIN32_HOST_BACKEND; the window layer picks one at first use (WIN32_HOST=name, or the
// first backend by priority whose start() succeeds). Nothing outside host/ knows which runs.
//
// The second half of this header is what the window layer offers backends: input that
// becomes window messages, and the window facts a backend needs to show windows.
#pragma once

#include <cstdint>

#include "windef.h"
#include "../platform_services.h"

namespace win32::host {

struct Backend {
    const char* name;  // "headless", "sdl"
    int priority;      // higher is tried first when WIN32_HOST is not set

    // Starts the backend; false when it cannot run here (no display ...).
    bool (*start)();
    void (*stop)();

    // Displays (see platform_services.h for the meaning).
    int (*displayCount)();
    bool (*displayName)(int display, char* name, size_t nameSize, char* description, size_t descriptionSize);
    bool (*desktopMode)(int display, DisplayMode* mode);
    int (*displayModes)(int display, DisplayMode* modes, int capacity);
    bool (*setDisplayMode)(int display, const DisplayMode* mode);

    // A top-level window was created, destroyed, moved/resized/shown/hidden/renamed, or its
    // pixels changed. Called on the window's thread; the window is valid during the call.
    void (*windowCreated)(HWND hwnd);
    void (*windowDestroyed)(HWND hwnd);
    void (*windowChanged)(HWND hwnd);
    void (*windowPixelsChanged)(HWND hwnd);

    // Turns pending host events into input (through the services below) without blocking.
    void (*pumpEvents)();
    // Blocks until host input may have arrived, Wake() was called, or timeoutMs passed
    // (negative: no timeout). Called by GetMessageA/WaitMessage with an empty queue.
    void (*waitEvents)(int timeoutMs);
    // A PeekMessageA with PM_REMOVE found nothing: one idle pass of a render loop.
    void (*renderLoopIdle)();
    // Ends a waitEvents from another thread (a message was posted across threads).
    void (*wake)();

    // A device presented a frame into hwnd (Direct3D's Present).
    void (*framePresented)(HWND hwnd);

    // Shows a modal message box and returns the button pressed (IDOK ...).
    int (*messageBox)(HWND owner, const char* text, const char* caption, UINT type);

    // Cursor: position in screen coordinates, visibility, confinement (NULL: none).
    void (*setCursorPos)(int x, int y);
    void (*showCursor)(bool visible);
    void (*clipCursor)(const RECT* rect);

    // Nanoseconds of the performance counter, or NULL for the real monotonic clock.
    int64_t (*clockNanoseconds)();

    // The program activated a top-level window (not called for the host's own RequestActivate).
    void (*windowActivated)(HWND hwnd);
};

// Registers a backend at load (used through WIN32_HOST_BACKEND in the backend's file).
void RegisterBackend(const Backend* backend);
// The running backend, started on first use.
const Backend& Current();

#define WIN32_HOST_BACKEND(table) \
    static const bool s_win32HostBackendRegistered_##table = (::win32::host::RegisterBackend(&(table)), true)

// ---- services of the window layer for backends ----------------------------------------
// Input goes to the focus window (keys, characters, the wheel; chosen as the program takes
// the message, so keys typed ahead follow a focus change) or to the window under the point
// or holding the capture (mouse), and updates the asynchronous key state at once.
void KeyInput(UINT virtualKey, bool down);
// The keyboard left the program: keys still down are released, as the program sees no
// more of them (Alt opens no menu by it).
void ReleaseHeldKeys();
void CharInput(char character);
void MouseMoveInput(int screenX, int screenY);
// button: 0 left, 1 right, 2 middle.
void MouseButtonInput(int button, bool down, int screenX, int screenY);
void MouseWheelInput(int delta, int screenX, int screenY);

// The first top-level window created that is neither a dialog (class "#32770") nor a
// message box, while it exists; NULL otherwise.
HWND MainWindow();
// The visible top-level window with this caption (the most recently created); NULL if none.
HWND FindTopLevelWindow(const char* caption);
// The active top-level window (a modal dialog while one runs), or NULL.
HWND ActiveTopLevel();
// Copies the whole window (non-client area included) as 0xAARRGGBB pixels; false if none.
bool CopyWindowPixels(HWND hwnd, uint32_t* pixels, int capacity, int* width, int* height);

// Window manager requests, as a user makes them on the frame of a window.
void PostCommand(HWND hwnd, UINT id);  // WM_COMMAND from a menu
void RequestClose(HWND hwnd);          // WM_CLOSE (the close box)
void RequestMinimize(HWND hwnd);
void RequestRestore(HWND hwnd);
void RequestActivate(HWND hwnd, bool active);
// An interactive move or resize: WM_ENTERSIZEMOVE, the new rectangle (clamped by
// WM_GETMINMAXINFO), WM_EXITSIZEMOVE. Begin/Update/End for a drag; Update may repeat.
void BeginSizeMove(HWND hwnd);
void UpdateSizeMove(HWND hwnd, const RECT& screenRect);
void EndSizeMove(HWND hwnd);

// A message box as a modal dialog of the window layer (MessageBoxA's buttons and answers);
// for hosts that show windows. 0 if the dialog could not be made.
int WindowLayerMessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace win32::host
