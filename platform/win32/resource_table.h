// Lookups in the registered resource tables, shared by menus, accelerators and strings.
#pragma once

#include <win32res.h>

namespace win32 {

// Whether a table name matches the name a caller gave (MAKEINTRESOURCEA id or string).
bool ResourceNameMatches(const win32res::Name& name, LPCSTR wanted);

}  // namespace win32
