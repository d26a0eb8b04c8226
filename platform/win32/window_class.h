#pragma once

#include <vector>

#include "window.h"

namespace win32 {

WindowClass* FindClass(LPCSTR name);
// Every live window (for class unregistration and enumeration).
std::vector<Window*> AllWindows();

}  // namespace win32
