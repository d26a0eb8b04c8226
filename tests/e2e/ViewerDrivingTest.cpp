// The viewer driven from the keyboard, followed through the probe's reports of the chassis
// (as the dynamics library holds it), the camera, the windows and the overlay's texts.
//
// The vehicle starts in the air and has landed after about two seconds, so the scripts
// drive from frame 130 on. At 60 frames a second, 120 frames are two seconds. The biggest
// box lands against the vehicle's tail, so scripts that steer or hop first drive two
// seconds straight ahead to get clear of it, then brake to a standstill (kClearOfTheBox).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewerRun.h"

namespace {

const char* const kProbe = "viewer_probe";
const double kPi = 3.14159265358979;
const char* const kClearOfTheBox =
    "frame 130 key-down VK_UP\nframe 250 key-up VK_UP\nframe 250 key-down VK_SPACE\nframe 340 key-up VK_SPACE\n";

struct ProbeRun {
    ViewerResult result;
    std::vector<ProbeState> states;
};

ProbeRun RunProbe(const std::string& script, std::vector<std::string> settings = {DeviceSetting()})
{
    RunDirectory directory;
    ProbeRun run;
    run.result = RunProgram(kProbe, directory, script, settings);
    run.states = ProbeStates(run.result.out);
    return run;
}

double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double Distance(const double* a, const double* b)
{
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot(d, d));
}

// The last sample taken at or before the simulated millisecond.
const ProbeState* SampleAt(const ProbeRun& run, int simMs)
{
    const ProbeState* found = nullptr;
    for (const ProbeState& state : run.states)
        if (state.tag == "sample" && state.simMs <= simMs)
            found = &state;
    return found;
}

const ProbeState* Final(const ProbeRun& run)
{
    for (const ProbeState& state : run.states)
        if (state.tag == "final")
            return &state;
    return nullptr;
}

const ProbeState* LastSample(const ProbeRun& run)
{
    const ProbeState* found = nullptr;
    for (const ProbeState& state : run.states)
        if (state.tag == "sample")
            found = &state;
    return found;
}

// The first sample after which the next one shows the same simulated time: the scene stood.
const ProbeState* FirstStandstill(const ProbeRun& run)
{
    for (size_t i = 1; i < run.states.size(); ++i) {
        const ProbeState& a = run.states[i - 1];
        const ProbeState& b = run.states[i];
        if (a.tag == "sample" && b.tag == "sample" && a.simMs == b.simMs)
            return &a;
    }
    return nullptr;
}

// Heading of the chassis's z axis about the world y axis, radians.
double Heading(const ProbeState& state)
{
    double z[3];
    ChassisAxis(state, 2, z);
    return std::atan2(z[0], z[2]);
}

const ProbeText* TextStartingWith(const ProbeState& state, const std::string& prefix)
{
    for (const ProbeText& text : state.texts)
        if (text.text.rfind(prefix, 0) == 0)
            return &text;
    return nullptr;
}

