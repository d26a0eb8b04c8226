/*
 * Starts a program headless with the reference-device setting in place, and turns output text and
 * environment variables into values the tests can use.
 */
#include "program_run.h"

#include <cstdlib>
#include <sstream>

ProgramResult RunOnReference(const std::string& program, const RunDirectory& directory, const std::string& script,
                             const std::vector<std::string>& settings, int timeoutSeconds)
{
    // Placed first, so a caller's own D3D8_HAL entry comes after it.
    std::vector<std::string> all = {"D3D8_HAL=0"};
    all.insert(all.end(), settings.begin(), settings.end());
    return RunHeadless(program, directory, script, all, timeoutSeconds);
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

long EnvironmentCount(const char* name, long fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    // The whole text must be a positive number: "12" gives 12, while "12x", "0" and "-3" give the
    // fallback.
    return end && *end == '\0' && n > 0 ? n : fallback;
}
