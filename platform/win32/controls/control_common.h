// Helpers shared by the standard controls and the dialog manager: per-window state,
// notifications to the parent, colours and fonts, and the once-only "not provided" note.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "windows.h"

namespace win32::controls {

// State of every window of one control class, keyed by handle. The window procedure
// creates it at WM_NCCREATE and drops it at WM_NCDESTROY.
template <class T>
class StateMap {
public:
    T* Find(HWND hwnd) const
    {
        auto it = m_states.find(hwnd);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    T* Create(HWND hwnd)
    {
        auto& slot = m_states[hwnd];
        slot = std::make_unique<T>();
        return slot.get();
    }
    void Remove(HWND hwnd) { m_states.erase(hwnd); }

private:
    std::unordered_map<HWND, std::unique_ptr<T>> m_states;
};

// WM_COMMAND to the parent with the control's id and handle.
void NotifyParent(HWND control, WORD code);
// The background brush for a control: the parent's answer to `ctlColorMessage`
// (WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_CTLCOLOREDIT ...) or the system colour `fallback`.
// Text colour and mode are set on `dc` before the parent is asked.
HBRUSH ControlBrush(HWND control, HDC dc, UINT ctlColorMessage, int fallback);
// The font a control draws with: the one WM_SETFONT gave, or the default GUI font.
HFONT ControlFont(HFONT font);

// The raised edge of a push button: white and black outside, light and dark grey inside.
// Shrinks `rect` to the face inside the edge.
void DrawButtonEdge(HDC dc, RECT* rect);

// Draws text in the classic disabled look (embossed grey) when `enabled` is false.
void DrawControlText(HDC dc, const char* text, RECT rect, UINT format, bool enabled);

// A transparent control (label, group box) that still receives a non-client mouse message
// with HTTRANSPARENT hands it, as the client message, to the sibling below it at that point
// (or to the parent). True when the message was one of those.
bool ForwardTransparentMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A call our stand-in does not serve: one line on standard error, the first time only.
void ReportUnsupported(const char* what);

bool IsEnabled(HWND hwnd);
std::string WindowText(HWND hwnd);
DWORD Style(HWND hwnd);

}  // namespace win32::controls
