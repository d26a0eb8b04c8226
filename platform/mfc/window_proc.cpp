// The framework's window procedure and message-map dispatch.
#include "mfc_internal.h"

#include <cstdio>
#include <set>
#include <string>

// Routes window messages to the handlers of the attached CWnd. AfxWndProc finds or attaches the
// object, records the message as the last one sent and calls WindowProc; OnWndMsg looks for a
// handler in the message map, and unhandled messages go on to DefWindowProc. A handler can call
// Default() to run the default processing with the recorded message, so that record must be right
// at every nesting level. WM_NCDESTROY ends the path by detaching the object, which may then
// delete itself.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CWnd* pWnd = afx::FindAttached(hWnd);
    if (!pWnd) {
        // The first message of a window of a framework class: it belongs to the object being created.
        afx::PendingWindow& pending = afx::Pending();
        // Dialog objects in the slot are not claimed here. With nothing to attach, the message
        // gets default processing and the window stays without an object.
        if (!pending.pWnd || pending.dialog || !pending.pWnd->Attach(hWnd))
            return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
        pWnd = pending.pWnd;
        // Emptied at once, so that a window created by one of this object's handlers is not taken
        // for the same object.
        pending.pWnd = nullptr;
        // The class's own procedure is this one, so there is no earlier procedure to chain to, and
        // DefWindowProc ends in the system default.
        pWnd->m_pfnSuper = nullptr;
    }
    AFX_MANAGE_STATE(pWnd->m_pModuleState);
    MSG& last = afx::LastSentMessage();
    // A handler may send further messages and re-enter this procedure. The copy lets Default() see
    // the outer message again once the inner one returns.
    MSG saved = last;
    last.hwnd = hWnd;
    last.message = nMsg;
    last.wParam = wParam;
    last.lParam = lParam;
    LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
    // Goes through the reference taken earlier and not through pWnd, which may have been deleted
    // by WM_NCDESTROY.
    last = saved;
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Returns TRUE when the message was handled, with the answer in pResult if that is not null. FALSE
// makes WindowProc run the default processing.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        // Not in a map: the object must let go of the window whatever a derived map says.
        OnNcDestroy();
        if (pResult)
            *pResult = 0;
        // TRUE also keeps WindowProc from calling DefWindowProc on an object that may be gone.
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message, 0, 0);
    if (!e)
        return FALSE;
    // The map stores handlers under one generic pointer type. The signature code tells the real
    // one, and a call through a wrong type would be undefined.
    switch (e->nSig) {
    case AfxSig_vv:
        (this->*AfxMemberCast<void (CWnd::*)()>(e->pfn))();
        break;
    // The scroll position in the high word passes through short, so a negative one keeps its sign
    // when widened.
    case AfxSig_vwwW: {
        // Trackbars and scroll bar controls send their handle; window scroll bars send none.
        CScrollBar* pScrollBar = afx::ScrollBarFor(reinterpret_cast<HWND>(lParam));
        (this->*AfxMemberCast<void (CWnd::*)(UINT, UINT, CScrollBar*)>(e->pfn))(
            LOWORD(wParam), static_cast<UINT>(static_cast<short>(HIWORD(wParam))), pScrollBar);
        break;
    }
    // Both halves of lParam are signed, since coordinates can be negative: 0xFFF6 arrives as -10.
    case AfxSig_vwii:
        (this->*AfxMemberCast<void (CWnd::*)(UINT, int, int)>(e->pfn))(
            static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        break;
    case AfxSig_vw:
        (this->*AfxMemberCast<void (CWnd::*)(UINT_PTR)>(e->pfn))(static_cast<UINT_PTR>(wParam));
        break;
    case AfxSig_vbw:
        (this->*AfxMemberCast<void (CWnd::*)(BOOL, UINT)>(e->pfn))(static_cast<BOOL>(wParam),
                                                                     static_cast<UINT>(lParam));
        break;
    case AfxSig_lwl:
        result = (this->*AfxMemberCast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(e->pfn))(wParam, lParam);
        break;
    default:
        afx::Notice("OnWndMsg: message entry with an unknown signature ignored");
        return FALSE;
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr, nullptr);
}

// A subclassed window continues with the procedure it had before, any other with the system
// default. Without a window the answer is 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return 0;
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG& last = afx::LastSentMessage();
    if (!m_hWnd || last.hwnd != m_hWnd)
        return 0;  // not inside a message of this window
    // Replays the recorded parameters, so changes a handler made to its own arguments have no
    // effect here.
    return DefWindowProc(last.message, last.wParam, last.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::PostNcDestroy() {}

// This and the similar handlers below drop their unpacked arguments, because Default() replays the
// raw message.
void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnCancelMode()
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

void CWnd::OnSize(UINT, int, int)
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}

void CWnd::OnNcDestroy()
{
    // Must come first: it needs both m_hWnd and m_pfnSuper, which are cleared next.
    Default();
    // The window is gone: the object forgets it before it may delete itself.
    m_pfnSuper = nullptr;
    Detach();
    // Must stay last, as an override may delete the object.
    PostNcDestroy();
}

// Builds the class name from the arguments, so equal arguments share one class and a repeated call
// only looks the name up. A style of 8 gives a name starting with "Afx:8:".
LPCSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static auto* s_registered = new std::set<std::string>();  // never freed: classes outlive us
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    auto inserted = s_registered->insert(name);
    if (inserted.second) {
        WNDCLASSA wc{};
        wc.style = nClassStyle | CS_GLOBALCLASS;  // created from any module
        wc.lpfnWndProc = &AfxWndProc;
        wc.hInstance = NULL;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        // The string lives in a set node, which does not move when others are added, so the
        // pointer handed out stays valid.
        wc.lpszClassName = inserted.first->c_str();
        if (!::RegisterClassA(&wc)) {
            // Forgotten again, so that a later call retries the registration instead of returning
            // a name without a class.
            s_registered->erase(inserted.first);
            return nullptr;
        }
    }
    return s_registered->find(name)->c_str();
}
