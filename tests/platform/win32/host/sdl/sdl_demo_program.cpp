// A small window program for the SDL host tests: a green client area under a menu bar,
// waiting in GetMessageA. It reports on standard output what it receives, one line each:
//   ready X Y W H          client rectangle on the screen once shown
//   screen W H             the desktop's size (SM_CXSCREEN, SM_CYSCREEN)
//   min W H                smallest client size its WM_GETMINMAXINFO allows
//   key VK / char C        WM_KEYDOWN, WM_CHAR
//   lbutton X Y FLAGS      WM_LBUTTONDOWN in client coordinates with its MK_ flags
//   enter / exit W H       WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE with the client size
//   answer ID              the button that answered the message box that M opens (printed
//                          300 ms before the demo takes messages again); W opens the same
//                          box after half a second's work, so that keys typed meanwhile
//                          wait for it
//   owned X Y W H          screen rectangle of the red window owned by the demo's that O
//                          opens over its client area; F enters full screen (the desktop's
//                          mode, as a Direct3D device does) and F again leaves it
//   command ID             WM_COMMAND from the menu
//   minimized / restored   WM_SIZE with SIZE_MINIMIZED, and the next WM_SIZE after it
//   combo X Y W H          screen rectangle of the drop-down list box of the dialog that C opens
//   selected N             the row chosen in that list
//   close                  WM_CLOSE
//   icon                   I gave the window a 16 x 16 blue icon (WM_SETICON ICON_BIG)
//   painting               P turned the message loop into a render loop that repaints the
//                          client area whenever no message waits
#include <windows.h>
#include <win32res.h>

#include <cstdio>

#include "platform_services.h"

namespace {

const win32res::ResourceTable kResources = {
    .menus = {{1, {{"&File", 0, MF_POPUP, {{"E&xit", 2}}}, {"&Help", 0, MF_POPUP, {{"&About", 3}}}}}},
    .dialogs = {{10, "Demo Choice", WS_POPUP | WS_CAPTION | DS_SETFONT | DS_ABSALIGN, 0, "MS Shell Dlg", 8, 300, 60, 120,
                 40, {{"COMBOBOX", 100, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 10, 10, 100, 60}}}},
};
WIN32_RESOURCE_TABLE(kResources);

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
bool s_renderLoop = false;
constexpr LONG kMinTrackWidth = 240;
constexpr LONG kMinTrackHeight = 180;

void PrintClientSize(HWND hwnd, const char* what)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    std::printf("%s %d %d\n", what, int(client.right), int(client.bottom));
}

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        HWND combo = GetDlgItem(dialog, 100);
        for (const char* row : {"one", "two", "three"})
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        RECT rect{};
        GetWindowRect(combo, &rect);
        std::printf("combo %d %d %d %d\n", int(rect.left), int(rect.top), int(rect.right - rect.left),
                    int(rect.bottom - rect.top));
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 100 && HIWORD(wParam) == CBN_SELCHANGE) {
        std::printf("selected %d\n", int(SendMessageA(GetDlgItem(dialog, 100), CB_GETCURSEL, 0, 0)));
        return TRUE;
    }
    return FALSE;
}

void ToggleFullScreen(HWND hwnd)
{
    static bool s_full = false;
    static RECT s_windowed{};
    s_full = !s_full;
    if (s_full) {
        GetWindowRect(hwnd, &s_windowed);
        const win32::DisplayMode mode{uint32_t(GetSystemMetrics(SM_CXSCREEN)), uint32_t(GetSystemMetrics(SM_CYSCREEN)),
                                      0, 32};
        win32::SetDisplayMode(0, &mode);
        SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, int(mode.width), int(mode.height), SWP_FRAMECHANGED);
    } else {
        win32::SetDisplayMode(0, nullptr);
        SetWindowLongA(hwnd, GWL_STYLE, kStyle);
        SetWindowPos(hwnd, HWND_TOP, s_windowed.left, s_windowed.top, s_windowed.right - s_windowed.left,
                     s_windowed.bottom - s_windowed.top, SWP_FRAMECHANGED);
    }
}

