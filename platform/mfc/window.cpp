// CWnd: the framework object of a window, and its thin wrappers of the window functions.
#include "mfc_internal.h"

#include <string>

// Ties a framework object to a window handle and forwards its calls to the window functions.
// Creation puts the object in the shared pending slot, where the window procedure finds it on the
// first message and attaches it; a window whose class has another procedure is subclassed after
// creation instead. The destructor takes a still attached window down with the object. The plain
// wrappers pass m_hWnd on without testing it, so they are meant for an object that has a window.
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(nullptr), m_pModuleState(nullptr), m_bTemporary(FALSE) {}

// Virtual calls resolve to CWnd's own versions here, so the PostNcDestroy reached through the
// window's last message is the empty one and cannot delete the object a second time.
CWnd::~CWnd()
{
    // Temporary objects only borrow their handle, and the lookup confirms that the handle still
    // belongs to this object before the window is destroyed.
    if (m_hWnd && !m_bTemporary && afx::FindAttached(m_hWnd) == this) {
        // Derived handlers are gone by now, as on the home platform; the window still goes.
        DestroyWindow();
        // The window can outlive a failed destroy call; the object must still let go of it,
        // because its memory is about to go.
        if (m_hWnd)
            Detach();
    }
}

HWND CWnd::GetSafeHwnd() const
{
    // Called through null pointers by framework-style code; hide the null check from the
    // optimiser, which may assume `this` is never null.
    const void* self = this;
    // The empty asm produces no instruction, but its read-write operand makes the compiler treat
    // the pointer as changed, so the test below cannot be folded away.
    asm("" : "+r"(self));
    return self ? static_cast<const CWnd*>(self)->m_hWnd : NULL;
}

// Adds WS_CHILD whatever the caller passed, and refuses WS_POPUP because the two styles exclude
// each other. The last argument is ignored.
BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*)
{
    if (dwStyle & WS_POPUP) {
        afx::Notice("CWnd::Create: child windows only; use CreateEx for a pop-up");
        return FALSE;
    }
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // A rectangle holds edges while the other overload wants a size: left 10 and right 110 become
    // x 10 and width 100. The menu parameter doubles as the control id of a child window, hence
    // the cast of nID.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, afx::SafeHwnd(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    // One object serves one window at a time, and a temporary object may not own one.
    if (m_hWnd || m_bTemporary)
        return FALSE;
    // A system colour index plus one may stand in for a brush handle in a window class; the one
    // keeps index 0 distinct from no brush.
    if (!lpszClassName)
        lpszClassName = AfxRegisterWndClass(CS_DBLCLKS, NULL, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    if (!lpszClassName)
        return FALSE;
    afx::PendingWindow& pending = afx::Pending();
    // Creations nest: a handler running inside CreateWindowExA may create windows of its own. Each
    // level saves the slot and puts it back, so the outer object is not lost.
    const afx::PendingWindow outer = pending;
    pending = {this, false};
    HWND hWnd = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                                  hWndParent, nIDorHMenu, AfxGetInstanceHandle(), lpParam);
    // Restored even on failure. Otherwise an object that no window claimed would stay in the slot
    // and be attached to the next unrelated window.
    pending = outer;
    // Leaves without touching a member: a creation that failed late may already have run
    // OnNcDestroy, after which the object may have deleted itself.
    if (!hWnd)
        return FALSE;
    if (!m_hWnd && afx::FindAttached(hWnd) == nullptr)
        SubclassWindow(hWnd);  // a class of another procedure: its creation messages went by
    // Success means the object really holds a handle, not just that a window was made.
    return m_hWnd != NULL;
}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd)
        return FALSE;
    BOOL destroyed = ::DestroyWindow(hWnd);
    // Windows whose messages never reached the framework keep the object attached.
    if (m_hWnd == hWnd && !::IsWindow(hWnd)) {
        if (m_bTemporary)
            m_hWnd = NULL;
        else
            Detach();
    }
    return destroyed;
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE));
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    return CWnd::FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::GetOwner() const
{
    return CWnd::FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    return ::ShowWindow(m_hWnd, nCmdShow);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// A null rectangle leaves the window where it is.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                     bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return ::SetWindowPos(m_hWnd, afx::SafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    ::ScreenToClient(m_hWnd, lpPoint);
}

