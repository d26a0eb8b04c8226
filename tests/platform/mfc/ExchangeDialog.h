// A dialog of the numbers template whose data exchange a test supplies.
#pragma once

#include <afxwin.h>

#include <functional>
#include <string>

#include "TestResources.h"

namespace mfc_test {

// Lets a test plug its own data exchange and a step after initialisation into a dialog, and counts
// its initialisations; both hooks may stay empty.
class CExchangeDlg : public CDialog {
public:
    explicit CExchangeDlg(CWnd* pParent = NULL, UINT nIDTemplate = kNumbersTemplateId)
        : CDialog(nIDTemplate, pParent)
    {
    }
    std::function<void(CDataExchange*)> m_exchange;
    std::function<void(CExchangeDlg*)> m_afterInit;
    int m_nInitCount = 0;

    BOOL OnInitDialog() override
    {
        ++m_nInitCount;
        // The base class fills the fields from the exchange, so m_afterInit comes later and can
        // change them.
        CDialog::OnInitDialog();
        if (m_afterInit)
            m_afterInit(this);
        return TRUE;
    }
    using CDialog::OnCancel;
    using CDialog::OnOK;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        if (m_exchange)
            m_exchange(pDX);
    }
};

// Texts longer than 255 characters are cut.
inline std::string ItemText(CWnd* pDlg, int id)
{
    char text[256] = {};
    pDlg->GetDlgItemText(id, text, sizeof text);
    return text;
}

}  // namespace mfc_test
