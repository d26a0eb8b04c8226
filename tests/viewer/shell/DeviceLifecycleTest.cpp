// Device lifecycle on the scripted Direct3D and real (headless) windows: hook order,
// the reference fallback, window and full-screen switches, tear-down and error reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "resource.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Drives the shell through start, reset, window and full-screen switches, the reference fallback
// and tear-down, using a fake Direct3D and real windows. The shell and the fake write to one event
// log, so a test can check the order of hooks and device calls together. Start leaves a created
// device and an empty log, and later expectations list only what follows. Failures are planted
// through shell.failures for hooks and through createResult or resetResult for Direct3D. The
// report tests compare full message texts, which end in one of the notes below for the fallback
// and fatal kinds.
const char* const kFallbackNote =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
    "Direct3D feature set, but runs very slowly.";
const char* const kFatalNote = "\n\nThis sample will now exit.";

// Gives each test one standard adapter and the scripted clock. The clock is installed and removed
// around every test, so time advanced in one does not carry into the next.
class DeviceLifecycleTest : public testing::Test {
protected:
    DeviceLifecycleTest() : direct3D(&log), shell(&log)
    {
        direct3D.adapters = {StandardAdapter()};
        ShellClock::Install();
    }
    ~DeviceLifecycleTest() override
    {
        // Taken apart here, while the clock, the log and the fake Direct3D still exist, because
        // tear-down calls hooks and releases the device through them.
        DismantleTestShell(shell);
        ShellClock::Uninstall();
    }

    // Starts the shell and forgets the events of the start.
    void Start(UINT width = 400, UINT height = 300)
    {
        // A failed ASSERT inside the lambda leaves only the lambda, so the check on the next line
        // is what ends Start when no device was made.
        std::string box = CaptureStandardError([&] { ASSERT_EQ(StartTestShell(shell, direct3D, width, height), S_OK); });
        ASSERT_NE(shell.m_device, nullptr);
        log.clear();
    }
    // Looks the device up anew on each call. A reference kept across a fallback or a device change
    // would still name the old record.
    ShellDevice& Selected() { return shell.m_adapters[shell.m_adapterIndex].devices[shell.m_adapters[shell.m_adapterIndex].deviceIndex]; }

    EventLog log;
    FakeDirect3D direct3D;
    TestShell shell;
};

TEST_F(DeviceLifecycleTest, FirstStartRunsTheHooksInOrderAndDescribesTheDevice)
{
    // Must be set before the start, because enumeration chooses a depth format for the modes only
    // when one is wanted.
    shell.m_wantDepthBuffer = TRUE;
    // Calls StartTestShell directly, since Start would clear the events that are checked next. The
    // scene is set up before any device exists, and the window style before the device that draws
    // into that window.
    ASSERT_EQ(StartTestShell(shell, direct3D, 400, 300), S_OK);
    EXPECT_THAT(log, ElementsAre("InitScene", "ApplyWindowStyleForMode", "CreateDevice HAL", "CreateDeviceResources",
                                 "AttachDeviceResources"));
    EXPECT_TRUE(shell.m_appActive);
    EXPECT_STREQ(shell.m_deviceText, "HAL (sw vp): Fake Adapter");

    ASSERT_EQ(direct3D.creations.size(), 1u);
    const D3DPRESENT_PARAMETERS& p = direct3D.creations[0].presentation;
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.BackBufferWidth, 400u);
    EXPECT_EQ(p.BackBufferHeight, 300u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 1u);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(p.EnableAutoDepthStencil);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.hDeviceWindow, shell.m_mainWindow);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(shell.m_backBufferDesc.Width, 400u);
    EXPECT_EQ(shell.m_backBufferDesc.Height, 300u);
}

struct DeviceTextCase {
    DWORD devCaps;
    D3DDEVTYPE type;
    // An empty function vetoes nothing, so the device caps alone decide the vertex processing
    // kind.
    std::function<HRESULT(const D3DCAPS8*, DWORD, D3DFORMAT)> validate;
    const char* text;
};

