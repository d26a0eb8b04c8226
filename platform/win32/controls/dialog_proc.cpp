// DefDlgProcA: the window procedure of the dialog class. It hands every message to the
// dialog procedure first and does the dialog's default handling when that returns FALSE.
#include "control_common.h"
#include "dialog_internal.h"

namespace win32::controls {

namespace {

// Messages whose dialog-procedure result is the message result itself rather than a flag.
bool ReturnsDirectly(UINT msg)
{
    switch (msg) {
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM: case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

bool IsInside(HWND dialog, HWND hwnd)
{
    return hwnd && (hwnd == dialog || IsChild(dialog, hwnd));
}

// When the focus is outside the dialog or on the dialog itself, the control remembered earlier is
// kept.
void SaveFocus(HWND dialog, DialogState& state)
{
    HWND focus = GetFocus();
    if (focus && focus != dialog && IsChild(dialog, focus))
        state.lastFocus = focus;
}

// False when no control takes the focus; the dialog itself keeps it then.
bool RestoreFocus(HWND dialog, DialogState& state)
{
    HWND target = state.lastFocus;
    // The remembered control may have been destroyed, hidden, disabled or moved elsewhere since it
    // was saved, so it is checked again before use.
    if (!target || !IsWindow(target) || !IsChild(dialog, target) || !IsWindowEnabled(target) ||
        !IsWindowVisible(target)) {
        if (!state.autoFocus)
            return false;
        // A NULL start gives the first usable tab stop, or NULL if the dialog has none.
        target = GetNextDlgTabItem(dialog, NULL, FALSE);
    }
    if (!target)
        return false;
    FocusDialogControl(dialog, target);
    return true;
}

void SetDefaultId(HWND dialog, DialogState& state, int id)
{
    state.defId = id;
    // The current focus is passed on, so a focused push button keeps the default look and the new
    // id shows once the focus leaves it.
    UpdateDefaultButton(dialog, GetFocus());
}

LRESULT NextControl(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    HWND target;
    // The low word of lParam decides what wParam means: a control handle when nonzero, otherwise a
    // direction, where nonzero goes backwards.
    if (LOWORD(lParam))
        target = reinterpret_cast<HWND>(wParam);
    else
        target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
    // A handle from outside the dialog, or the dialog itself, is ignored.
    if (target && IsInside(dialog, target) && target != dialog)
        FocusDialogControl(dialog, target);
    return 0;
}

LRESULT DefaultHandling(HWND dialog, DialogState& state, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE: {
        // The close box and Alt+F4 act as the Cancel button, when that is usable.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        // This only sends the command; the dialog procedure has to end or destroy the dialog.
        // Without a Cancel button the command still goes out, with a NULL handle.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_SETFOCUS: RestoreFocus(dialog, state); return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            SaveFocus(dialog, state);
            return 0;
        }
        // When no control can take the focus, the default procedure gives it to the dialog window.
        if (!RestoreFocus(dialog, state))
            return DefWindowProcA(dialog, msg, wParam, lParam);
        return 0;
    case WM_SHOWWINDOW:
        // A zero wParam means the window is about to be hidden, so the focus is noted before the
        // default procedure runs.
        if (!wParam)
            SaveFocus(dialog, state);
        return DefWindowProcA(dialog, msg, wParam, lParam);
    // The flag in the high word tells the Enter key handling that the low word is a valid id; only
    // 16 bits of defId fit beside it.
    case DM_GETDEFID: return MAKELRESULT(state.defId, DC_HASDEFID);
    case DM_SETDEFID: SetDefaultId(dialog, state, static_cast<int>(wParam)); return TRUE;
    case DM_REPOSITION: return 0;
    case WM_NEXTDLGCTL: return NextControl(dialog, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state.font);
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORMSGBOX:
        // The text background colour matches the returned brush, so the control's text does not
        // stand in boxes of another colour.
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_3DFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_ERASEBKGND: {
        RECT client = {};
        GetClientRect(dialog, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_3DFACE));
        // Nonzero reports the background as erased.
        return 1;
    }
    case WM_INITDIALOG:
    case WM_COMMAND:
        return 0;
    default:
        return DefWindowProcA(dialog, msg, wParam, lParam);
    }
}

}  // namespace

}  // namespace win32::controls

using namespace win32::controls;

LRESULT WINAPI DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = FindDialogState(dialog);
    if (!state) {
        // Messages of CreateWindowExA, before the dialog manager knows the window.
        return DefWindowProcA(dialog, msg, wParam, lParam);
    }
    // This is the last message a window receives. The state is released only after the dialog
    // procedure and the default procedure have both seen it, and the dialog procedure's result is
    // not used.
    if (msg == WM_NCDESTROY) {
        DLGPROC proc = state->proc;
        if (proc)
            proc(dialog, msg, wParam, lParam);
        LRESULT r = DefWindowProcA(dialog, msg, wParam, lParam);
        DestroyDialogState(dialog);
        return r;
    }

    // The procedure is read from the window for each message, so a program that replaces it takes
    // effect at once; the stored one serves while that slot is empty.
    DLGPROC proc = reinterpret_cast<DLGPROC>(GetWindowLongA(dialog, DWLP_DLGPROC));
    if (!proc)
        proc = state->proc;
    INT_PTR handled = FALSE;
    if (proc) {
        // Cleared before the call so that a result left by an earlier message is not returned for
        // this one.
        SetWindowLongA(dialog, DWLP_MSGRESULT, 0);
        handled = proc(dialog, msg, wParam, lParam);
    }
    // The dialog procedure may have destroyed the window and its state, so the pointer from before
    // the call must not be used again.
    state = FindDialogState(dialog);
    if (!state || !IsWindow(dialog))
        return handled;  // the procedure destroyed its dialog
    if (handled) {
        if (ReturnsDirectly(msg))
            return handled;
        // For other messages the nonzero return is only a flag, and the real result is what the
        // procedure stored in DWLP_MSGRESULT.
        return GetWindowLongA(dialog, DWLP_MSGRESULT);
    }
    return DefaultHandling(dialog, *state, msg, wParam, lParam);
}
