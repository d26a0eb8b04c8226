// Compiled into every module that links the framework (see afxwin.h, "Module state"). Its
// object is the module's last to be constructed and first to be destroyed, so a library's
// InitInstance sees all its statics built and ExitInstance sees them still alive.
#include <afxwin.h>

namespace {

const char s_hookAnchor = 0;

struct AfxModuleHook {
    AfxModuleHook() { AfxModuleLoaded(&s_hookAnchor); }
    ~AfxModuleHook() { AfxModuleUnloading(&s_hookAnchor); }
};

const AfxModuleHook s_moduleHook;

}  // namespace
