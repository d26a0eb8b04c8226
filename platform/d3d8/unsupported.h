// Calls our runtime does not provide: say so once on stderr, then fail.
#pragma once

#include <d3d8.h>

namespace d3d8 {

// Prints "d3d8: <what> is not supported" the first time a given text is seen.
void ReportUnsupported(const char* what);

inline HRESULT Unsupported(const char* what, HRESULT result = D3DERR_INVALIDCALL)
{
    ReportUnsupported(what);
    return result;
}

}  // namespace d3d8
