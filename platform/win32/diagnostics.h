// Error reporting shared by the window layer: the thread's last error and the one-time
// notice for calls our stand-in does not serve.
#pragma once

#include "windef.h"

namespace win32 {

// Says once per name on stderr that `what` is outside what we provide.
void ReportUnsupported(const char* what);
// Sets the thread's last error and returns `result`, for one-line failure returns.
template <typename T>
T Fail(DWORD error, T result);
void SetError(DWORD error);

template <typename T>
T Fail(DWORD error, T result)
{
    SetError(error);
    return result;
}

}  // namespace win32