// 16 x 16 in RGB(0x33, 0x66, 0xCC), its top-left pixel transparent.
HICON BlueIcon()
{
    DWORD colour[16 * 16];
    for (DWORD& pixel : colour)
        pixel = 0x3366CC;
    colour[0] = 0;
    BYTE mask[2 * 16] = {0x80};
    ICONINFO info{TRUE, 0, 0, CreateBitmap(16, 16, 1, 1, mask), CreateBitmap(16, 16, 1, 32, colour)};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return icon;
}

LRESULT CALLBACK DemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        std::printf("key %u\n", unsigned(wParam));
        if (wParam == 'O') {
            POINT at{100, 40};
            ClientToScreen(hwnd, &at);
            HWND owned = CreateWindowExA(0, "SdlDemoOwned", "Demo Owned", WS_POPUP | WS_VISIBLE, at.x, at.y, 120,
                                         80, hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
            if (owned)
                std::printf("owned %d %d 120 80\n", int(at.x), int(at.y));
            SetActiveWindow(hwnd);
        }
        if (wParam == 'F')
            ToggleFullScreen(hwnd);
        if (wParam == 'I') {
            SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(BlueIcon()));
            std::printf("icon\n");
        }
        if (wParam == 'P') {
            s_renderLoop = true;
            std::printf("painting\n");
        }
        if (wParam == 'C')
            ShowWindow(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(10), hwnd, ChoiceProc, 0),
                       SW_SHOW);
        if (wParam == 'W')
            Sleep(500);
        if (wParam == 'M' || wParam == 'W') {
            const int answer = MessageBoxA(hwnd, "Shall we go on?", "Demo Question",
                                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
            std::printf("answer %d\n", answer);
            // Busy a moment before taking messages again: keys typed meanwhile must still
            // reach this window once the box has gone.
            Sleep(300);
        }
        return 0;
    case WM_CHAR:
        std::printf("char %u\n", unsigned(wParam));
        return 0;

    case WM_COMMAND:
        std::printf("command %u\n", unsigned(LOWORD(wParam)));
        return 0;
    case WM_SIZE: {
        static bool s_minimized = false;
        if (wParam == SIZE_MINIMIZED || s_minimized)
            std::printf(wParam == SIZE_MINIMIZED ? "minimized\n" : "restored\n");
        s_minimized = wParam == SIZE_MINIMIZED;
        return 0;
    }
    case WM_LBUTTONDOWN:
        std::printf("lbutton %d %d %u\n", int(short(LOWORD(lParam))), int(short(HIWORD(lParam))), unsigned(wParam));
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{kMinTrackWidth, kMinTrackHeight};
        return 0;
    }
    case WM_ENTERSIZEMOVE:
        std::printf("enter\n");
        return 0;
    case WM_EXITSIZEMOVE:
        PrintClientSize(hwnd, "exit");
        return 0;
    case WM_CLOSE:
        std::printf("close\n");
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = instance;
    wc.hbrBackground = CreateSolidBrush(RGB(30, 160, 90));
    wc.lpszClassName = "SdlDemo";
    if (!RegisterClassA(&wc))
        return 1;
    WNDCLASSA owned = wc;
    owned.lpfnWndProc = DefWindowProcA;
    owned.hbrBackground = CreateSolidBrush(RGB(200, 30, 30));
    owned.lpszClassName = "SdlDemoOwned";
    if (!RegisterClassA(&owned))
        return 1;
    RECT rect{0, 0, 320, 200};
    AdjustWindowRect(&rect, kStyle, TRUE);
    HWND hwnd = CreateWindowExA(0, "SdlDemo", "SDL Demo", kStyle, 60, 50, rect.right - rect.left,
                                rect.bottom - rect.top, nullptr, LoadMenuA(instance, MAKEINTRESOURCEA(1)), instance,
                                nullptr);
    if (!hwnd)
        return 2;
    std::printf("screen %d %d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, kStyle, TRUE);
    std::printf("min %d %d\n", int(kMinTrackWidth - (frame.right - frame.left)),
                int(kMinTrackHeight - (frame.bottom - frame.top)));
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    std::printf("ready %d %d %d %d\n", int(origin.x), int(origin.y), int(client.right), int(client.bottom));
    MSG msg{};
    for (;;) {
        if (s_renderLoop && !PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            InvalidateRect(hwnd, nullptr, TRUE);
            UpdateWindow(hwnd);
            continue;
        }
        if (!s_renderLoop && GetMessageA(&msg, nullptr, 0, 0) <= 0)
            break;
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return int(msg.wParam);
}
