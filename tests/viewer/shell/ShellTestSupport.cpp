/*
 * Builds the doubles that shell tests run on: Direct3D and device mocks whose default actions read
 * plain public fields, so a test scripts behaviour by assigning data instead of writing
 * expectations. The doubles and TestShell append to one shared EventLog, which lets a test check
 * the order of calls across them. StartTestShell takes a shell through enumeration, a real window,
 * InitScene and StartDevice, and DismantleTestShell undoes that while the doubles are still alive.
 * Time comes from one process-wide tick count that Advance moves and that keeps its value between
 * tests. Further helpers capture standard error, drain the message queue and cancel the modal
 * device dialog.
 */
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "resource.h"

using testing::_;
using testing::Invoke;
using testing::Return;

// Fields are assigned by name because D3DDISPLAYMODE holds RefreshRate before Format, while the
// parameters come the other way round so that the refresh rate can have a default.
D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh)
{
    D3DDISPLAYMODE mode;
    mode.Width = width;
    mode.Height = height;
    mode.RefreshRate = refresh;
    mode.Format = format;
    return mode;
}

// 1024x768 is listed in X8R8G8B8 but not in R5G6B5, so the two formats offer different mode lists:
// three sizes against two. The default desktop mode is among the listed ones.
FakeAdapter StandardAdapter()
{
    FakeAdapter adapter;
    adapter.modes = {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8),
                     Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5),
                     Mode(800, 600, D3DFMT_R5G6B5)};
    adapter.hal.formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    adapter.ref.formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    return adapter;
}

// The actions capture `this` and read the fields at call time, so a test may change a result such
// as cooperativeLevel after construction and the next call sees it. The log is borrowed and must
// outlive the device.
FakeDevice::FakeDevice(EventLog* log) : m_log(log)
{
    ON_CALL(mock, AddRef()).WillByDefault(Return(2));
    // No references are counted: the answer is whatever the test put in remainingAfterRelease, and
    // a nonzero value plays a device that someone still holds. The mock is a member, so Release
    // frees nothing.
    ON_CALL(mock, Release()).WillByDefault(Invoke([this]() {
        m_log->push_back("device released");
        return remainingAfterRelease;
    }));
    ON_CALL(mock, TestCooperativeLevel()).WillByDefault(Invoke([this]() { return cooperativeLevel; }));
    // The attempt is logged and counted even when it fails, but presentation changes on success
    // alone. After a failed Reset the back buffer therefore still reports its former size and
    // format.
    ON_CALL(mock, Reset(_)).WillByDefault(Invoke([this](D3DPRESENT_PARAMETERS* p) {
        m_log->push_back("Reset");
        ++resets;
        if (SUCCEEDED(resetResult))
            presentation = *p;
        return resetResult;
    }));
    ON_CALL(mock, Present(_, _, _, _)).WillByDefault(Invoke([this](const RECT*, const RECT*, HWND, const RGNDATA*) {
        ++presents;
        return S_OK;
    }));
    ON_CALL(mock, GetBackBuffer(_, _, _))
        .WillByDefault(Invoke([this](UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) {
            *surface = &backBuffer;
            return S_OK;
        }));
    ON_CALL(backBuffer, Release()).WillByDefault(Return(1));
    // The description is derived from presentation on each call, so it follows the latest
    // successful Reset: resetting to 800x600 makes the next GetDesc answer 800x600. Fields not set
    // here read as zero.
    ON_CALL(backBuffer, GetDesc(_)).WillByDefault(Invoke([this](D3DSURFACE_DESC* desc) {
        std::memset(desc, 0, sizeof(*desc));
        desc->Format = presentation.BackBufferFormat;
        desc->Width = presentation.BackBufferWidth;
        desc->Height = presentation.BackBufferHeight;
        return S_OK;
    }));
}

