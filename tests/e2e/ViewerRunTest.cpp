// The real viewer, run headless with a script and the fixed clock: what it prints, how it
// ends, what its window shows, and that a scripted run repeats bit for bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ViewerRun.h"

namespace {

const char* const kViewer = "viewer";
// The fallback case pins the reference device; the others run on the program's device.
const char* const kReference = "D3D8_HAL=0";
const char* const kFallbackWarning = "No hardware-accelerated Direct3D devices";

// The client area inside a capture of the whole window: the frame is as wide on the left,
// right and bottom, the caption and menu bar lie above.
struct ClientArea {
    int left = 0;
    int top = 0;
};

ClientArea FindClient(const Image& capture)
{
    ClientArea client;
    client.left = (capture.width - 800) / 2;
    client.top = capture.height - client.left - 600;
    return client;
}

bool IsYellow(uint32_t pixel)
{
    const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
    return r > 200 && g > 200 && b < 80;
}

// Rows (client coordinates) of the region that hold yellow text, grouped into bands of
// consecutive rows; each band is (first row, last row, leftmost yellow column).
struct TextBand {
    int top;
    int bottom;
    int left;
};

std::vector<TextBand> YellowBands(const Image& capture, const ClientArea& client, int width, int height)
{
    std::vector<TextBand> bands;
    for (int y = 0; y < height; ++y) {
        int left = -1;
        for (int x = 0; x < width && left < 0; ++x)
            if (IsYellow(capture.At(client.left + x, client.top + y)))
                left = x;
        if (left < 0)
            continue;
        if (!bands.empty() && bands.back().bottom == y - 1) {
            bands.back().bottom = y;
            bands.back().left = std::min(bands.back().left, left);
        } else {
            bands.push_back(TextBand{y, y, left});
        }
    }
    return bands;
}

TEST(ViewerProgram, PrintsTheOrderingCheckAndTheBoxesThenExitsWithZeroAfterClose)
{
    SKIP_WITHOUT_THE_DEVICE();
    RunDirectory run;
    const ViewerResult result = RunProgram(kViewer, run, "frame 20 close\n", {DeviceSetting()});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_EQ(lines.size(), 21u) << result.out;
    const std::vector<std::string> appended = {"0.000000 0.000000 2.000000", "0.000000 0.000000 0.000000",
                                               "0.000000 0.000000 3.000000", "0.000000 0.000000 1.000000",
                                               "0.000000 0.000000 5.000000"};
    for (size_t i = 0; i < appended.size(); ++i)
        EXPECT_EQ(lines[i], appended[i]) << "line " << i;
    EXPECT_EQ(lines[5], "----------------");
    // Farthest from (0, 0, 3) first; 1 and 5 are equally far and may come either way.
    EXPECT_EQ(lines[6], "0.000000 0.000000 0.000000");
    EXPECT_EQ((std::set<std::string>{lines[7], lines[8]}),
              (std::set<std::string>{"0.000000 0.000000 1.000000", "0.000000 0.000000 5.000000"}));
    EXPECT_EQ(lines[9], "0.000000 0.000000 2.000000");
    EXPECT_EQ(lines[10], "0.000000 0.000000 3.000000");

    double edge = 0.8;
    for (int i = 0; i < 10; ++i, edge /= 2) {
        char expected[40];
        std::snprintf(expected, sizeof(expected), "BoxExtent %f", edge);
        EXPECT_EQ(lines[size_t(11 + i)], expected);
    }
    EXPECT_EQ(lines[20], "BoxExtent 0.001563");
}

TEST(ViewerProgram, WindowShowsBackgroundSceneAndThreeYellowStatusLines)
{
    SKIP_WITHOUT_THE_DEVICE();
    RunDirectory run;
    const std::string shot = run.Path("main.png"), dialog = run.Path("camera.png");
    const ViewerResult result = RunProgram(kViewer, run,
                                           "frame 90 capture \"DX Shell Common porpose App\" " + shot +
                                               "\nframe 90 capture \"Camera\" " + dialog + "\nframe 91 close\n",
                                           {DeviceSetting()});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    Image capture;
    ASSERT_TRUE(ReadPng(shot, &capture)) << "no capture of the window with the viewer's caption\n" << result.err;
    ASSERT_GT(capture.width, 800);
    ASSERT_GT(capture.height, 600);
    const ClientArea client = FindClient(capture);

    // Upper half: mostly sky, that is the clear colour; lower half: the terrain and the vehicle.
    int background = 0, drawn = 0;
    for (int y = 150; y < 250; ++y)
        for (int x = 300; x < 800; ++x)
            background += capture.At(client.left + x, client.top + y) == 0x004080;
    for (int y = 450; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            drawn += capture.At(client.left + x, client.top + y) != 0x004080;
    EXPECT_GT(background, 100 * 500 * 9 / 10) << "the sky is not the clear colour 0x004080";
    EXPECT_GT(drawn, 150 * 800 * 9 / 10) << "the terrain does not fill the lower part";

    // The lower part is the terrain's solid pass with its wireframe over it: more than one
    // colour, all of them green dominated.
    std::set<uint32_t> groundColours;
    for (int x = 0; x < 800; x += 3) {
        const uint32_t pixel = capture.At(client.left + x, client.top + 590);
        groundColours.insert(pixel);
        EXPECT_GT(int(pixel >> 8 & 0xFF), int(pixel >> 16 & 0xFF)) << "x " << x;
    }
    EXPECT_GT(groundColours.size(), 1u);

    // Three yellow lines stacked at x = 10, evenly spaced, in the top left corner.
    const std::vector<TextBand> bands = YellowBands(capture, client, 400, 140);
    ASSERT_EQ(bands.size(), 3u);
    for (const TextBand& band : bands) {
        EXPECT_GE(band.left, 10);
        EXPECT_LE(band.left, 12);
        EXPECT_GE(band.top, 10);
    }
    EXPECT_EQ(bands[1].top - bands[0].top, bands[2].top - bands[1].top);

    Image camera;
    ASSERT_TRUE(ReadPng(dialog, &camera)) << "no \"Camera\" window\n" << result.err;
    EXPECT_GT(camera.width, 100);
    EXPECT_GT(camera.height, 100);
}

TEST(ViewerProgram, SameScriptGivesIdenticalCaptures)
{
    SKIP_WITHOUT_THE_DEVICE();
    const std::string script =
        "frame 120 key-down VK_UP\n"
        "frame 150 key-down VK_LEFT\n"
        "frame 200 capture main SHOT\n"
        "frame 201 close\n";
    std::vector<Image> captures(2);
    for (Image& capture : captures) {
        RunDirectory run;
        std::string text = script;
        text.replace(text.find("SHOT"), 4, run.Path("main.png"));
        const ViewerResult result = RunProgram(kViewer, run, text, {DeviceSetting()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ASSERT_TRUE(ReadPng(run.Path("main.png"), &capture)) << result.err;
    }
    ASSERT_EQ(captures[0].width, captures[1].width);
    ASSERT_EQ(captures[0].height, captures[1].height);
    size_t differing = 0;
    for (size_t i = 0; i < captures[0].pixels.size(); ++i)
        differing += captures[0].pixels[i] != captures[1].pixels[i];
    EXPECT_EQ(differing, 0u);
}

TEST(ViewerProgram, EscapeClosesWithExitCodeZero)
{
    SKIP_WITHOUT_THE_DEVICE();
    RunDirectory run;
    const std::string late = run.Path("late.png");
    // The frame limit only guards the test; Esc must end the run long before it.
    const ViewerResult result =
        RunProgram(kViewer, run, "frame 40 key VK_ESCAPE\nframe 100 capture main " + late + "\n",
                   {DeviceSetting(), "WIN32_HOST_FRAMES=400"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    Image capture;
    EXPECT_FALSE(ReadPng(late, &capture)) << "the viewer was still running 60 frames after Esc";
}

TEST(ViewerProgram, WithoutHardwareDeviceWarnsAndRunsOnReference)
{
    RunDirectory run;
    const ViewerResult result = RunProgram(kViewer, run, "frame 10 close\n", {kReference});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.err.find(kFallbackWarning), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("reference rasterizer"), std::string::npos) << result.err;
}

}  // namespace
