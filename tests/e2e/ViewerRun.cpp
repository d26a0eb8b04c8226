#include "ViewerRun.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NameOf(const std::string& setting)
{
    return setting.substr(0, setting.find('='));
}

}  // namespace

RunDirectory::RunDirectory()
{
    char pattern[] = "/tmp/viewer_e2e_XXXXXX";
    if (mkdtemp(pattern))
        m_path = pattern;
}

RunDirectory::~RunDirectory()
{
    if (m_path.empty())
        return;
    if (DIR* dir = opendir(m_path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                std::remove(Path(entry->d_name).c_str());
        }
        closedir(dir);
    }
    rmdir(m_path.c_str());
}

ViewerResult RunProgram(const std::string& program, const RunDirectory& directory, const std::string& script,
                        const std::vector<std::string>& settings, int timeoutSeconds)
{
    ViewerResult result;
    const char* binDir = std::getenv("PV_BIN_DIR");
    if (!binDir || directory.path().empty())
        return result;
    const std::string path = std::string(binDir) + "/" + program;
    const std::string scriptPath = directory.Path("script.txt");
    std::ofstream(scriptPath) << script;

    std::vector<std::string> environment = {"WIN32_HOST=headless", "WIN32_HOST_SCRIPT=" + scriptPath,
                                            "WIN32_HOST_CLOCK=fixed:16.666667"};
    for (const std::string& setting : settings)
        environment.push_back(setting);
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const std::string& mine : environment)
            overridden = overridden || NameOf(mine) == NameOf(entry);
        if (!overridden && entry.rfind("WIN32_HOST", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        if (entry.back() != '=')
            envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string outPath = directory.Path("out.txt"), errPath = directory.Path("err.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string programArg = path;
    char* argv[] = {programArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return result;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

bool ReadPng(const std::string& path, Image* image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr))
        return false;
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels.resize(size_t(png.width) * png.height);
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = uint32_t(bytes[i * 3] << 16 | bytes[i * 3 + 1] << 8 | bytes[i * 3 + 2]);
    return true;
}

bool OnHardwareDevice()
{
    const char* value = std::getenv("D3D8_HAL");
    return value && std::strcmp(value, "1") == 0;
}

std::string DeviceSetting()
{
    return OnHardwareDevice() ? "D3D8_HAL=1" : "D3D8_HAL=0";
}

const char* DeviceName()
{
    return OnHardwareDevice() ? "HAL" : "REF";
}

bool HardwareDeviceExists()
{
    static const bool s_exists = [] {
        RunDirectory directory;
        const ViewerResult result = RunProgram("viewer", directory, "frame 2 close\n", {"D3D8_HAL=1"});
        // Only the fallback warning says there is none; a run that fails otherwise lets the
        // tests run and show the fault.
        return result.err.find("No hardware-accelerated Direct3D devices") == std::string::npos;
    }();
    return s_exists;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

namespace {

template <class T>
bool ParseList(const std::string& value, T* out, int count)
{
    std::istringstream in(value);
    for (int i = 0; i < count; ++i) {
        std::string item;
        if (!std::getline(in, item, ','))
            return false;
        out[i] = T(std::strtod(item.c_str(), nullptr));
    }
    return true;
}

}  // namespace

std::vector<ProbeState> ProbeStates(const std::string& out)
{
    std::vector<ProbeState> states;
    for (const std::string& line : Lines(out)) {
        std::istringstream words(line);
        ProbeState state;
        words >> state.tag;
        if (state.tag == "text" && !states.empty()) {
            ProbeText text;
            words >> text.x >> text.y >> std::hex >> text.colour >> std::dec;
            std::getline(words, text.text);
            if (!text.text.empty() && text.text[0] == ' ')
                text.text.erase(0, 1);
            states.back().texts.push_back(text);
            continue;
        }
        if (state.tag != "sample" && state.tag != "final")
            continue;
        std::string word;
        while (words >> word) {
            const size_t eq = word.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
            if (key == "ms")
                state.simMs = std::atoi(value.c_str());
            else if (key == "chassis")
                ParseList(value, state.chassis, 3);
            else if (key == "quat")
                ParseList(value, state.quat, 4);
            else if (key == "flip")
                state.flip = std::strtod(value.c_str(), nullptr);
            else if (key == "eye")
                state.hasCamera = ParseList(value, state.eye, 3);
            else if (key == "at")
                ParseList(value, state.at, 3);
            else if (key == "main")
                state.hasMain = ParseList(value, state.main, 4);
            else if (key == "client")
                ParseList(value, state.client, 2);
            else if (key == "dialog")
                state.hasDialog = ParseList(value, state.dialog, 4);
            else if (key == "menu")
                state.menu = value;
        }
        states.push_back(state);
    }
    return states;
}

bool LastState(const std::vector<ProbeState>& states, const std::string& tag, ProbeState* state)
{
    for (auto it = states.rbegin(); it != states.rend(); ++it) {
        if (tag.empty() || it->tag == tag) {
            *state = *it;
            return true;
        }
    }
    return false;
}

void ChassisAxis(const ProbeState& state, int k, double out[3])
{
    // Column k of the rotation matrix of the unit quaternion (w, x, y, z).
    const double w = state.quat[0], x = state.quat[1], y = state.quat[2], z = state.quat[3];
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][k];
}