FakeDirect3D::FakeDirect3D(EventLog* log) : m_log(log)
{
    ON_CALL(mock, AddRef()).WillByDefault(Return(2));
    ON_CALL(mock, Release()).WillByDefault(Invoke([this]() {
        m_log->push_back("Direct3D released");
        return 0u;
    }));
    // The count is read live from adapters, so a change made by onIdentifier shows in the next
    // call.
    ON_CALL(mock, GetAdapterCount()).WillByDefault(Invoke([this]() { return static_cast<UINT>(adapters.size()); }));
    ON_CALL(mock, GetAdapterIdentifier(_, _, _))
        .WillByDefault(Invoke([this](UINT a, DWORD, D3DADAPTER_IDENTIFIER8* id) {
            ordinalsQueried.push_back(a);
            if (a >= adapters.size())
                return D3DERR_INVALIDCALL;
            std::memset(id, 0, sizeof(*id));
            std::snprintf(id->Description, sizeof(id->Description), "%s", adapters[a].description.c_str());
            // Runs last because the callback may resize adapters, which would invalidate
            // references into the vector; the description has already been copied out by then.
            if (onIdentifier)
                onIdentifier(a);
            return S_OK;
        }));
    ON_CALL(mock, GetAdapterDisplayMode(_, _)).WillByDefault(Invoke([this](UINT a, D3DDISPLAYMODE* mode) {
        ordinalsQueried.push_back(a);
        if (a >= adapters.size())
            return D3DERR_INVALIDCALL;
        *mode = adapters[a].desktop;
        return S_OK;
    }));
    ON_CALL(mock, GetAdapterModeCount(_)).WillByDefault(Invoke([this](UINT a) {
        return a < adapters.size() ? static_cast<UINT>(adapters[a].modes.size()) : 0u;
    }));
    ON_CALL(mock, EnumAdapterModes(_, _, _)).WillByDefault(Invoke([this](UINT a, UINT m, D3DDISPLAYMODE* mode) {
        if (a >= adapters.size() || m >= adapters[a].modes.size())
            return D3DERR_INVALIDCALL;
        *mode = adapters[a].modes[m];
        return S_OK;
    }));
    ON_CALL(mock, GetDeviceCaps(_, _, _)).WillByDefault(Invoke([this](UINT a, D3DDEVTYPE type, D3DCAPS8* caps) {
        ordinalsQueried.push_back(a);
        const FakeDeviceType* t = Type(a, type);
        if (t == nullptr)
            return D3DERR_INVALIDCALL;
        std::memset(caps, 0, sizeof(*caps));
        caps->DeviceType = type;
        caps->AdapterOrdinal = a;
        caps->Caps2 = t->caps2;
        caps->DevCaps = t->devCaps;
        caps->PrimitiveMiscCaps = t->primitiveMiscCaps;
        return S_OK;
    }));
    ON_CALL(mock, CheckDeviceType(_, _, _, _, _))
        .WillByDefault(Invoke([this](UINT a, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT, BOOL) {
            // The display format alone decides; the back buffer format and the windowed flag are
            // ignored. With StandardAdapter, R5G6B5 gives S_OK, and a format missing from the list
            // gives D3DERR_NOTAVAILABLE. An unknown adapter or device type gives
            // D3DERR_INVALIDCALL instead.
            const FakeDeviceType* t = Type(a, type);
            if (t == nullptr)
                return D3DERR_INVALIDCALL;
            return std::count(t->formats.begin(), t->formats.end(), display) ? S_OK : D3DERR_NOTAVAILABLE;
        }));
    ON_CALL(mock, CheckDeviceFormat(_, _, _, _, _, _))
        .WillByDefault(
            Invoke([this](UINT a, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE, D3DFORMAT check) {
                const FakeDeviceType* t = Type(a, type);
                if (t == nullptr || usage != D3DUSAGE_DEPTHSTENCIL)
                    return D3DERR_INVALIDCALL;
                // Recorded before the answer is worked out, so rejected candidates appear too and
                // a test can check the order in which formats were tried.
                depthCandidatesTried.push_back(check);
                return std::count(t->depthFormats.begin(), t->depthFormats.end(), check) ? S_OK
                                                                                         : D3DERR_NOTAVAILABLE;
            }));
    ON_CALL(mock, CheckDepthStencilMatch(_, _, _, _, _))
        .WillByDefault(Invoke([this](UINT a, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) {
            const FakeDeviceType* t = Type(a, type);
            if (t == nullptr)
                return D3DERR_INVALIDCALL;
            return std::count(t->depthFormats.begin(), t->depthFormats.end(), depth) ? S_OK : D3DERR_NOTAVAILABLE;
        }));
    ON_CALL(mock, CreateDevice(_, _, _, _, _, _))
        .WillByDefault(Invoke([this](UINT a, D3DDEVTYPE type, HWND, DWORD behavior, D3DPRESENT_PARAMETERS* p,
                                     IDirect3DDevice8** device) {
            m_log->push_back(std::string("CreateDevice ") + (type == D3DDEVTYPE_HAL ? "HAL" : "REF"));
            // The attempt is stored before its result is looked up, so failed creations are listed
            // as well. The parameters are copied, which keeps them as they were at the time of the
            // call.
            creations.push_back({a, type, behavior, *p});
            *device = nullptr;
            const auto found = createResult.find(type);
            // Only failure codes in createResult take effect; a type with no entry, or with a
            // success code, gets a device and S_OK.
            if (found != createResult.end() && FAILED(found->second))
                return found->second;
            // Each device sits behind its own unique_ptr, so the mock address handed out stays
            // valid when the vector grows. Devices live as long as this object, even after
            // Release, so a test can still inspect them.
            devices.push_back(std::make_unique<FakeDevice>(m_log));
            devices.back()->presentation = *p;
            *device = &devices.back()->mock;
            return S_OK;
        }));
}