TEST_F(DeviceLifecycleTest, DeviceTextNamesTypeVertexProcessingAndAdapter)
{
    const DWORD tnlPure = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    // Builds a hook that accepts exactly one vertex processing kind. The wanted value is captured
    // by copy, because the parameter is gone by the time the hook runs.
    auto only = [](DWORD wanted) {
        return [wanted](const D3DCAPS8*, DWORD behavior, D3DFORMAT) { return behavior == wanted ? S_OK : E_FAIL; };
    };
    // With both caps and no veto the pure kind wins; the vetoes force the later kinds, and caps of
    // 0 leave only software. REF texts carry no adapter name and say simulated for the hardware
    // kinds but not for software.
    const DeviceTextCase cases[] = {
        {tnlPure, D3DDEVTYPE_HAL, nullptr, "HAL (pure hw vp): Fake Adapter"},
        {tnlPure, D3DDEVTYPE_HAL, only(D3DCREATE_HARDWARE_VERTEXPROCESSING), "HAL (hw vp): Fake Adapter"},
        {tnlPure, D3DDEVTYPE_HAL, only(D3DCREATE_MIXED_VERTEXPROCESSING), "HAL (mixed vp): Fake Adapter"},
        {0, D3DDEVTYPE_HAL, nullptr, "HAL (sw vp): Fake Adapter"},
        {tnlPure, D3DDEVTYPE_REF, nullptr, "REF (simulated pure hw vp)"},
        {tnlPure, D3DDEVTYPE_REF, only(D3DCREATE_HARDWARE_VERTEXPROCESSING), "REF (simulated hw vp)"},
        {tnlPure, D3DDEVTYPE_REF, only(D3DCREATE_MIXED_VERTEXPROCESSING), "REF (simulated mixed vp)"},
        {0, D3DDEVTYPE_REF, nullptr, "REF (sw vp)"},
    };
    for (const DeviceTextCase& c : cases) {
        // Each case builds its own log, fake and shell, so a device or veto from one row cannot
        // affect the next.
        EventLog caseLog;
        FakeDirect3D caseDirect3D(&caseLog);
        FakeAdapter adapter = StandardAdapter();
        adapter.hal.devCaps = c.devCaps;
        adapter.ref.devCaps = c.devCaps;
        // Without formats HAL is dropped and REF becomes the starting device. The resulting
        // warning is swallowed by the capture below.
        if (c.type == D3DDEVTYPE_REF)
            adapter.hal.formats = {};
        caseDirect3D.adapters = {adapter};
        TestShell caseShell(&caseLog);
        caseShell.validate = c.validate;
        caseShell.m_mainWindow = CreateShellTestWindow(320, 240, FALSE);
        CaptureStandardError([&] { EXPECT_EQ(StartTestShell(caseShell, caseDirect3D), S_OK); });
        EXPECT_STREQ(caseShell.m_deviceText, c.text);
        // Cleared before the window and the local fake go away, so that neither DestroyWindow nor
        // the destructor of caseShell can reach the fake through these pointers.
        caseShell.m_device = nullptr;
        caseShell.m_direct3D = nullptr;
        DestroyWindow(caseShell.m_mainWindow);
    }
}

TEST_F(DeviceLifecycleTest, LongAdapterDescriptionsAreCutToTheDeviceText)
{
    direct3D.adapters[0].description = std::string(300, 'D');
    Start();
    // The text must fill the buffer completely and leave one byte for the terminating zero.
    EXPECT_EQ(std::string(shell.m_deviceText).size(), sizeof(shell.m_deviceText) - 1);
    // Searching backwards from position 0 can match only at the start. The prefix with the device
    // type must survive, and the description is what gets cut.
    EXPECT_EQ(std::string(shell.m_deviceText).rfind("HAL (sw vp): DDD", 0), 0u);
}

// The reset takes its size from m_presentation, so a change there must show up in m_backBufferDesc
// afterwards. Resources are detached before Reset and attached again only after it.
TEST_F(DeviceLifecycleTest, ResetRunsDetachResetAttachAndRefreshesTheBackBuffer)
{
    Start();
    shell.m_presentation.BackBufferWidth = 640;
    shell.m_presentation.BackBufferHeight = 360;
    EXPECT_EQ(shell.ResetDevice(), S_OK);
    EXPECT_THAT(log, ElementsAre("DetachDeviceResources", "Reset", "AttachDeviceResources"));
    EXPECT_EQ(shell.m_backBufferDesc.Width, 640u);
    EXPECT_EQ(shell.m_backBufferDesc.Height, 360u);
}

