// Device enumeration on a scripted Direct3D: modes, formats, behaviours, depth formats,
// the starting device and the fallback warning, and the table limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTestSupport.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Runs device enumeration against scripted adapters and compares the resulting tables with
// hand-written expectations. A typical test fills FakeAdapter records, assigns them to
// direct3D.adapters, calls Enumerate and then reads shell.m_adapters; the parameterized suites do
// the same from case tables. Adapters, hooks and depth settings must be in place before the call,
// because their effect is fixed in the tables it builds. The depth candidate suite calls the
// format picker directly, and the comparator test needs no shell at all.
class DeviceEnumerationTest : public testing::Test {
protected:
    DeviceEnumerationTest() : direct3D(&log), shell(&log) { shell.m_direct3D = &direct3D.mock; }
    // The shell only borrows the mock, which belongs to direct3D. Clearing the pointer here keeps
    // whatever runs during the shell's own destruction from reaching the mock through it.
    ~DeviceEnumerationTest() override { shell.m_direct3D = nullptr; }

    // Enumerates and returns what the warning box (if any) printed.
    std::string Enumerate(HRESULT* result)
    {
        // The status leaves through the pointer because the return value is already taken by the
        // captured text.
        return CaptureStandardError([&] { *result = shell.EnumerateDevices(); });
    }
    // Both arguments are positions in the shell's tables, not Direct3D ordinals. When HAL is
    // dropped, for instance, device 0 is REF.
    const ShellDevice& Device(UINT adapter, UINT device) { return shell.m_adapters[adapter].devices[device]; }

    // Declaration order matters: direct3D and shell both receive the address of log, so log must
    // be built before them and destroyed after them.
    EventLog log;
    FakeDirect3D direct3D;
    TestShell shell;
};

// Holds what makes a listed mode distinct. The refresh rate is left out, so 640x480 at 60 Hz and
// at 75 Hz in one format share a single key.
struct ModeKey {
    UINT width;
    UINT height;
    D3DFORMAT format;
};

// One adapter mode list and the table it must turn into. The accepted formats go to HAL and REF
// alike, so both devices must end up with the same modes.
struct ModeListCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3DFORMAT> accepted;
    std::vector<ModeKey> expected;  // in order
    // Position in expected, which is sorted, and not in modes.
    UINT expectedModeIndex;
};

