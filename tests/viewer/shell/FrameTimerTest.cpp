// The frame timer on fake clocks: the same command sequences on the performance
// counter and on the millisecond fallback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameTimer.h"

namespace {

// Supplies the timer with clocks that move only when a test says so. The state is static because
// the timer takes plain function pointers, which carry no object; tests using it therefore share
// it and must call Install first.
struct FakeClocks {
    static BOOL hasCounter;
    static LONGLONG frequency;
    static LONGLONG ticks;
    static DWORD milliseconds;

    static BOOL Frequency(LARGE_INTEGER* f)
    {
        // Written even when hasCounter is FALSE, and a zero passes through unchanged, so a test
        // can pair success with a useless rate.
        f->QuadPart = frequency;
        return hasCounter;
    }
    static BOOL Counter(LARGE_INTEGER* c)
    {
        // Without a counter, a reading taken anyway would be far off and fail the checks.
        c->QuadPart = hasCounter ? ticks : 987654321;
        return hasCounter;
    }
    static DWORD Milliseconds() { return milliseconds; }

    // Both clocks show the same absolute time.
    static void SetMilliseconds(DWORD ms)
    {
        milliseconds = ms;
        // Multiplying before dividing keeps the fraction: 250 ms at 1000000 per second gives
        // 250000 ticks, whereas 250 / 1000 first would give 0.
        ticks = static_cast<LONGLONG>(ms) * frequency / 1000;
    }
    // Starts from milliseconds, so ticks assigned directly by a test are overwritten at the next
    // call.
    static void Advance(DWORD ms) { SetMilliseconds(milliseconds + ms); }