// Common lookup for the per-type calls; it also records the ordinal, including one out of range.
// The result points into adapters and must not be kept across a change to that vector.
const FakeDeviceType* FakeDirect3D::Type(UINT adapter, D3DDEVTYPE type)
{
    ordinalsQueried.push_back(adapter);
    if (adapter >= adapters.size())
        return nullptr;
    if (type == D3DDEVTYPE_HAL)
        return &adapters[adapter].hal;
    if (type == D3DDEVTYPE_REF)
        return &adapters[adapter].ref;
    return nullptr;
}

HRESULT TestShell::ApplyWindowStyleForMode()
{
    m_log->push_back("ApplyWindowStyleForMode");
    return CShellApp::ApplyWindowStyleForMode();
}

// Accepts every combination unless the test sets `validate`, and leaves no entry in the log.
HRESULT TestShell::ValidateDeviceCaps(const D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT format)
{
    return validate ? validate(caps, behaviorFlags, format) : S_OK;
}

HRESULT TestShell::UpdateScene()
{
    // Stored before the hook runs, so a step whose UpdateScene is scripted to fail still leaves
    // its delta.
    updateDeltas.push_back(m_frameDelta);
    return Hook("UpdateScene");
}

// Shared body of the scripted hooks: it runs onRender, logs the name, then looks up a scripted
// result. onRender and the log entry come first, so both happen even when the hook goes on to
// fail. Clearing logUpdatesAndRenders keeps the per-frame names out of the log without changing
// their results.
HRESULT TestShell::Hook(const char* name)
{
    const std::string hook = name;
    if (hook == "RenderScene" && onRender)
        onRender();
    if (logUpdatesAndRenders || (hook != "UpdateScene" && hook != "RenderScene"))
        m_log->push_back(hook);
    const auto found = failures.find(hook);
    if (found == failures.end())
        return S_OK;
    // D3DDEVTYPE_FORCE_DWORD means the failure applies on any device. Otherwise the current
    // adapter's selected device must match: with failOnlyOn set to D3DDEVTYPE_HAL, a hook fails on
    // HAL and succeeds once the shell has moved to REF. The index check comes first because before
    // enumeration there may be no adapter entry to read; such a hook succeeds.
    const bool onThisDevice = failOnlyOn == D3DDEVTYPE_FORCE_DWORD ||
                              (m_adapterIndex < m_adapterCount &&
                               m_adapters[m_adapterIndex].devices[m_adapters[m_adapterIndex].deviceIndex].type ==
                                   failOnlyOn);
    return onThisDevice ? found->second : S_OK;
}

