// Calls outside our GDI's set say so once on stderr, through the window layer's notice.
#pragma once

#include "../diagnostics.h"

namespace gdi {

inline void ReportUnsupported(const char* what) { win32::ReportUnsupported(what); }

}  // namespace gdi
