// Running a whole program headless from a test: a directory of its own, the environment,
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
class RunDirectory {
public:
    RunDirectory();
    ~RunDirectory();
    RunDirectory(const RunDirectory&) = delete;
    RunDirectory& operator=(const RunDirectory&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Runs the program at `path` with WIN32_HOST=headless, the fixed clock of 1/60 s a frame,
// the script text (written into the directory as script.txt; empty: none) and the extra
// settings: "NAME=value" sets or replaces NAME, "NAME=" removes it. Other WIN32_HOST*
// variables of the test's environment are left out. Standard input is empty; a watchdog
// kills a program that runs longer than timeoutSeconds.
ProgramResult RunHeadless(const std::string& path, const RunDirectory& directory, const std::string& script,
                          const std::vector<std::string>& settings, int timeoutSeconds);

// $PV_BIN_DIR/name ("./name" without it).
std::string BinPath(const std::string& name);
