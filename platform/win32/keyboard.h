#pragma once

#include <windows.h>

namespace win32 {

// High-word bit of a WM_SYSKEYUP for Alt: no other key went down while Alt was held.
constexpr DWORD kAltAloneFlag = 0x0200;

void SetAsyncKey(UINT vk, bool down);
bool AsyncKeyDown(UINT vk);
char CharacterOf(UINT vk, bool shift, bool capsLock, bool control);

}  // namespace win32
