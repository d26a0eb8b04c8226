/*
 * Answers clock commands from the performance counter or, where there is none, from the
 * millisecond clock; the choice is made at the first call and kept until other clocks are
 * installed. While halted, scene time and delta work from a stored stop reading, and resuming
 * moves the base forward by the halted time so that scene time has no gap. All callers in the
 * process share this one state.
 */
#include "FrameTimer.h"

#include <mmsystem.h>

namespace {

BOOL PlatformFrequency(LARGE_INTEGER* frequency) { return QueryPerformanceFrequency(frequency); }
BOOL PlatformCounter(LARGE_INTEGER* counter) { return QueryPerformanceCounter(counter); }
DWORD PlatformMilliseconds() { return timeGetTime(); }

const FrameTimerClocks s_platformClocks = {PlatformFrequency, PlatformCounter, PlatformMilliseconds};
const FrameTimerClocks* s_clocks = &s_platformClocks;

BOOL s_counterChecked = FALSE;
BOOL s_useCounter = FALSE;
BOOL s_clockStopped = TRUE;

LONGLONG s_ticksPerSecond = 0;
// 0 means not frozen: commands then read the live counter.
LONGLONG s_stopTicks = 0;
LONGLONG s_lastDeltaTicks = 0;
LONGLONG s_baseTicks = 0;

double s_stopSeconds = 0.0;
double s_lastDeltaSeconds = 0.0;
double s_baseSeconds = 0.0;

// Resuming needs the true time to measure how long the halt lasted, and absolute time goes on
// during a halt.
bool ReadsRealClock(FrameTimerCommand command)
{
    return command == ClockRun || command == ClockNow;
}

double CounterClock(FrameTimerCommand command)
{
    LONGLONG now = s_stopTicks;
    if (s_stopTicks == 0 || ReadsRealClock(command)) {
        LARGE_INTEGER reading = {};
        s_clocks->queryCounter(&reading);
        now = reading.QuadPart;
    }
    const double ticksPerSecond = static_cast<double>(s_ticksPerSecond);
    switch (command) {
    case ClockDelta: {
        const double delta = static_cast<double>(now - s_lastDeltaTicks) / ticksPerSecond;
        s_lastDeltaTicks = now;
        return delta;
    }
    case ClockAppTime:
        return static_cast<double>(now - s_baseTicks) / ticksPerSecond;
    case ClockRestart:
        s_baseTicks = now;
        s_lastDeltaTicks = now;
        s_stopTicks = 0;
        s_clockStopped = FALSE;
        return 0.0;
    case ClockRun:
        // Base 1000, halted at 5000 and resumed at 8000 gives base 4000, so scene time is 4000
        // ticks before and after. On a first run base and stop are both 0, so scene time begins at
        // 0.
        if (s_clockStopped)
            s_baseTicks += now - s_stopTicks;
        s_stopTicks = 0;
        s_clockStopped = FALSE;
        s_lastDeltaTicks = now;
        return 0.0;
    case ClockHalt:
        // On a second halt, now is already the stop reading, so the frozen time does not move.
        s_stopTicks = now;
        s_lastDeltaTicks = now;
        s_clockStopped = TRUE;
        return 0.0;
    case ClockStep:
        // The delta base is left alone, so the first ClockDelta after a halt and one step reports
        // the step: at 1000 ticks per second, 100 ticks or 0.1 s.
        s_stopTicks += s_ticksPerSecond / 10;
        return 0.0;
    case ClockNow:
        return static_cast<double>(now) / ticksPerSecond;
    }
    return -1.0;
}

// Follows the same rules as CounterClock but keeps its state in seconds: a reading of 2500 ms
// becomes 2.5.
double MillisecondClock(FrameTimerCommand command)
{
    double now = s_stopSeconds;
    if (s_stopSeconds == 0.0 || ReadsRealClock(command))
        now = static_cast<double>(s_clocks->milliseconds()) * 0.001;
    switch (command) {
    case ClockDelta: {
        const double delta = now - s_lastDeltaSeconds;
        s_lastDeltaSeconds = now;
        return delta;
    }
    case ClockAppTime:
        return now - s_baseSeconds;
    case ClockRestart:
        s_baseSeconds = now;
        s_lastDeltaSeconds = now;
        s_stopSeconds = 0.0;
        s_clockStopped = FALSE;
        return 0.0;
    case ClockRun:
        if (s_clockStopped)
            s_baseSeconds += now - s_stopSeconds;
        s_lastDeltaSeconds = now;
        s_stopSeconds = 0.0;
        s_clockStopped = FALSE;
        return 0.0;
    case ClockHalt:
        s_stopSeconds = now;
        s_lastDeltaSeconds = now;
        s_clockStopped = TRUE;
        return 0.0;
    case ClockStep:
        // The single-precision tenth, as the counter-less clock has always stepped.
        s_stopSeconds += static_cast<double>(0.1f);
        return 0.0;
    case ClockNow:
        return now;
    }
    return -1.0;
}

}  // namespace

double FrameTimer(FrameTimerCommand command)
{
    if (!s_counterChecked) {
        s_counterChecked = TRUE;
        LARGE_INTEGER frequency = {};
        s_useCounter = s_clocks->queryFrequency(&frequency) ? TRUE : FALSE;
        // A zero frequency would divide every reading by zero: treat it as no counter.
        if (s_useCounter && frequency.QuadPart <= 0)
            s_useCounter = FALSE;
        if (s_useCounter)
            s_ticksPerSecond = frequency.QuadPart;
    }
    if (command < ClockRestart || command > ClockDelta)
        return -1.0;
    return s_useCounter ? CounterClock(command) : MillisecondClock(command);
}

void FrameTimerUseClocks(const FrameTimerClocks* clocks)
{
    s_clocks = clocks ? clocks : &s_platformClocks;
    // Makes the next FrameTimer call ask the new clocks for their frequency and choose again.
    s_counterChecked = FALSE;
    s_useCounter = FALSE;
    s_clockStopped = TRUE;
    s_ticksPerSecond = 0;
    s_stopTicks = 0;
    s_lastDeltaTicks = 0;
    s_baseTicks = 0;
    s_stopSeconds = 0.0;
    s_lastDeltaSeconds = 0.0;
    s_baseSeconds = 0.0;
}
