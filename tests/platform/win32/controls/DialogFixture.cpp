/*
 * Supplies the recording dialog procedure and the input helpers shared by the control tests.
 * Notifications reach RecordingProc, which appends them to one recorder that tests reset and read
 * through Rec. Keyboard helpers post to the focused window and then pump, so the dialog manager
 * sees each key before the helper returns. Mouse clicks are sent straight to the control instead
 * and need no pump.
 */
#include "DialogFixture.h"

namespace controls_test {

// One recorder serves the whole process, so a fixture must reset it or notes carry over from the
// previous test.
Recorder& Rec()
{
    static Recorder s_recorder;
    return s_recorder;
}

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Recorder& r = Rec();
    switch (msg) {
    case WM_INITDIALOG: return r.initResult;
    case WM_COMMAND:
        r.notes.push_back(Note{msg, wParam, lParam});
        // Queried while the notification is still being handled, to pin that the new selection is
        // already readable at that moment.
        if (HIWORD(wParam) == CBN_SELENDOK) {
            HWND combo = reinterpret_cast<HWND>(lParam);
            r.selEndOkIndex = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
            r.selEndOkData = SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(r.selEndOkIndex), 0);
        }
        if (r.endOnCommand && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) &&
            HIWORD(wParam) == BN_CLICKED) {
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
        r.notes.push_back(Note{msg, wParam, lParam});
        return TRUE;
    default: return FALSE;
    }
}

void Pump(HWND dialog)
{
    MSG msg;
    // The limit ends the loop even if a message keeps coming back, as WM_PAINT does for a window
    // that never validates itself.
    for (int guard = 0; guard < 10000 && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE); ++guard) {
        // Checked anew for each message, since one may destroy the dialog. Pump(NULL) fails the
        // check too and simply dispatches everything.
        if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

namespace {

void PostKey(HWND dialog, UINT msg, UINT vk)
{
    HWND target = GetFocus();
    if (!target)
        target = dialog;
    // A key-up carries repeat count 1 with bits 30 and 31 set: the key was down and is being
    // released.
    PostMessageA(target, msg, vk, msg == WM_KEYUP ? static_cast<LPARAM>(0xC0000001) : 1);
}

}  // namespace

// Pumping between the two halves lets the key-down move the focus first, so after Tab the key-up
// goes to the newly focused control.
void PressKey(HWND dialog, UINT vk)
{
    PostKey(dialog, WM_KEYDOWN, vk);
    Pump(dialog);
    PostKey(dialog, WM_KEYUP, vk);
    Pump(dialog);
}

// The Shift messages enclose the whole inner press; its key-up is posted only after that of vk.
void PressKeyWithShift(HWND dialog, UINT vk)
{
    PostKey(dialog, WM_KEYDOWN, VK_SHIFT);
    Pump(dialog);
    PressKey(dialog, vk);
    PostKey(dialog, WM_KEYUP, VK_SHIFT);
    Pump(dialog);
}

void TypeText(HWND dialog, const char* text)
{
    for (const char* p = text; *p; ++p) {
        HWND target = GetFocus();
        // The cast keeps bytes above 0x7F from being sign-extended. Focus is looked up for each
        // character because the previous one may have moved it.
        PostMessageA(target ? target : dialog, WM_CHAR, static_cast<unsigned char>(*p), 1);
        Pump(dialog);
    }
}

// Sent rather than posted, so the control has handled the whole click on return. The button flag
// is set for the press and already clear for the release.
void Click(HWND hwnd, int x, int y)
{
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

namespace {

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND CreateOwnerWindow()
{
    // A class name can be registered only once per process. The flag stays false after a failure,
    // so the next call tries again.
    static bool s_registered = false;
    if (!s_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ControlsTestOwner";
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        s_registered = RegisterClassA(&wc) != 0;
    }
    HWND owner = CreateWindowExA(0, "ControlsTestOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                 640, 480, NULL, NULL, GetModuleHandleA(NULL), NULL);
    return owner;
}

}  // namespace controls_test