TEST_F(DeviceLifecycleTest, ResetStopsAtTheFirstFailure)
{
    Start();
    shell.failures["DetachDeviceResources"] = E_FAIL;
    EXPECT_EQ(shell.ResetDevice(), E_FAIL);
    EXPECT_THAT(log, ElementsAre("DetachDeviceResources"));

    log.clear();
    // Clears the planted hook failure; otherwise the second attempt would stop at the detach step
    // and never reach Reset.
    shell.failures.clear();
    direct3D.LastDevice()->resetResult = D3DERR_INVALIDCALL;
    EXPECT_EQ(shell.ResetDevice(), D3DERR_INVALIDCALL);
    EXPECT_THAT(log, ElementsAre("DetachDeviceResources", "Reset"));
}

// Resources go before the device that made them, the device before Direct3D, and the scene last.
// The active and ready flags must both be down by then.
TEST_F(DeviceLifecycleTest, CloseReleasesEverythingThenShutsTheSceneDown)
{
    Start();
    EXPECT_EQ(shell.TearDown(), S_OK);
    EXPECT_THAT(log, ElementsAre("DetachDeviceResources", "ReleaseDeviceResources", "device released",
                                 "Direct3D released", "ShutdownScene"));
    EXPECT_EQ(shell.m_device, nullptr);
    EXPECT_EQ(shell.m_direct3D, nullptr);
    EXPECT_FALSE(shell.m_appActive);
    EXPECT_FALSE(shell.m_renderReady);

    // The second call finds the device and Direct3D already gone. It must still run ShutdownScene
    // and return that hook's own code.
    shell.failures["ShutdownScene"] = ShellErrorMediaMissing;
    EXPECT_EQ(shell.TearDown(), ShellErrorMediaMissing);
}

struct FallbackCase {
    const char* name;
    const char* failingHook;  // nullptr: CreateDevice itself fails
    // The planted failure. It must turn up in the warning text and not in the result of the start,
    // which succeeds on REF.
    HRESULT code;
    std::vector<std::string> halEvents;  // after "CreateDevice HAL"
};

// When CreateDevice fails there is nothing to release. When a later hook fails, both release hooks
// run before the device goes. In the second case DetachDeviceResources runs although
// AttachDeviceResources never did, so that hook has to cope with resources that were never
// attached.
const std::vector<FallbackCase> kFallbackCases = {
    {"CreateDeviceFails", nullptr, E_OUTOFMEMORY, {}},
    {"CreateDeviceResourcesFails", "CreateDeviceResources", ShellErrorMediaMissing,
     {"CreateDeviceResources", "DetachDeviceResources", "ReleaseDeviceResources", "device released"}},
    {"AttachDeviceResourcesFails", "AttachDeviceResources", D3DERR_OUTOFVIDEOMEMORY,
     {"CreateDeviceResources", "AttachDeviceResources", "DetachDeviceResources", "ReleaseDeviceResources",
      "device released"}},
};

class FallbackTest : public DeviceLifecycleTest, public testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTest, HardwareFailureWarnsAndRunsOnTheReferenceDevice)
{
    const FallbackCase& c = GetParam();
    if (c.failingHook) {
        shell.failures[c.failingHook] = c.code;
        // Limits the planted failure to HAL. Without this the same hook would fail on REF too, and
        // the start could not succeed.
        shell.failOnlyOn = D3DDEVTYPE_HAL;
    } else {
        direct3D.createResult[D3DDEVTYPE_HAL] = c.code;
    }
    shell.m_caption = "Fallback Caption";
    HRESULT hr = E_FAIL;
    const std::string box = CaptureStandardError([&] { hr = StartTestShell(shell, direct3D); });
    EXPECT_EQ(hr, S_OK);

    std::vector<std::string> expected = {"InitScene", "ApplyWindowStyleForMode", "CreateDevice HAL"};
    expected.insert(expected.end(), c.halEvents.begin(), c.halEvents.end());
    // The style hook is expected twice between the loss of HAL and the creation of REF. From there
    // on the sequence is that of a normal start.
    for (const char* e : {"ApplyWindowStyleForMode", "ApplyWindowStyleForMode", "CreateDevice REF",
                          "CreateDeviceResources", "AttachDeviceResources"})
        expected.push_back(e);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Selected().type, D3DDEVTYPE_REF);
    EXPECT_EQ(shell.m_adapterIndex, 0u);
    EXPECT_THAT(box, HasSubstr(MessageBoxPrint("warning", "Fallback Caption",
                                               std::string(ShellErrorMessage(c.code)) + kFallbackNote)));
    // A fallback is not fatal, so the window must survive it.
    EXPECT_TRUE(IsWindow(shell.m_mainWindow));
}

