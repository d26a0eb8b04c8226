#pragma once

#include <windows.h>

namespace win32 {

void SetAsyncKey(UINT vk, bool down);
bool AsyncKeyDown(UINT vk);
char CharacterOf(UINT vk, bool shift, bool capsLock, bool control);

}  // namespace win32
