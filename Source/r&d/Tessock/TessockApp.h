// The library's application object and the dialogs it owns.
#pragma once

#include <afxwin.h>

#include <vector>

class CDlgExt;

class CTessockApp : public CWinApp {
public:
    CTessockApp();

    virtual BOOL InitInstance();
    // Deletes every listed dialog, first created first.
    virtual int ExitInstance();

    DECLARE_MESSAGE_MAP()
};

// Every dialog ShowDlg created, in creation order; the library owns them.
extern std::vector<CDlgExt*> g_dialogs;
