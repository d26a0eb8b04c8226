// The library's modeless dialog base: created on the first Show, brought back afterwards.
#pragma once

#include <afxwin.h>

class AFX_EXT_CLASS CDlgExt : public CDialog {
public:
    CDlgExt(UINT nIDTemplate, CWnd* pParent);
    virtual ~CDlgExt();

    // Not virtual: a caller holding a CDlgExt pointer always runs this one.
    void Show(const char* szTitle, CWnd* pParent);

protected:
    // The steps of Show, for a derived Show that adds its own between them.
    BOOL CreateOnce(CWnd* pParent);
    void ApplyTitle(const char* szTitle);
    void ShowAndActivate();

    UINT m_nIDTemplate;
};