INSTANTIATE_TEST_SUITE_P(Cases, FallbackTest, testing::ValuesIn(kFallbackCases),
                         [](const testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

TEST_F(DeviceLifecycleTest, AFailingReferenceDeviceReturnsItsCode)
{
    shell.failures["CreateDeviceResources"] = ShellErrorMediaMissing;  // on both devices
    HRESULT hr = S_OK;
    CaptureStandardError([&] { hr = StartTestShell(shell, direct3D); });
    EXPECT_EQ(hr, ShellErrorMediaMissing);
    EXPECT_EQ(shell.m_device, nullptr);
    // REF is tried once and not again: its failure ends the start and does not lead to another
    // fallback.
    EXPECT_EQ(std::count(log.begin(), log.end(), "CreateDevice REF"), 1);
}

// REF has no formats and is therefore not in the device list. The start has nothing to fall back
// to, so it returns the CreateDevice code and must not announce a switch.
TEST_F(DeviceLifecycleTest, WithoutAReferenceDeviceTheHardwareFailureGoesBack)
{
    direct3D.adapters[0].ref.formats = {};
    direct3D.createResult[D3DDEVTYPE_HAL] = D3DERR_NOTAVAILABLE;
    HRESULT hr = S_OK;
    const std::string box = CaptureStandardError([&] { hr = StartTestShell(shell, direct3D); });
    EXPECT_EQ(hr, D3DERR_NOTAVAILABLE);
    EXPECT_THAT(box, Not(HasSubstr("Switching to the reference rasterizer")));
}

// D3DPMISCCAPS_NULLREFERENCE marks a reference device that draws nothing. HAL is removed so that
// this one is selected, and the shell has to warn about it yet still create it.
TEST_F(DeviceLifecycleTest, TheNullReferenceDeviceWarnsAndIsCreatedAnyway)
{
    direct3D.adapters[0].hal.formats = {};
    direct3D.adapters[0].ref.primitiveMiscCaps = D3DPMISCCAPS_NULLREFERENCE;
    HRESULT hr = E_FAIL;
    const std::string box = CaptureStandardError([&] { hr = StartTestShell(shell, direct3D); });
    EXPECT_EQ(hr, S_OK);
    // A plain warning: no fallback note, no exit.
    EXPECT_THAT(box, HasSubstr(MessageBoxPrint("warning", "D3D8 Application", ShellErrorMessage(ShellErrorReferenceStub))));
    EXPECT_EQ(std::count(log.begin(), log.end(), "CreateDevice REF"), 1);
    EXPECT_NE(shell.m_device, nullptr);
}

TEST_F(DeviceLifecycleTest, DevicesAreCreatedOnTheAdapterOrdinalNotTheRecordIndex)
{
    FakeAdapter unusable = StandardAdapter();
    unusable.hal.formats = {};
    unusable.ref.formats = {};
    // Placed in front, the unusable adapter takes ordinal 0 and gets no record, so the usable one
    // is record 0 with ordinal 1.
    direct3D.adapters.insert(direct3D.adapters.begin(), unusable);
    Start();
    ASSERT_EQ(direct3D.creations.size(), 1u);
    EXPECT_EQ(direct3D.creations[0].adapter, 1u);

    // The statistics and a windowed reset read the display mode of that adapter too.
    direct3D.ordinalsQueried.clear();
    // Reports a device that was lost and can be reset, which sends the next frame through the
    // reset path.
    direct3D.LastDevice()->cooperativeLevel = D3DERR_DEVICENOTRESET;
    ShellClock::Advance(100);
    EXPECT_EQ(shell.StepFrame(), S_OK);
    direct3D.LastDevice()->cooperativeLevel = S_OK;
    ShellClock::Advance(1100);
    EXPECT_EQ(shell.StepFrame(), S_OK);
    EXPECT_THAT(direct3D.ordinalsQueried, testing::Each(1u));
    // The check above also passes on an empty list, so this one proves that an ordinal was queried
    // at all.
    EXPECT_FALSE(direct3D.ordinalsQueried.empty());
}

TEST_F(DeviceLifecycleTest, FullScreenAndBackRestoresMenuStyleAndRectangle)
{
    Start();
    HWND window = shell.m_mainWindow;
    HMENU menu = GetMenu(window);
    // If the window had no menu to begin with, the later check that full screen removes it would
    // prove nothing.
    ASSERT_NE(menu, nullptr);
    const LONG_PTR windowedStyle = GetWindowLongA(window, GWL_STYLE);
    RECT before;
    GetWindowRect(window, &before);

    ASSERT_EQ(shell.SwitchWindowMode(), S_OK);
    EXPECT_THAT(log, ElementsAre("ApplyWindowStyleForMode", "DetachDeviceResources", "Reset", "AttachDeviceResources"));
    EXPECT_FALSE(shell.m_windowedMode);
    // The mode is kept in two places, the shell's flag and the selected device's flag, and a
    // switch must change both.
    EXPECT_FALSE(Selected().windowed);
    EXPECT_EQ(GetMenu(window), nullptr);
    // WS_POPUP is the top bit of the style word and makes the signed result negative. Casting both
    // sides to DWORD compares the same 32 bits without sign extension.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
    const ShellMode& mode = Selected().modes[Selected().modeIndex];
    // Refers to the fake device's current parameters, which the second switch overwrites, so these
    // checks must come before it.
    const D3DPRESENT_PARAMETERS& full = direct3D.LastDevice()->presentation;
    EXPECT_FALSE(full.Windowed);
    EXPECT_EQ(full.BackBufferWidth, mode.width);
    EXPECT_EQ(full.BackBufferHeight, mode.height);
    EXPECT_EQ(full.BackBufferFormat, mode.format);
    EXPECT_TRUE(shell.m_renderReady);

    ASSERT_EQ(shell.SwitchWindowMode(), S_OK);
    EXPECT_TRUE(shell.m_windowedMode);
    EXPECT_EQ(GetMenu(window), menu);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), windowedStyle);
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    const D3DPRESENT_PARAMETERS& back = direct3D.LastDevice()->presentation;
    EXPECT_TRUE(back.Windowed);
    // The back buffer returns to the 400 by 300 client size of the start; keeping the full-screen
    // mode's size would be wrong.
    EXPECT_EQ(back.BackBufferWidth, 400u);
    EXPECT_EQ(back.BackBufferHeight, 300u);
    EXPECT_EQ(back.BackBufferFormat, D3DFMT_X8R8G8B8);
}

