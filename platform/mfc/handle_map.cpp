// Window objects by handle: each module state's permanent and temporary maps, and the
// index of every attached object that the framework's window procedure dispatches to.
#include "mfc_internal.h"

namespace afx {

namespace {
// Connects window handles to their CWnd objects. Attached objects are entered twice: in the
// permanent map of the module state that attached them, for FromHandle, and in this index across
// all modules, for message dispatch. Other windows get temporary objects, made on demand and owned
// by the maps, which delete them in a purge or when a real object is attached. Attach and Detach
// must keep both entries in step.
std::unordered_map<HWND, CWnd*>& Index()
{
    static auto* s_index = new std::unordered_map<HWND, CWnd*>();  // never freed: used during exit
    return *s_index;
}
}  // namespace

// Uses find because operator[] would add a null entry for each unknown window.
CWnd* FindAttached(HWND hwnd)
{
    auto& index = Index();
    auto found = index.find(hwnd);
    return found == index.end() ? nullptr : found->second;
}

void IndexAttached(HWND hwnd, CWnd* pWnd)
{
    Index()[hwnd] = pWnd;
}

void UnindexAttached(HWND hwnd)
{
    Index().erase(hwnd);
}

// Kept per thread, so a window being created on one thread cannot claim an object waiting on
// another.
PendingWindow& Pending()
{
    thread_local PendingWindow t_pending;
    return t_pending;
}

MSG& LastSentMessage()
{
    thread_local MSG t_message{};
    return t_message;
}

namespace {
void Purge(std::unordered_map<HWND, CWnd*>& temporary, bool all)
{
    for (auto it = temporary.begin(); it != temporary.end();) {
        if (all || !::IsWindow(it->first)) {
            CWnd* pWnd = it->second;
            // The entry goes first and the handle is cleared before the delete, so the dying
            // object no longer refers to a window that may still be alive when all is set.
            it = temporary.erase(it);
            pWnd->m_hWnd = NULL;
            delete pWnd;
        } else {
            ++it;
        }
    }
}
}  // namespace

void PurgeTemporaries(AFX_MODULE_STATE* state, bool all)
{
    Purge(state->m_pmapHWND->temporary, all);
    Purge(state->m_pmapHWND->scrollBars, all);
}

CScrollBar* ScrollBarFor(HWND hwnd)
{
    if (!hwnd || !::IsWindow(hwnd))
        return nullptr;
    // A permanent object of another class does not qualify; the handler then gets a temporary
    // CScrollBar for the same window.
    if (auto* permanent = dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(hwnd)))
        return permanent;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    auto& scrollBars = state->m_pmapHWND->scrollBars;
    auto found = scrollBars.find(hwnd);
    if (found != scrollBars.end()) {
        found->second->m_hWnd = hwnd;
        return static_cast<CScrollBar*>(found->second);
    }
    PurgeTemporaries(state, false);
    auto* pBar = new CScrollBar();
    pBar->m_hWnd = hwnd;
    // The flag makes Attach refuse this object and Detach leave its handle in place, since the map
    // owns it.
    pBar->m_bTemporary = TRUE;
    pBar->m_pModuleState = state;
    scrollBars[hwnd] = pBar;
    return pBar;
}

}  // namespace afx

// Looks in the current module state only, so a window attached under another module is not found
// here although FindAttached finds it.
CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    auto& permanent = AfxGetModuleState()->m_pmapHWND->permanent;
    auto found = permanent.find(hWnd);
    return found == permanent.end() ? nullptr : found->second;
}

// The result may be a temporary, so callers should not store it: it can be deleted by a later
// purge or when the window is attached to a real object.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* pWnd = FromHandlePermanent(hWnd))
        return pWnd;
    if (!::IsWindow(hWnd))
        return nullptr;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    auto& temporary = state->m_pmapHWND->temporary;
    auto found = temporary.find(hWnd);
    if (found != temporary.end()) {
        found->second->m_hWnd = hWnd;  // a temporary whose DestroyWindow was called
        return found->second;
    }
    // Windows come and go without telling the framework; drop stale temporaries as new ones come.
    afx::PurgeTemporaries(state, false);
    CWnd* pWnd = new CWnd();
    pWnd->m_hWnd = hWnd;
    pWnd->m_bTemporary = TRUE;
    pWnd->m_pModuleState = state;
    temporary[hWnd] = pWnd;
    return pWnd;
}

// Deletes the current state's temporaries even if their windows still exist, so earlier FromHandle
// results may be left dangling.
void PASCAL CWnd::DeleteTempMap()
{
    afx::PurgeTemporaries(AfxGetModuleState(), true);
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (m_hWnd || !hWndNew || !::IsWindow(hWndNew) || m_bTemporary)
        return FALSE;
    // The index covers every module, so a window has at most one attached object in the process.
    if (afx::FindAttached(hWndNew)) {
        afx::Notice("CWnd::Attach: the window already has a framework object");
        return FALSE;
    }
    AFX_MODULE_STATE* state = AfxGetModuleState();
    auto& temporary = state->m_pmapHWND->temporary;
    auto found = temporary.find(hWndNew);
    if (found != temporary.end()) {
        // The temporary gives way to the real object, and pointers to it become invalid.
        CWnd* old = found->second;
        temporary.erase(found);
        old->m_hWnd = NULL;
        delete old;
    }
    m_hWnd = hWndNew;
    // Remembered because Detach may run while a different module state is current.
    m_pModuleState = state;
    if (state->m_bDLL)
        afx::LibraryMadeWindows();
    state->m_pmapHWND->permanent[hWndNew] = this;
    afx::IndexAttached(hWndNew, this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (!hWnd || m_bTemporary)
        return hWnd;
    if (m_pModuleState)
        m_pModuleState->m_pmapHWND->permanent.erase(hWnd);
    // The entry is removed only if it is ours, so another object's registration survives.
    if (afx::FindAttached(hWnd) == this)
        afx::UnindexAttached(hWnd);
    m_hWnd = NULL;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // Attaching comes first so that AfxWndProc can find the object from the first message it
    // receives.
    if (!Attach(hWnd))
        return FALSE;
    auto old = reinterpret_cast<WNDPROC>(::SetWindowLongA(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc was already installed there is no earlier procedure to keep; storing it would
    // make the window procedure call itself.
    m_pfnSuper = old == &AfxWndProc ? nullptr : old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hParent = afx::SafeHwnd(pParent);
    HWND hControl = hParent ? ::GetDlgItem(hParent, static_cast<int>(nID)) : NULL;
    return hControl ? SubclassWindow(hControl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure is put back before Detach, which clears the handle needed here.
    if (m_hWnd && m_pfnSuper) {
        ::SetWindowLongA(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}
