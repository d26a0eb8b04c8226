// Running a whole program headless from a test: its own directory, environment settings,
// a watchdog, and what it left on standard output and error.
#pragma once

#include <string>
#include <vector>

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit normally (signal, watchdog)
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

// A fresh directory, removed with everything inside when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Runs `program` with WIN32_HOST=headless, the fixed clock of 1/60 s a frame, the script
// text (empty: none) and extra "NAME=value" settings, in the scratch directory.
ProgramResult RunHeadless(const std::string& program, const ScratchDirectory& directory, const std::string& script,
                          const std::vector<std::string>& settings, int timeoutSeconds);

// $PV_BIN_DIR/name.
std::string BinPath(const std::string& name);
std::vector<std::string> SplitLines(const std::string& text);
// A whole number from the environment, or the default.
long EnvironmentCount(const char* name, long fallback);
