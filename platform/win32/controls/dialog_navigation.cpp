// Keyboard use of dialogs: IsDialogMessageA (Tab, arrows in a group, Enter, Esc,
// mnemonics) and the tab and group walks.
#include <cctype>

#include "control_common.h"
#include "dialog_internal.h"

namespace win32::controls {

namespace {

// IsWindowVisible also looks at the ancestors, so the controls of a hidden dialog do not count as
// usable.
bool Usable(HWND hwnd)
{
    return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd);
}

// With a message, the control can answer for that particular key; with null it describes itself in
// general.
LRESULT DialogCode(HWND hwnd, const MSG* msg)
{
    return SendMessageA(hwnd, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

bool IsPushButton(HWND hwnd)
{
    return (DialogCode(hwnd, nullptr) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// The control of `dialog` that holds the focus, or NULL.
HWND FocusedControl(HWND dialog)
{
    HWND focus = GetFocus();
    if (!focus || focus == dialog || !IsChild(dialog, focus))
        return NULL;
    // The focus may sit in a window inside a control; act on the dialog's direct child.
    while (GetParent(focus) && GetParent(focus) != dialog)
        focus = GetParent(focus);
    return focus;
}

// The command is sent even when no control has the id, with a NULL handle in lParam, so Esc works
// in a dialog without a Cancel button. A disabled button only beeps.
void PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A focused push button is pressed first; otherwise the dialog's default id decides.
void Enter(HWND dialog)
{
    HWND focus = FocusedControl(dialog);
    if (focus && IsPushButton(focus)) {
        PressButton(dialog, GetDlgCtrlID(focus));
        return;
    }
    LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The high word shows whether the dialog named a default at all; without that mark the low
    // word means nothing and IDOK is used.
    PressButton(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

void Arrow(HWND dialog, HWND focus, bool previous)
{
    HWND next = GetNextDlgGroupItem(dialog, focus, previous);
    // The group walk hands back its starting control when no other member is usable, so there is
    // nothing to move to.
    if (!next || next == focus)
        return;
    FocusDialogControl(dialog, next);
    // Arrowing onto an automatic radio button chooses it.
    if ((DialogCode(next, nullptr) & DLGC_RADIOBUTTON) && (Style(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageA(next, BM_CLICK, 0, 0);
}

// The mnemonic of a text: the character after a single '&'.
char Mnemonic(const std::string& text)
{
    // In "Save && E&xit" the doubled ampersand is skipped as a literal one and the result is 'x'.
    // The bound i + 1 leaves out an ampersand at the very end.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// The first matching child in window order that can act takes the key. True means the key is used
// up.
bool UseMnemonic(HWND dialog, char key)
{
    key = static_cast<char>(tolower(static_cast<unsigned char>(key)));
    std::vector<HWND> children = ChildWindows(dialog);
    for (size_t i = 0; i < children.size(); ++i) {
        HWND c = children[i];
        // Mnemonic gives 0 for a text without one. Char passes only keys above the space
        // character, so such controls cannot match.
        if (!IsWindowVisible(c) || Mnemonic(WindowText(c)) != key)
            continue;
        LRESULT code = DialogCode(c, nullptr);
        // Labels are handled before the enabled test, so a disabled label still passes its
        // mnemonic on. If no later control can take the focus, the search goes on with the next
        // child.
        if (code & DLGC_STATIC) {
            // A label hands its mnemonic to the next control that can take the focus.
            for (size_t j = i + 1; j < children.size(); ++j) {
                LRESULT next = DialogCode(children[j], nullptr);
                if (!(next & DLGC_STATIC) && Usable(children[j])) {
                    FocusDialogControl(dialog, children[j]);
                    return true;
                }
            }
            continue;
        }
        if (!IsWindowEnabled(c))
            continue;
        // A push button is pressed without moving the focus to it. Other controls receive the
        // focus, and those that report themselves as buttons, such as check boxes, are clicked
        // too.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            PressButton(dialog, GetDlgCtrlID(c));
        } else {
            FocusDialogControl(dialog, c);
            if (code & DLGC_BUTTON)
                SendMessageA(c, BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

bool KeyDown(HWND dialog, const MSG* msg)
{
    HWND focus = FocusedControl(dialog);
    // The question goes to the window the message is meant for, which may lie inside the control
    // that FocusedControl returns.
    LRESULT code = focus ? DialogCode(msg->hwnd, msg) : 0;
    // False makes IsDialogMessageA dispatch the key, so the control receives it as an ordinary
    // message.
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    switch (msg->wParam) {
    case VK_TAB:
        if (code & DLGC_WANTTAB)
            return false;
        {
            bool back = GetKeyState(VK_SHIFT) < 0;
            // The focus is NULL when no control of the dialog holds it; the walk then starts from
            // the first or last tab stop.
            HWND next = GetNextDlgTabItem(dialog, focus, back);
            if (next)
                FocusDialogControl(dialog, next);
        }
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (code & DLGC_WANTARROWS)
            return false;
        if (focus)
            Arrow(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
        return true;
    case VK_RETURN: Enter(dialog); return true;
    case VK_ESCAPE: PressButton(dialog, IDCANCEL); return true;
    default: return false;
    }
}

bool Char(HWND dialog, const MSG* msg, bool alt)
{
    HWND focus = FocusedControl(dialog);
    LRESULT code = focus ? DialogCode(msg->hwnd, msg) : 0;
    char c = static_cast<char>(msg->wParam);
    // Alt combinations skip this test, so a mnemonic still works with Alt while a text field that
    // wants plain characters has the focus.
    if (!alt && (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)))
        return false;
    if (c == '\t' || c == '\r' || c == 0x1B)
        return !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS));  // already acted on as keys
    // The unsigned cast keeps bytes above 0x7F from counting as negative and failing the
    // comparison.
    if (static_cast<unsigned char>(c) > ' ' && UseMnemonic(dialog, c))
        return true;
    return false;
}

}  // namespace

// Returns a snapshot of the direct children in z-order. Callers send messages while they walk it,
// and a control that is moved or destroyed meanwhile cannot disturb the loop itself, though its
// handle may have gone stale.
std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> children;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    return children;
}

// A group runs from the nearest WS_GROUP control at or before the member up to the one before the
// next WS_GROUP. With children A (group), B, C, D (group), member C gives A, B, C. Without any
// such style in front, the group starts at the first child; a window that is not a direct child
// gives an empty list.
std::vector<HWND> GroupMembers(HWND parent, HWND member)
{
    std::vector<HWND> all = ChildWindows(parent);
    size_t i = 0;
    while (i < all.size() && all[i] != member)
        ++i;
    if (i == all.size())
        return {};
    size_t start = i;
    while (start > 0 && !(Style(all[start]) & WS_GROUP))
        --start;
    // Starting behind the member keeps its own WS_GROUP style from ending the group at once.
    size_t end = i + 1;
    while (end < all.size() && !(Style(all[end]) & WS_GROUP))
        ++end;
    return std::vector<HWND>(all.begin() + static_cast<long>(start), all.begin() + static_cast<long>(end));
}

// Only the direct parent is tried, so a window nested inside a control gives NULL.
HWND DialogOfControl(HWND control)
{
    HWND parent = control ? GetParent(control) : NULL;
    return parent && FindDialogState(parent) ? parent : NULL;
}

// Text controls get their whole text selected first, so typing replaces it. The default button is
// updated last, since it depends on where the focus went.
void FocusDialogControl(HWND dialog, HWND control)
{
    if (!control)
        return;
    if (DialogCode(control, nullptr) & DLGC_HASSETSEL)
        SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    UpdateDefaultButton(dialog, control);
}

void UpdateDefaultButton(HWND dialog, HWND focus)
{
    DialogState* state = FindDialogState(dialog);
    if (!state)
        return;
    // A focused push button borrows the default look; with the focus elsewhere it returns to the
    // button with defId. The stored defId itself does not change here.
    bool focusIsPush = focus && GetParent(focus) == dialog && IsPushButton(focus);
    for (HWND c : ChildWindows(dialog)) {
        if (!IsPushButton(c))
            continue;
        bool shouldBeDefault = focusIsPush ? c == focus : GetDlgCtrlID(c) == state->defId;
        bool isDefault = (DialogCode(c, nullptr) & DLGC_DEFPUSHBUTTON) != 0;
        // Buttons that already look right get no message and are not redrawn.
        if (shouldBeDefault != isDefault)
            SendMessageA(c, BM_SETSTYLE, shouldBeDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
}

}  // namespace win32::controls

using namespace win32::controls;

HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!dialog || !IsWindow(dialog))
        return NULL;
    std::vector<HWND> all = ChildWindows(dialog);
    if (all.empty())
        return NULL;
    long n = static_cast<long>(all.size());
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (all[static_cast<size_t>(i)] == control)
            at = i;
    if (at < 0)
        at = previous ? 0 : n - 1;  // without a start, begin from the first (or last)
    for (long k = 1; k <= n; ++k) {
        // Adding n before the second remainder brings negative indexes back into range: with five
        // children, one step back from 0 is -1, which becomes 4. The loop runs up to k = n, so the
        // start itself is tried last.
        long i = ((previous ? at - k : at + k) % n + n) % n;
        HWND c = all[static_cast<size_t>(i)];
        if ((Style(c) & WS_TABSTOP) && Usable(c))
            return c;
    }
    // With no usable tab stop the caller gets its own control back, which is NULL if it gave none.
    return control;
}

HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!dialog || !IsWindow(dialog))
        return NULL;
    if (!control)
        return GetNextDlgTabItem(dialog, NULL, previous);
    std::vector<HWND> group = GroupMembers(dialog, control);
    long n = static_cast<long>(group.size());
    long at = 0;
    for (long i = 0; i < n; ++i)
        if (group[static_cast<size_t>(i)] == control)
            at = i;
    // This loop stops before it returns to the start, which is the fallback below anyway. An empty
    // group, from a control that is not a direct child, skips the loop and ends there too.
    for (long k = 1; k < n; ++k) {
        long i = ((previous ? at - k : at + k) % n + n) % n;
        if (Usable(group[static_cast<size_t>(i)]))
            return group[static_cast<size_t>(i)];
    }
    return control;
}

BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg)
{
    if (!dialog || !msg || !IsWindow(dialog))
        return FALSE;
    // FALSE leaves a message for some other window to the caller's own loop.
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    bool handled = false;
    switch (msg->message) {
    case WM_KEYDOWN: handled = KeyDown(dialog, msg); break;
    case WM_CHAR: handled = Char(dialog, msg, false); break;
    case WM_SYSCHAR: handled = Char(dialog, msg, true); break;
    default: break;
    }
    // Keys used above are not translated, so they produce no WM_CHAR. TRUE is returned in both
    // cases because the message has been fully dealt with and must not be dispatched a second
    // time.
    if (!handled) {
        TranslateMessage(msg);
        DispatchMessageA(msg);
    }
    return TRUE;
}
