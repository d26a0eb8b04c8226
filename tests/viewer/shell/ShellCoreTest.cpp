// The shell core: the frame step with its clock rules, nested pauses, the frame
// statistics line and the light record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "resource.h"

namespace {

using testing::ElementsAre;

// A shell with an enumerated fake adapter and a device, ready to step frames; no window.
class ShellCoreTest : public ReadyShellTest {
protected:
    // Setting up the adapter and the device may already have logged events. Clearing the log here
    // lets tests compare it with the events of their own frames.
    ShellCoreTest() { log.clear(); }

    int Count(const char* event) const { return static_cast<int>(std::count(log.begin(), log.end(), event)); }
    // Commands go through the message handler with the id in wParam, so the tests cover the same
    // dispatch a menu choice would take.
    void Command(UINT id) { shell.HandleMessage(NULL, WM_COMMAND, id, 0); }
};

enum class Act { Frame, GoStop, Step };
// One scripted step. The clock moves first and the action follows, so {GoStop, 5000} means that
// five seconds pass and then the command arrives.
struct Action {
    Act act;
    double advanceMs = 0;  // before the action
};

// The expected outcome of a script: one delta per UpdateScene call, in order, and a number of
// renders that must also equal the number of presents.
struct FrameCase {
    const char* name;
    std::vector<Action> actions;
    std::vector<float> updateDeltas;
    int renders;
};

// Pending steps add up: two steps before one frame give a single update of 0.2. Stepping while
// running only stops the scene, so the next frame updates with 0 and later ones just render. In
// the last row the 100 ms before the stop and the 5000 ms stopped both drop out, leaving 0.1.
const std::vector<FrameCase> kFrameCases = {
    {"RunningFramesUpdateWithTheirDeltas", {{Act::Frame, 100}, {Act::Frame, 50}}, {0.1f, 0.05f}, 2},
    {"ZeroDeltaWhileRunningSkipsTheWholeFrame", {{Act::Frame, 100}, {Act::Frame, 0}, {Act::Frame, 0}}, {0.1f}, 1},
    {"StoppedFramesRenderWithoutUpdating",
     {{Act::GoStop}, {Act::Frame, 100}, {Act::Frame, 0}, {Act::Frame, 100}},
     {},
     3},
    {"SingleStepFromStoppedUpdatesOnceByATenth",
     {{Act::GoStop}, {Act::Step}, {Act::Frame, 100}, {Act::Frame, 100}},
     {0.1f},
     2},
    {"TwoStepsEachFollowedByAFrame",
     {{Act::GoStop}, {Act::Step}, {Act::Frame, 30}, {Act::Step}, {Act::Frame, 30}},
     {0.1f, 0.1f},
     2},
    {"TwoStepsBeforeOneFrame", {{Act::GoStop}, {Act::Step}, {Act::Step}, {Act::Frame, 30}}, {0.2f}, 1},
    {"SingleStepFromRunningStopsWithAZeroUpdate",
     {{Act::Frame, 100}, {Act::Step, 40}, {Act::Frame, 100}, {Act::Frame, 100}},
     {0.1f, 0.0f},
     3},
    {"GoAfterStopDoesNotCountTheStoppedTime", {{Act::GoStop, 100}, {Act::GoStop, 5000}, {Act::Frame, 100}}, {0.1f}, 1},
};

class FrameStepTest : public ShellCoreTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(FrameStepTest, UpdatesRendersAndPresentsByTheClockRules)
{
    const FrameCase& c = GetParam();
    for (const Action& action : c.actions) {
        ShellClock::Advance(action.advanceMs);
        switch (action.act) {
        case Act::Frame:
            // A frame skipped for a zero delta also returns S_OK, so the return value cannot tell
            // a skipped frame from a drawn one. The counts below do that.
            EXPECT_EQ(shell.StepFrame(), S_OK);
            break;
        case Act::GoStop:
            Command(CmdGoStop);
            break;
        case Act::Step:
            Command(CmdSingleStep);
            break;
        }
    }
    // The sizes are asserted first because the loop indexes both vectors. A missing update would
    // otherwise read past the end.
    ASSERT_EQ(shell.updateDeltas.size(), c.updateDeltas.size());
    for (size_t i = 0; i < c.updateDeltas.size(); ++i)
        EXPECT_NEAR(shell.updateDeltas[i], c.updateDeltas[i], 1e-5) << "update " << i;
    EXPECT_EQ(Count("RenderScene"), c.renders);
    // Each rendered frame is presented once, and a skipped frame must not present the old picture
    // again.
    EXPECT_EQ(device.presents, c.renders);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameStepTest, testing::ValuesIn(kFrameCases),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST_F(ShellCoreTest, SceneTimeIsStoredBeforeTheUpdate)
{
    ShellClock::Advance(250);
    ASSERT_EQ(shell.StepFrame(), S_OK);
    // This is the first frame, so the time since the start and the time since the last frame are
    // both 0.25 s.
    EXPECT_NEAR(shell.m_appTime, 0.25f, 1e-5);
    EXPECT_NEAR(shell.m_frameDelta, 0.25f, 1e-5);
}

// A device state to be met at the start of a frame, the result StepFrame must return for it, and
// the exact events it may cause.
struct CooperativeCase {
    const char* name;
    HRESULT level;
    HRESULT expected;
    std::vector<std::string> events;
};

// A lost device is not an error for the caller: the frame returns S_OK and tries again later. For
// a reset the order is fixed, because Direct3D 8 refuses Reset while default-pool resources are
// still held. They go before it and come back after it.
const std::vector<CooperativeCase> kCooperativeCases = {
    {"LostDeviceIsWaitedOut", D3DERR_DEVICELOST, S_OK, {}},
    {"ResettableDeviceIsReset", D3DERR_DEVICENOTRESET, S_OK,
     {"DetachDeviceResources", "Reset", "AttachDeviceResources"}},
    {"OtherErrorsAreReturned", D3DERR_DRIVERINTERNALERROR, D3DERR_DRIVERINTERNALERROR, {}},
};

class CooperativeLevelTest : public ShellCoreTest, public testing::WithParamInterface<CooperativeCase> {};

TEST_P(CooperativeLevelTest, ChecksTheDeviceBeforeDrawing)
{
    const CooperativeCase& c = GetParam();
    device.cooperativeLevel = c.level;
    // The desktop changed meanwhile; a windowed reset must pick up its format.
    direct3D.adapters[0].desktop = Mode(1280, 1024, D3DFMT_R5G6B5);
    ShellClock::Advance(100);
    EXPECT_EQ(shell.StepFrame(), c.expected);
    // The whole log is compared, so a RenderScene in any of these cases fails the test. Even the
    // frame that resets the device draws nothing.
    EXPECT_EQ(log, c.events);
    EXPECT_EQ(device.presents, 0);
    if (c.level == D3DERR_DEVICENOTRESET) {
        // Both the stored desktop mode and the back buffer format must follow the change. A
        // windowed back buffer that kept the old format would no longer match the desktop.
        EXPECT_EQ(shell.m_adapters[0].desktopMode.Format, D3DFMT_R5G6B5);
        EXPECT_EQ(shell.m_presentation.BackBufferFormat, D3DFMT_R5G6B5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CooperativeLevelTest, testing::ValuesIn(kCooperativeCases),
                         [](const testing::TestParamInfo<CooperativeCase>& info) { return info.param.name; });

TEST_F(ShellCoreTest, HookFailuresEndTheFrameAndAreReturned)
{
    // The map ties a hook's name to the result it should return. A failing update must stop the
    // frame before RenderScene.
    shell.failures["UpdateScene"] = ShellErrorMediaMissing;
    ShellClock::Advance(100);
    EXPECT_EQ(shell.StepFrame(), ShellErrorMediaMissing);
    EXPECT_EQ(Count("RenderScene"), 0);

    // The assignment replaces the whole map, so UpdateScene succeeds again and this frame gets as
    // far as the failing render.
    shell.failures = {{"RenderScene", E_OUTOFMEMORY}};
    ShellClock::Advance(100);
    EXPECT_EQ(shell.StepFrame(), E_OUTOFMEMORY);
    // Neither frame was presented: the first failed before drawing and the second while drawing.
    EXPECT_EQ(device.presents, 0);
}

TEST_F(ShellCoreTest, PausesNestAndOnlyTheOutermostPairMovesTheClock)
{
    shell.SetPaused(TRUE);
    shell.SetPaused(TRUE);
    shell.SetPaused(FALSE);
    // Two pauses and one resume leave a depth of one, so rendering must stay off.
    EXPECT_FALSE(shell.m_renderReady);
    ShellClock::Advance(700);
    EXPECT_EQ(FrameTimer(ClockDelta), 0.0) << "the clock must stay halted while paused";

    shell.SetPaused(FALSE);
    EXPECT_TRUE(shell.m_renderReady);
    ShellClock::Advance(300);
    // The reading is 0.3 and not 1.0: the 700 ms spent paused are dropped when the outermost
    // resume restarts the clock.
    EXPECT_NEAR(FrameTimer(ClockDelta), 0.3, 1e-9);

    // A resume without a pause leaves rendering on rather than driving the depth negative.
    shell.SetPaused(FALSE);
    EXPECT_TRUE(shell.m_renderReady);
    shell.SetPaused(TRUE);
    // This line catches a negative depth. If the spare resume had taken it to -1, this pause would
    // only bring it back to 0 and rendering would stay on.
    EXPECT_FALSE(shell.m_renderReady);
    shell.SetPaused(FALSE);
    EXPECT_TRUE(shell.m_renderReady);
}

TEST_F(ShellCoreTest, PausingAStoppedSceneLeavesTheClockHalted)
{
    // The scene is stopped before the pause, so the clock is already halted. The matching resume
    // must not start it, or a stopped scene would begin to run after a dialog or a menu.
    Command(CmdGoStop);
    shell.SetPaused(TRUE);
    shell.SetPaused(FALSE);
    ShellClock::Advance(500);
    EXPECT_EQ(FrameTimer(ClockDelta), 0.0);
}

TEST_F(ShellCoreTest, StatisticsFollowStrictlyMoreThanOneSecond)
{
    // Frames on whole and quarter seconds keep the 32-bit float times exact.
    ShellClock::Advance(1000);
    ASSERT_EQ(shell.StepFrame(), S_OK);  // far from the last statistics: rebuilt
    ASSERT_STRNE(shell.m_frameText, "");

    // Emptying the text makes a rebuild visible: as long as it stays empty, the statistics were
    // not written again.
    shell.m_frameText[0] = '\0';
    for (int i = 0; i < 4; ++i) {
        ShellClock::Advance(250);  // the fourth lands exactly one second on
        ASSERT_EQ(shell.StepFrame(), S_OK);
    }
    EXPECT_STREQ(shell.m_frameText, "") << "exactly 1.0 s is not more than 1.0 s";

    ShellClock::Advance(250);
    ASSERT_EQ(shell.StepFrame(), S_OK);
    // The line was last built at 1.0 s. Five frames follow, up to 2.25 s, so the rate is 5 / 1.25
    // = 4.00. The threshold was passed late, and dividing by the real interval keeps the rate
    // right.
    EXPECT_STREQ(shell.m_frameText, "4.00 fps (400x300x32)");
    EXPECT_EQ(shell.m_framesPerSecond, 4.0f);
}

TEST_F(ShellCoreTest, SkippedFramesAreNotCounted)
{
    ShellClock::Advance(1000);
    ASSERT_EQ(shell.StepFrame(), S_OK);
    for (int i = 0; i < 3; ++i) {
        ShellClock::Advance(500);
        ASSERT_EQ(shell.StepFrame(), S_OK);
        ASSERT_EQ(shell.StepFrame(), S_OK);  // zero delta: skipped
    }
    // The drawn frames fall at 1.5, 2.0 and 2.5 s, so the rate is 3 / 1.5 = 2. Counting the two
    // skipped frames before the last one would give 5 / 1.5, about 3.33.
    EXPECT_EQ(shell.m_framesPerSecond, 2.0f);
}

// One combination of display settings and the text it must produce after the back buffer size. The
// suffix starts at the bit count because the frame rate in front is not what these cases are
// about.
struct StatisticsTextCase {
    const char* name;
    D3DFORMAT desktop;
    BOOL wantDepth;
    D3DFORMAT depth;
    BOOL windowed;
    D3DMULTISAMPLE_TYPE windowedSamples;
    D3DMULTISAMPLE_TYPE fullscreenSamples;
    const char* suffix;
};

// The two multisample rows use different counts for windowed and fullscreen, so reading the wrong
// field shows up as the wrong number. Depth text needs both the wish for a depth buffer and a
// format the shell can name.
const std::vector<StatisticsTextCase> kStatisticsTextCases = {
    {"X8R8G8B8Is32Bits", D3DFMT_X8R8G8B8, FALSE, D3DFMT_D16, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x32)"},
    {"A8R8G8B8Reports16Bits", D3DFMT_A8R8G8B8, FALSE, D3DFMT_UNKNOWN, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE,
     "x16)"},
    {"R5G6B5Is16Bits", D3DFMT_R5G6B5, FALSE, D3DFMT_UNKNOWN, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x16)"},
    {"DepthSuffixOnlyWhenWanted", D3DFMT_X8R8G8B8, FALSE, D3DFMT_D24S8, TRUE, D3DMULTISAMPLE_NONE,
     D3DMULTISAMPLE_NONE, "x32)"},
    {"D16", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D16, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x32) (D16)"},
    {"D15S1", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D15S1, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x32) (D15S1)"},
    {"D24X8", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D24X8, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x32) (D24X8)"},
    {"D24S8", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D24S8, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x32) (D24S8)"},
    {"D24X4S4", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D24X4S4, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE,
     "x32) (D24X4S4)"},
    {"D32", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D32, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE, "x32) (D32)"},
    {"OtherDepthNamesNothing", D3DFMT_X8R8G8B8, TRUE, D3DFMT_UNKNOWN, TRUE, D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_NONE,
     "x32)"},
    {"WindowedSamples", D3DFMT_X8R8G8B8, TRUE, D3DFMT_D16, TRUE, D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_2_SAMPLES,
     "x32) (D16) (4x Multisample)"},
    {"FullscreenSamples", D3DFMT_X8R8G8B8, FALSE, D3DFMT_D16, FALSE, D3DMULTISAMPLE_4_SAMPLES,
     D3DMULTISAMPLE_16_SAMPLES, "x32) (16x Multisample)"},
    {"TypeOneNamesNothing", D3DFMT_X8R8G8B8, FALSE, D3DFMT_D16, TRUE, static_cast<D3DMULTISAMPLE_TYPE>(1),
     D3DMULTISAMPLE_NONE, "x32)"},
};

class StatisticsTextTest : public ShellCoreTest, public testing::WithParamInterface<StatisticsTextCase> {};

TEST_P(StatisticsTextTest, DescribesRateSizeBitsDepthAndSamples)
{
    const StatisticsTextCase& c = GetParam();
    // The desktop format is changed in the fake Direct3D and not in the shell's own adapter
    // record, so the bit count has to come from the display mode as it is now.
    direct3D.adapters[0].desktop.Format = c.desktop;
    shell.m_wantDepthBuffer = c.wantDepth;
    shell.m_windowedMode = c.windowed;
    // These are references, so the assignments below change the very records the shell reads when
    // it builds the line.
    ShellAdapter& adapter = shell.m_adapters[shell.m_adapterIndex];
    ShellDevice& selected = adapter.devices[adapter.deviceIndex];
    selected.modes[selected.modeIndex].depthFormat = c.depth;
    selected.windowedSamples = c.windowedSamples;
    selected.fullscreenSamples = c.fullscreenSamples;
    shell.m_backBufferDesc.Width = 1280;
    shell.m_backBufferDesc.Height = 720;

    // The first frame builds the line although only 0.1 s has passed. The one-second rule applies
    // between later rebuilds.
    ShellClock::Advance(100);
    ASSERT_EQ(shell.StepFrame(), S_OK);
    const std::string text = shell.m_frameText;
    const std::string expectedTail = std::string("(1280x720") + c.suffix;
    ASSERT_GE(text.size(), expectedTail.size());
    // Only the end of the line is compared, since the rate at its start depends on the clock step.
    EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail) << text;
    EXPECT_NE(text.find(" fps (1280x720x"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsTextTest, testing::ValuesIn(kStatisticsTextCases),
                         [](const testing::TestParamInfo<StatisticsTextCase>& info) { return info.param.name; });

TEST(MakeLightTest, FillsTheWholeRecord)
{
    D3DLIGHT8 light;
    // The record is filled with a non-zero pattern first. A field MakeLight forgot to set would
    // keep it and fail the zero checks below.
    std::memset(&light, 0xCD, sizeof(light));
    MakeLight(&light, D3DLIGHT_POINT, -150.0f, 150.0f, -5.0f);
    EXPECT_EQ(light.Type, D3DLIGHT_POINT);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Diffuse.g, 1.0f);
    EXPECT_EQ(light.Diffuse.b, 1.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_EQ(light.Position.x, -150.0f);
    EXPECT_EQ(light.Position.y, 150.0f);
    EXPECT_EQ(light.Position.z, -5.0f);
    // The direction is the position scaled to unit length: sqrt(150² + 150² + 5²) is about 212.2,
    // which gives roughly (-0.707, 0.707, -0.024).
    const float length = std::sqrt(150.0f * 150.0f * 2 + 25.0f);
    EXPECT_NEAR(light.Direction.x, -150.0f / length, 1e-6);
    EXPECT_NEAR(light.Direction.y, 150.0f / length, 1e-6);
    EXPECT_NEAR(light.Direction.z, -5.0f / length, 1e-6);
    EXPECT_EQ(light.Range, 1000.0f);
    const float zeros[] = {light.Specular.r, light.Specular.g, light.Specular.b, light.Specular.a, light.Ambient.r,
                           light.Ambient.g,  light.Ambient.b,  light.Ambient.a,  light.Falloff,    light.Attenuation0,
                           light.Attenuation1, light.Attenuation2, light.Theta, light.Phi};
    for (float value : zeros)
        EXPECT_EQ(value, 0.0f);
}

TEST(ShellConstructionTest, StartsWithTheDocumentedDefaults)
{
    EventLog log;
    TestShell shell(&log);
    // The constructor registers the object in the global pointer, so code that has only the global
    // reaches this shell from then on.
    EXPECT_EQ(g_shellApp, &shell);
    EXPECT_EQ(shell.m_adapterCount, 0u);
    EXPECT_FALSE(shell.m_appActive);
    // Rendering is off while the running flag below is on. The scene counts as running from the
    // start, but no frame can be drawn before a device exists.
    EXPECT_FALSE(shell.m_renderReady);
    EXPECT_TRUE(shell.m_running);
    EXPECT_FALSE(shell.m_stepPending);
    EXPECT_EQ(shell.m_mainWindow, nullptr);
    EXPECT_EQ(shell.m_direct3D, nullptr);
    EXPECT_EQ(shell.m_device, nullptr);
    EXPECT_STREQ(shell.m_caption, "D3D8 Application");
    EXPECT_STREQ(shell.m_deviceText, "");
    EXPECT_STREQ(shell.m_frameText, "");
    EXPECT_FALSE(shell.m_wantDepthBuffer);
    EXPECT_EQ(shell.m_minimumDepthBits, 16u);
    EXPECT_EQ(shell.m_minimumStencilBits, 0u);
    EXPECT_EQ(shell.m_initialWidth, 400u);
    EXPECT_EQ(shell.m_initialHeight, 300u);
    EXPECT_FALSE(shell.m_fullscreenCursor);
    EXPECT_TRUE(shell.m_fullscreenClip);
    EXPECT_EQ(shell.m_framesPerSecond, 0.0f);
}

}  // namespace
