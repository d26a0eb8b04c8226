// The scene clock across a lost device: a full-screen program left in the background for
// minutes must not hand its first frame back all that time at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "resource.h"

namespace {

class LostDeviceClockTest : public ReadyShellTest {
protected:
    LostDeviceClockTest() { shell.logUpdatesAndRenders = false; }
};

enum class Act { Frame, LostFrame, NotResetFrame, GoStop, Step };
struct Action {
    Act act;
    double advanceMs;  // before the action
};

struct LostCase {
    const char* name;
    std::vector<Action> actions;
    std::vector<float> updateDeltas;
    float appTimeAfter;  // scene time of the last update
};

const double kMinute = 60000.0;

// The device is seen lost at the first frame after it went (the loop polls all the time), so
// each spell starts with a short step; the long steps are the minutes in the background.
const std::vector<LostCase> kLostCases = {
    {"RunningSceneSkipsTheLostSpell",
     {{Act::Frame, 100}, {Act::LostFrame, 10}, {Act::LostFrame, kMinute}, {Act::LostFrame, kMinute},
      {Act::Frame, 50}, {Act::Frame, 100}},
     {0.1f, 0.1f},
     0.21f},
    {"ResetAfterTheSpellDoesNotCountItEither",
     {{Act::Frame, 100}, {Act::LostFrame, 10}, {Act::LostFrame, kMinute}, {Act::NotResetFrame, kMinute},
      {Act::Frame, 100}},
     {0.1f, 0.1f},
     0.21f},
    {"StoppedSceneStaysStoppedAndGoesOnFromWhereItStood",
     {{Act::Frame, 100}, {Act::GoStop, 0}, {Act::LostFrame, kMinute}, {Act::Frame, kMinute}, {Act::GoStop, 500},
      {Act::Frame, 100}},
     {0.1f, 0.1f},
     0.2f},
    {"StopDuringTheSpellIsKept",
     {{Act::Frame, 100}, {Act::LostFrame, 10}, {Act::GoStop, kMinute}, {Act::Frame, kMinute}, {Act::Frame, 100}},
     {0.1f},
     0.1f},
    {"GoStopTwiceDuringTheSpellStillSkipsIt",
     {{Act::Frame, 100}, {Act::LostFrame, 10}, {Act::GoStop, 10}, {Act::GoStop, 10}, {Act::LostFrame, 10},
      {Act::LostFrame, kMinute}, {Act::Frame, 100}, {Act::Frame, 100}},
     {0.1f, 0.1f},
     0.22f},
    {"SingleStepDuringTheSpellUpdatesOnceWithoutTime",
     {{Act::Frame, 100}, {Act::LostFrame, 10}, {Act::LostFrame, kMinute}, {Act::Step, kMinute},
      {Act::Frame, kMinute}, {Act::Frame, 100}},
     {0.1f, 0.0f},
     0.11f},
};

class LostDeviceClockCaseTest : public LostDeviceClockTest, public testing::WithParamInterface<LostCase> {};

TEST_P(LostDeviceClockCaseTest, UpdatesSeeOnlyTheTimeTheSceneWasShown)
{
    const LostCase& c = GetParam();
    for (const Action& action : c.actions) {
        ShellClock::Advance(action.advanceMs);
        switch (action.act) {
        case Act::Frame:
        case Act::LostFrame:
        case Act::NotResetFrame:
            device.cooperativeLevel = action.act == Act::LostFrame       ? D3DERR_DEVICELOST
                                      : action.act == Act::NotResetFrame ? D3DERR_DEVICENOTRESET
                                                                         : S_OK;
            EXPECT_EQ(shell.StepFrame(), S_OK);
            break;
        case Act::GoStop:
            shell.HandleMessage(NULL, WM_COMMAND, CmdGoStop, 0);
            break;
        case Act::Step:
            shell.HandleMessage(NULL, WM_COMMAND, CmdSingleStep, 0);
            break;
        }
    }
    ASSERT_EQ(shell.updateDeltas.size(), c.updateDeltas.size());
    for (size_t i = 0; i < c.updateDeltas.size(); ++i)
        EXPECT_NEAR(shell.updateDeltas[i], c.updateDeltas[i], 1e-4) << "update " << i;
    EXPECT_NEAR(shell.m_appTime, c.appTimeAfter, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Cases, LostDeviceClockCaseTest, testing::ValuesIn(kLostCases),
                         [](const testing::TestParamInfo<LostCase>& info) { return info.param.name; });

}  // namespace
