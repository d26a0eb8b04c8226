// Running the viewer (or the probe) headless with a script, and reading what it left:
// exit code, standard output and error, captures and the probe's state lines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "HeadlessRun.h"

using ViewerResult = ProgramResult;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct ProbeText {
    int x = 0;
    int y = 0;
    uint32_t colour = 0;
    std::string text;
};

// One line of the probe: "sample ..." or "final ..." with key=value fields.
struct ProbeState {
    std::string tag;
    int simMs = 0;
    double chassis[3] = {0, 0, 0};
    double quat[4] = {1, 0, 0, 0};
    double flip = 0;
    bool hasCamera = false;
    double eye[3] = {0, 0, 0};
    double at[3] = {0, 0, 0};
    bool hasMain = false;
    int main[4] = {0, 0, 0, 0};
    int client[2] = {0, 0};
    bool hasDialog = false;
    int dialog[4] = {0, 0, 0, 0};
    std::string menu;               // first item of the main window's menu bar
    std::vector<ProbeText> texts;   // the overlay's texts at this sample
};

// Runs $PV_BIN_DIR/<program> with WIN32_HOST=headless, the script (written into the run
// directory as script.txt), the fixed clock of 1/60 s per frame and the extra settings
// ("NAME=value"; "NAME=" removes NAME from the environment). A watchdog kills a program that
// runs longer than timeoutSeconds.
ViewerResult RunProgram(const std::string& program, const RunDirectory& directory, const std::string& script,
                        const std::vector<std::string>& settings = {}, int timeoutSeconds = 240);

bool ReadPng(const std::string& path, Image* image);

// The device the runs of this test program use. REF by default; when the test program
// itself runs with D3D8_HAL=1 (CTest's "hal." registrations), the hardware device.
bool OnHardwareDevice();
// The setting that selects that device for a run ("D3D8_HAL=0" or "D3D8_HAL=1").
std::string DeviceSetting();
// The device's name as the status line begins with it.
const char* DeviceName();
// Whether the viewer gets a hardware device on this machine (asked once, by a short run).
bool HardwareDeviceExists();

// Skips the test where it is to run on the hardware device and none can be had.
#define SKIP_WITHOUT_THE_DEVICE()                                                           \
    do {                                                                                    \
        if (OnHardwareDevice() && !HardwareDeviceExists())                                  \
            GTEST_SKIP() << "no OpenGL context for the hardware device on this machine";    \
    } while (0)

std::vector<std::string> Lines(const std::string& text);
std::vector<ProbeState> ProbeStates(const std::string& out);
// The last state with this tag; tag "" is the last of any.
bool LastState(const std::vector<ProbeState>& states, const std::string& tag, ProbeState* state);

// Chassis axis k (0 x, 1 y, 2 z) in world coordinates, from the body's quaternion.
void ChassisAxis(const ProbeState& state, int k, double out[3]);
