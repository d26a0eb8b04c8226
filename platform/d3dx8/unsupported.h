// Calls outside what the stand-in provides: say so once per name, return the failure.
#pragma once

#include <d3dx8.h>

namespace d3dx {

// Prints "d3dx8: <what> is not supported" on stderr the first time <what> is seen.
void report_unsupported(const char* what);

inline HRESULT not_implemented(const char* what)
{
    report_unsupported(what);
    return E_NOTIMPL;
}

}  // namespace d3dx
