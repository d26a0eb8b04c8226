// Dialogs from templates: modeless creation, the modal loop and EndDialog.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "control_classes.h"
#include "control_common.h"
#include "dialog_internal.h"
#include "win32res.h"

namespace win32::controls {

namespace {

// Pointers to unordered_map elements survive insertion and rehashing, so a DialogState* stays
// valid while other dialogs are created. Erasing its own entry ends it.
std::unordered_map<HWND, DialogState>& States()
{
    static std::unordered_map<HWND, DialogState> s_states;
    return s_states;
}

// `owned` tells the caller whether the font must be deleted later: yes for a created font, no for
// the stock font used when the template names none or creation fails. A point size of 0 counts as
// 8.
HFONT CreateTemplateFont(const DLGTEMPLATE& t, bool* owned)
{
    *owned = false;
    if ((t.style & DS_SETFONT) && t.fontName && *t.fontName) {
        HFONT font = CreateFontA(FontHeightForPoints(t.pointSize ? t.pointSize : 8), 0, 0, 0, FW_NORMAL,
                                 FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 t.fontName);
        if (font) {
            *owned = true;
            return font;
        }
    }
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

BaseUnits UnitsOf(HFONT font)
{
    BaseUnits units;
    if (MeasureBaseUnits(font, &units))
        return units;
    // The width is in the low word and the height in the high one: 0x00100008 means 8 by 16
    // pixels.
    LONG system = GetDialogBaseUnits();
    return BaseUnits{LOWORD(system), HIWORD(system)};
}

RECT WorkArea(HWND near)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    // Without a window the primary monitor is used; if the monitor cannot be queried, the full
    // screen size stands in.
    HMONITOR monitor = near ? MonitorFromWindow(near, MONITOR_DEFAULTTONEAREST)
                            : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoA(monitor, &info))
        return info.rcWork;
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The window rectangle of a top-level dialog in screen coordinates.
RECT PlaceDialog(const DLGTEMPLATE& t, DWORD style, DWORD exStyle, const BaseUnits& units, HWND owner)
{
    // The template gives the client size, so the frame is grown by borders and caption before the
    // dialog is centred or clamped.
    RECT frame = {0, 0, DialogXToPixels(t.cx, units), DialogYToPixels(t.cy, units)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;

    RECT work = WorkArea(owner);
    POINT origin = {DialogXToPixels(t.x, units), DialogYToPixels(t.y, units)};
    if (style & DS_CENTER) {
        origin.x = work.left + (work.right - work.left - width) / 2;
        origin.y = work.top + (work.bottom - work.top - height) / 2;
    } else if (owner && !(style & DS_ABSALIGN)) {
        // Template positions count from the owner's client area unless DS_ABSALIGN makes them
        // screen coordinates.
        ClientToScreen(owner, &origin);
    }
    // Keep the caption on the desktop so the dialog can always be moved.
    origin.x = std::max(work.left, std::min(origin.x, static_cast<LONG>(work.right - width)));
    // The outer max wins when the dialog is larger than the work area. With a work area from 0 to
    // 1080, a height of 300 turns y 1000 into 780; a height of 1200 gives -120 and then 0, so the
    // top edge stays in view.
    origin.y = std::max(work.top, std::min(origin.y, static_cast<LONG>(work.bottom - height)));
    return RECT{origin.x, origin.y, origin.x + width, origin.y + height};
}

bool SameClass(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// The resource compiler makes controls visible unless the script says NOT WS_VISIBLE; a
// table item says that with a `hidden` member, where the record has one.
template <class Item>
bool IsHidden(const Item& item)
{
    if constexpr (requires { item.hidden; })
        return item.hidden;
    else
        return false;
}

bool CreateControls(HWND dialog, HINSTANCE instance, const DLGTEMPLATE& t, DialogState& state)
{
    // Template order becomes creation order, and with it the tab order.
    for (const win32res::DialogItem& item : t.items) {
        DWORD style = item.style | WS_CHILD | (IsHidden(item) ? 0 : WS_VISIBLE);
        DWORD exStyle = item.exStyle | WS_EX_NOPARENTNOTIFY;
        // Dialogs have the 3D look: a bordered edit field gets the sunken client edge.
        if (SameClass(item.className, "EDIT") && (style & WS_BORDER)) {
            // WS_BORDER is removed so that the field does not get a second, flat frame inside the
            // sunken one.
            style &= ~WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        HWND control = CreateWindowExA(exStyle, item.className, item.text ? item.text : "", style,
                                       DialogXToPixels(item.x, state.units),
                                       DialogYToPixels(item.y, state.units),
                                       DialogXToPixels(item.cx, state.units),
                                       DialogYToPixels(item.cy, state.units), dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, NULL);
        if (!control) {
            fprintf(stderr, "dialog \"%s\": cannot create control %d of class \"%s\"\n",
                    t.caption ? t.caption : "", item.id, item.className ? item.className : "(null)");
            // With DS_NOFAILCREATE the dialog goes on without this control; otherwise a single
            // failure makes the caller destroy the whole dialog.
            if (!(t.style & DS_NOFAILCREATE))
                return false;
            continue;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
        // The button type is a number in the low bits, not a set of flags: BS_AUTORADIOBUTTON is 9
        // and shares bit 0 with BS_DEFPUSHBUTTON, which is 1, so the masked value must be
        // compared. The last default button in the template wins; without one, defId stays IDOK.
        if (SameClass(item.className, "BUTTON") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            state.defId = item.id;
    }
    return true;
}

}  // namespace

DialogState* FindDialogState(HWND hwnd)
{
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : &it->second;
}

DialogState* CreateDialogState(HWND hwnd)
{
    return &(States()[hwnd] = DialogState{});
}

// Frees the font only when the dialog owns it. A DialogState* held for this window dangles
// afterwards, so code that sends messages has to look the state up again.
void DestroyDialogState(HWND hwnd)
{
    auto it = States().find(hwnd);
    if (it == States().end())
        return;
    if (it->second.ownsFont && it->second.font)
        DeleteObject(it->second.font);
    States().erase(it);
}

// The steps build on each other: the font gives the base units, these give the frame, and the
// state must exist before controls are created and WM_INITDIALOG is sent. Returns NULL when the
// template is missing, the window or a required control cannot be created, or the dialog is
// destroyed during WM_INITDIALOG.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                              DLGPROC proc, LPARAM initParam, bool modal)
{
    RegisterStandardClasses();
    if (!dialogTemplate) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return NULL;
    }
    const DLGTEMPLATE& t = *dialogTemplate;
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    bool visible = (style & WS_VISIBLE) != 0 || modal;
    // The window is created hidden, so that it does not appear before its controls exist and
    // WM_INITDIALOG has run.
    style &= ~WS_VISIBLE;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL) {
        // DS_CONTROL turns the dialog into a page inside another window: it becomes a child
        // without caption, and WS_EX_CONTROLPARENT lets Tab navigation reach its controls.
        style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    bool child = (style & WS_CHILD) != 0;
    HWND owner = parent;
    // An owner has to be a top-level window, so a control passed as parent is replaced by its
    // root. That root is also the window RunModal disables.
    if (owner && !child)
        owner = GetAncestor(owner, GA_ROOT);

    bool ownsFont = false;
    HFONT font = CreateTemplateFont(t, &ownsFont);
    BaseUnits units = UnitsOf(font);

    RECT frame;
    if (child) {
        // A child is placed in its parent's client coordinates and is neither centred nor clamped
        // to the work area.
        frame = RECT{DialogXToPixels(t.x, units), DialogYToPixels(t.y, units), 0, 0};
        frame.right = frame.left + DialogXToPixels(t.cx, units);
        frame.bottom = frame.top + DialogYToPixels(t.cy, units);
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    } else {
        frame = PlaceDialog(t, style, exStyle, units, owner);
    }

    HWND dialog = CreateWindowExA(exStyle, kDialogClass, t.caption ? t.caption : "", style, frame.left,
                                  frame.top, frame.right - frame.left, frame.bottom - frame.top, owner,
                                  NULL, instance, NULL);
    if (!dialog) {
        // No state holds the font yet, so it is deleted here; once the state exists,
        // DestroyDialogState does that.
        if (ownsFont)
            DeleteObject(font);
        return NULL;
    }
    DialogState* state = CreateDialogState(dialog);
    state->proc = proc;
    state->initParam = initParam;
    state->font = font;
    state->ownsFont = ownsFont;
    state->units = units;
    state->modal = modal;
    state->owner = child ? NULL : owner;
    SetWindowLongA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));

    // The dialog itself is told of a font only when the template asks for one; its controls are
    // sent one in either case.
    if (t.style & DS_SETFONT)
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!CreateControls(dialog, instance, t, *state)) {
        DestroyWindow(dialog);
        return NULL;
    }

    HWND first = GetNextDlgTabItem(dialog, NULL, FALSE);
    LRESULT setFocus = SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The dialog procedure has just run and may have erased the state, so the old pointer cannot
    // be used.
    state = FindDialogState(dialog);
    if (!state || !IsWindow(dialog))
        return NULL;  // destroyed by its own WM_INITDIALOG
    state->autoFocus = setFocus != 0;
    // A nonzero answer to WM_INITDIALOG accepts the default focus, the first tab stop. The focus
    // is only remembered here and set once the window is shown.
    if (setFocus && first) {
        state->lastFocus = first;
    } else if (!setFocus) {
        // The procedure placed the focus itself; keep it there when the dialog shows.
        HWND focus = GetFocus();
        if (focus && IsChild(dialog, focus))
            state->lastFocus = focus;
    }
    // A modal dialog is left hidden, because RunModal shows it after disabling the owner.
    if (visible && !state->ended && !modal) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (state->lastFocus)
            FocusDialogControl(dialog, state->lastFocus);
    }
    return dialog;
}

namespace {

// Returns the value given to EndDialog, or -1 when the loop stops for another reason: the dialog
// was destroyed, WM_QUIT arrived or GetMessageA failed.
INT_PTR RunModal(HWND dialog)
{
    DialogState* state = FindDialogState(dialog);
    if (!state)
        return -1;
    HWND owner = state->owner;
    bool disabledOwner = false;
    // Only an enabled owner is disabled, so one that an outer modal dialog has disabled stays that
    // way afterwards. The local flag is needed besides the one in the state because the state may
    // be gone when the loop ends.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        state->reenableOwner = disabledOwner = true;
    }
    // EndDialog may already have been called in WM_INITDIALOG. The dialog then never appears, and
    // the first pass of the loop picks up its result.
    if (!state->ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        SetActiveWindow(dialog);
        if (state->lastFocus)
            FocusDialogControl(dialog, state->lastFocus);
        // Painted before the loop takes anything, as on the home platform: a frame the
        // owner presents from the loop must not show a dialog that is still blank.
        UpdateWindow(dialog);
    }
    INT_PTR result = -1;
    for (;;) {
        // Looked up on every pass, since a dispatched message can end the dialog or destroy it
        // along with its state.
        state = FindDialogState(dialog);
        if (!state || !IsWindow(dialog))
            break;  // destroyed without EndDialog
        if (state->ended) {
            result = state->result;
            break;
        }
        MSG msg;
        // No window filter is set, so messages for the thread's other windows are served by this
        // loop as well.
        BOOL got = GetMessageA(&msg, NULL, 0, 0);
        if (got == 0) {
            // WM_QUIT ends the dialog; the caller's loop must see it too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        // Keys such as Tab and Enter are used up by dialog navigation; a message handled there
        // must not be dispatched a second time.
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Also when the procedure destroyed its dialog instead of ending it.
    if (disabledOwner && IsWindow(owner) && !IsWindowEnabled(owner))
        EnableWindow(owner, TRUE);
    // EndDialog only hides a modal dialog; it is destroyed here, after the owner is enabled again,
    // so that the owner can take the activation.
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (owner && IsWindow(owner) && GetActiveWindow() != owner)
        SetActiveWindow(owner);
    return result;
}

}  // namespace

}  // namespace win32::controls

using namespace win32::controls;

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                       DLGPROC proc, LPARAM initParam)
{
    return CreateDialogFromTemplate(instance, dialogTemplate, parent, proc, initParam, false);
}

HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM initParam)
{
    const DLGTEMPLATE* t = win32res::FindDialog(instance, templateName);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return NULL;
    }
    return CreateDialogFromTemplate(instance, t, parent, proc, initParam, false);
}

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                       DLGPROC proc, LPARAM initParam)
{
    // Passing true for `modal` makes EndDialog leave its result in the state for RunModal to
    // collect.
    HWND dialog = CreateDialogFromTemplate(instance, dialogTemplate, parent, proc, initParam, true);
    if (!dialog) {
        // EndDialog inside WM_INITDIALOG followed by DestroyWindow leaves nothing to run.
        return -1;
    }
    return RunModal(dialog);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                               LPARAM initParam)
{
    const DLGTEMPLATE* t = win32res::FindDialog(instance, templateName);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxIndirectParamA(instance, t, parent, proc, initParam);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* state = FindDialogState(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The window outlives this call, so a dialog procedure can go on using it and its controls
    // after ending the dialog.
    state->result = result;
    state->ended = true;
    if (state->modal) {
        // The owner comes back before the dialog goes, so activation returns to it.
        if (state->reenableOwner) {
            // Cleared first so that a second EndDialog does not enable the owner again.
            state->reenableOwner = false;
            EnableWindow(state->owner, TRUE);
        }
        ShowWindow(dialog, SW_HIDE);
        PostMessageA(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    } else {
        ShowWindow(dialog, SW_HIDE);
        state->ended = false;  // a modeless dialog can be shown and ended again
    }
    return TRUE;
}
