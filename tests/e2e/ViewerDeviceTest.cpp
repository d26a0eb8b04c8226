// The viewer's window on the hardware device against the same scripted run on the
// reference device: the same scene, text and lines within a small per-pixel tolerance.
// Edges of thin lines may land a pixel apart between the two rasterisers, so a small
// share of pixels may differ by more. And the hardware device's multisampling, chosen in
// the device dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ViewerRun.h"

namespace {

const char* const kFallbackWarning = "No hardware-accelerated Direct3D devices";
const int kClientWidth = 800;
const int kClientHeight = 600;

// Largest channel difference a pixel may show and still count as the same colour.
const int kTolerance = 8;

int ChannelDifference(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        largest = std::max(largest, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return largest;
}

bool IsYellow(uint32_t pixel)
{
    return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) > 200 && (pixel & 0xFF) < 80;
}

struct Rows {
    int top = 0;
    int bottom = -1;
};

// The second band of rows with yellow text in the status corner: the device line, whose
// words differ between the devices.
Rows DeviceLine(const Image& capture, int left, int top)
{
    std::vector<Rows> bands;
    for (int y = 0; y < 140; ++y) {
        bool yellow = false;
        for (int x = 0; x < 420 && !yellow; ++x)
            yellow = IsYellow(capture.At(left + x, top + y));
        if (!yellow)
            continue;
        if (!bands.empty() && bands.back().bottom == y - 1)
            bands.back().bottom = y;
        else
            bands.push_back(Rows{y, y});
    }
    return bands.size() >= 2 ? bands[1] : Rows{};
}

struct Comparison {
    int largest = 0;
    int differing = 0;  // pixels beyond kTolerance
    int compared = 0;
};

Comparison CompareClients(const Image& reference, const Image& hardware)
{
    const int left = (reference.width - kClientWidth) / 2;
    const int top = reference.height - left - kClientHeight;
    Rows skip = DeviceLine(reference, left, top);
    skip.top -= 1;
    skip.bottom += 1;
    Comparison result;
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x) {
            if (x < 420 && y >= skip.top && y <= skip.bottom)
                continue;
            const int d = ChannelDifference(reference.At(left + x, top + y), hardware.At(left + x, top + y));
            result.largest = std::max(result.largest, d);
            result.differing += d > kTolerance;
            ++result.compared;
        }
    }
    return result;
}

