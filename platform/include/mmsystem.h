// WINMM subset: the millisecond clock.
//
// [X] timeGetTime (milliseconds, same origin as QueryPerformanceCounter; the headless
//     host's fixed clock replaces it)
// [X] timeBeginPeriod/timeEndPeriod (accepted, 1 ms resolution already)
// [ ] no multimedia timers, joysticks, wave or MIDI
#pragma once

#include "windef.h"

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

extern "C" {

DWORD WINAPI timeGetTime();
MMRESULT WINAPI timeBeginPeriod(UINT period);
MMRESULT WINAPI timeEndPeriod(UINT period);

}  // extern "C"
