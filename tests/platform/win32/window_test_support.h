// Small helpers for the window-layer tests: a window class whose procedure records
// messages, and a pump that dispatches everything waiting.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace test {

struct LoggedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages seen by windows of the recording class, in order.
std::vector<LoggedMessage>& Log();
// Optional per-message hook: return true to answer with *result instead of DefWindowProcA.
using Hook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
void SetHook(Hook hook);

// Registers (once) and returns the recording class name.
const char* RecordingClass();
// A visible overlapped window of the recording class with this client size.
HWND CreateRecordingWindow(DWORD style, int clientWidth, int clientHeight, HMENU menu = nullptr);

// Takes and dispatches every waiting message (PeekMessageA with PM_REMOVE).
void PumpAll(HACCEL accelerators = nullptr, HWND accelWindow = nullptr);
// Messages of a kind seen since the log was cleared.
std::vector<LoggedMessage> Seen(UINT message);

}  // namespace test
