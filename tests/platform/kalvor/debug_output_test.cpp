// Debug output: everything goes through the sink of the channel, nothing without one.
#include "kalvor_test_support.h"
#include "universe.h"

#include <gtest/gtest.h>

using namespace kalvor_test;

namespace {

// Checks what the simulation's debug drawing sends to a recording sink, which counts lines and
// crosses and collects texts. The fixture builds a demo world over a height field and lets it run
// for 200 frames, about 3.3 s, before a test starts. Output then depends on two things that the
// tests vary separately: a sink set on the channel, and the toggles switched by KeyCommand.
// DrawAll() asks the world and every entity to draw.
class DebugOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        demo = BuildDemoWorld(&universe, &ground, nullptr);
        universe.Start();
        universe.Restart();
        for (int i = 0; i < 200; ++i)
            universe.Advance(1 / 60.f);
    }

    void DrawAll()
    {
        demo.world->DrawDebug();
        for (int i = 0; i < demo.world->GetEntityCount(); ++i)
            demo.world->GetEntity(i)->DrawDebug();
    }

    kalvor::Universe universe;
    GridCallback ground{HeightmapGrid()};
    DemoWorld demo;
    RecordingSink sink;
};

TEST_F(DebugOutputTest, WithoutASinkNothingIsDrawnWhateverIsSwitchedOn)
{
    demo.world->KeyCommand('b');
    demo.world->KeyCommand('P');
    universe.Advance(0.05f);
    DrawAll();
    // The sink exists but was never handed over; nothing must reach it.
    EXPECT_EQ(sink.lines + sink.crosses, 0);
    EXPECT_TRUE(sink.texts.empty());
    // Drawing with the toggles on must not install a sink by itself.
    EXPECT_EQ(demo.world->GetDebugChannel()->GetSink(), nullptr);
}

TEST_F(DebugOutputTest, TheBToggleDrawsContactsAndBodyAxes)
{
    demo.world->GetDebugChannel()->SetSink(&sink);
    DrawAll();
    EXPECT_EQ(sink.lines + sink.crosses, 0) << "off at first";
    demo.world->KeyCommand('b');
    universe.Advance(0.01f);
    DrawAll();
    EXPECT_GT(sink.crosses, 4) << "the wheels and boxes touch the ground";
    // Each axis is one line: the demo world's 16 bodies give 48.
    EXPECT_EQ(sink.lines, 3 * universe.GetBodyCount()) << "three axes per body";
    // The channel still points at this same object, so assigning a fresh value zeroes the counters
    // without setting the sink again.
    sink = RecordingSink{};
    demo.world->KeyCommand('b');
    universe.Advance(0.01f);
    DrawAll();
    EXPECT_EQ(sink.lines + sink.crosses, 0) << "toggled off again";
}

TEST_F(DebugOutputTest, ThePToggleShowsStatisticsWithPrintLine)
{
    demo.world->GetDebugChannel()->SetSink(&sink);
    universe.SetTimeMs(1234);
    universe.SetTargetTimeMs(1250);
    demo.world->KeyCommand('P');
    demo.world->DrawDebug();
    ASSERT_EQ(sink.texts.size(), 1u);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test; the text after it may vary.
    EXPECT_EQ(sink.texts[0].rfind("Kalvor: 16 bodies 17 geometries ", 0), 0u) << sink.texts[0];
    EXPECT_NE(sink.texts[0].find("time 1234/1250 ms"), std::string::npos) << sink.texts[0];
    demo.world->KeyCommand('P');
    demo.world->DrawDebug();
    // The count is still the one text from before the second key press, so the toggle is off.
    EXPECT_EQ(sink.texts.size(), 1u);
}

TEST_F(DebugOutputTest, TheVehiclePrintsSpeedAndControlsThroughItsOwnChannel)
{
    demo.vehicle->SetControl(0, -127);
    // Control 0 is the steering and control 1 the throttle, as the printed line shows; the brake
    // was not touched and reads 0.
    demo.vehicle->SetControl(1, 127);
    demo.vehicleEntity->DrawDebug();
    EXPECT_TRUE(sink.texts.empty()) << "its channel has no sink yet";
    demo.vehicleEntity->GetDebugChannel()->SetSink(&sink);
    demo.vehicleEntity->DrawDebug();
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "Vehicle speed 0.00 steer -127 throttle 127 brake 0");
}

TEST_F(DebugOutputTest, ResetForgetsTheSinkAndSwitchesTheTogglesOff)
{
    IDebugChannel* channel = demo.world->GetDebugChannel();
    channel->SetSink(&sink);
    demo.world->KeyCommand('b');
    demo.world->KeyCommand('P');
    channel->Reset();
    EXPECT_EQ(channel->GetSink(), nullptr);
    // The sink is set again on purpose: without one, silence would prove nothing about the
    // toggles.
    channel->SetSink(&sink);
    universe.Advance(0.01f);
    DrawAll();
    EXPECT_EQ(sink.lines + sink.crosses, 0);
    EXPECT_TRUE(sink.texts.empty());
    demo.world->KeyCommand('x'); // ignored
    DrawAll();
    EXPECT_TRUE(sink.texts.empty());
}

} // namespace
