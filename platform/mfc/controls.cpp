// Control wrappers: thin message senders over a subclassed or temporary window.
#include "mfc_internal.h"

// Reads and changes button, edit and slider state by sending synchronous messages to m_hWnd, so
// the control holds the state and the objects cache none of it. An object therefore needs a window
// before these calls can have an effect. The scroll bar calls send nothing: they give a notice and
// return 0.
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

CScrollBar::CScrollBar() = default;

int CScrollBar::GetScrollPos() const
{
    afx::Notice("CScrollBar::GetScrollPos: no scroll bar controls in this subset");
    return 0;
}

int CScrollBar::SetScrollPos(int, BOOL)
{
    afx::Notice("CScrollBar::SetScrollPos: no scroll bar controls in this subset");
    return 0;
}

CButton::CButton() = default;

int CButton::GetCheck() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int nCheck)
{
    ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
}

CEdit::CEdit() = default;

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
}

void CEdit::LimitText(int nChars)
{
    ::SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

CStatic::CStatic() = default;

CSliderCtrl::CSliderCtrl() = default;

int CSliderCtrl::GetPos() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0));
}

void CSliderCtrl::SetPos(int nPos)
{
    ::SendMessageA(m_hWnd, TBM_SETPOS, TRUE, nPos);
}

// Two messages are sent because TBM_SETRANGE packs both ends into 16 bits each. The minimum goes
// first with redraw off, so a requested redraw comes once, with both ends set.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, TBM_SETRANGEMIN, FALSE, nMin);
    ::SendMessageA(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax);
}

void CSliderCtrl::SetRangeMin(int nMin, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, TBM_SETRANGEMIN, bRedraw, nMin);
}

void CSliderCtrl::SetRangeMax(int nMax, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax);
}

int CSliderCtrl::SetLineSize(int nSize)
{
    // The trackbar answers with the line size it had before, which lets a caller restore it.
    return static_cast<int>(::SendMessageA(m_hWnd, TBM_SETLINESIZE, 0, nSize));
}

int CSliderCtrl::SetPageSize(int nSize)
{
    return static_cast<int>(::SendMessageA(m_hWnd, TBM_SETPAGESIZE, 0, nSize));
}
