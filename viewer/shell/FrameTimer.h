// The shell's one clock: absolute time, scene time that stands still while halted, the
// time between delta queries, and halting, resuming and stepping of scene time.
#pragma once

#include <windows.h>

// A fixed type, so that any other number is a command too (answered with -1.0).
enum FrameTimerCommand : int {
    ClockRestart = 0,  // scene time and delta restart now; the clock runs
    ClockRun = 1,      // resume without counting the halted interval
    ClockHalt = 2,     // freeze scene time and delta
    ClockStep = 3,     // move the frozen reading on by a tenth of a second
    ClockNow = 4,      // absolute seconds
    ClockAppTime = 5,  // scene seconds
    ClockDelta = 6     // seconds since the previous delta (or restart, resume, halt)
};

// Seconds for the query commands, 0.0 for the others, -1.0 for an unknown command.
double FrameTimer(FrameTimerCommand command);

// Seam for tests: the clocks FrameTimer reads. Installing a set (or NULL for the
// platform's) also puts every timer variable back to its program-start value.
struct FrameTimerClocks {
    BOOL (*queryFrequency)(LARGE_INTEGER* frequency);
    BOOL (*queryCounter)(LARGE_INTEGER* counter);
    DWORD (*milliseconds)();
};
void FrameTimerUseClocks(const FrameTimerClocks* clocks);
