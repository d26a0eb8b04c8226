/*
 * Creates a modeless dialog window on demand and brings the same one back on later calls. Show
 * stops if creation fails; otherwise it sets the title, then shows and activates the window. A
 * null title keeps the present caption.
 */
#include "DlgExt.h"

#include <cstring>

namespace {

const int s_nMaxCaption = 1024;

}  // namespace

CDlgExt::CDlgExt(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent), m_nIDTemplate(nIDTemplate)
{
}

CDlgExt::~CDlgExt()
{
}

void CDlgExt::Show(const char* szTitle, CWnd* pParent)
{
    if (!CreateOnce(pParent))
        return;
    ApplyTitle(szTitle);
    ShowAndActivate();
}

BOOL CDlgExt::CreateOnce(CWnd* pParent)
{
    if (m_hWnd)
        return TRUE;
    if (!Create(m_nIDTemplate, pParent) || !m_hWnd)
        return FALSE;
    // Centred only on creation, so a window the user has moved stays where it was left.
    CenterWindow(pParent);
    return TRUE;
}

void CDlgExt::ApplyTitle(const char* szTitle)
{
    if (!szTitle || !m_hWnd)
        return;
    char szCaption[s_nMaxCaption + 1] = {};
    GetWindowText(szCaption, sizeof(szCaption));
    if (strcmp(szCaption, szTitle) != 0)
        SetWindowText(szTitle);
}

void CDlgExt::ShowAndActivate()
{
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    SetActiveWindow();
}