TEST(ViewerWindows, MainWindowAndCameraDialogStandSideBySide)
{
    SKIP_WITHOUT_THE_DEVICE();
    const ProbeRun run = RunProbe("frame 30 close\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const ProbeState* state = LastSample(run);
    ASSERT_NE(state, nullptr) << run.result.out;
    ASSERT_TRUE(state->hasMain);
    EXPECT_EQ(state->client[0], 800);
    EXPECT_EQ(state->client[1], 600);
    EXPECT_EQ(state->menu, "&File");
    ASSERT_TRUE(state->hasDialog) << "no window captioned \"Camera\"";
    EXPECT_EQ(state->dialog[0], state->main[2]) << "dialog's left edge against the main window's right edge";
    EXPECT_EQ(state->dialog[1], state->main[1]) << "top edges aligned";
    EXPECT_GT(state->dialog[2] - state->dialog[0], 100);
    EXPECT_GT(state->dialog[3] - state->dialog[1], 100);
}

TEST(ViewerStatus, ThreeYellowLinesBelowTheLibraryOutputWithTheLibrarysCounts)
{
    SKIP_WITHOUT_THE_DEVICE();
    const ProbeRun run = RunProbe("frame 90 close\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const ProbeState* state = LastSample(run);
    ASSERT_NE(state, nullptr);

    const ProbeText* frame = TextStartingWith(*state, "60.00 fps (800x600x32)");
    const ProbeText* device = TextStartingWith(*state, DeviceName());
    const ProbeText* physics = TextStartingWith(*state, "Physics System:");
    ASSERT_NE(frame, nullptr) << run.result.out;
    ASSERT_NE(device, nullptr) << run.result.out;
    ASSERT_NE(physics, nullptr) << run.result.out;
    // Eleven bodies, the chassis and four wheels; their geometries and the ground.
    EXPECT_EQ(physics->text, "Physics System: 16 Bodies 17 Geometries");
    for (const ProbeText* text : {frame, device, physics}) {
        EXPECT_EQ(text->x, 10) << text->text;
        EXPECT_EQ(text->colour, 0xFFFFFF00u) << text->text;
    }
    const int line = device->y - frame->y;
    EXPECT_GT(line, 0);
    EXPECT_EQ(physics->y - device->y, line);
    // The vehicle's own line comes first, at the cursor's start.
    const ProbeText* vehicle = TextStartingWith(*state, "Vehicle speed");
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(vehicle->x, 10);
    EXPECT_EQ(vehicle->y, 10);
    EXPECT_EQ(frame->y, 10 + line);
}

TEST(ViewerStatus, DeviceTextNamesTheDeviceInUse)
{
    // Without D3D8_HAL=0 the hardware device is used where one exists; where it does not,
    // the fallback warning is shown and the reference device runs.
    const ProbeRun run = RunProbe("frame 70 close\n", {"D3D8_HAL="});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const ProbeState* state = LastSample(run);
    ASSERT_NE(state, nullptr);
    const bool warned = run.result.err.find("No hardware-accelerated Direct3D devices") != std::string::npos;
    const ProbeText* device = TextStartingWith(*state, warned ? "REF" : "HAL");
    EXPECT_NE(device, nullptr) << (warned ? "warned but not on REF" : "no warning but not on HAL") << "\n"
                               << run.result.out;
}

TEST(ViewerDriving, HoldingUpDrivesForwardAndTheCameraFollows)
{
    SKIP_WITHOUT_THE_DEVICE();
    const ProbeRun run = RunProbe(
        "frame 130 key-down VK_UP\n"
        "frame 250 key-up VK_UP\n"
        "frame 251 close\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const ProbeState* start = SampleAt(run, 130 * 16);
    const ProbeState* end = LastSample(run);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);

    double forward[3];
    ChassisAxis(*start, 2, forward);
    const double moved[3] = {end->chassis[0] - start->chassis[0], end->chassis[1] - start->chassis[1],
                             end->chassis[2] - start->chassis[2]};
    EXPECT_GT(Dot(moved, forward), 1.0) << "two seconds of throttle moved the chassis too little along its z axis";
    EXPECT_GT(moved[2], 1.0) << "the start pose faces world +z";

    // Every sample: the eye rides at the same distance from the chassis and looks ten units
    // ahead of it along the chassis's z axis.
    for (const ProbeState& state : run.states) {
        if (state.tag != "sample" || state.simMs < 130 * 16)
            continue;
        ASSERT_TRUE(state.hasCamera);
        EXPECT_NEAR(Distance(state.eye, state.chassis), std::hypot(0.301, 1.2), 0.01) << "at " << state.simMs;
        double z[3];
        ChassisAxis(state, 2, z);
        const double ahead[3] = {state.chassis[0] + 10 * z[0], state.chassis[1] + 10 * z[1],
                                 state.chassis[2] + 10 * z[2]};
        EXPECT_NEAR(Distance(state.at, ahead), 0.0, 0.01) << "at " << state.simMs;
    }
}

TEST(ViewerDriving, LeftAndRightSteerToTheirSides)
{
    SKIP_WITHOUT_THE_DEVICE();
    struct Case {
        const char* key;
        double side;  // sign of the sideways movement along the start's chassis x axis
    };
    const Case cases[] = {{"VK_LEFT", -1.0}, {"VK_RIGHT", 1.0}};
    for (const Case& c : cases) {
        const ProbeRun run = RunProbe(std::string("frame 130 key-down VK_UP\nframe 250 key-down ") + c.key +
                                      "\nframe 370 close\n");
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        const ProbeState* start = SampleAt(run, 250 * 16);
        const ProbeState* end = LastSample(run);
        ASSERT_NE(start, nullptr);
        ASSERT_NE(end, nullptr);
        double side[3];
        ChassisAxis(*start, 0, side);
        const double moved[3] = {end->chassis[0] - start->chassis[0], end->chassis[1] - start->chassis[1],
                                 end->chassis[2] - start->chassis[2]};
        EXPECT_GT(c.side * Dot(moved, side), 0.05) << c.key;
        EXPECT_GT(c.side * (Heading(*end) - Heading(*start)), 0.2) << c.key << ": the heading did not turn";
    }
}

TEST(ViewerDriving, BOrSpaceBrakesAlike)
{
    SKIP_WITHOUT_THE_DEVICE();
    // Two seconds of throttle, then a second of brake (or of coasting).
    struct Case {
        const char* key;  // nullptr: coast
        double travelled = 0;
        double end[3] = {0, 0, 0};
    };
    Case cases[] = {{nullptr}, {"B"}, {"VK_SPACE"}};
    for (Case& c : cases) {
        std::string script = "frame 130 key-down VK_UP\nframe 250 key-up VK_UP\n";
        if (c.key)
            script += std::string("frame 250 key-down ") + c.key + "\n";
        script += "frame 310 close\n";
        const ProbeRun run = RunProbe(script);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        const ProbeState* release = SampleAt(run, 250 * 16);
        const ProbeState* end = Final(run);
        ASSERT_NE(release, nullptr);
        ASSERT_NE(end, nullptr);
        c.travelled = Distance(end->chassis, release->chassis);
        for (int i = 0; i < 3; ++i)
            c.end[i] = end->chassis[i];
    }
    EXPECT_GT(cases[0].travelled, 0.5) << "the coasting vehicle hardly moved";
    EXPECT_LT(cases[1].travelled, cases[0].travelled * 0.8) << "B did not brake";
    // Space sends the same brake; B's world command only switches debug drawing.
    EXPECT_NEAR(Distance(cases[2].end, cases[1].end), 0.0, 1e-6);
}

TEST(ViewerScene, EnterStopsTheSceneAndStartsItAgain)
{
    SKIP_WITHOUT_THE_DEVICE();
    const ProbeRun run = RunProbe(
        "frame 130 key-down VK_UP\n"
        "frame 160 key VK_RETURN\n"
        "frame 250 key VK_RETURN\n"
        "frame 310 close\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;

    // While stopped: frames go on (the timer samples keep coming), the scene does not.
    const ProbeState* last = LastSample(run);
    const ProbeState* atStop = FirstStandstill(run);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(atStop, nullptr) << "the scene never stopped";
    int samplesWhileStopped = 0;
    for (size_t i = 1; i < run.states.size(); ++i) {
        const ProbeState& a = run.states[i - 1];
        const ProbeState& b = run.states[i];
        if (a.tag != "sample" || b.tag != "sample" || a.simMs != b.simMs)
            continue;
        EXPECT_EQ(b.simMs, atStop->simMs) << "the scene stood still more than once";
        EXPECT_EQ(Distance(a.chassis, b.chassis), 0.0);
        ++samplesWhileStopped;
    }
    // 90 frames at 1/60 s are 1.5 s: about 15 samples of a tenth of a second.
    EXPECT_GE(samplesWhileStopped, 12);
    EXPECT_NEAR(atStop->simMs, 160 * 16, 5 * 16);
    EXPECT_GT(last->simMs, atStop->simMs + 40 * 16) << "the scene did not start again";
    EXPECT_GT(Distance(last->chassis, atStop->chassis), 0.3) << "the vehicle did not drive on";
}

TEST(ViewerScene, AltSpaceStepsAStoppedSceneOnceByATenthOfASecond)
{
    SKIP_WITHOUT_THE_DEVICE();
    const ProbeRun run = RunProbe(
        "frame 100 key VK_RETURN\n"
        "frame 130 key-down VK_MENU\n"
        "frame 130 key VK_SPACE\n"
        "frame 130 key-up VK_MENU\n"
        "frame 190 close\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const ProbeState* end = Final(run);
    ASSERT_NE(end, nullptr);
    // Stopped at frame 100, then one step: the simulation clock grew by 100 ms once.
    const ProbeState* stop = FirstStandstill(run);
    ASSERT_NE(stop, nullptr) << "the scene never stopped";
    const int stoppedAt = stop->simMs;
    EXPECT_EQ(end->simMs, stoppedAt + 100);
}

TEST(ViewerCommands, OneShotKeys)
{
    SKIP_WITHOUT_THE_DEVICE();
    // Each key goes down once on a vehicle that has driven clear of the box and stands
    // (frame 350) and is released ten frames later; the run ends at frame 410.
    struct Case {
        const char* name;
        std::string keys;  // script lines between the settling and the close
        void (*check)(const ProbeState& before, const ProbeState& after, const ProbeRun& run);
    };
    const Case cases[] = {
        {"W flips the vehicle: an eighth turn, a quarter unit along x",
         "frame 350 key-down W\nframe 360 key-up W\n",
         [](const ProbeState& before, const ProbeState& after, const ProbeRun&) {
             EXPECT_NEAR(after.flip, kPi / 8, 1e-6);
             // The pose is absolute: an eighth turn about y from the world's axes, whatever
             // the heading was.
             EXPECT_NEAR(Heading(after), kPi / 8, 0.15);
             EXPECT_NEAR(after.chassis[0] - before.chassis[0], 0.25, 0.1);
         }},
        {"W three times",
         "frame 350 key-down W\nframe 355 key-up W\nframe 360 key-down W\nframe 365 key-up W\n"
         "frame 370 key-down W\nframe 375 key-up W\n",
         [](const ProbeState&, const ProbeState& after, const ProbeRun&) { EXPECT_NEAR(after.flip, 3 * kPi / 8, 1e-6); }},
        {"N boosts forward along the chassis z axis",
         "frame 350 key-down N\nframe 360 key-up N\n",
         [](const ProbeState& before, const ProbeState& after, const ProbeRun&) {
             double z[3];
             ChassisAxis(before, 2, z);
             const double moved[3] = {after.chassis[0] - before.chassis[0], after.chassis[1] - before.chassis[1],
                                      after.chassis[2] - before.chassis[2]};
             EXPECT_GT(Dot(moved, z), 0.3);
         }},
        {"M hops",
         "frame 350 key-down M\nframe 360 key-up M\n",
         [](const ProbeState& before, const ProbeState&, const ProbeRun& run) {
             double highest = before.chassis[1];
             for (const ProbeState& state : run.states)
                 if (state.tag == "sample" && state.simMs > before.simMs)
                     highest = std::max(highest, state.chassis[1]);
             EXPECT_GT(highest - before.chassis[1], 0.2);
         }},
        {"O shows the library's statistics line",
         "frame 350 key-down O\nframe 360 key-up O\n",
         [](const ProbeState& before, const ProbeState& after, const ProbeRun&) {
             EXPECT_EQ(TextStartingWith(before, "Kalvor:"), nullptr);
             EXPECT_NE(TextStartingWith(after, "Kalvor:"), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun run = RunProbe(kClearOfTheBox + c.keys + "frame 410 close\n");
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        const ProbeState* before = SampleAt(run, 349 * 16);
        const ProbeState* earlier = SampleAt(run, 340 * 16);
        const ProbeState* after = LastSample(run);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(earlier, nullptr);
        ASSERT_NE(after, nullptr);
        ASSERT_LT(Distance(before->chassis, earlier->chassis), 0.02) << "the vehicle was not standing";
        c.check(*before, *after, run);
    }
}

TEST(ViewerCommands, RPutsTheVehicleBackAtItsStart)
{
    SKIP_WITHOUT_THE_DEVICE();
    const ProbeRun run = RunProbe(
        "frame 130 key-down VK_UP\n"
        "frame 250 key-up VK_UP\n"
        "frame 260 key-down R\n"
        "frame 262 key-up R\n"
        "frame 264 close\n");
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    const ProbeState* driven = SampleAt(run, 255 * 16);
    const ProbeState* end = Final(run);
    ASSERT_NE(driven, nullptr);
    ASSERT_NE(end, nullptr);
    const double start[3] = {3.5, 2.5, 4.0};
    EXPECT_GT(Distance(driven->chassis, start), 1.0) << "the vehicle never left its start";
    // Back at (3.5, 2.5, 4.0), fallen only a little in the few frames since.
    EXPECT_NEAR(end->chassis[0], 3.5, 1e-3);
    EXPECT_NEAR(end->chassis[2], 4.0, 1e-3);
    EXPECT_NEAR(end->chassis[1], 2.5, 0.05);
}

}  // namespace
