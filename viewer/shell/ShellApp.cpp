/*
 * Opens a window, sets up Direct3D 8, then alternates between window messages and rendered frames
 * until WM_QUIT arrives. Initialize has to succeed before RunMessageLoop can draw: it enumerates
 * the devices, creates the window, starts the clock, calls InitScene and then starts the device.
 * The loop hands messages through ShellWindowProc to the shell in g_shellApp; when the queue is
 * empty it calls StepFrame, which updates, renders and presents. The pause depth, the frame count
 * and the clock-hold flag are file-wide statics, so shells in one process share them.
 */
#include "ShellApp.h"

#include <cstdio>
#include <cstring>

#include "resource.h"

CShellApp* g_shellApp = NULL;

namespace {

// Number of pauses not yet resumed; SetPaused allows rendering again when it is back at zero.
int s_pauseDepth = 0;
// Frames drawn since s_lastStatsTime; the two are reset together when the frame rate is worked
// out.
DWORD s_frameCount = 0;
float s_lastStatsTime = 0.0f;
// The scene clock stands while a lost device shows nothing; otherwise the first frame back
// would carry the whole time away (hours, for a full-screen program left in the background).
BOOL s_clockHeldWhileLost = FALSE;

const char* DepthFormatSuffix(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D32: return " (D32)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D16: return " (D16)";
    default: return "";
    }
}

// Appends to a fixed text buffer, never past its end.
void AppendText(char* text, size_t size, const char* suffix)
{
    const size_t used = std::strlen(text);
    // Room is needed for one character and the terminator: a 90-byte buffer holding 89 characters
    // gets nothing, one holding 85 gets the first 4 of the suffix.
    if (used + 1 < size)
        std::snprintf(text + used, size - used, "%s", suffix);
}

}  // namespace

CShellApp::CShellApp()
{
    // From here on, messages go to this shell, even those for the window of one constructed
    // earlier.
    g_shellApp = this;
    s_clockHeldWhileLost = FALSE;
    std::memset(m_adapters, 0, sizeof(m_adapters));
    m_adapterCount = 0;
    m_adapterIndex = 0;
    m_windowedMode = TRUE;
    m_appActive = FALSE;
    m_renderReady = FALSE;
    m_running = TRUE;
    m_stepPending = FALSE;
    std::memset(&m_presentation, 0, sizeof(m_presentation));
    m_mainWindow = NULL;
    m_focusWindow = NULL;
    m_savedMenu = NULL;
    m_direct3D = NULL;
    m_device = NULL;
    std::memset(&m_backBufferDesc, 0, sizeof(m_backBufferDesc));
    m_windowedStyle = 0;
    std::memset(&m_windowRect, 0, sizeof(m_windowRect));
    std::memset(&m_clientRect, 0, sizeof(m_clientRect));
    m_appTime = 0.0f;
    m_frameDelta = 0.0f;
    m_framesPerSecond = 0.0f;
    m_deviceText[0] = '\0';
    m_frameText[0] = '\0';
    // A derived constructor runs after this one, so it can replace the caption, size and depth
    // defaults before Initialize uses them.
    m_caption = "D3D8 Application";
    m_wantDepthBuffer = FALSE;
    m_minimumDepthBits = 16;
    m_minimumStencilBits = 0;
    m_initialWidth = 400;
    m_initialHeight = 300;
    m_fullscreenCursor = FALSE;
    m_fullscreenClip = TRUE;
}

CShellApp::~CShellApp()
{
    // A shell constructed later may own the pointer by now; clearing it then would cut that shell
    // off from its messages.
    if (g_shellApp == this)
        g_shellApp = NULL;
}

