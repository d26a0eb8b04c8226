// The dialog library's entry points: ShowDlg creates, shows and returns a modeless dialog
// that the library owns until it unloads.
#pragma once

#include <afxwin.h>

#include "DlgCamera.h"
#include "DlgExt.h"
#include "UI/4X4MatrixCalculator.h"

// Passed by value, 32 bits.
enum EDlgType : int {
    eDlgCamera = 0,            // CDlgCamera, template 101
    eDlgMatrixCalculator = 1,  // C4X4MatrixCalculator, template 129
};

// The dialog object itself (a CWnd); null for an unknown type. Never delete it.
__declspec(dllexport) void* ShowDlg(HWND hParent, EDlgType eType);
// Creates nothing; always null.
__declspec(dllexport) void* ShowMatrixCalculator(HWND hParent);
// The library's application object; the same address on every call.
__declspec(dllexport) CWinApp* GetTessockWinApp();