// Treats the rectangle as two adjacent points, left/top and right/bottom, and converts each in
// place. This relies on the field order of RECT.
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    ::ClientToScreen(m_hWnd, lpPoint);
}

// Same two-point treatment as in ScreenToClient, in the other direction.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

// Centres over the given window, else over the parent of a child or the owner of a top-level
// window, then clamps to the allowed area. All arithmetic is in the coordinates SetWindowPos
// expects: the parent's client area for a child, the screen otherwise.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    if (!m_hWnd)
        return;
    DWORD style = GetStyle();
    bool child = (style & WS_CHILD) != 0;
    HWND center = afx::SafeHwnd(pAlternateOwner);
    if (!center)
        center = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

    RECT area{};  // screen coordinates, or the parent's client area for a child
    RECT around{};
    if (child) {
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        // A window other than the parent is measured on the screen, so its rectangle is mapped
        // into the parent's client coordinates before it is compared with the area.
        if (center && center != parent) {
            ::GetWindowRect(center, &around);
            ::MapWindowPoints(NULL, parent, reinterpret_cast<LPPOINT>(&around), 2);
        } else {
            around = area;
        }
    } else {
        // Falls back to the full screen when the work area is not available.
        if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
            ::SetRect(&area, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        // A hidden or minimised owner has no useful position on the screen, so the window is
        // centred in the work area instead.
        if (center && ::IsWindowVisible(center) && !::IsIconic(center))
            ::GetWindowRect(center, &around);
        else
            around = area;
    }
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    // Only the size is taken from this rectangle, so it does not matter that it is in screen
    // coordinates for a child too.
    int width = self.right - self.left;
    int height = self.bottom - self.top;
    // With edges 100 and 900 around and a width of 300, x is 500 - 150 = 350.
    int x = (around.left + around.right) / 2 - width / 2;
    int y = (around.top + around.bottom) / 2 - height / 2;
    // Keep the whole window inside the area where it can.
    if (x + width > area.right)
        x = area.right - width;
    // Tested after the right edge so that the left edge wins for an oversized window: width 700 in
    // an area from 0 to 640 gives -60 first, then 0.
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y = area.bottom - height;
    // The top wins over the bottom for the same reason, which keeps the title bar reachable.
    if (y < area.top)
        y = area.top;
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::SetActiveWindow()
{
    return CWnd::FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* PASCAL CWnd::GetActiveWindow()
{
    return CWnd::FromHandle(::GetActiveWindow());
}

CWnd* CWnd::SetFocus()
{
    return CWnd::FromHandle(::SetFocus(m_hWnd));
}

CWnd* PASCAL CWnd::GetFocus()
{
    return CWnd::FromHandle(::GetFocus());
}

// A null string clears the text.
void CWnd::SetWindowText(LPCSTR lpszString)
{
    ::SetWindowTextA(m_hWnd, lpszString ? lpszString : "");
}

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    // The length excludes the terminator, hence the extra one in the copy below. ReleaseBuffer
    // then takes the length from the terminator, so a text shorter than announced still ends
    // correctly.
    int length = ::GetWindowTextLengthA(m_hWnd);
    LPSTR buffer = rString.GetBuffer(length);
    ::GetWindowTextA(m_hWnd, buffer, length + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLengthA(m_hWnd);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return CWnd::FromHandle(::GetDlgItem(m_hWnd, nID));
}

// Hands out the bare handle without going through a CWnd; a null phWnd is ignored.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    if (phWnd)
        *phWnd = ::GetDlgItem(m_hWnd, nID);
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString)
{
    ::SetDlgItemTextA(m_hWnd, nID, lpszString);
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned)
{
    ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    ::CheckDlgButton(m_hWnd, nIDButton, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    return ::IsDlgButtonChecked(m_hWnd, nIDButton);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::Invalidate(BOOL bErase)
{
    ::InvalidateRect(m_hWnd, NULL, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    return ::KillTimer(m_hWnd, nIDEvent);
}

// A null caption is replaced by the application's name.
int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}
