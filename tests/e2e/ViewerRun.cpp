/*
 * Starts a program under a script and turns what it leaves behind into values the tests can
 * compare. Standard output goes through Lines into ProbeStates, which builds one record per state
 * line and hangs the text lines that follow on it; LastState and ChassisAxis then work on those
 * records. Captures come back through ReadPng as packed pixels. The device helpers all derive from
 * the D3D8_HAL variable of the test process, so the setting passed to a run and the name expected
 * in its output agree.
 */
#include "ViewerRun.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

ViewerResult RunProgram(const std::string& program, const RunDirectory& directory, const std::string& script,
                        const std::vector<std::string>& settings, int timeoutSeconds)
{
    // With PV_BIN_DIR unset nothing is started and the caller gets a default-constructed result.
    if (!std::getenv("PV_BIN_DIR"))
        return ViewerResult{};
    return RunHeadless(BinPath(program), directory, script, settings, timeoutSeconds);
}

bool ReadPng(const std::string& path, Image* image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Must follow the begin call, which fills in the file's own format, and precede
    // PNG_IMAGE_SIZE, which depends on it. Any file is thus converted to three bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr))
        return false;
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels.resize(size_t(png.width) * png.height);
    // Rows are packed without padding, so pixel i starts at byte 3 * i: bytes 00 40 80 become
    // 0x004080.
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
    // The static local is initialised on the first call only, so later calls reuse the answer
    // instead of starting the viewer again.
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

// Returns false when there are fewer than count items, but those already read stay in out:
// "3.5,2.5" with count 3 sets two elements. Further items are ignored.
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
            // The colour is printed in hex without a prefix, so FFFFFF00 needs std::hex to be read
            // whole.
            words >> text.x >> text.y >> std::hex >> text.colour >> std::dec;
            std::getline(words, text.text);
            // Drops just the separating space; any further leading spaces belong to the text.
            if (!text.text.empty() && text.text[0] == ' ')
                text.text.erase(0, 1);
            states.back().texts.push_back(text);
            continue;
        }
        if (state.tag != "sample" && state.tag != "final")
            continue;
        std::string word;
        // Fields may come in any order or be absent, leaving the defaults; unknown keys such as
        // objects are passed over.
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

// Searches from the back; *state is left untouched when nothing matches.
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
    // Needs a unit quaternion and k from 0 to 2. A quarter turn about y, (0.7071, 0, 0.7071, 0),
    // gives about (1, 0, 0) for k = 2: the z axis now points along world x.
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][k];
}