namespace {

LONGLONG s_fakeTicks = 1000000;  // microseconds; starts past zero like a real counter

BOOL FakeFrequency(LARGE_INTEGER* f)
{
    f->QuadPart = 1000000;
    return TRUE;
}
BOOL FakeCounter(LARGE_INTEGER* c)
{
    c->QuadPart = s_fakeTicks;
    return TRUE;
}
// Derived from the same ticks as the counter, so both clocks agree: 1000000 ticks read as 1000 ms.
DWORD FakeMilliseconds() { return static_cast<DWORD>(s_fakeTicks / 1000); }

const FrameTimerClocks s_fakeClocks = {FakeFrequency, FakeCounter, FakeMilliseconds};

}  // namespace

void ShellClock::Install()
{
    // Past every statistics window an earlier test may have opened, on the fake clock or
    // the real one, and on a whole second.
    LARGE_INTEGER frequency = {}, counter = {};
    if (QueryPerformanceFrequency(&frequency) && QueryPerformanceCounter(&counter) && frequency.QuadPart > 0) {
        // Dividing in floating point before scaling avoids the 64-bit overflow that multiplying a
        // large counter by a million could cause.
        const LONGLONG realMicroseconds =
            static_cast<LONGLONG>(static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart) * 1e6);
        s_fakeTicks = std::max(s_fakeTicks, realMicroseconds);
    }
    // Drops the part second and adds ten: 3400000 becomes 13000000. The result is more than nine
    // seconds past the old value, so repeated installs keep moving forward.
    s_fakeTicks = (s_fakeTicks / 1000000 + 10) * 1000000;
    FrameTimerUseClocks(&s_fakeClocks);
}

// One millisecond is 1000 ticks, so 16.5 advances 16500; anything below a microsecond is cut off.
void ShellClock::Advance(double milliseconds) { s_fakeTicks += static_cast<LONGLONG>(milliseconds * 1000.0); }

void ShellClock::Uninstall() { FrameTimerUseClocks(nullptr); }

HWND CreateShellTestWindow(UINT clientWidth, UINT clientHeight, BOOL withMenu)
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ShellWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
    windowClass.lpszClassName = "D3D Window";
    // The result is ignored because later calls in the same process find the class already
    // registered, and the window can still be created from it.
    RegisterClassA(&windowClass);
    const DWORD style = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    RECT rect = {0, 0, static_cast<LONG>(clientWidth), static_cast<LONG>(clientHeight)};
    // Grows the rectangle by the frame, caption and menu so that the client area gets the
    // requested size. Left and top turn negative, hence the subtractions when the window is
    // created.
    AdjustWindowRect(&rect, style, withMenu);
    return CreateWindowExA(0, "D3D Window", "Shell Test", style, 50, 40, rect.right - rect.left,
                           rect.bottom - rect.top, NULL,
                           withMenu ? LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MENU)) : NULL, instance, NULL);
}

// The window is created only if the shell has none, so a test may supply its own. A failure after
// that point leaves the window in place, and DismantleTestShell is what removes it. m_renderReady
// is set only when both InitScene and StartDevice succeed.
HRESULT StartTestShell(TestShell& shell, FakeDirect3D& direct3D, UINT clientWidth, UINT clientHeight)
{
    shell.m_direct3D = &direct3D.mock;
    const HRESULT hr = shell.EnumerateDevices();
    if (FAILED(hr))
        return hr;
    if (shell.m_mainWindow == NULL)
        shell.m_mainWindow = CreateShellTestWindow(clientWidth, clientHeight, TRUE);
    shell.m_focusWindow = shell.m_mainWindow;
    shell.m_windowedStyle = static_cast<DWORD>(GetWindowLongA(shell.m_mainWindow, GWL_STYLE));
    GetWindowRect(shell.m_mainWindow, &shell.m_windowRect);
    GetClientRect(shell.m_mainWindow, &shell.m_clientRect);
    FrameTimer(ClockRun);
    HRESULT started = shell.InitScene();
    if (SUCCEEDED(started))
        started = shell.StartDevice();
    if (SUCCEEDED(started))
        shell.m_renderReady = TRUE;
    return started;
}

