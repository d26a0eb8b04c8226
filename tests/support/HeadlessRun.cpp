/*
 * Runs a program as a child process: builds its environment, points its standard streams at files,
 * polls until it ends or the time is up, then reads the files back. The script and both outputs
 * live in the RunDirectory, so a second run in the same directory overwrites the first one's. A
 * result left at its defaults, with exitCode -1, means the child could not be started or waited
 * for.
 */
#include "HeadlessRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without a '=' the whole text counts as the name; "A=b=c" gives "A".
std::string NameOf(const std::string& setting)
{
    return setting.substr(0, setting.find('='));
}

// Each name once: a later entry replaces an earlier one; "NAME=" leaves NAME out.
std::vector<std::string> Environment(const std::string& scriptPath, const std::vector<std::string>& settings)
{
    // The defaults go in first so that a caller's setting of the same name, such as another
    // WIN32_HOST_CLOCK, replaces them in place.
    std::vector<std::string> wanted = {"WIN32_HOST=headless", "WIN32_HOST_CLOCK=fixed:16.666667"};
    if (!scriptPath.empty())
        wanted.push_back("WIN32_HOST_SCRIPT=" + scriptPath);
    wanted.insert(wanted.end(), settings.begin(), settings.end());
    std::vector<std::string> environment;
    for (const std::string& entry : wanted) {
        bool replaced = false;
        for (std::string& kept : environment)
            if (NameOf(kept) == NameOf(entry)) {
                kept = entry;
                replaced = true;
            }
        if (!replaced)
            environment.push_back(entry);
    }
    // Inherited variables come last and only fill gaps. A "NAME=" entry must still be in the list
    // here, because it is what keeps the inherited NAME out; it is dropped afterwards.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool overridden = entry.rfind("WIN32_HOST", 0) == 0;
        for (const std::string& mine : environment)
            overridden = overridden || NameOf(mine) == NameOf(entry);
        if (!overridden)
            environment.push_back(entry);
    }
    std::vector<std::string> result;
    for (const std::string& entry : environment)
        if (entry.back() != '=')
            result.push_back(entry);
    return result;
}

}  // namespace

RunDirectory::RunDirectory()
{
    const char* base = std::getenv("TMPDIR");
    // mkdtemp writes the final name over the X's, hence a writable string. On failure m_path stays
    // empty, which RunHeadless checks and the destructor skips.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/viewer_run_XXXXXX";
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

RunDirectory::~RunDirectory()
{
    // The overload with an error code does not throw for file system errors, which matters in a
    // destructor.
    std::error_code error;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, error);
}

std::string BinPath(const std::string& name)
{
    const char* bin = std::getenv("PV_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

ProgramResult RunHeadless(const std::string& path, const RunDirectory& directory, const std::string& script,
                          const std::vector<std::string>& settings, int timeoutSeconds)
{
    ProgramResult result;
    if (directory.path().empty())
        return result;
    std::string scriptPath;
    if (!script.empty()) {
        scriptPath = directory.Path("script.txt");
        // The temporary stream closes at the end of this statement, so the script is flushed
        // before the child starts.
        std::ofstream(scriptPath) << script;
    }
    std::vector<std::string> environment = Environment(scriptPath, settings);
    // These pointers lead into the strings of environment, which must stay unchanged until
    // posix_spawn has returned.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string outPath = directory.Path("out.txt"), errPath = directory.Path("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string argument = path;
    char* argv[] = {argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + path;
        return result;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        // WNOHANG makes waitpid answer 0 at once while the child still runs, so the deadline is
        // checked about every 20 ms.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return result;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            // SIGKILL cannot be caught, so the blocking wait that follows ends and reaps the
            // child. The result then carries timedOut together with signal SIGKILL.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}
