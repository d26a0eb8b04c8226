// Module handles: the load address of the executable or shared library, as on the home
// platform, so a handle stays the same for the module's whole life.
#pragma once

#include <string>

#include "windef.h"

namespace win32 {

HMODULE ExecutableModule();
// The module whose image contains `address`; NULL if none does.
HMODULE ModuleOfAddress(const void* address);
// Full path of a module's file; empty for an unknown handle.
std::string ModulePath(HMODULE module);
// Path with '\' turned into '/'.
std::string NativePath(const char* path);

}  // namespace win32