// At the second call the menu is already off the window. Saving the handle again at that point
// would replace it with null, and the return to a window could not restore it.
TEST_F(DeviceLifecycleTest, EnteringFullScreenTwiceKeepsTheSavedMenu)
{
    Start();
    HMENU menu = GetMenu(shell.m_mainWindow);
    shell.m_windowedMode = FALSE;
    shell.ApplyWindowStyleForMode();
    shell.ApplyWindowStyleForMode();
    shell.m_windowedMode = TRUE;
    shell.ApplyWindowStyleForMode();
    EXPECT_EQ(GetMenu(shell.m_mainWindow), menu);
}

// HAL lacks the desktop format, so a reset cannot bring it into a window. The switch has to
// release the device and create one on REF instead.
TEST_F(DeviceLifecycleTest, LeavingFullScreenOnADeviceThatCannotWindowMovesToOneThatCan)
{
    direct3D.adapters[0].hal.formats = {D3DFMT_R5G6B5};  // HAL: full screen only
    Start();
    // Start on the full-screen HAL device, as the device dialog could have chosen.
    shell.m_adapters[0].deviceIndex = 0;
    ASSERT_EQ(Selected().type, D3DDEVTYPE_HAL);
    ASSERT_FALSE(Selected().windowCapable);
    // Only the selection and this flag are changed by hand. The live device is still the REF
    // device from Start, and it is the one whose release is logged first.
    shell.m_windowedMode = FALSE;
    log.clear();

    HRESULT hr = E_FAIL;
    CaptureStandardError([&] { hr = shell.SwitchWindowMode(); });
    EXPECT_EQ(hr, S_OK);
    EXPECT_THAT(log, ElementsAre("DetachDeviceResources", "ReleaseDeviceResources", "device released",
                                 "ApplyWindowStyleForMode", "CreateDevice REF", "CreateDeviceResources",
                                 "AttachDeviceResources"));
    EXPECT_EQ(Selected().type, D3DDEVTYPE_REF);
    EXPECT_TRUE(Selected().windowed);
    EXPECT_TRUE(shell.m_windowedMode);
    EXPECT_TRUE(shell.m_renderReady);
}

