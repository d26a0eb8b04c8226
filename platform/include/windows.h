// Our Win32 stand-in: the subset of USER32, GDI32, KERNEL32 and WINMM the viewer and the
// dialog library use, implemented in libwin32 on a display host (headless or SDL2).
//
// Provides:
// [X] basic types, handles, RECT/POINT/SIZE, HRESULTs, IUnknown   (windef.h, winerror.h, unknwn.h)
// [X] modules, paths, files, clocks, last error                   (winbase.h)
// [X] windows, messages, keyboard, mouse, menus, accelerators, cursor, message boxes,
//     dialog-manager declarations                                  (winuser.h)
// [ ] no threads, synchronisation objects, registry, MDI, clipboard, wide-character API
// Not provided: anything not declared in these headers. A declared call that our stand-in
// cannot serve returns the platform's failure value and says so once on standard error.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "windef.h"
#include "winerror.h"
#include "unknwn.h"
#include "winbase.h"
#include "wingdi.h"
#include "winuser.h"
