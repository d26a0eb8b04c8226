// Test views of the library's dialogs: their protected state, and showing a dialog the
// way ShowDlg does (inside the library's module state, so its templates are found).
#pragma once

#include <afxwin.h>

#include "Tessock.h"

namespace tessock_test {

inline AFX_MODULE_STATE* TessockModuleState()
{
    return AfxModuleStateOfAddress(reinterpret_cast<const void*>(&ShowDlg));
}

inline void ShowInLibrary(CDlgExt* pDialog, HWND owner, const char* title = nullptr)
{
    AFX_MANAGE_STATE(TessockModuleState());
    pDialog->Show(title, CWnd::FromHandle(owner));
}

class CCameraProbe : public CDlgCamera {
public:
    bool HasAnyBinding() const
    {
        return m_pTransformX || m_pTransformY || m_pTransformZ || m_pRotationX || m_pRotationY || m_pRotationZ;
    }
    bool HasAllBindings() const
    {
        return m_pTransformX && m_pTransformY && m_pTransformZ && m_pRotationX && m_pRotationY && m_pRotationZ;
    }
};

class CCalculatorProbe : public C4X4MatrixCalculator {
public:
    using C4X4MatrixCalculator::m_bExtended;
    using C4X4MatrixCalculator::m_matGrid;
    using C4X4MatrixCalculator::m_vRotation;
    using C4X4MatrixCalculator::m_vScaling;
    using C4X4MatrixCalculator::m_vTransform;
    int m_nSaveChanges = 0;

    // Shows the calculator through its own Show, inside the library's module state.
    void ShowOwn(HWND owner, const char* title = nullptr)
    {
        AFX_MANAGE_STATE(TessockModuleState());
        Show(title, CWnd::FromHandle(owner));
    }

protected:
    void SaveChanges() override { ++m_nSaveChanges; }
};

}  // namespace tessock_test
