// Internals of the SDL host, shared by its files. Everything here runs on the GUI thread
// (the thread that started SDL's video) except WakeHost.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>
#include <windows.h>

#include "../Host.h"

namespace win32::host::sdl {

// Windows virtual-key code of an SDL key, or 0 for keys we do not map.
UINT VirtualKeyOf(const SDL_Keysym& key);
// Characters of SDL text input that TranslateMessage cannot make from the key events
// (non-ASCII, as Latin-1; '?' outside it). Returns how many were written.
int NonAsciiCharacters(const char* utf8, char* out, int capacity);

// Message box through SDL; modal over its owner's SDL window when there is one.
int ShowMessageBox(SDL_Window* owner, const char* text, const char* caption, UINT type);

// Displays: SDL's modes as the adapter's, the full-screen mode in force.
int DisplayCount();
bool DisplayName(int display, char* name, size_t nameSize, char* description, size_t descriptionSize);
bool DesktopMode(int display, DisplayMode* mode);
int DisplayModes(int display, DisplayMode* modes, int capacity);
bool SetDisplayMode(int display, const DisplayMode* mode);
// The full-screen mode set through SetDisplayMode, or null while the desktop mode is in force.
const SDL_DisplayMode* FullScreenMode();

// Window mirrors: one SDL window per shown top-level window.
void WindowCreated(HWND hwnd);
void WindowDestroyed(HWND hwnd);
void WindowChanged(HWND hwnd);
void WindowPixelsChanged(HWND hwnd);
void FramePresented(HWND hwnd);
void DestroyAllWindows();
// Carries the window layer's z-order and activation to the X level when they changed.
void SyncStackingAndFocus();
// The program activated a window: the X focus follows at once, before keys typed after it.
void WindowActivated(HWND hwnd);
// Uploads and shows the changed windows that are due; returns the milliseconds until a
// held-back window becomes due (-1 if none).
int ShowChangedWindows();
// Translates one SDL window event; true if it belonged to one of our windows.
void HandleWindowEvent(const SDL_WindowEvent& event);
// Ends an interactive move or resize once the window manager has been quiet long enough;
// returns the milliseconds until that check is due (-1 if none is under way). `ended`, when
// given, is set if one ended (the program was sent messages).
int FinishQuietSizeMoves(bool* ended = nullptr);
// Deactivates the window layer once the X focus has left our windows for a moment;
// returns the milliseconds until that check is due (-1 if no focus loss is pending).
// `deactivated`, when given, is set if it did.
int FinishFocusLoss(bool* deactivated = nullptr);
// Screen position of a point given in an SDL window's coordinates; false for foreign windows.
bool ToScreen(Uint32 windowId, int x, int y, POINT* screen);
SDL_Window* SdlWindowOf(HWND hwnd);
// Full-screen display mode entered or left: windows covering the screen follow it.
void ApplyFullScreen();
bool AnyFullScreen();
// Shows the desktop's cursor unless hidden by ShowCursor or a full-screen window is up.
void RefreshCursor();

// X protocol errors are noted on stderr instead of ending the program (X11 only).
void KeepGoingOnProtocolErrors();

// X-level stacking and focus (no-ops elsewhere): raises the windows in this order, the
// last ends on top, taking no focus; gives a window the keyboard.
void RaiseWithoutFocus(const std::vector<SDL_Window*>& bottomToTop);
void GiveKeyboardFocus(SDL_Window* window);

// A window icon as 0xAARRGGBB pixels, rows top-down (transparent pixels 0); false for an
// invalid icon. The SDL window's icon from it; false (the icon left as it was) on failure.
bool IconToArgb(HICON icon, std::vector<uint32_t>* argb, int* width, int* height);
bool SetWindowIconFrom(SDL_Window* window, HICON icon);

}  // namespace win32::host::sdl
