// Clocks: the performance counter in nanoseconds of a monotonic clock, and milliseconds.
// A host may replace the counter with its own (the headless host's fixed clock).
#include <windows.h>
#include <mmsystem.h>

#include <time.h>

#include <thread>

#include "host/Host.h"

namespace {

int64_t CounterNanoseconds()
{
    const win32::host::Backend& backend = win32::host::Current();
    if (backend.clockNanoseconds)
        return backend.clockNanoseconds();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    count->QuadPart = CounterNanoseconds();
    return TRUE;
}

DWORD WINAPI timeGetTime() { return DWORD(uint64_t(CounterNanoseconds() / 1000000)); }
DWORD WINAPI GetTickCount() { return timeGetTime(); }
MMRESULT WINAPI timeBeginPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }
MMRESULT WINAPI timeEndPeriod(UINT period) { return period ? TIMERR_NOERROR : TIMERR_NOCANDO; }

void WINAPI Sleep(DWORD milliseconds)
{
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
