// AfxMessageBox and the framework's own prompt strings.
#include "mfc_internal.h"

#include <cstdio>

namespace {

// Shows message boxes from a text or a string id. The id form looks here first, then in the
// module's string table, and passes the text to the other overload, which picks the icon and
// owner.
const char* FrameworkPrompt(UINT id)
{
    switch (id) {
    case AFX_IDP_PARSE_INT: return "Please enter an integer.";
    case AFX_IDP_PARSE_REAL: return "Please enter a number.";
    case AFX_IDP_PARSE_UINT: return "Please enter a positive integer.";
    default: return nullptr;
    }
}

}  // namespace

int AFXAPI AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    // As the home platform's application does: a plain OK or OK/Cancel box gets the warning icon.
    if ((nType & MB_ICONMASK) == 0) {
        UINT buttons = nType & MB_TYPEMASK;
        // An icon chosen by the caller is kept, and other button sets such as Yes/No get none.
        if (buttons == MB_OK || buttons == MB_OKCANCEL)
            nType |= MB_ICONEXCLAMATION;
    }
    // The active window is preferred as owner, so a box raised from a dialog blocks that dialog.
    HWND owner = ::GetActiveWindow();
    if (!owner) {
        CWnd* main = AfxGetMainWnd();
        owner = afx::SafeHwnd(main);
    }
    return ::MessageBoxA(owner, lpszText ? lpszText : "", AfxGetAppName(), nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    if (const char* prompt = FrameworkPrompt(nIDPrompt))
        return AfxMessageBox(prompt, nType, nIDHelp);
    char text[1024];
    if (::LoadStringA(AfxGetResourceHandle(), nIDPrompt, text, sizeof text) <= 0) {
        std::fprintf(stderr, "mfc: AfxMessageBox: no string %u in the module's table\n", nIDPrompt);
        // 0 is not the id of any button, so callers can tell it from an answer.
        return 0;
    }
    return AfxMessageBox(text, nType, nIDHelp);
}

BOOL AFXAPI AfxInitCommonControls()
{
    ::InitCommonControls();
    return TRUE;
}
