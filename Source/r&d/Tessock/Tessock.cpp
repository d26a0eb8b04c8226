/*
 * Creates dialogs by type for the host and keeps them in g_dialogs until ExitInstance deletes
 * them. Each ShowDlg call makes a new dialog object, even for a type already open.
 */
#include "Tessock.h"

#include <new>

#include "TessockApp.h"

std::vector<CDlgExt*> g_dialogs;

namespace {

CTessockApp s_theApp;

CDlgExt* NewDialog(EDlgType eType)
{
    switch (eType) {
    case eDlgCamera:
        return new (std::nothrow) CDlgCamera(NULL);
    case eDlgMatrixCalculator:
        return new (std::nothrow) C4X4MatrixCalculator(NULL);
    }
    return NULL;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTessockApp, CWinApp)
END_MESSAGE_MAP()

CTessockApp::CTessockApp() : CWinApp(NULL)
{
}

BOOL CTessockApp::InitInstance()
{
    CWinApp::InitInstance();
    return TRUE;
}

int CTessockApp::ExitInstance()
{
    for (CDlgExt* pDialog : g_dialogs)
        delete pDialog;
    g_dialogs.clear();
    return CWinApp::ExitInstance();
}

void* ShowDlg(HWND hParent, EDlgType eType)
{
    // Switches MFC to this library's module state for the call, so that the dialog templates are
    // looked up here and not in the host.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CDlgExt* pDialog = NewDialog(eType);
    if (!pDialog)
        return NULL;
    // Show is not virtual, so the matrix calculator also gets the base sequence, without the
    // compact layout step of its own Show. The null title keeps the caption of the template.
    pDialog->Show(NULL, CWnd::FromHandle(hParent));
    g_dialogs.push_back(pDialog);
    return pDialog;
}

void* ShowMatrixCalculator(HWND hParent)
{
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    (void)hParent;
    return NULL;
}

CWinApp* GetTessockWinApp()
{
    return &s_theApp;
}
