// Internals shared by the framework's sources: handle maps, the window being created, the
// message being handled, and the once-only notices of calls outside the subset.
#pragma once

#include <afxwin.h>

#include <unordered_map>

// The framework objects of one module state's windows.
class CHandleMap {
public:
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, CWnd*> temporary;
    // Temporaries of the scroll-bar type that WM_HSCROLL/WM_VSCROLL handlers receive.
    std::unordered_map<HWND, CWnd*> scrollBars;
};

namespace afx {

// GetSafeHwnd for our own calls: no member call through a null pointer.
inline HWND SafeHwnd(const CWnd* pWnd)
{
    return pWnd ? pWnd->m_hWnd : NULL;
}

// Says once per `what` on stderr that a call is outside the subset or failed for a reason
// the caller cannot see.
void Notice(const char* what);

// Every attached object of every module, for AfxWndProc and the dialog procedure.
CWnd* FindAttached(HWND hwnd);
void IndexAttached(HWND hwnd, CWnd* pWnd);
void UnindexAttached(HWND hwnd);

// The object that the next unknown window reaching AfxWndProc or the dialog procedure
// belongs to (CWnd::CreateEx, CDialog::Create, DoModal).
struct PendingWindow {
    CWnd* pWnd = nullptr;
    bool dialog = false;  // taken by the dialog procedure only, else by AfxWndProc only
};
PendingWindow& Pending();

// The message AfxWndProc is handling on this thread, for CWnd::Default.
MSG& LastSentMessage();

// The scroll-bar object a scroll handler gets for the control `hwnd` in the current state:
// its permanent object if that is a CScrollBar, else a temporary CScrollBar; NULL for NULL.
CScrollBar* ScrollBarFor(HWND hwnd);

// Drops the temporaries of `state` whose windows are gone (all of them if `all`).
void PurgeTemporaries(AFX_MODULE_STATE* state, bool all);

// "libTessock.so" -> "Tessock", as the home platform names an application after its file.
void ModuleBaseName(HINSTANCE module, char* out, size_t size);

// ExitInstance of a library's application object, once; nothing for the executable.
void RunExitInstance(AFX_MODULE_STATE* state);
// A library attached a window: from now on libraries end at exit before the window system.
void LibraryMadeWindows();

// The module handle of the executable.
HINSTANCE ExecutableHandle();

}  // namespace afx
