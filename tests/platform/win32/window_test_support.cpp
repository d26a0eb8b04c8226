/*
 * Creates windows whose procedure logs each message before a test's hook or DefWindowProcA answers
 * it. The log and the hook are function-local statics shared by all such windows, so both outlast
 * a window and carry over to later tests in the same process until changed. A test creates a
 * window, pumps the queue, then searches the log.
 */
#include "window_test_support.h"

namespace test {

namespace {

Hook& CurrentHook()
{
    static Hook s_hook;
    return s_hook;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Log().push_back({hwnd, message, wParam, lParam});
    LRESULT result = 0;
    // An empty std::function tests false, so with no hook set the default procedure answers.
    if (CurrentHook() && CurrentHook()(hwnd, message, wParam, lParam, &result))
        return result;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

std::vector<LoggedMessage>& Log()
{
    static std::vector<LoggedMessage> s_log;
    return s_log;
}

void SetHook(Hook hook) { CurrentHook() = std::move(hook); }

const char* RecordingClass()
{
    static const char* s_name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "RecordingWindow";
        RegisterClassA(&wc);
        return "RecordingWindow";
    }();
    return s_name;
}

HWND CreateRecordingWindow(DWORD style, int clientWidth, int clientHeight, HMENU menu)
{
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&rect, style, menu != nullptr);
    // AdjustWindowRect pushes left and top below zero to fit the frame, so the outer size is the
    // difference of the edges.
    return CreateWindowExA(0, RecordingClass(), "Recording", style, 100, 100, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, menu, GetModuleHandleA(nullptr), nullptr);
}

void PumpAll(HACCEL accelerators, HWND accelWindow)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            break;
        // A key taken as an accelerator has already sent its command and must not be dispatched as
        // well.
        if (accelerators && TranslateAcceleratorA(accelWindow, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::vector<LoggedMessage> Seen(UINT message)
{
    std::vector<LoggedMessage> found;
    for (const LoggedMessage& entry : Log())
        if (entry.message == message)
            found.push_back(entry);
    return found;
}

}  // namespace test
