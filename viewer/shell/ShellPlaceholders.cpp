// Stand-ins until the device selection dialog and the device cursor are written: each
// says once that it is missing and fails. Delete a function here when its real file
// (the dialog procedure, the cursor builder) joins this folder.
#include <cstdio>

#include "ShellApp.h"

INT_PTR CALLBACK DeviceDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    static bool s_said = false;
    if (!s_said) {
        s_said = true;
        std::fprintf(stderr, "viewer: the device selection dialog is not available yet\n");
    }
    if (message == WM_INITDIALOG)
        EndDialog(dialog, IDCANCEL);
    return FALSE;
}

HRESULT BuildDeviceCursor(IDirect3DDevice8*, HCURSOR, BOOL)
{
    static bool s_said = false;
    if (!s_said) {
        s_said = true;
        std::fprintf(stderr, "viewer: device cursors are not available yet\n");
    }
    return E_NOTIMPL;
}
