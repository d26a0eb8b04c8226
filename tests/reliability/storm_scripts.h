// Host scripts that keep a viewer busy: a soak that drives, flips, restarts and steps; device
// churn through the device dialog and the screen-mode switch; and a random input storm.
#pragma once

#include <cstdint>
#include <string>

struct StormScript {
    std::string text;
    long events = 0;       // script lines that act
    long lastFrame = 0;    // the frame of the closing line
    long dialogSessions = 0;
    long modeSwitches = 0;
};

StormScript SoakScript(long frames);
StormScript ChurnScript(long dialogSessions, long modeSwitches, long framesBetween);
StormScript InputStormScript(long events, uint32_t seed);