TEST(ViewerOnBothDevices, HardwareFramesMatchTheReferenceFrames)
{
    struct Case {
        const char* name;
        const char* script;  // ends in a capture of the main window at frame "SHOT"
    };
    const Case cases[] = {
        {"landed and standing", "frame 90 capture main SHOT\nframe 91 close\n"},
        {"driving and turning left", "frame 120 key-down VK_UP\nframe 150 key-down VK_LEFT\n"
                                     "frame 200 capture main SHOT\nframe 201 close\n"},
        {"with the library's debug lines (B)", "frame 100 key-down B\nframe 104 key-up B\n"
                                               "frame 130 capture main SHOT\nframe 131 close\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image images[2];
        const char* settings[2] = {"D3D8_HAL=0", "D3D8_HAL=1"};
        for (int device = 0; device < 2; ++device) {
            RunDirectory run;
            std::string script = c.script;
            script.replace(script.find("SHOT"), 4, run.Path("main.png"));
            const ViewerResult result = RunProgram("viewer", run, script, {settings[device]});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            if (device == 1 && result.err.find(kFallbackWarning) != std::string::npos)
                GTEST_SKIP() << "no OpenGL context for the hardware device on this machine";
            ASSERT_TRUE(ReadPng(run.Path("main.png"), &images[device])) << result.err;
        }
        ASSERT_EQ(images[0].width, images[1].width);
        ASSERT_EQ(images[0].height, images[1].height);
        const Comparison result = CompareClients(images[0], images[1]);
        ASSERT_GT(result.compared, kClientWidth * (kClientHeight - 30));
        std::printf("%s: largest difference %d, %d of %d pixels beyond %d\n", c.name, result.largest,
                    result.differing, result.compared, kTolerance);
        EXPECT_LT(result.differing, result.compared / 1000) << "more than 0.1% of the pixels differ";
    }
}

// The device dialog (F2) stands centred on the headless 1920 x 1080 desktop: its
// multisample box at (971, 623); the box's list opens below it, one item every 12 pixels.
std::string ChooseMultisampleItem(int item)
{
    const int y = 623 + 18 + 12 * item;
    return "frame 20 key VK_F2\n"
           "frame 21 mouse-down left 971 623\nframe 21 mouse-up left 971 623\n"
           "frame 22 mouse-down left 971 " + std::to_string(y) + "\nframe 22 mouse-up left 971 " + std::to_string(y) +
           "\nframe 23 key VK_RETURN\n";
}

// The last sample's overlay text that begins with `prefix`; empty when there is none.
std::string StatusLine(const std::vector<ProbeState>& states, const std::string& prefix)
{
    ProbeState last;
    if (LastState(states, "sample", &last))
        for (const ProbeText& text : last.texts)
            if (text.text.rfind(prefix, 0) == 0)
                return text.text;
    return std::string();
}

TEST(ViewerOnTheHardwareDevice, FourSamplesChosenInTheDeviceDialogSmoothOnlyTheEdges)
{
    // The same dialog steps twice: the first item ("none") and the second ("4 samples").
    Image images[2];
    std::string statusLines[2];
    for (int item = 0; item < 2; ++item) {
        RunDirectory run;
        const std::string script =
            ChooseMultisampleItem(item) + "frame 150 capture main " + run.Path("main.png") + "\nframe 151 close\n";
        const ViewerResult result = RunProgram("viewer_probe", run, script, {"D3D8_HAL=1"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        if (result.err.find(kFallbackWarning) != std::string::npos)
            GTEST_SKIP() << "no OpenGL context for the hardware device on this machine";
        statusLines[item] = StatusLine(ProbeStates(result.out), "60.00 fps");
        ASSERT_FALSE(statusLines[item].empty()) << result.out;
        ASSERT_TRUE(ReadPng(run.Path("main.png"), &images[item])) << result.err;
    }
    const std::string suffix = " (4x Multisample)";
    EXPECT_EQ(statusLines[0].find("Multisample"), std::string::npos) << statusLines[0];
    ASSERT_GE(statusLines[1].size(), suffix.size());
    if (statusLines[1].compare(statusLines[1].size() - suffix.size(), suffix.size(), suffix) != 0)
        GTEST_SKIP() << "this context offers no 4-sample buffers: " << statusLines[1];

    // The same frame: the sky is the same, edges (of the terrain's lines, the meshes, the
    // text) change, and they are a small part of the picture.
    ASSERT_EQ(images[0].width, images[1].width);
    ASSERT_EQ(images[0].height, images[1].height);
    const int left = (images[0].width - kClientWidth) / 2;
    const int top = images[0].height - left - kClientHeight;
    int changed = 0, skyChanged = 0;
    for (int y = 0; y < kClientHeight; ++y) {
        for (int x = 0; x < kClientWidth; ++x) {
            const uint32_t a = images[0].At(left + x, top + y), b = images[1].At(left + x, top + y);
            changed += ChannelDifference(a, b) > kTolerance;
            skyChanged += a == 0x004080 && ChannelDifference(a, b) > 0 && y > 150 && y < 250 && x > 300;
        }
    }
    std::printf("multisampling changed %d of %d pixels\n", changed, kClientWidth * kClientHeight);
    EXPECT_GT(changed, 1000) << "the edges look the same with four samples";
    EXPECT_LT(changed, kClientWidth * kClientHeight / 10) << "more than the edges changed";
    EXPECT_EQ(skyChanged, 0);
}

}  // namespace
