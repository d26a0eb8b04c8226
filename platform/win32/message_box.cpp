// Message boxes are the host's: modal there, with the default button when no one answers.
#include "diagnostics.h"
#include "host/Host.h"
#include "window.h"

BOOL WINAPI MessageBeep(UINT) { return TRUE; }

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (owner && !win32::FindWindowRecord(owner))
        owner = nullptr;  // as on the home platform, a stale owner does not stop the box
    const win32::host::Backend& backend = win32::host::Current();
    if (!backend.messageBox)
        return win32::Fail(ERROR_INVALID_PARAMETER, 0);
    return backend.messageBox(owner, text ? text : "", caption ? caption : "Error", type);
}