TEST_F(DeviceLifecycleTest, ADeviceWithReferencesLeftIsFatal)
{
    Start();
    // Makes the final Release report one reference left, as if some object still held on to the
    // device.
    direct3D.LastDevice()->remainingAfterRelease = 1;
    HRESULT hr = S_OK;
    const std::string box = CaptureStandardError([&] { hr = shell.RevertToWindowedDevice(); });
    EXPECT_EQ(hr, ShellErrorUnreleased);
    EXPECT_THAT(box, HasSubstr(std::string(ShellErrorMessage(ShellErrorUnreleased)) + kFatalNote));
    // The fatal report closed the window, which tore down and shut the scene down.
    EXPECT_FALSE(IsWindow(shell.m_mainWindow));
    EXPECT_EQ(LastEvent(log), "ShutdownScene");
}

TEST_F(DeviceLifecycleTest, FailedResetOnTheWayToFullScreenIsReturned)
{
    Start();
    direct3D.LastDevice()->resetResult = D3DERR_INVALIDCALL;
    // The switch returns E_FAIL in place of the reset's own D3DERR_INVALIDCALL, whereas
    // ResetDevice passes that code through.
    EXPECT_EQ(shell.SwitchWindowMode(), E_FAIL);
}

// On the way back to a window a failed reset is not the end: the device is released and created
// anew. DetachDeviceResources then runs twice in a row, once ahead of the reset and once during
// the release, so it must tolerate a second call.
TEST_F(DeviceLifecycleTest, FailedResetOnTheWayBackToAWindowRecreatesTheDevice)
{
    Start();
    ASSERT_EQ(shell.SwitchWindowMode(), S_OK);
    direct3D.LastDevice()->resetResult = D3DERR_INVALIDCALL;
    log.clear();
    EXPECT_EQ(shell.SwitchWindowMode(), S_OK);
    EXPECT_THAT(log, ElementsAre("ApplyWindowStyleForMode", "DetachDeviceResources", "Reset",
                                 "DetachDeviceResources", "ReleaseDeviceResources", "device released",
                                 "ApplyWindowStyleForMode", "CreateDevice HAL", "CreateDeviceResources",
                                 "AttachDeviceResources"));
    EXPECT_TRUE(shell.m_windowedMode);
}

// New or restored resources need one update before they can be drawn, but a stopped scene must not
// move. Of the three frames only one updates, with a delta of 0 although the clock advances 100
// each time.
TEST_F(DeviceLifecycleTest, WhileStoppedAResetOrDeviceChangeGivesOneZeroDeltaUpdate)
{
    Start();
    shell.HandleMessage(shell.m_mainWindow, WM_COMMAND, CmdGoStop, 0);
    // The first pass resets the existing device, the second goes through the change to a windowed
    // device.
    for (int change = 0; change < 2; ++change) {
        shell.updateDeltas.clear();
        if (change == 0)
            ASSERT_EQ(shell.ResetDevice(), S_OK);
        else
            ASSERT_EQ(shell.RevertToWindowedDevice(), S_OK);
        for (int frame = 0; frame < 3; ++frame) {
            ShellClock::Advance(100);
            ASSERT_EQ(shell.StepFrame(), S_OK);
        }
        ASSERT_EQ(shell.updateDeltas.size(), 1u) << "change " << change;
        EXPECT_EQ(shell.updateDeltas[0], 0.0f);
        // The extra update must not start the scene again.
        EXPECT_FALSE(shell.m_running);
    }
}

TEST_F(DeviceLifecycleTest, ACancelledDeviceDialogChangesNothing)
{
    Start();
    IDirect3DDevice8* before = shell.m_device;
    // Has to be in place before RunDeviceDialog, which comes back only once the dialog has ended.
    DeviceDialogCanceller canceller;
    EXPECT_EQ(shell.RunDeviceDialog(), S_OK);
    EXPECT_EQ(canceller.OwnerSeen(), shell.m_mainWindow);
    EXPECT_EQ(shell.m_device, before);
    EXPECT_TRUE(log.empty());
}

