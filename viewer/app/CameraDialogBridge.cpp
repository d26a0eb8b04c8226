/*
 * Places the library's camera dialog beside the main window and hands its values to the frame
 * update through one global pointer. While that pointer is null, reading changes nothing, so
 * callers set their defaults first. The app's message handler is here too.
 */
#include "CameraDialogBridge.h"

#include "PhysicsViewerApp.h"
#include "Tessock.h"

CDlgCamera* g_pCameraDialog = NULL;

void OpenCameraDialog(HWND hMainWindow)
{
    GetTessockWinApp();
    // ShowDlg hands back the dialog as its base; convert through it, not straight from void*.
    CDlgExt* pDialog = static_cast<CDlgExt*>(ShowDlg(hMainWindow, eDlgCamera));
    g_pCameraDialog = static_cast<CDlgCamera*>(pDialog);
    if (!g_pCameraDialog)
        return;

    RECT rcMain = {0, 0, 0, 0};
    RECT rcDialog = {0, 0, 0, 0};
    GetWindowRect(hMainWindow, &rcMain);
    g_pCameraDialog->GetWindowRect(&rcDialog);
    g_pCameraDialog->MoveWindow(rcMain.right, rcMain.top, rcDialog.right - rcDialog.left,
                                rcDialog.bottom - rcDialog.top, TRUE);
}

void ReadCameraDialog(D3DXVECTOR3* pvTranslation, D3DXVECTOR3* pvRotation)
{
    if (!g_pCameraDialog)
        return;
    if (pvTranslation)
        g_pCameraDialog->CopyTransform(pvTranslation);
    if (pvRotation)
        g_pCameraDialog->CopyRotation(pvRotation);
}

LRESULT CPhysicsViewerApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The arc ball sees every message first, including the context-menu message that is then
    // swallowed before it can reach the shell's handler.
    m_arcBall.OnMouseMessage(window, message, wParam, lParam);
    if (message == WM_CONTEXTMENU)
        return 0;
    return CShellApp::HandleMessage(window, message, wParam, lParam);
}