    static void Install(BOOL counter, LONGLONG perSecond, DWORD startMs)
    {
        hasCounter = counter;
        frequency = perSecond;
        // Has to follow the assignment of frequency, from which the tick value is computed.
        SetMilliseconds(startMs);
        // Static, so the table handed to the timer by address outlives this call.
        static const FrameTimerClocks clocks = {Frequency, Counter, Milliseconds};
        FrameTimerUseClocks(&clocks);
    }
};
BOOL FakeClocks::hasCounter = TRUE;
LONGLONG FakeClocks::frequency = 1000000;
LONGLONG FakeClocks::ticks = 0;
DWORD FakeClocks::milliseconds = 0;

const int kUnknownCommand = 7;

// The command is an int so that a step can also hold values outside the enum, such as -1. Advances
// are in milliseconds, expected answers in seconds.
struct TimerStep {
    DWORD advanceMs;  // the clocks move on by this much before the command
    int command;
    double expected;
};

// Steps run in order on one timer, each building on the state left by those before it. The name
// becomes part of the test name, so it must be unique and limited to letters, digits and
// underscores.
struct TimerScenario {
    const char* name;
    std::vector<TimerStep> steps;
};

// All scenarios start at an absolute time of 10 s.
const std::vector<TimerScenario> kScenarios = {
    {"FirstRunStartsSceneTimeAtZero",
     {{0, ClockAppTime, 10.0}, {0, ClockRun, 0.0}, {0, ClockAppTime, 0.0}, {250, ClockAppTime, 0.25},
      {0, ClockDelta, 0.25}, {100, ClockDelta, 0.1}, {0, ClockNow, 10.35}}},
    {"HaltThenTwoDeltasAreZero",
     {{0, ClockRun, 0.0}, {500, ClockHalt, 0.0}, {1000, ClockDelta, 0.0}, {300, ClockDelta, 0.0},
      {0, ClockAppTime, 0.5}, {0, ClockNow, 11.8}}},
    {"StepWhileHaltedAdvancesDeltaAndSceneTime",
     {{0, ClockRun, 0.0}, {500, ClockHalt, 0.0}, {0, ClockStep, 0.0}, {700, ClockDelta, 0.1},
      {0, ClockAppTime, 0.6}, {0, ClockDelta, 0.0}, {0, ClockStep, 0.0}, {0, ClockStep, 0.0},
      {0, ClockDelta, 0.2}, {0, ClockAppTime, 0.8}}},
    {"HaltedIntervalIsNotCounted",
     {{0, ClockRun, 0.0}, {2000, ClockHalt, 0.0}, {5000, ClockRun, 0.0}, {0, ClockAppTime, 2.0},
      {1000, ClockAppTime, 3.0}, {0, ClockDelta, 1.0}}},
    {"SecondHaltKeepsTheFirstReading",
     {{0, ClockRun, 0.0}, {1000, ClockHalt, 0.0}, {3000, ClockHalt, 0.0}, {0, ClockAppTime, 1.0},
      {2000, ClockRun, 0.0}, {0, ClockAppTime, 1.0}}},
    {"RunOnRunningClockOnlyMovesDeltaOrigin",
     {{0, ClockRun, 0.0}, {1000, ClockRun, 0.0}, {0, ClockAppTime, 1.0}, {200, ClockDelta, 0.2}}},
    {"StepOnRunningClockFreezesAtATenthOfAbsoluteTime",
     {{0, ClockRun, 0.0}, {1000, ClockStep, 0.0}, {0, ClockAppTime, 0.1 - 10.0},
      {500, ClockAppTime, 0.1 - 10.0}, {0, ClockNow, 11.5}, {0, ClockDelta, 0.1 - 10.0},
      {0, ClockRun, 0.0}, {0, ClockDelta, 0.0}}},
    {"RestartResetsSceneTime",
     {{0, ClockRun, 0.0}, {3000, ClockRestart, 0.0}, {0, ClockAppTime, 0.0}, {100, ClockAppTime, 0.1},
      {0, ClockDelta, 0.1}}},
    // A halted clock restarts at its frozen reading and runs again from there.
    {"RestartWhileHaltedRestartsAtTheFrozenReading",
     {{0, ClockRun, 0.0}, {3000, ClockHalt, 0.0}, {1000, ClockRestart, 0.0}, {0, ClockAppTime, 1.0},
      {100, ClockAppTime, 1.1}, {0, ClockDelta, 1.1}}},
    {"UnknownCommandAnswersMinusOneAndChangesNothing",
     {{0, ClockRun, 0.0}, {1000, kUnknownCommand, -1.0}, {0, -1, -1.0}, {0, ClockAppTime, 1.0},
      {0, ClockDelta, 1.0}}},
    {"NowIsAbsoluteEvenWhileHalted",
     {{0, ClockRun, 0.0}, {0, ClockHalt, 0.0}, {4000, ClockNow, 14.0}}},
};

enum class ClockKind { Counter, Milliseconds };

class FrameTimerScenarioTest : public testing::TestWithParam<std::tuple<ClockKind, TimerScenario>> {
protected:
    // Puts the platform clocks back even after a failed check, so the fakes do not reach the next
    // test.
    void TearDown() override { FrameTimerUseClocks(nullptr); }
};

TEST_P(FrameTimerScenarioTest, FollowsTheCommandTable)
{
    const ClockKind kind = std::get<0>(GetParam());
    const TimerScenario& scenario = std::get<1>(GetParam());
    // The 10 s start separates absolute time from scene time: right after the first run, ClockNow
    // answers 10.0 and ClockAppTime 0.0.
    FakeClocks::Install(kind == ClockKind::Counter, 1000000, 10000);
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const TimerStep& step = scenario.steps[i];
        FakeClocks::Advance(step.advanceMs);
        const double result = FrameTimer(static_cast<FrameTimerCommand>(step.command));
        // The fallback's step is the single-precision tenth, a few 1e-9 off.
        EXPECT_NEAR(result, step.expected, 1e-6) << "step " << i << " command " << step.command;
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothClocks, FrameTimerScenarioTest,
    testing::Combine(testing::Values(ClockKind::Counter, ClockKind::Milliseconds), testing::ValuesIn(kScenarios)),
    [](const testing::TestParamInfo<FrameTimerScenarioTest::ParamType>& info) {
        // Gives names such as Counter_RestartResetsSceneTime, which show the clock that failed.
        return std::string(std::get<0>(info.param) == ClockKind::Counter ? "Counter_" : "Milliseconds_") +
               std::get<1>(info.param).name;
    });

class FrameTimerTest : public testing::Test {
protected:
    void TearDown() override { FrameTimerUseClocks(nullptr); }
};

TEST_F(FrameTimerTest, CounterStepIsExactlyATenthOfTheFrequencyInTicks)
{
    // 1000003 / 10 truncates to 100000 ticks, which is not exactly 0.1 s.
    FakeClocks::Install(TRUE, 1000003, 0);
    // Set directly, since a start of 0 ms leaves the ticks at 0.
    FakeClocks::ticks = 5000000;
    FrameTimer(ClockRun);
    FrameTimer(ClockHalt);
    const double before = FrameTimer(ClockAppTime);
    FrameTimer(ClockStep);
    // Compared exactly, because the quotient is about 0.0999997 and a tolerance of 1e-6 would also
    // accept a plain 0.1.
    EXPECT_EQ(FrameTimer(ClockDelta), 100000.0 / 1000003.0);
    EXPECT_EQ(FrameTimer(ClockAppTime) - before, 100000.0 / 1000003.0);
}

TEST_F(FrameTimerTest, MillisecondStepIsTheSinglePrecisionTenth)
{
    FakeClocks::Install(FALSE, 0, 2000);
    FrameTimer(ClockRun);
    FrameTimer(ClockHalt);
    FrameTimer(ClockStep);
    // The single-precision tenth is about 1.5e-9 above 0.1, so only exact equality tells it from a
    // double-precision step.
    EXPECT_EQ(FrameTimer(ClockDelta), (2.0 + static_cast<double>(0.1f)) - 2.0);
}

TEST_F(FrameTimerTest, ClockChoiceIsMadeOnceForTheWholeRun)
{
    FakeClocks::Install(FALSE, 1000000, 3000);
    EXPECT_DOUBLE_EQ(FrameTimer(ClockNow), 3.0);
    // A counter that appears later is not taken up.
    FakeClocks::hasCounter = TRUE;
    // At 1000000 ticks per second this reads as 77 s, far from the 3 s of the other clock, so a
    // switch could not go unnoticed.
    FakeClocks::ticks = 77000000;
    EXPECT_DOUBLE_EQ(FrameTimer(ClockNow), 3.0);
}

TEST_F(FrameTimerTest, ZeroFrequencyCounterFallsBackToMilliseconds)
{
    // A counter that claims success with a zero rate would divide every reading by zero.
    FakeClocks::Install(TRUE, 0, 4500);
    FakeClocks::ticks = 123;
    // 4500 ms read as 4.5 s; the 123 ticks must have no influence.
    EXPECT_DOUBLE_EQ(FrameTimer(ClockNow), 4.5);
}

TEST_F(FrameTimerTest, PlatformClocksRunForward)
{
    FrameTimerUseClocks(nullptr);
    FrameTimer(ClockRun);
    const double first = FrameTimer(ClockNow);
    const double app = FrameTimer(ClockAppTime);
    EXPECT_GT(first, 0.0);
    EXPECT_GE(app, 0.0);
    // The scene time is read slightly later than first but counts from ClockRun, so it stays below
    // unless the platform clock itself started only moments ago.
    EXPECT_LE(app, first);
    // Equality is allowed, as two quick readings may fall on the same tick.
    EXPECT_GE(FrameTimer(ClockNow), first);
}

}  // namespace
