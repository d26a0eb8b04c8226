// The dialog-item functions: controls by id, their texts, numbers and check states, and
// dialog units of a dialog.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "control_common.h"
#include "dialog_internal.h"

using namespace win32::controls;

#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L  // not in winerror.h yet
#endif

// Only direct children are searched, in the order ChildWindows lists them, so with duplicate ids
// the first match wins. Failure gives NULL and a last error that tells a bad dialog handle from a
// missing id.
HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    if (!dialog || !IsWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return NULL;
    }
    for (HWND c : ChildWindows(dialog))
        if (GetDlgCtrlID(c) == id)
            return c;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return NULL;
}

// A result of 0 can mean an invalid window or a control whose id really is 0.
int WINAPI GetDlgCtrlID(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return 0;
    return static_cast<int>(GetWindowLongA(hwnd, GWL_ID));
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // With no control the caller's buffer becomes an empty string, so stale text is not taken
        // for the item's text.
        if (text && maxCount > 0)
            text[0] = '\0';
        return 0;
    }
    int got = GetWindowTextA(item, text, maxCount);
    return got > 0 ? static_cast<UINT>(got) : 0;
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The longest result, "-2147483648", takes 11 characters and a terminator.
    char text[16];
    if (isSigned)
        snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        snprintf(text, sizeof text, "%u", value);
    return SetDlgItemTextA(dialog, id, text);
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared first so that each early return below reports failure; a returned 0 alone could also
    // be a real value.
    if (translated)
        *translated = FALSE;
    char text[64];
    if (GetDlgItemTextA(dialog, id, text, sizeof text) == 0)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // strtoll would accept a leading plus, so it is refused here, as is a minus when the caller
    // wants an unsigned number.
    if (*p == '+' || (!isSigned && *p == '-'))
        return 0;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(p, &end, 10);
    if (end == p)
        return 0;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Only blanks may follow the digits: "12 " gives 12, while "12a" fails.
    if (*end || errno == ERANGE)
        return 0;
    // The 64-bit value is checked against the 32-bit target: "4294967295" passes as unsigned but
    // fails as signed.
    if (isSigned ? (v < INT_MIN || v > INT_MAX) : (v < 0 || v > static_cast<long long>(UINT_MAX)))
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative result travels as its unsigned bit pattern, so -1 comes back as 0xFFFFFFFF and
    // the caller casts it to int.
    return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(SendMessageA(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    if (!dialog || !IsWindow(dialog))
        return FALSE;
    // The range is inclusive and goes by id alone, not by WS_GROUP. A checkId outside it leaves
    // each button in the range unchecked.
    for (HWND c : ChildWindows(dialog)) {
        int id = GetDlgCtrlID(c);
        if (id >= firstId && id <= lastId)
            SendMessageA(c, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect)
{
    DialogState* state = FindDialogState(dialog);
    if (!state || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = MapDialogUnits(*rect, state->units);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits()
{
    // The base units of the system font, measured once.
    static LONG s_units = [] {
        BaseUnits units;
        if (!MeasureBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &units))
            units = BaseUnits{8, 16};  // the home platform's system font at 96 dpi
        // Width goes in the low word and height in the high word, so the fallback 8 by 16 is
        // 0x00100008.
        return MAKELONG(units.cx, units.cy);
    }();
    return s_units;
}
