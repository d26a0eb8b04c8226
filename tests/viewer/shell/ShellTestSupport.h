// Test support for the shell: a scripted Direct3D double built from a small description
// of adapters, a device double, a shell that logs its hooks, and fake clocks.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Direct3DMocks.h"
#include "ShellApp.h"

// One device type of a described adapter.
struct FakeDeviceType {
    std::vector<D3DFORMAT> formats;  // CheckDeviceType succeeds for these
    DWORD caps2 = D3DCAPS2_CANRENDERWINDOWED;
    DWORD devCaps = 0;
    DWORD primitiveMiscCaps = 0;
    std::vector<D3DFORMAT> depthFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
};

struct FakeAdapter {
    std::string description = "Fake Adapter";
    D3DDISPLAYMODE desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes;
    FakeDeviceType hal;
    FakeDeviceType ref;
};

D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60);

// An adapter whose HAL and REF both accept X8R8G8B8 and R5G6B5 with a few common modes.
FakeAdapter StandardAdapter();

// Shared record of what happened, in order: hooks and Direct3D calls.
using EventLog = std::vector<std::string>;
inline std::string LastEvent(const EventLog& log) { return log.empty() ? std::string() : log.back(); }

class FakeDevice {
public:
    explicit FakeDevice(EventLog* log);
    testing::NiceMock<MockDirect3DDevice8> mock;
    testing::NiceMock<MockDirect3DSurface8> backBuffer;
    D3DPRESENT_PARAMETERS presentation = {};
    ULONG remainingAfterRelease = 0;  // what Release answers
    HRESULT cooperativeLevel = S_OK;
    HRESULT resetResult = S_OK;
    int presents = 0;
    int resets = 0;

private:
    EventLog* m_log;
};

class FakeDirect3D {
public:
    explicit FakeDirect3D(EventLog* log);
    testing::NiceMock<MockDirect3D8> mock;
    std::vector<FakeAdapter> adapters;
    // Appended to `adapters` while enumerating; to change the count mid-way.
    std::function<void(UINT ordinal)> onIdentifier;
    std::map<D3DDEVTYPE, HRESULT> createResult;  // default S_OK
    std::vector<D3DFORMAT> depthCandidatesTried;
    struct Creation {
        UINT adapter;
        D3DDEVTYPE type;
        DWORD behavior;
        D3DPRESENT_PARAMETERS presentation;
    };
    std::vector<Creation> creations;
    std::vector<UINT> ordinalsQueried;  // adapters passed to any per-adapter call
    std::vector<std::unique_ptr<FakeDevice>> devices;

    FakeDevice* LastDevice() { return devices.empty() ? nullptr : devices.back().get(); }

private:
    const FakeDeviceType* Type(UINT adapter, D3DDEVTYPE type);
    EventLog* m_log;
};

// A shell whose hooks log themselves and can be made to fail.
class TestShell : public CShellApp {
public:
    explicit TestShell(EventLog* log) : m_log(log) {}
    ~TestShell() = default;

    using CShellApp::ApplyWindowStyleForMode;
    using CShellApp::EnumerateDevices;
    using CShellApp::PickDepthStencilFormat;
    using CShellApp::ReportError;
    using CShellApp::ResetDevice;
    using CShellApp::RevertToWindowedDevice;
    using CShellApp::RunDeviceDialog;
    using CShellApp::StartDevice;
    using CShellApp::StepFrame;
    using CShellApp::SwitchWindowMode;
    using CShellApp::TearDown;