// The hooks succeed by default, so a derived class overrides just what it needs. A failure from
// InitScene stops Initialize; one from UpdateScene or RenderScene makes RunMessageLoop close the
// window.
HRESULT CShellApp::ValidateDeviceCaps(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CShellApp::InitScene() { return S_OK; }
HRESULT CShellApp::CreateDeviceResources() { return S_OK; }
HRESULT CShellApp::AttachDeviceResources() { return S_OK; }
HRESULT CShellApp::UpdateScene() { return S_OK; }
HRESULT CShellApp::RenderScene() { return S_OK; }
HRESULT CShellApp::DetachDeviceResources() { return S_OK; }
HRESULT CShellApp::ReleaseDeviceResources() { return S_OK; }
HRESULT CShellApp::ShutdownScene() { return S_OK; }

HRESULT CShellApp::Initialize(HINSTANCE instance)
{
    m_direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (m_direct3D == NULL)
        return ReportError(ShellErrorDirect3DCreate, ReportFatal);

    HRESULT hr = EnumerateDevices();
    if (FAILED(hr)) {
        m_direct3D->Release();
        m_direct3D = NULL;
        return ReportError(hr, ReportFatal);
    }

    // A window set beforehand by a derived class is used as it is, and no window class is
    // registered.
    if (m_mainWindow == NULL) {
        WNDCLASSA windowClass = {};
        windowClass.style = 0;
        windowClass.lpfnWndProc = ShellWindowProc;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON));
        windowClass.hCursor = LoadCursorA(NULL, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszMenuName = NULL;
        windowClass.lpszClassName = "D3D Window";
        RegisterClassA(&windowClass);  // a second shell in one process finds it registered

        m_windowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
        RECT rect = {0, 0, static_cast<LONG>(m_initialWidth), static_cast<LONG>(m_initialHeight)};
        // Adds caption, borders and menu bar, so that the client area rather than the whole window
        // gets the initial size.
        AdjustWindowRect(&rect, m_windowedStyle, TRUE);
        // Windows sends the first messages before this call returns, so HandleMessage runs while
        // m_mainWindow is still NULL.
        m_mainWindow = CreateWindowExA(0, "D3D Window", m_caption, m_windowedStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                       rect.right - rect.left, rect.bottom - rect.top, NULL,
                                       LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MENU)), instance, NULL);
    }
    if (m_focusWindow == NULL)
        m_focusWindow = m_mainWindow;

    // Read back from the real window: its style can differ from the one requested, and the window
    // may not have been created here.
    m_windowedStyle = static_cast<DWORD>(GetWindowLongA(m_mainWindow, GWL_STYLE));
    GetWindowRect(m_mainWindow, &m_windowRect);
    GetClientRect(m_mainWindow, &m_clientRect);

    FrameTimer(ClockRun);

    // InitScene runs before StartDevice, so work that needs the device belongs in a later hook.
    hr = InitScene();
    if (SUCCEEDED(hr))
        hr = StartDevice();
    if (FAILED(hr)) {
        // Cleared before the report, because ReportError sends WM_CLOSE and HandleMessage then
        // runs inside that call.
        if (m_direct3D) {
            m_direct3D->Release();
            m_direct3D = NULL;
        }
        return ReportError(hr, ReportFatal);
    }
    m_renderReady = TRUE;
    return S_OK;
}

LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages sent before a shell exists (or after it ended) get the default handling.
    if (g_shellApp == NULL)
        return DefWindowProcA(window, message, wParam, lParam);
    return g_shellApp->HandleMessage(window, message, wParam, lParam);
}