std::string CaptureStandardError(const std::function<void()>& action)
{
    // Pushes out text buffered earlier, which would otherwise land in the capture. The flush after
    // the action does the same for the action's own output. Captures cannot be nested, since
    // googletest allows one stderr capturer at a time.
    std::fflush(stderr);
    testing::internal::CaptureStderr();
    action();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

// Messages are removed without being dispatched, so no window procedure sees them.
void DiscardQuitMessages()
{
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
    }
}

void DismantleTestShell(TestShell& shell)
{
    shell.m_device = nullptr;
    shell.m_direct3D = nullptr;
    // The menu is taken off before the window goes, so it is destroyed here; a shell that
    // went full screen keeps it (or kept it) in m_savedMenu.
    HMENU menu = NULL;
    if (shell.m_mainWindow && IsWindow(shell.m_mainWindow)) {
        HWND window = shell.m_mainWindow;
        // Cleared before DestroyWindow, which sends messages to the window procedure while it
        // runs; by then the shell no longer names this window.
        shell.m_mainWindow = NULL;
        menu = GetMenu(window);
        SetMenu(window, NULL);
        DestroyWindow(window);
        if (menu)
            DestroyMenu(menu);
    }
    // The saved menu may be the very one just taken off the window; the comparison prevents
    // destroying it twice.
    if (shell.m_savedMenu && shell.m_savedMenu != menu)
        DestroyMenu(shell.m_savedMenu);
    shell.m_savedMenu = NULL;
    DiscardQuitMessages();
}

std::string MessageBoxPrint(const char* icon, const std::string& caption, const std::string& text)
{
    return std::string("[message box, ") + icon + "] " + caption + "\n" + text + "\n";
}

namespace {

// Static because a timer callback receives no user pointer; the canceller's constructor resets it,
// so it serves one canceller at a time.
HWND s_dialogOwnerSeen = NULL;

void CALLBACK CancelOpenDeviceDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = FindWindowA(NULL, "Select Device");
    if (dialog == NULL)
        return;  // not open yet: try on the next tick
    // Stopped at the first sighting so that Cancel is pressed once. The command is posted rather
    // than sent, which lets this callback return before the dialog's own loop handles it.
    KillTimer(NULL, id);
    s_dialogOwnerSeen = GetWindow(dialog, GW_OWNER);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

DeviceDialogCanceller::DeviceDialogCanceller()
{
    s_dialogOwnerSeen = NULL;
    m_timer = SetTimer(NULL, 0, 1, CancelOpenDeviceDialog);
}

// Stops the timer when no dialog ever opened and it is still ticking.
DeviceDialogCanceller::~DeviceDialogCanceller() { KillTimer(NULL, m_timer); }

HWND DeviceDialogCanceller::OwnerSeen() const { return s_dialogOwnerSeen; }

// The device is attached directly, without CreateDevice or StartDevice, so the back buffer size
// has to be filled in by hand. Enumeration runs inside a capture to keep its messages out of the
// test output. The fake clock goes in before FrameTimer starts, so that timing begins on fake
// ticks.
ReadyShellTest::ReadyShellTest() : direct3D(&log), shell(&log), device(&log)
{
    direct3D.adapters = {StandardAdapter()};
    shell.m_direct3D = &direct3D.mock;
    CaptureStandardError([&] { EXPECT_EQ(shell.EnumerateDevices(), S_OK); });
    shell.m_device = &device.mock;
    shell.m_backBufferDesc.Width = 400;
    shell.m_backBufferDesc.Height = 300;
    shell.m_appActive = TRUE;
    shell.m_renderReady = TRUE;
    ShellClock::Install();
    FrameTimer(ClockRun);
}

ReadyShellTest::~ReadyShellTest()
{
    // Members are destroyed in reverse order, so the device double goes before the shell; the
    // shell must drop its pointers first.
    shell.m_device = nullptr;
    shell.m_direct3D = nullptr;
    ShellClock::Uninstall();
}
