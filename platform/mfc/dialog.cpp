// CDialog: modeless and modal dialogs from the current module's templates.
#include "mfc_internal.h"

// Runs dialogs from templates and ties each to its object while the dialog manager creates the
// window. Create and DoModal put the object in afx::Pending, and DialogProc takes it from there on
// the first message and subclasses the window. OnInitDialog then fills the controls through
// UpdateData(FALSE), and OnOK reads them back with UpdateData(TRUE) before closing. m_bModal tells
// EndDialog and PreTranslateMessage which kind of dialog is running.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() : m_lpszTemplateName(nullptr), m_nIDHelp(0), m_pParentWnd(nullptr), m_bModal(FALSE) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd),
      m_bModal(FALSE)
{
}

// Only the pointer is kept, so the name must stay valid until DoModal uses it.
CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_nIDHelp(0), m_pParentWnd(pParentWnd), m_bModal(FALSE)
{
}

CDialog::~CDialog()
{
    if (m_hWnd)
        DestroyWindow();
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    CWnd* pWnd = afx::FindAttached(hWnd);
    if (!pWnd) {
        // The first message the dialog manager hands us: attach the dialog being created, so
        // that every later message (WM_INITDIALOG included) runs through its message map.
        afx::PendingWindow& pending = afx::Pending();
        // An entry without the dialog flag belongs to an ordinary window being created and is left
        // for AfxWndProc.
        CWnd* candidate = pending.dialog ? pending.pWnd : nullptr;
        // Create and DoModal also pass the object as the init parameter, which arrives in lParam
        // of WM_INITDIALOG.
        if (!candidate && message == WM_INITDIALOG)
            candidate = reinterpret_cast<CDialog*>(lParam);
        if (!candidate || !candidate->SubclassWindow(hWnd))
            return FALSE;
        // Cleared once claimed, so that another dialog opened during this creation does not take
        // the same object.
        if (pending.pWnd == candidate)
            pending = {};
        // This message was already on its way when the window was subclassed, so it will not pass
        // through the message map and the handler is called directly.
        if (message == WM_INITDIALOG)
            return static_cast<CDialog*>(candidate)->OnInitDialog();
        return FALSE;
    }
    if (message == WM_INITDIALOG) {
        auto* pDialog = dynamic_cast<CDialog*>(pWnd);
        return pDialog ? pDialog->OnInitDialog() : TRUE;
    }
    return FALSE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    if (m_hWnd) {
        afx::Notice("CDialog::Create: the dialog already has a window");
        return FALSE;
    }
    m_lpszTemplateName = lpszTemplateName;
    // A null parent keeps the one given to the constructor; if there is none either, the main
    // window becomes the owner.
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    m_bModal = FALSE;

    afx::PendingWindow& pending = afx::Pending();
    // Creations can nest, for example when a handler opens another dialog, so the outer entry is
    // saved and put back afterwards.
    const afx::PendingWindow outer = pending;
    pending = {this, true};
    HWND hWnd = ::CreateDialogParamA(AfxGetResourceHandle(), lpszTemplateName, afx::SafeHwnd(parent), &DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    pending = outer;
    if (!hWnd) {
        if (m_hWnd)
            Detach();  // attached, then destroyed while it was being made
        return FALSE;
    }
    // False if the window exists but was not attached to this object.
    return m_hWnd == hWnd;
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd) {
        afx::Notice("CDialog::DoModal: the dialog already has a window");
        return -1;
    }
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // Set before the dialog starts because handlers run inside the call below.
    m_bModal = TRUE;
    afx::PendingWindow& pending = afx::Pending();
    const afx::PendingWindow outer = pending;
    pending = {this, true};
    INT_PTR result = ::DialogBoxParamA(AfxGetResourceHandle(), m_lpszTemplateName, afx::SafeHwnd(parent),
                                       &DialogProc, reinterpret_cast<LPARAM>(this));
    pending = outer;
    m_bModal = FALSE;
    // The window is normally gone by now. Dropping the stale handle lets the same object run
    // DoModal again.
    if (m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    return result;
}

// A modeless dialog is only hidden: its window stays attached until it is destroyed.
void CDialog::EndDialog(int nResult)
{
    if (!m_hWnd)
        return;
    // The dialog manager hides a modeless dialog and ends a modal one's loop.
    if (!::EndDialog(m_hWnd, nResult) && !m_bModal)
        ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    // The DDX calls in the DoDataExchange override report through this object, and its failure
    // flag becomes the result.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// An override should call this before using members attached by DDX_Control. TRUE lets the dialog
// manager choose the first focus.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnSetFont(HFONT) {}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;  // the failing field has the focus and the user has been told
    EndDialog(IDOK);
}

// Closes without UpdateData, so the members keep the values they had.
void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::NextDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    HWND control = afx::SafeHwnd(pWndCtrl);
    // The 1 in lParam says that wParam is a window handle; with 0 it would be read as a direction.
    if (control)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), 1);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (m_bModal || !m_hWnd || !pMsg)
        return FALSE;  // the modal loop does this itself
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    // TRUE means the message has been handled, keyboard navigation included, and must not be
    // dispatched again.
    return ::IsDialogMessageA(m_hWnd, pMsg);
}
