// Services that libwin32 gives the other platform libraries (the Direct3D runtime, the
// GDI, the framework): displays, window pixel buffers and the presented-frame hook.
// Not part of the Win32 API; system code (viewer/, Source/) never includes this header.
//
// Every top-level window owns one pixel buffer (X8R8G8B8, top-down) that holds its
// non-client area, its client area and its child windows. Hosts show these buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "windef.h"

namespace win32 {

struct DisplayMode {
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate;   // Hz
    uint32_t bitsPerPixel;  // 16 or 32
};

// Displays of the running host (the headless virtual desktop, or SDL's displays).
int DisplayCount();
// Short name and description of a display; false for a bad index.
bool GetDisplayName(int display, char* name, size_t nameSize, char* description, size_t descriptionSize);
bool GetDesktopMode(int display, DisplayMode* mode);
// Fills up to `capacity` modes and returns how many the display has (or -1 for a bad index).
int GetDisplayModes(int display, DisplayMode* modes, int capacity);
// Switches a display to `mode` for full-screen use; null restores the desktop mode.
bool SetDisplayMode(int display, const DisplayMode* mode);

struct PixelTarget {
    uint32_t* pixels;  // top-left pixel of the top-level window's buffer
    int width;         // buffer size in pixels
    int height;
    int pitch;         // pixels per row
};

// The buffer that holds `hwnd` and the rectangle, in buffer pixels, of its client area
// (clientArea true) or of the whole window. The rectangle may extend past the buffer;
// writers clip to it. False for an invalid, hidden or zero-sized window.
bool GetWindowPixels(HWND hwnd, bool clientArea, PixelTarget* target, RECT* area);
// The window's buffer changed outside WM_PAINT; the host shows it again.
void InvalidateWindowPixels(HWND hwnd);

// A device whose last frame is still being drawn, or copied into its window, registers
// how to finish it; anything that reads or writes window pixels (GetWindowPixels, a host
// showing or capturing a window, a window's buffer resized or freed) calls
// SettlePendingPixels first. One device at a time: registering settles the previous
// one's, and a null `settle` clears `context`'s registration.
void SetPendingPixels(void (*settle)(void* context), void* context);
void SettlePendingPixels();

// A device presented a frame into `hwnd` (its Present; the copy may still be pending, see
// SetPendingPixels). Counts the frame for the host script and WIN32_HOST_FRAMES, and
// advances a fixed clock.
void FramePresented(HWND hwnd);

// State a Direct3D device needs for lost/full-screen behaviour.
bool IsWindowMinimizedOrHidden(HWND hwnd);
bool IsWindowForeground(HWND hwnd);  // a window of its thread is the active one

// ---- window DCs (implemented by the GDI) ------------------------------------------------
// A DC that draws into the pixel buffer of `hwnd` (GetWindowPixels): origin at the top-left
// of its client area (clientArea true) or of the whole window, clipped to that area and to
// the buffer. The buffer is looked up again at every drawing call, so a resized window
// keeps working; while the window has no buffer (hidden), drawing goes nowhere. A NULL
// hwnd gives a screen DC: desktop-sized, drawing goes nowhere. The caller checks that
// hwnd is a window. The DC does not invalidate the window; EndPaint/ReleaseDC do.
HDC CreateWindowDC(HWND hwnd, bool clientArea);
// Frees a DC made by CreateWindowDC; false (and nothing done) for any other handle.
bool DestroyWindowDC(HDC hdc);
// The window of a DC made by CreateWindowDC; NULL for the screen DC and other DCs.
HWND WindowOfDC(HDC hdc);
// Narrows a window DC's clipping to `rect` in DC coordinates (BeginPaint's update area).
bool RestrictWindowDC(HDC hdc, const RECT* rect);

}  // namespace win32

// ---- system window classes (implemented by the controls) ------------------------------------
// Registers the dialog class ("#32770", WC_DIALOG) and the standard control classes
// "STATIC", "BUTTON", "EDIT", "COMBOBOX" (with its drop-down list "ComboLBox") and
// "msctls_trackbar32" as global classes any module may create. The window layer calls it
// once before it looks up a class for the first time; it is idempotent, and the controls
// call it again from the dialog functions and InitCommonControls.
namespace win32 {
void RegisterSystemClasses();
}  // namespace win32