// From full screen the shell first returns to a window, by a reset and not by a new device, so the
// device pointer stays the same. Cancelling does not lead back to full screen.
TEST_F(DeviceLifecycleTest, TheDeviceDialogOpensOverAWindowedDevice)
{
    Start();
    ASSERT_EQ(shell.SwitchWindowMode(), S_OK);
    ASSERT_FALSE(shell.m_windowedMode);
    log.clear();
    IDirect3DDevice8* before = shell.m_device;
    DeviceDialogCanceller canceller;
    EXPECT_EQ(shell.RunDeviceDialog(), S_OK);
    EXPECT_NE(canceller.OwnerSeen(), nullptr);
    EXPECT_TRUE(shell.m_windowedMode);
    EXPECT_THAT(log, ElementsAre("ApplyWindowStyleForMode", "DetachDeviceResources", "Reset", "AttachDeviceResources"));
    EXPECT_EQ(shell.m_device, before);
}

struct ReportCase {
    HRESULT code;
    const char* text;
};

// The last two rows share the generic text: E_FAIL and a code that has no text of its own. That
// code does not fit a positive signed 32-bit value, hence the unsigned literal and the cast.
const ReportCase kReportCases[] = {
    {ShellErrorDirect3DCreate,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
     "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that match\nthe "
     "installed DirectX DLLs."},
    {ShellErrorNoDevice, "Could not find any compatible Direct3D\ndevices."},
    {ShellErrorNoWindowedDevice,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop "
     "settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {ShellErrorNoHardware, "No hardware-accelerated Direct3D devices\nwere found."},
    {ShellErrorHardwareUnfit,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {ShellErrorHardwareNoWindow,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to see "
     "a\nlist of available devices and modes."},
    {ShellErrorHardwareNoDesktop,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
     "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
    {ShellErrorHardwareDesktopUnfit,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
     "current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available devices "
     "and modes."},
    {ShellErrorUnreleased,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
    {ShellErrorMediaMissing, "Could not load required media."},
    {ShellErrorResetFailed, "Could not reset the Direct3D device."},
    {ShellErrorReferenceStub,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only "
     "has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the full\nreference "
     "device.\n"},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
    {E_FAIL, "Generic application error. Enable\ndebug output for detailed information."},
    {static_cast<HRESULT>(0x82000002u), "Generic application error. Enable\ndebug output for detailed information."},
};

TEST(ShellErrorMessageTest, EveryCodeHasItsFixedText)
{
    for (const ReportCase& c : kReportCases)
        EXPECT_STREQ(ShellErrorMessage(c.code), c.text) << std::hex << c.code;
}

// Pairs four report kinds with all sixteen codes, since the kind alone must decide the note, the
// icon and the closing. The kind cast from 7 matches none of the named ones here and must act like
// a plain warning.
TEST_F(DeviceLifecycleTest, EachReportKindShowsItsTextAndOnlyFatalClosesTheWindow)
{
    struct KindCase {
        ShellReportKind kind;
        const char* note;
        const char* icon;
        bool closes;
    };
    const KindCase kinds[] = {
        {ReportWarning, "", "warning", false},
        {ReportFallback, kFallbackNote, "warning", false},
        {static_cast<ShellReportKind>(7), "", "warning", false},
        {ReportFatal, kFatalNote, "error", true},
    };
    for (const KindCase& k : kinds) {
        for (const ReportCase& c : kReportCases) {
            EventLog caseLog;
            TestShell caseShell(&caseLog);
            caseShell.m_caption = "Report Caption";
            // A new window for each pair, because a fatal report destroys the one it was given.
            caseShell.m_mainWindow = CreateShellTestWindow(200, 100, FALSE);
            HRESULT returned = S_OK;
            const std::string box =
                CaptureStandardError([&] { returned = caseShell.ReportError(c.code, k.kind); });
            EXPECT_EQ(returned, c.code);
            EXPECT_THAT(box, HasSubstr(MessageBoxPrint(k.icon, "Report Caption", std::string(c.text) + k.note)));
            if (!k.closes) {
                EXPECT_THAT(box, Not(HasSubstr("This sample will now exit.")));
            }
            // IsWindow returns a BOOL; comparing it with FALSE yields a bool that is true when the
            // window is gone.
            EXPECT_EQ(IsWindow(caseShell.m_mainWindow) == FALSE, k.closes) << "kind " << k.kind;
            if (k.closes) {
                EXPECT_EQ(LastEvent(caseLog), "ShutdownScene");
                // Closing the window can leave a quit message in this thread's queue, where it
                // would end a later message loop too early.
                DiscardQuitMessages();
            } else {
                // Reports that are not fatal leave the window open, so the test has to destroy it.
                DestroyWindow(caseShell.m_mainWindow);
            }
        }
    }
}

}  // namespace