    using CShellApp::m_adapterCount;
    using CShellApp::m_adapterIndex;
    using CShellApp::m_adapters;
    using CShellApp::m_appActive;
    using CShellApp::m_appTime;
    using CShellApp::m_backBufferDesc;
    using CShellApp::m_caption;
    using CShellApp::m_clientRect;
    using CShellApp::m_device;
    using CShellApp::m_deviceText;
    using CShellApp::m_direct3D;
    using CShellApp::m_focusWindow;
    using CShellApp::m_frameDelta;
    using CShellApp::m_framesPerSecond;
    using CShellApp::m_frameText;
    using CShellApp::m_fullscreenClip;
    using CShellApp::m_fullscreenCursor;
    using CShellApp::m_initialHeight;
    using CShellApp::m_initialWidth;
    using CShellApp::m_mainWindow;
    using CShellApp::m_minimumDepthBits;
    using CShellApp::m_minimumStencilBits;
    using CShellApp::m_presentation;
    using CShellApp::m_renderReady;
    using CShellApp::m_running;
    using CShellApp::m_savedMenu;
    using CShellApp::m_stepPending;
    using CShellApp::m_wantDepthBuffer;
    using CShellApp::m_windowedMode;
    using CShellApp::m_windowedStyle;
    using CShellApp::m_windowRect;

    HRESULT ApplyWindowStyleForMode() override;
    HRESULT ValidateDeviceCaps(const D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT format) override;
    HRESULT InitScene() override { return Hook("InitScene"); }
    HRESULT CreateDeviceResources() override { return Hook("CreateDeviceResources"); }
    HRESULT AttachDeviceResources() override { return Hook("AttachDeviceResources"); }
    HRESULT UpdateScene() override;
    HRESULT RenderScene() override { return Hook("RenderScene"); }
    HRESULT DetachDeviceResources() override { return Hook("DetachDeviceResources"); }
    HRESULT ReleaseDeviceResources() override { return Hook("ReleaseDeviceResources"); }
    HRESULT ShutdownScene() override { return Hook("ShutdownScene"); }

    // Hook name -> result; a hook may fail only on a given device type.
    std::map<std::string, HRESULT> failures;
    D3DDEVTYPE failOnlyOn = D3DDEVTYPE_FORCE_DWORD;
    std::function<HRESULT(const D3DCAPS8*, DWORD, D3DFORMAT)> validate;
    std::vector<float> updateDeltas;  // m_frameDelta at each UpdateScene
    bool logUpdatesAndRenders = true;
    std::function<void()> onRender;  // called from every RenderScene

private:
    HRESULT Hook(const char* name);
    EventLog* m_log;
};

// Fake performance counter in milliseconds; it only moves forward across a test
// program, because the shell's frame statistics are process-wide.
struct ShellClock {
    static void Install();
    static void Advance(double milliseconds);
    static void Uninstall();
};

// A shell with an enumerated fake adapter and a 400x300 device, active and ready to step
// frames on the fake clock; no window.
class ReadyShellTest : public testing::Test {
protected:
    ReadyShellTest();
    ~ReadyShellTest() override;

    EventLog log;
    FakeDirect3D direct3D;
    TestShell shell;
    FakeDevice device;
};

// Creates a top-level window of the shell's class with the given client size.
HWND CreateShellTestWindow(UINT clientWidth, UINT clientHeight, BOOL withMenu);

// Prepares a shell the way Initialize does, on the fake Direct3D and a real window:
// enumeration, window, rectangles, clock; then StartDevice. Returns its result.
HRESULT StartTestShell(TestShell& shell, FakeDirect3D& direct3D, UINT clientWidth = 400, UINT clientHeight = 300);

// Runs `action` and returns what it wrote to standard error (message boxes appear there).
std::string CaptureStandardError(const std::function<void()>& action);

// Takes every waiting message off the thread's queue (a closed window leaves WM_QUIT).
void DiscardQuitMessages();

// Ends a test shell whose doubles die with the fixture: the shell lets go of them, its
// window goes (its menu detached first) and so does the quit message that leaves.
void DismantleTestShell(TestShell& shell);

// What the headless host prints for one message box: its icon kind ("error" or
// "warning"), caption and text.
std::string MessageBoxPrint(const char* icon, const std::string& caption, const std::string& text);

// Arms a thread timer that, inside the device dialog's modal loop, notes the open
// dialog's owner and presses Cancel. Returns the owner seen (NULL: no dialog opened).
class DeviceDialogCanceller {
public:
    DeviceDialogCanceller();
    ~DeviceDialogCanceller();
    HWND OwnerSeen() const;

private:
    UINT_PTR m_timer;
};
