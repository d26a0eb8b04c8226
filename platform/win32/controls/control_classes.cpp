// Registration of the system classes, and the common-controls entry points.
#include "control_classes.h"

#include "commctrl.h"
#include "control_common.h"
#include "platform_services.h"

namespace win32::controls {

namespace {

// Looks the name up first because RegisterClassA fails on a name that is already taken; a class
// that exists counts as success. CS_GLOBALCLASS is added so that windows created with another
// module's instance can find the class.
bool Register(const char* name, WNDPROC proc, UINT style, int extra, HBRUSH background, LPCSTR cursor)
{
    WNDCLASSA existing = {};
    if (GetClassInfoA(NULL, name, &existing))
        return true;
    WNDCLASSA wc = {};
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.hInstance = NULL;
    wc.hCursor = LoadCursorA(NULL, cursor);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

}  // namespace

bool RegisterTrackbarClass()
{
    return Register(TRACKBAR_CLASSA, TrackbarWindowProc(), CS_DBLCLKS, 0, NULL, IDC_ARROW);
}

bool RegisterStandardClasses()
{
    static bool s_done = false;
    if (s_done)
        return true;
    // DLGWINDOWEXTRA reserves the window bytes behind the DWLP_ offsets, where the dialog code
    // stores its procedure.
    bool ok = Register(kDialogClass, reinterpret_cast<WNDPROC>(DefDlgProcA), CS_DBLCLKS | CS_SAVEBITS,
                       DLGWINDOWEXTRA, GetSysColorBrush(COLOR_3DFACE), IDC_ARROW);
    // Register stands left of `&& ok` so that it runs even after an earlier class failed; the
    // other way round, one failure would skip the rest.
    ok = Register("STATIC", StaticWindowProc(), CS_DBLCLKS, 0, NULL, IDC_ARROW) && ok;
    ok = Register("BUTTON", ButtonWindowProc(), CS_DBLCLKS, 0, NULL, IDC_ARROW) && ok;
    ok = Register("EDIT", EditWindowProc(), CS_DBLCLKS, 0, NULL, IDC_IBEAM) && ok;
    ok = Register("COMBOBOX", ComboBoxWindowProc(), CS_DBLCLKS, 0, NULL, IDC_ARROW) && ok;
    ok = Register(kComboListClass, ComboListWindowProc(), CS_DBLCLKS | CS_SAVEBITS, 0, NULL, IDC_ARROW) && ok;
    ok = RegisterTrackbarClass() && ok;
    // Set only when every class succeeded, so a failed run is tried again on the next call.
    s_done = ok;
    return ok;
}

}  // namespace win32::controls

namespace win32 {

void RegisterSystemClasses()
{
    controls::RegisterStandardClasses();
}

}  // namespace win32

void WINAPI InitCommonControls(void)
{
    win32::controls::RegisterStandardClasses();
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    // Of the bar classes only the trackbar exists; the standard classes always do.
    const DWORD provided = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
    bool ok = win32::controls::RegisterStandardClasses();
    // Registration has already run, so ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES returns FALSE and
    // still leaves the trackbar registered.
    if (picce->dwICC & ~provided) {
        win32::controls::ReportUnsupported("InitCommonControlsEx: classes other than the trackbar");
        return FALSE;
    }
    return ok ? TRUE : FALSE;
}