INT CShellApp::RunMessageLoop()
{
    HACCEL accelerators = LoadAcceleratorsA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDR_MAIN_ACCEL));

    MSG message;
    std::memset(&message, 0, sizeof(message));
    // Only peeks, so a message found here stays queued for the loop. The field is then set to
    // WM_NULL so that a WM_QUIT seen by the peek cannot skip the loop.
    PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE);
    message.message = WM_NULL;

    while (message.message != WM_QUIT) {
        BOOL taken = TRUE;
        // An inactive program sleeps in GetMessageA. An active one just polls, and an empty queue
        // leaves taken FALSE, which is the chance to draw a frame.
        if (m_appActive) {
            taken = PeekMessageA(&message, NULL, 0, 0, PM_REMOVE);
        } else if (GetMessageA(&message, NULL, 0, 0) == -1) {
            break;  // a failing GetMessageA would make this loop spin
        }

        if (taken) {
            // A translated accelerator has already been sent as a command, so dispatching the key
            // message too would handle it twice.
            if (message.message != WM_QUIT &&
                !TranslateAcceleratorA(m_mainWindow, accelerators, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        } else if (m_appActive && m_renderReady) {
            if (FAILED(StepFrame()))
                SendMessageA(m_mainWindow, WM_CLOSE, 0, 0);
        }
    }
    return static_cast<INT>(message.wParam);
}

HRESULT CShellApp::StepFrame()
{
    if (m_device == NULL || m_direct3D == NULL)
        return D3DERR_INVALIDCALL;
    HRESULT hr = m_device->TestCooperativeLevel();
    // Nothing can be drawn or reset yet. S_OK keeps the loop polling, whereas a failure would
    // close the window.
    if (hr == D3DERR_DEVICELOST) {
        if (m_running) {
            FrameTimer(ClockHalt);
            s_clockHeldWhileLost = TRUE;
        }
        return S_OK;
    }
    if (s_clockHeldWhileLost) {
        s_clockHeldWhileLost = FALSE;
        if (m_running)
            FrameTimer(ClockRun);
    }
    if (FAILED(hr)) {
        if (hr == D3DERR_DEVICENOTRESET) {
            // The desktop format may have changed while the device was lost, and a windowed back
            // buffer has to match it, so it is read again before the reset.
            if (m_windowedMode) {
                ShellAdapter& adapter = SelectedAdapter();
                m_direct3D->GetAdapterDisplayMode(adapter.ordinal, &adapter.desktopMode);
                m_presentation.BackBufferFormat = adapter.desktopMode.Format;
            }
            return ResetDevice();
        }
        return hr;
    }

    const double appTime = FrameTimer(ClockAppTime);
    const double delta = FrameTimer(ClockDelta);
    // No time has passed since the last frame, so a running scene would only repeat itself. A
    // stopped scene goes on and is redrawn.
    if (delta == 0.0 && m_running)
        return S_OK;

    // A stopped scene gets a single update when m_stepPending is set. The flag is cleared only
    // after UpdateScene succeeds.
    if (m_running || m_stepPending) {
        m_appTime = static_cast<float>(appTime);
        m_frameDelta = static_cast<float>(delta);
        hr = UpdateScene();
        if (FAILED(hr))
            return hr;
        m_stepPending = FALSE;
    }

    hr = RenderScene();
    if (FAILED(hr))
        return hr;

    UpdateFrameStatistics();
    // The result is not needed here: a lost device is noticed by TestCooperativeLevel on the next
    // pass.
    m_device->Present(NULL, NULL, NULL, NULL);
    return S_OK;
}

void CShellApp::UpdateFrameStatistics()
{
    const float now = static_cast<float>(FrameTimer(ClockNow));
    ++s_frameCount;
    if (now - s_lastStatsTime <= 1.0f)
        return;

    // Averages over the whole interval, which is always longer than a second: 90 frames in 1.5
    // seconds give 60 fps.
    m_framesPerSecond = static_cast<float>(s_frameCount) / (now - s_lastStatsTime);
    s_frameCount = 0;
    s_lastStatsTime = now;

    const ShellAdapter& adapter = SelectedAdapter();
    D3DDISPLAYMODE mode;
    std::memset(&mode, 0, sizeof(mode));
    m_direct3D->GetAdapterDisplayMode(adapter.ordinal, &mode);
    const int bits = mode.Format == D3DFMT_X8R8G8B8 ? 32 : 16;

    std::snprintf(m_frameText, sizeof(m_frameText), "%.02f fps (%dx%dx%d)", m_framesPerSecond,
                  static_cast<int>(m_backBufferDesc.Width), static_cast<int>(m_backBufferDesc.Height), bits);
    const ShellDevice& device = SelectedDevice();
    if (m_wantDepthBuffer)
        AppendText(m_frameText, sizeof(m_frameText), DepthFormatSuffix(device.modes[device.modeIndex].depthFormat));
    const int samples = static_cast<int>(m_windowedMode ? device.windowedSamples : device.fullscreenSamples);
    // The Direct3D 8 multisample constants equal their sample counts, so the cast value can be
    // printed; D3DMULTISAMPLE_NONE is 0 and adds no text.
    if (samples >= 2 && samples <= 16) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), " (%dx Multisample)", samples);
        AppendText(m_frameText, sizeof(m_frameText), suffix);
    }
}

void CShellApp::SetPaused(BOOL pause)
{
    // A resume without a matching pause is ignored: a negative depth would keep
    // rendering off for good.
    if (!pause && s_pauseDepth == 0)
        return;
    // Pauses nest: after two pauses and one resume the depth is 1 and rendering stays off until
    // the second resume.
    s_pauseDepth += pause ? 1 : -1;
    m_renderReady = s_pauseDepth == 0 ? TRUE : FALSE;
    // Only the first pause halts the clock and only the last resume restarts it. A stopped scene's
    // clock is left alone both times.
    if (pause && s_pauseDepth == 1 && m_running)
        FrameTimer(ClockHalt);
    if (s_pauseDepth == 0 && m_running)
        FrameTimer(ClockRun);
}

void MakeLight(D3DLIGHT8* light, D3DLIGHTTYPE type, float x, float y, float z)
{
    if (light == NULL)
        return;
    std::memset(light, 0, sizeof(*light));
    light->Type = type;
    light->Diffuse.r = 1.0f;
    light->Diffuse.g = 1.0f;
    light->Diffuse.b = 1.0f;
    light->Diffuse.a = 0.0f;
    light->Position.x = x;
    light->Position.y = y;
    light->Position.z = z;
    D3DXVECTOR3 direction(x, y, z);
    // The light points along its own position vector, away from the origin: (0, 3, 4) becomes (0,
    // 0.6, 0.8).
    D3DXVec3Normalize(reinterpret_cast<D3DXVECTOR3*>(&light->Direction), &direction);
    light->Range = 1000.0f;
}
