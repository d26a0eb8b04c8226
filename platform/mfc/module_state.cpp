// Module states: one per module (the executable and each framework library), keyed by the
// module handle, and the per-thread switch that AFX_MANAGE_STATE makes.
#include "mfc_internal.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Registry {
    std::map<HINSTANCE, AFX_MODULE_STATE*> states;
    std::vector<AFX_MODULE_STATE*> created;  // live states in creation order
    // States of unloaded libraries: objects destroyed after the unload may still point here.
    std::vector<AFX_MODULE_STATE*> retired;
};

Registry& TheRegistry()
{
    static auto* s_registry = new Registry();  // never freed: libraries unload during exit
    return *s_registry;
}

thread_local AFX_MODULE_STATE* t_current = nullptr;

HINSTANCE ModuleOf(const void* address)
{
    Dl_info where{};
    if (!address || !dladdr(address, &where) || !where.dli_fbase)
        return nullptr;
    return static_cast<HINSTANCE>(where.dli_fbase);
}

AFX_MODULE_STATE* StateFor(HINSTANCE module)
{
    Registry& r = TheRegistry();
    auto found = r.states.find(module);
    if (found != r.states.end())
        return found->second;
    auto* state = new AFX_MODULE_STATE{};
    state->m_hCurrentInstanceHandle = module;
    state->m_hCurrentResourceHandle = module;
    state->m_bDLL = module != afx::ExecutableHandle();
    state->m_pmapHWND = new CHandleMap();
    r.states[module] = state;
    r.created.push_back(state);
    return state;
}

}  // namespace

namespace afx {

HINSTANCE ExecutableHandle()
{
    return GetModuleHandleA(NULL);
}

void RetireModuleState(AFX_MODULE_STATE* state)
{
    Registry& r = TheRegistry();
    r.states.erase(state->m_hCurrentInstanceHandle);
    std::erase(r.created, state);
    r.retired.push_back(state);
    if (t_current == state)
        t_current = nullptr;
}

namespace {

// At exit, before anything registered earlier is torn down (the window system's state among
// it), the libraries that made windows end, the last loaded first.
void EndLibrariesAtExit()
{
    std::vector<AFX_MODULE_STATE*> states = TheRegistry().created;
    for (auto it = states.rbegin(); it != states.rend(); ++it)
        RunExitInstance(*it);
}

}  // namespace

void LibraryMadeWindows()
{
    static bool s_registered = false;
    if (!s_registered) {
        s_registered = true;
        std::atexit(&EndLibrariesAtExit);
    }
}

}  // namespace afx

AFX_MODULE_STATE* AFXAPI AfxModuleStateOfAddress(const void* address)
{
    HINSTANCE module = ModuleOf(address);
    if (!module)
        return AfxGetAppModuleState();
    return StateFor(module);
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState()
{
    return StateFor(afx::ExecutableHandle());
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState()
{
    return t_current ? t_current : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState)
{
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    t_current = pNewState;
    return previous;
}

AFX_MAINTAIN_STATE2::AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState)
    : m_pPrevModuleState(t_current)
{
    if (pModuleState)
        t_current = pModuleState;
}

AFX_MAINTAIN_STATE2::~AFX_MAINTAIN_STATE2()
{
    t_current = m_pPrevModuleState;
}

CWinApp* AFXAPI AfxGetApp()
{
    return AfxGetModuleState()->m_pCurrentWinApp;
}

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR, LPCSTR)
{
    return AfxGetResourceHandle();
}

LPCSTR AFXAPI AfxGetAppName()
{
    AFX_MODULE_STATE* state = AfxGetModuleState();
    if (state->m_lpszCurrentAppName)
        return state->m_lpszCurrentAppName;
    // A module without an application object is named after its file, as its caption would be.
    static auto* s_names = new std::map<HINSTANCE, std::string>();  // never freed: used during exit
    std::string& name = (*s_names)[state->m_hCurrentInstanceHandle];
    if (name.empty()) {
        char buffer[64] = {};
        afx::ModuleBaseName(state->m_hCurrentInstanceHandle, buffer, sizeof buffer);
        name = buffer;
    }
    return name.c_str();
}
