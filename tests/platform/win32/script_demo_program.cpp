// A tiny window program for the host-script test: a red client area under a menu bar,
// one presented frame per pass of a render loop, as a Direct3D program's loop does.
// Prints each frame's counter delta, each key and command it receives, and its frame count
// at the end. With "modal" on its command line it waits in GetMessageA instead, as a modal
// loop does, and presents nothing; with "stall" its render loop stops presenting after the
// third frame, as one with a lost device does; with "owned" a second window owned by the
// first, like a modeless dialog, stands beside it at (300, 30). Accelerators: Enter 40002,
// Alt+Enter 40003. Command 30 starts a 100 ms timer; each WM_TIMER prints "timer FRAMES MS"
// (frames presented, timeGetTime) and the third ends the program.
#include <windows.h>
#include <mmsystem.h>
#include <win32res.h>

#include <cstdio>
#include <cstring>

#include "platform_services.h"

namespace {

const win32res::ResourceTable kResources = {
    .menus = {{1, {{"&File", 0, MF_POPUP, {{"E&xit\tESC", 2}}}, {"&Help", 0, MF_POPUP, {{"&About", 3}}}}}},
    .accelerators = {{1,
                      {{FVIRTKEY | FNOINVERT, VK_RETURN, 40002},
                       {FVIRTKEY | FALT | FNOINVERT, VK_RETURN, 40003}}}},
};
WIN32_RESOURCE_TABLE(kResources);

unsigned g_frames = 0;

LRESULT CALLBACK DemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        std::printf("key %u\n", unsigned(wParam));
        return 0;
    case WM_TIMER: {
        static int s_ticks = 0;
        std::printf("timer %u %u\n", g_frames, unsigned(timeGetTime()));
        if (++s_ticks == 3) {
            KillTimer(hwnd, wParam);
            DestroyWindow(hwnd);
        }
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == 30)
            SetTimer(hwnd, 1, 100, nullptr);
        std::printf("command %u%s\n", unsigned(LOWORD(wParam)),
                    win32::IsWindowForeground(hwnd) ? "" : " in the background");
        return 0;
    case WM_CONTEXTMENU: {
        HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
        TrackPopupMenuEx(GetSubMenu(menu, 1), TPM_VERTICAL, LOWORD(lParam), HIWORD(lParam), hwnd, nullptr);
        DestroyMenu(menu);
        return 0;
    }
    case WM_EXITSIZEMOVE: {
        RECT window{}, client{};
        GetWindowRect(hwnd, &window);
        GetClientRect(hwnd, &client);
        std::printf("moved to %d %d, client %d x %d\n", int(window.left), int(window.top), int(client.right),
                    int(client.bottom));
        return 0;
    }
    case WM_ENTERMENULOOP:
        std::printf("enter menu loop\n");
        return 0;
    case WM_EXITMENULOOP:
        std::printf("exit menu loop\n");
        return 0;
    case WM_DESTROY:
        PostQuitMessage(7);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool modal = commandLine && std::strcmp(commandLine, "modal") == 0;
    const bool stall = commandLine && std::strcmp(commandLine, "stall") == 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = instance;
    wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 0));
    wc.lpszClassName = "ScriptDemo";
    RegisterClassA(&wc);
    RECT rect{0, 0, 200, 150};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    AdjustWindowRect(&rect, style, TRUE);
    HWND hwnd = CreateWindowExA(0, "ScriptDemo", "Script Demo", style, 40, 30, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, LoadMenuA(instance, MAKEINTRESOURCEA(1)), instance,
                                nullptr);
    if (!hwnd)
        return 1;
    if (commandLine && std::strcmp(commandLine, "owned") == 0) {
        HWND owned = CreateWindowExA(0, "ScriptDemo", "Owned", WS_POPUP | WS_CAPTION, 300, 30, 120, 80, hwnd,
                                     nullptr, instance, nullptr);
        ShowWindow(owned, SW_SHOWNOACTIVATE);
    }
    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(1));
    LARGE_INTEGER last{}, now{};
    QueryPerformanceCounter(&last);
    unsigned& frames = g_frames;
    MSG msg{};
    if (modal) {
        while (GetMessageA(&msg, nullptr, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::printf("frames %u\n", frames);
        return int(msg.wParam);
    }
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            if (TranslateAcceleratorA(hwnd, accelerators, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (frames >= 100000)
            break;  // a script that never closes must not run forever
        if (stall && frames >= 3)
            continue;
        QueryPerformanceCounter(&now);
        std::printf("delta %lld\n", static_cast<long long>(now.QuadPart - last.QuadPart));
        last = now;
        ++frames;
        win32::FramePresented(hwnd);
    }
    std::printf("frames %u\n", frames);
    return msg.message == WM_QUIT ? int(msg.wParam) : 2;
}