// Formats sort by descending numeric value: X1R5G5B5 is 24, R5G6B5 23, X8R8G8B8 22 and A8R8G8B8
// 21. In the first case 639x480 and 640x350 are dropped while 640x400 stays, so 640x480 lands at
// index 1. The default walk takes the last 640x480 unless a 16-bit one stops it: the second case
// has that size at 0 and 2 but stops at 0, because R5G6B5 is there, while the third has it at 0
// and 2 without a 16-bit format and ends at 2.
const std::vector<ModeListCase> kModeListCases = {
    {"RefreshRatesCollapseAndSmallModesDrop",
     {Mode(640, 480, D3DFMT_X8R8G8B8, 60), Mode(640, 480, D3DFMT_X8R8G8B8, 75), Mode(320, 240, D3DFMT_X8R8G8B8),
      Mode(640, 350, D3DFMT_X8R8G8B8), Mode(639, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8, 85),
      Mode(800, 600, D3DFMT_X8R8G8B8, 60), Mode(640, 400, D3DFMT_X8R8G8B8)},
     {D3DFMT_X8R8G8B8},
     {{640, 400, D3DFMT_X8R8G8B8}, {640, 480, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}},
     1},
    {"SixteenBitSortsFirstAndStopsTheDefaultWalk",
     {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5),
      Mode(640, 480, D3DFMT_R5G6B5)},
     {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
     {{640, 480, D3DFMT_R5G6B5}, {800, 600, D3DFMT_R5G6B5}, {640, 480, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_X8R8G8B8}},
     0},
    {"WithoutSixteenBitTheLast640x480Wins",
     {Mode(640, 480, D3DFMT_A8R8G8B8), Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
     {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
     {{640, 480, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}, {640, 480, D3DFMT_A8R8G8B8}},
     2},
    {"No640x480LeavesTheFirstMode",
     {Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
     {D3DFMT_X8R8G8B8},
     {{800, 600, D3DFMT_X8R8G8B8}, {1024, 768, D3DFMT_X8R8G8B8}},
     0},
    {"RejectedFormatsGiveNoModes",
     {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5), Mode(800, 600, D3DFMT_X1R5G5B5)},
     {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5},
     {{800, 600, D3DFMT_X1R5G5B5}, {640, 480, D3DFMT_X8R8G8B8}},
     1},
};

class ModeListTest : public DeviceEnumerationTest, public testing::WithParamInterface<ModeListCase> {};

TEST_P(ModeListTest, ListsSortedDistinctModesAndPicksTheDefault)
{
    const ModeListCase& c = GetParam();
    // The modes and formats are set entirely by the case, so nothing outside the table decides the
    // result.
    FakeAdapter adapter;
    adapter.modes = c.modes;
    adapter.hal.formats = c.accepted;
    adapter.ref.formats = c.accepted;
    direct3D.adapters = {adapter};

    // Starts as a failure, so S_OK can only have been written by the call under test.
    HRESULT hr = E_FAIL;
    Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    // These counts are asserted, not just expected, because the loop below indexes the tables and
    // would read records that were never filled.
    ASSERT_EQ(shell.m_adapterCount, 1u);
    ASSERT_EQ(shell.m_adapters[0].deviceCount, 2u);
    for (UINT d = 0; d < 2; ++d) {
        const ShellDevice& device = Device(0, d);
        ASSERT_EQ(device.modeCount, c.expected.size());
        for (size_t m = 0; m < c.expected.size(); ++m) {
            EXPECT_EQ(device.modes[m].width, c.expected[m].width) << "mode " << m;
            EXPECT_EQ(device.modes[m].height, c.expected[m].height) << "mode " << m;
            EXPECT_EQ(device.modes[m].format, c.expected[m].format) << "mode " << m;
            EXPECT_EQ(device.modes[m].depthFormat, D3DFMT_UNKNOWN) << "mode " << m;
        }
        EXPECT_EQ(device.modeIndex, c.expectedModeIndex);
    }
    // Without a wanted depth buffer no depth format is ever checked.
    EXPECT_TRUE(direct3D.depthCandidatesTried.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeListTest, testing::ValuesIn(kModeListCases),
                         [](const testing::TestParamInfo<ModeListCase>& info) { return info.param.name; });

// Checks the comparator apart from enumeration, since the sorted mode tables and the default mode
// both depend on its order.
TEST(CompareModesTest, OrdersByFormatDescendingThenWidthThenHeight)
{
    struct Case {
        ShellCandidateMode a, b;
        // Sign wanted from CompareModes(a, b): -1 puts a first, 1 puts b first, 0 means equal.
        int sign;
    };
    // A1R5G5B5 is 25 and R5G6B5 is 23, so the second row puts 1600x1200 before 640x480: the format
    // decides before the size is looked at. In the fourth row format and width are equal, and
    // height 600 against 480 gives 1.
    const Case cases[] = {
        {{640, 480, D3DFMT_R5G6B5}, {640, 480, D3DFMT_X8R8G8B8}, -1},
        {{1600, 1200, D3DFMT_A1R5G5B5}, {640, 480, D3DFMT_R5G6B5}, -1},
        {{640, 480, D3DFMT_X8R8G8B8}, {800, 480, D3DFMT_X8R8G8B8}, -1},
        {{800, 600, D3DFMT_X8R8G8B8}, {800, 480, D3DFMT_X8R8G8B8}, 1},
        {{800, 600, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}, 0},
        // Signed comparison: a format value with the top bit set sorts last.
        {{640, 480, static_cast<D3DFORMAT>(0x80000001)}, {640, 480, D3DFMT_R8G8B8}, 1},
    };
    for (const Case& c : cases) {
        const int result = CompareModes(&c.a, &c.b);
        // Folds the result to -1, 0 or 1, so the comparator is free to return a difference of any
        // size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a.width << "x" << c.a.height << " fmt " << c.a.format;
        // Swapping the arguments must flip the sign and leave 0 at 0; a sort cannot give a
        // dependable order without this.
        const int reverse = CompareModes(&c.b, &c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
}

// A device needs the desktop format to run in a window, but not to be listed. HAL keeps its 16-bit
// modes here, and the adapter's selected device moves on to index 1, the REF device.
TEST_F(DeviceEnumerationTest, ADeviceWithoutTheDesktopFormatHasModesButNoWindow)
{
    FakeAdapter adapter = StandardAdapter();
    adapter.hal.formats = {D3DFMT_R5G6B5};  // desktop is X8R8G8B8
    direct3D.adapters = {adapter};
    HRESULT hr = E_FAIL;
    Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    const ShellDevice& hal = Device(0, 0);
    EXPECT_EQ(hal.type, D3DDEVTYPE_HAL);
    EXPECT_GT(hal.modeCount, 0u);
    EXPECT_FALSE(hal.windowCapable);
    EXPECT_FALSE(hal.windowed);
    EXPECT_TRUE(Device(0, 1).windowed);
    EXPECT_EQ(shell.m_adapters[0].deviceIndex, 1u);
}

struct BehaviorCase {
    const char* name;
    DWORD devCaps;
    // Flags for which the validate hook answers S_OK; it vetoes the others.
    std::vector<DWORD> acceptedBehaviors;
    // The exact HAL attempts in order. The list ends at the first accepted kind, so an attempt too
    // many fails the test just as a missing one does.
    std::vector<DWORD> expectedTries;
    DWORD expectedBehavior;  // 0: the device is dropped
};

// The pure flag is combined with hardware vertex processing, so kPure contains the bit of
// kHardware. The tests therefore compare whole values and do not test single bits.
const DWORD kPure = D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING;
const DWORD kHardware = D3DCREATE_HARDWARE_VERTEXPROCESSING;
const DWORD kMixed = D3DCREATE_MIXED_VERTEXPROCESSING;
const DWORD kSoftware = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
const DWORD kTnL = D3DDEVCAPS_HWTRANSFORMANDLIGHT;

// With both caps the order is pure, hardware, mixed, software. MixedWhenHardwareVetoed refuses the
// first two, takes kMixed and never reaches kSoftware. Without kTnL only software is tried, even
// where the pure cap is set and the hook would accept kPure. With kTnL alone the pure step is
// skipped, so EverythingVetoed records three attempts and not four.
const std::vector<BehaviorCase> kBehaviorCases = {
    {"PureDeviceFirst", kTnL | D3DDEVCAPS_PUREDEVICE, {kPure, kHardware, kMixed, kSoftware}, {kPure}, kPure},
    {"HardwareWithoutPureCap", kTnL, {kPure, kHardware, kMixed, kSoftware}, {kHardware}, kHardware},
    {"MixedWhenHardwareVetoed", kTnL | D3DDEVCAPS_PUREDEVICE, {kMixed, kSoftware}, {kPure, kHardware, kMixed}, kMixed},
    {"SoftwareAfterAllHardwareKinds", kTnL | D3DDEVCAPS_PUREDEVICE, {kSoftware}, {kPure, kHardware, kMixed, kSoftware},
     kSoftware},
    {"OnlySoftwareWithoutTransformCaps", D3DDEVCAPS_PUREDEVICE, {kPure, kSoftware}, {kSoftware}, kSoftware},
    {"EverythingVetoed", kTnL, {}, {kHardware, kMixed, kSoftware}, 0},
};

class BehaviorTest : public DeviceEnumerationTest, public testing::WithParamInterface<BehaviorCase> {};

TEST_P(BehaviorTest, TriesVertexProcessingKindsInOrder)
{
    const BehaviorCase& c = GetParam();
    FakeAdapter adapter;
    // With one mode and one format the hook sees a single format, so halTries holds one sequence
    // and not one for each format.
    adapter.modes = {Mode(640, 480, D3DFMT_X8R8G8B8)};
    adapter.hal.formats = {D3DFMT_X8R8G8B8};
    adapter.hal.devCaps = c.devCaps;
    adapter.ref.formats = {D3DFMT_X8R8G8B8};
    direct3D.adapters = {adapter};
    std::vector<DWORD> halTries;
    shell.validate = [&](const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) {
        EXPECT_EQ(format, D3DFMT_X8R8G8B8);
        // REF is accepted at once and not recorded. This keeps enumeration successful when HAL is
        // vetoed entirely, and keeps halTries free of REF attempts.
        if (caps->DeviceType != D3DDEVTYPE_HAL)
            return S_OK;
        halTries.push_back(behavior);
        return std::count(c.acceptedBehaviors.begin(), c.acceptedBehaviors.end(), behavior) ? S_OK : E_FAIL;
    };
    HRESULT hr = E_FAIL;
    Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(halTries, c.expectedTries);
    // No vertex processing kind has the value 0, so it can mark a lost HAL device. REF then moves
    // up to index 0.
    if (c.expectedBehavior == 0) {
        ASSERT_EQ(shell.m_adapters[0].deviceCount, 1u);
        EXPECT_EQ(Device(0, 0).type, D3DDEVTYPE_REF);
    } else {
        ASSERT_EQ(Device(0, 0).type, D3DDEVTYPE_HAL);
        EXPECT_EQ(Device(0, 0).modes[0].behavior, c.expectedBehavior);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BehaviorTest, testing::ValuesIn(kBehaviorCases),
                         [](const testing::TestParamInfo<BehaviorCase>& info) { return info.param.name; });

struct DepthCase {
    const char* name;
    DWORD minimumDepth;
    DWORD minimumStencil;
    // Candidates that reach the device check. One that misses a minimum must be skipped before the
    // device is asked about it.
    std::vector<D3DFORMAT> expectedTries;  // when every candidate fails
};

// The fixed candidate order is D16, D15S1, D24X8, D24S8, D24X4S4, D32, filtered by both minimums.
// For 16 depth bits and 1 stencil bit, D15S1 has too little depth and D16, D24X8 and D32 have no
// stencil, which leaves D24S8 and D24X4S4. Asking for 5 stencil bits also removes D24X4S4, which
// has 4. No candidate reaches 33 depth bits, so nothing is tried.
const std::vector<DepthCase> kDepthCases = {
    {"Defaults", 16, 0, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
    {"OneStencilBit", 16, 1, {D3DFMT_D24S8, D3DFMT_D24X4S4}},
    {"FifteenDepthOneStencil", 15, 1, {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4}},
    {"FifteenDepth", 15, 0, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
    {"TwentyFourDepth", 24, 0, {D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
    {"FiveStencilBits", 16, 5, {D3DFMT_D24S8}},
    {"ThirtyTwoDepth", 32, 0, {D3DFMT_D32}},
    {"NothingFits", 33, 0, {}},
};

class DepthCandidateTest : public DeviceEnumerationTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(DepthCandidateTest, TriesOnlyCandidatesThatMeetTheMinimums)
{
    const DepthCase& c = GetParam();
    FakeAdapter adapter = StandardAdapter();
    // With no supported depth format each attempt fails, so the picker walks its whole list and
    // the recorded attempts show the complete filter result.
    adapter.hal.depthFormats = {};
    direct3D.adapters = {adapter};
    // The picker is called without a preceding enumeration, so the test sets the depth settings
    // directly.
    shell.m_wantDepthBuffer = TRUE;
    shell.m_minimumDepthBits = c.minimumDepth;
    shell.m_minimumStencilBits = c.minimumStencil;
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    EXPECT_FALSE(shell.PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &depth));
    EXPECT_EQ(direct3D.depthCandidatesTried, c.expectedTries);
}

INSTANTIATE_TEST_SUITE_P(Cases, DepthCandidateTest, testing::ValuesIn(kDepthCases),
                         [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

// HAL supports both D24S8 and D32, and D24S8 wins because it comes earlier in the candidate order.
// REF supports no depth format, so it loses all its modes and is dropped, leaving one device.
TEST_F(DeviceEnumerationTest, TheFirstDepthFormatThatBothChecksAcceptIsTaken)
{
    FakeAdapter adapter = StandardAdapter();
    adapter.hal.depthFormats = {D3DFMT_D24S8, D3DFMT_D32};
    adapter.ref.depthFormats = {};  // REF loses every format
    direct3D.adapters = {adapter};
    shell.m_wantDepthBuffer = TRUE;
    HRESULT hr = E_FAIL;
    Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(shell.m_adapters[0].deviceCount, 1u);
    const ShellDevice& hal = Device(0, 0);
    // Without this check the loop below would pass on an empty mode list.
    ASSERT_GT(hal.modeCount, 0u);
    for (UINT m = 0; m < hal.modeCount; ++m)
        EXPECT_EQ(hal.modes[m].depthFormat, D3DFMT_D24S8);
}

struct StartingDeviceCase {
    const char* name;
    // Gets the adapter as well as the shell, because some cases take a capability away from the
    // device and others veto it through the validate hook.
    std::function<void(FakeAdapter&, TestShell&)> setup;
    HRESULT warning;  // S_OK: no warning, HAL chosen
};

// Each warning row spoils HAL in a different way and leaves REF usable, so REF takes over and only
// the reason differs. Setting caps2 to 0 removes the capability to render into a window; giving
// HAL only R5G6B5 leaves it without the desktop format.
const std::vector<StartingDeviceCase> kStartingDeviceCases = {
    {"HardwareRunsWindowed", [](FakeAdapter&, TestShell&) {}, S_OK},
    {"NoHardwareDevice", [](FakeAdapter& a, TestShell&) { a.hal.formats = {}; }, ShellErrorNoHardware},
    {"HardwareVetoedForEveryFormat",
     [](FakeAdapter&, TestShell& s) {
         // HAL is refused in each format it offers, which must be reported differently from having
         // no hardware device at all.
         s.validate = [](const D3DCAPS8* caps, DWORD, D3DFORMAT) {
             return caps->DeviceType == D3DDEVTYPE_HAL ? E_FAIL : S_OK;
         };
     },
     ShellErrorHardwareUnfit},
    {"HardwareCannotRenderWindowed", [](FakeAdapter& a, TestShell&) { a.hal.caps2 = 0; }, ShellErrorHardwareNoWindow},
    {"HardwareWithoutTheDesktopFormat", [](FakeAdapter& a, TestShell&) { a.hal.formats = {D3DFMT_R5G6B5}; },
     ShellErrorHardwareNoDesktop},
    {"HardwareVetoedForTheDesktopFormat",
     [](FakeAdapter&, TestShell& s) {
         // Refuses HAL in X8R8G8B8 only, the desktop format. The message must then blame the
         // current desktop settings and not the hardware in general.
         s.validate = [](const D3DCAPS8* caps, DWORD, D3DFORMAT format) {
             return caps->DeviceType == D3DDEVTYPE_HAL && format == D3DFMT_X8R8G8B8 ? E_FAIL : S_OK;
         };
     },
     ShellErrorHardwareDesktopUnfit},
};

class StartingDeviceTest : public DeviceEnumerationTest, public testing::WithParamInterface<StartingDeviceCase> {};

TEST_P(StartingDeviceTest, ChoosesTheFirstWindowedDeviceAndNamesWhyNotHardware)
{
    const StartingDeviceCase& c = GetParam();
    FakeAdapter adapter = StandardAdapter();
    // Must run before the assignment below: the vector takes a copy, so later changes to the local
    // adapter would not reach the fake.
    c.setup(adapter, shell);
    direct3D.adapters = {adapter};
    shell.m_caption = "Enumeration Caption";
    HRESULT hr = E_FAIL;
    const std::string box = Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_TRUE(shell.m_windowedMode);
    EXPECT_EQ(shell.m_adapterIndex, 0u);
    const ShellAdapter& chosen = shell.m_adapters[0];
    const D3DDEVTYPE type = chosen.devices[chosen.deviceIndex].type;
    if (c.warning == S_OK) {
        EXPECT_EQ(type, D3DDEVTYPE_HAL);
        EXPECT_EQ(box, "");
    } else {
        EXPECT_EQ(type, D3DDEVTYPE_REF);
        EXPECT_THAT(box, HasSubstr(MessageBoxPrint(
                             "warning", "Enumeration Caption",
                             std::string(ShellErrorMessage(c.warning)) +
                                 "\n\nSwitching to the reference rasterizer,\na software device that implements "
                                 "the entire\nDirect3D feature set, but runs very slowly.")));
        // The shell goes on with REF, so the text of a fatal error must not appear.
        EXPECT_THAT(box, Not(HasSubstr("This sample will now exit.")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartingDeviceTest, testing::ValuesIn(kStartingDeviceCases),
                         [](const testing::TestParamInfo<StartingDeviceCase>& info) { return info.param.name; });

// The first adapter's HAL cannot render into a window but its REF can, while the second adapter
// has a fully capable HAL. Records are searched in order, so REF on adapter 0 wins.
TEST_F(DeviceEnumerationTest, TheFirstWindowedDeviceInRecordOrderWinsOverLaterHardware)
{
    FakeAdapter first = StandardAdapter();
    first.hal.caps2 = 0;
    FakeAdapter second = StandardAdapter();
    direct3D.adapters = {first, second};
    HRESULT hr = E_FAIL;
    const std::string box = Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(shell.m_adapterIndex, 0u);
    EXPECT_EQ(Device(0, shell.m_adapters[0].deviceIndex).type, D3DDEVTYPE_REF);
    // The second adapter's hardware could window, so the reason is the desktop fit.
    EXPECT_THAT(box, HasSubstr(ShellErrorMessage(ShellErrorHardwareDesktopUnfit)));
}

// Runs three enumerations on one shell. A device that cannot run in a window still gets its
// adapter listed, whereas an adapter without devices does not.
TEST_F(DeviceEnumerationTest, FailuresWhenNoDeviceOrNoWindowedDeviceExists)
{
    FakeAdapter none = StandardAdapter();
    none.hal.formats = {};
    none.ref.formats = {};
    direct3D.adapters = {none, none};
    HRESULT hr = S_OK;
    Enumerate(&hr);
    EXPECT_EQ(hr, ShellErrorNoDevice);
    EXPECT_EQ(shell.m_adapterCount, 0u);

    FakeAdapter fullscreenOnly = StandardAdapter();
    fullscreenOnly.hal.caps2 = 0;
    fullscreenOnly.ref.caps2 = 0;
    direct3D.adapters = {fullscreenOnly};
    const std::string box = Enumerate(&hr);
    EXPECT_EQ(hr, ShellErrorNoWindowedDevice);
    EXPECT_EQ(shell.m_adapterCount, 1u);
    // This failure comes back only as a code; enumeration itself shows no box for it.
    EXPECT_EQ(box, "");

    // The previous run left one adapter record. Getting ShellErrorNoDevice now shows that old
    // records do not count in a new enumeration.
    direct3D.adapters = {};
    Enumerate(&hr);
    EXPECT_EQ(hr, ShellErrorNoDevice);
}

// The adapter at ordinal 0 gets no record, so record 0 describes ordinal 1. Code that passed the
// record index to Direct3D would address the wrong adapter.
TEST_F(DeviceEnumerationTest, ADroppedAdapterKeepsLaterRecordsOnTheirOwnOrdinals)
{
    FakeAdapter unusable = StandardAdapter();
    unusable.description = "Unusable";
    unusable.hal.formats = {};
    unusable.ref.formats = {};
    FakeAdapter usable = StandardAdapter();
    usable.description = "Usable";
    // The description and desktop size set here let the checks below tell which ordinal the record
    // was filled from.
    usable.desktop = Mode(1280, 1024, D3DFMT_R5G6B5);
    direct3D.adapters = {unusable, usable};
    HRESULT hr = E_FAIL;
    Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(shell.m_adapterCount, 1u);
    EXPECT_EQ(shell.m_adapters[0].ordinal, 1u);
    EXPECT_STREQ(shell.m_adapters[0].identifier.Description, "Usable");
    EXPECT_EQ(shell.m_adapters[0].desktopMode.Width, 1280u);
    EXPECT_EQ(shell.m_adapters[0].devices[0].caps.AdapterOrdinal, 1u);
}

TEST_F(DeviceEnumerationTest, SurplusAdaptersModesAndFormatsAreIgnored)
{
    // More distinct modes than the candidate list holds, in more formats than the format
    // list holds, on more adapters than the table holds.
    FakeAdapter crowded;
    // Eight widths from 640 to 696 in 25 formats give 200 distinct modes. All are at least 640
    // wide and 480 high, so none is dropped for its size.
    for (UINT w = 0; w < 8; ++w)
        for (UINT f = 0; f < 25; ++f)
            crowded.modes.push_back(Mode(640 + 8 * w, 480, static_cast<D3DFORMAT>(100 + f)));
    for (UINT f = 0; f < 25; ++f) {
        crowded.hal.formats.push_back(static_cast<D3DFORMAT>(100 + f));
        crowded.ref.formats.push_back(static_cast<D3DFORMAT>(100 + f));
    }
    // Uses the first format, which is among those that fit the list. With a desktop format that
    // was cut off, no device could run in a window and enumeration would fail.
    crowded.desktop = Mode(1024, 768, static_cast<D3DFORMAT>(100));
    direct3D.adapters.assign(SHELL_MAX_ADAPTERS + 3, crowded);

    HRESULT hr = E_FAIL;
    Enumerate(&hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(shell.m_adapterCount, static_cast<UINT>(SHELL_MAX_ADAPTERS));
    for (UINT a = 0; a < shell.m_adapterCount; ++a) {
        // The surplus adapters are cut from the end and none is dropped before that, so ordinal
        // and index agree here.
        EXPECT_EQ(shell.m_adapters[a].ordinal, a);
        ASSERT_EQ(shell.m_adapters[a].deviceCount, 2u);
        const ShellDevice& hal = Device(a, 0);
        // Only 20 formats fit the format list, and of their 8 sizes each only 100
        // candidates fit.
        EXPECT_EQ(hal.modeCount, static_cast<UINT>(SHELL_MAX_CANDIDATE_MODES));
        // With room for 20 formats, 100 to 119 are the only values that may appear; 120 to 124
        // came after the list was full.
        for (UINT m = 0; m < hal.modeCount; ++m)
            EXPECT_LT(static_cast<int>(hal.modes[m].format), 100 + SHELL_MAX_FORMATS);
    }
}

}  // namespace
