// The window layer's records: classes and windows, their handles, and the tree.
// Windows belong to the thread that created them; the handle table is shared.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

class MessageQueue;

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    UINT_PTR menuId = 0;  // when the class menu is an integer id
    std::vector<uint8_t> extra;
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    Window* parent = nullptr;      // child windows only
    HWND owner = nullptr;          // top-level windows only
    std::vector<Window*> children; // z-order, topmost first
    RECT rect{};                   // screen (top-level) or parent client coordinates
    RECT client{};                 // client area relative to the window's top-left
    RECT restored{};               // rectangle to restore after minimise/maximise
    HMENU menu = nullptr;          // top-level windows
    UINT_PTR id = 0;               // child windows
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    uint64_t creationOrder = 0;

    // Painting: the update rectangle in client coordinates.
    RECT update{};
    bool updatePending = false;
    bool erasePending = false;
    bool framePending = false;
    // A device's Present last filled the client area (of this size): erasing keeps its
    // pixels until the next frame, as the home platform keeps the last frame on screen.
    bool clientHoldsFrame = false;
    SIZE frameClientSize{};

    // Top-level windows own the pixels of the whole window (X8R8G8B8, top-down).
    std::vector<uint32_t> pixels;
    int bufferWidth = 0;
    int bufferHeight = 0;

    MessageQueue* queue = nullptr;
    DWORD threadId = 0;
    bool destroying = false;
    bool created = false;  // WM_CREATE has returned
    int menuTrackingItem = -1;  // highlighted menu-bar item while tracking
};

constexpr const char* kDialogClass = "#32770";
constexpr const char* kMenuClass = "#32768";

// The window of a handle on any thread; NULL for stale or foreign values.
Window* FindWindowRecord(HWND hwnd);
// Top-level windows in z-order (topmost first).
const std::vector<Window*>& TopLevelWindows();
Window* TopLevelOf(Window* window);
bool IsTopLevel(const Window* window);
bool IsVisibleOnScreen(const Window* window);  // it and all its parents visible

// Screen position of the window's top-left and of its client area's top-left.
POINT WindowOrigin(const Window* window);
POINT ClientOrigin(const Window* window);
// Frame widths of a style: left/top/right/bottom insets of the client area,
// including caption and menu bar.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu);
bool HasMenuBar(const Window* window);
// Rectangle of the menu bar relative to the window's top-left (empty if none).
RECT MenuBarRect(const Window* window);
RECT CaptionRect(const Window* window);

// Recomputes the client area from the style and the window rectangle.
void RecalculateClient(Window* window);
// Keeps a top-level window's pixel buffer the size of the window.
void ResizeBuffer(Window* window);

// Marks the whole window for painting (frame, erase, client).
void InvalidateWhole(Window* window);
// Child windows paint after their parent: marks visible descendants for a full repaint.
void InvalidateDescendants(Window* window);

// Tells the host the window changed (rectangle, visibility, caption).
void NotifyHostChanged(Window* window);
void NotifyHostPixels(Window* window);

// Activation and focus (process-wide, one GUI thread in practice).
void ActivateWindow(Window* window, WPARAM how);
// An activation the host saw (the window manager's focus): not announced back to the host.
void ActivateFromHost(Window* window);
void DeactivateAll();
HWND ActiveWindowHandle();
HWND FocusWindowHandle();
HWND CaptureWindowHandle();

// The tracking sizes DefWindowProcA starts WM_GETMINMAXINFO with.
MINMAXINFO DefaultMinMaxInfo(const Window* window);
// Applies a new GWL_STYLE or GWL_EXSTYLE value; the frame is recomputed at once.
void ChangeStyle(Window* window, int index, DWORD value);
// Clears focus, activation and capture held by the window or its descendants.
void ForgetWindowState(Window* window);
bool FocusIsIn(const Window* window);

// Internal WINDOWPOS flags: the client size or position did not change.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

void ApplyZOrder(Window* window, HWND insertAfter);
void ActivateNextAfter(Window* window);
// The deepest visible window under a screen point (topmost windows first).
Window* WindowAtPoint(POINT screen);

// Sends a message straight to a window's procedure.
LRESULT Send(Window* window, UINT message, WPARAM wParam, LPARAM lParam);

// Menu-bar painting and hit testing (menu_bar.cpp).
void PaintMenuBar(Window* window, HDC windowDC);
int MenuBarItemAt(Window* window, POINT screenPoint);

}  // namespace win32
