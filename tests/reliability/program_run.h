// Running the viewer headless from a reliability test, and reading what it printed.
#pragma once

#include <string>
#include <vector>

#include "HeadlessRun.h"

// RunHeadless on the reference device (D3D8_HAL=0 unless the settings say otherwise).
ProgramResult RunOnReference(const std::string& program, const RunDirectory& directory, const std::string& script,
                             const std::vector<std::string>& settings, int timeoutSeconds);

std::vector<std::string> SplitLines(const std::string& text);
// A whole number from the environment, or the default.
long EnvironmentCount(const char* name, long fallback);
