// CWinThread and CWinApp: the one application object of a module, and the load and unload
// of a framework library (InitInstance and ExitInstance).
#include "mfc_internal.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace afx {
void RetireModuleState(AFX_MODULE_STATE* state);

// Runs a library's ExitInstance at most once per application object, and only if its InitInstance
// was started. Programs are left out because Run or AfxWinMain makes that call for them.
void RunExitInstance(AFX_MODULE_STATE* state)
{
    CWinApp* app = state->m_pCurrentWinApp;
    if (!state->m_bDLL || !app || !state->m_bInitDone || state->m_bExitDone)
        return;
    // Set before the call, so that a nested unload cannot run ExitInstance a second time.
    state->m_bExitDone = TRUE;
    AFX_MANAGE_STATE(state);
    app->ExitInstance();
}
}  // namespace afx

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

CWinThread::CWinThread() : m_pMainWnd(nullptr) {}

BOOL CWinThread::InitInstance()
{
    return TRUE;
}

int CWinThread::ExitInstance()
{
    return 0;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // The innermost framework window first, as a dialog's keys belong to the dialog.
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        // Windows without a framework object are passed over, and the walk goes on to their
        // parents. The first window to return TRUE consumes the message.
        CWnd* pWnd = afx::FindAttached(h);
        if (pWnd && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    for (;;) {
        BOOL got = ::GetMessageA(&msg, NULL, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 on an error; both end the loop.
        if (got <= 0)
            break;
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    int code = ExitInstance();
    // A nonzero result from ExitInstance takes precedence over the exit code carried by WM_QUIT.
    return code ? code : static_cast<int>(msg.wParam);
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace afx {

// Reduces a module path to a bare name: "/opt/demo/libviewer.so" becomes "viewer". If the path
// cannot be had, the name is empty.
void ModuleBaseName(HINSTANCE module, char* out, size_t size)
{
    char path[MAX_PATH] = {};
    if (!GetModuleFileNameA(module, path, sizeof path))
        path[0] = '\0';
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    if (std::strncmp(base, "lib", 3) == 0 && base[3])
        base += 3;
    std::snprintf(out, size, "%s", base);
    if (char* dot = std::strchr(out, '.'))
        *dot = '\0';
}

}  // namespace afx

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr), m_pszExeName(nullptr), m_hInstance(nullptr), m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL), m_pAppModuleState(nullptr), m_szDefaultName{}
{
    // A static object lies in its module's image; a heap or stack one in none.
    Dl_info where{};
    bool inImage = dladdr(this, &where) && where.dli_fbase;
    // A static object registers with the module that contains it, whichever module is current;
    // other objects use the current state.
    m_pAppModuleState = inImage ? AfxModuleStateOfAddress(this) : AfxGetModuleState();
    if (m_pAppModuleState->m_pCurrentWinApp)
        afx::Notice("CWinApp: a module has a second application object; the newest one is used");
    m_pAppModuleState->m_pCurrentWinApp = this;
    // The flags belong to the module, so they are reset to let a newer application object have its
    // own start and exit.
    m_pAppModuleState->m_bInitDone = FALSE;
    m_pAppModuleState->m_bExitDone = FALSE;
    m_hInstance = m_pAppModuleState->m_hCurrentInstanceHandle;
    afx::ModuleBaseName(m_hInstance, m_szDefaultName, sizeof m_szDefaultName);
    m_pszExeName = m_szDefaultName;
    // The caller's string is kept by pointer, not copied, so it must outlive this object.
    m_pszAppName = lpszAppName ? lpszAppName : m_szDefaultName;
    m_pAppModuleState->m_lpszCurrentAppName = m_pszAppName;
}

CWinApp::~CWinApp()
{
    // If a newer object has taken over the module, its registration is left alone.
    if (m_pAppModuleState && m_pAppModuleState->m_pCurrentWinApp == this) {
        m_pAppModuleState->m_pCurrentWinApp = nullptr;
        m_pAppModuleState->m_lpszCurrentAppName = nullptr;
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        afx::Notice("AfxWinMain: the program has no application object");
        return -1;
    }
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
    AFX_MODULE_STATE* state = AfxGetModuleState();
    state->m_bInitDone = TRUE;
    // A failed start skips the message loop but still runs ExitInstance, whose result becomes the
    // exit code.
    if (!app->InitInstance()) {
        state->m_bExitDone = TRUE;
        return app->ExitInstance();
    }
    state->m_bExitDone = TRUE;
    return app->Run();
}

void AFXAPI AfxModuleLoaded(const void* address)
{
    AFX_MODULE_STATE* state = AfxModuleStateOfAddress(address);
    if (!state->m_bDLL)
        return;  // a program runs its InitInstance from AfxWinMain
    CWinApp* app = state->m_pCurrentWinApp;
    if (!app || state->m_bInitDone)
        return;
    // Set before InitInstance runs, so a nested call does not start it again. It stays set on
    // failure, so ExitInstance still runs at unload.
    state->m_bInitDone = TRUE;
    AFX_MANAGE_STATE(state);
    if (!app->InitInstance())
        std::fprintf(stderr, "mfc: InitInstance of %s failed\n", app->m_pszAppName);
}

void AFXAPI AfxModuleUnloading(const void* address)
{
    AFX_MODULE_STATE* state = AfxModuleStateOfAddress(address);
    if (!state->m_bDLL)
        return;
    // ExitInstance comes first, while the library's windows are still attached and usable.
    afx::RunExitInstance(state);
    // The library's code is about to go: its windows must not call into it any more.
    CHandleMap* map = state->m_pmapHWND;
    afx::PurgeTemporaries(state, true);
    for (auto it = map->permanent.begin(); it != map->permanent.end();) {
        // The iterator moves on before the call, since unsubclassing may remove the window's entry
        // from the map.
        CWnd* pWnd = (it++)->second;
        pWnd->UnsubclassWindow();
    }
    // Comes last because the steps above still use the state and its window map.
    afx::RetireModuleState(state);
}
