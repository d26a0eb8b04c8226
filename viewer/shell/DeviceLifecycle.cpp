/*
 * Creates, resets, replaces and releases the Direct3D device for the selected adapter, device and
 * mode. StartDevice builds a device from nothing and turns to REF when HAL fails, ResetDevice
 * keeps the device and renews what is attached to it, and RecreateDevice releases and starts
 * again. Resources have two layers, created and then attached, and are undone in reverse order.
 * m_windowedMode and the selected device's windowed flag describe the same choice and have to
 * change together.
 */
#include <cstdio>
#include <cstring>

#include "ShellApp.h"
#include "resource.h"

namespace {

// The device text names the vertex processing; the reference device only simulates the
// hardware kinds.
const char* BehaviorText(DWORD behavior, BOOL reference)
{
    if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        if (behavior & D3DCREATE_PUREDEVICE)
            return reference ? " (simulated pure hw vp)" : " (pure hw vp)";
        return reference ? " (simulated hw vp)" : " (hw vp)";
    }
    if (behavior & D3DCREATE_MIXED_VERTEXPROCESSING)
        return reference ? " (simulated mixed vp)" : " (mixed vp)";
    if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return " (sw vp)";
    return "";
}

// SetWindowPos takes a size, not edges: a rectangle from 100,50 to 740,530 becomes 640 x 480.
// HWND_NOTOPMOST also takes back a topmost place held since full screen.
BOOL PlaceWindow(HWND window, const RECT& rect)
{
    return SetWindowPos(window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, SWP_SHOWWINDOW);
}

}  // namespace

HRESULT CShellApp::ApplyWindowStyleForMode()
{
    if (m_windowedMode) {
        SetWindowLongA(m_mainWindow, GWL_STYLE, static_cast<LONG>(m_windowedStyle));
        if (m_savedMenu)
            SetMenu(m_mainWindow, m_savedMenu);
    } else {
        SetWindowLongA(m_mainWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_SYSMENU));
        // Entering full screen twice (a fallback restarts the device) must not replace the
        // saved menu by the NULL the window has by then.
        HMENU menu = GetMenu(m_mainWindow);
        if (menu)
            m_savedMenu = menu;
        SetMenu(m_mainWindow, NULL);
    }
    return S_OK;
}

// Windowed comes from the device but the size branch follows m_windowedMode, so the two must agree
// before this runs. Fields not set here stay zero, which for the refresh rate means the default.
void CShellApp::FillPresentation()
{
    const ShellAdapter& adapter = SelectedAdapter();
    const ShellDevice& device = SelectedDevice();
    const ShellMode& mode = SelectedMode();
    std::memset(&m_presentation, 0, sizeof(m_presentation));
    m_presentation.Windowed = device.windowed;
    m_presentation.BackBufferCount = 1;
    m_presentation.MultiSampleType = device.windowed ? device.windowedSamples : device.fullscreenSamples;
    // Direct3D 8 accepts multisampling with this swap effect alone.
    m_presentation.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_presentation.EnableAutoDepthStencil = m_wantDepthBuffer;
    m_presentation.AutoDepthStencilFormat = mode.depthFormat;
    m_presentation.hDeviceWindow = m_mainWindow;
    if (m_windowedMode) {
        m_presentation.BackBufferWidth = static_cast<UINT>(m_clientRect.right - m_clientRect.left);
        m_presentation.BackBufferHeight = static_cast<UINT>(m_clientRect.bottom - m_clientRect.top);
        m_presentation.BackBufferFormat = adapter.desktopMode.Format;
    } else {
        m_presentation.BackBufferWidth = mode.width;
        m_presentation.BackBufferHeight = mode.height;
        m_presentation.BackBufferFormat = mode.format;
    }
}

void CShellApp::BuildDeviceText()
{
    const ShellAdapter& adapter = SelectedAdapter();
    const ShellDevice& device = SelectedDevice();
    const BOOL reference = device.type == D3DDEVTYPE_REF;
    // A long adapter description is cut to fit the 90 characters.
    if (reference)
        std::snprintf(m_deviceText, sizeof(m_deviceText), "REF%s", BehaviorText(SelectedMode().behavior, TRUE));
    else
        std::snprintf(m_deviceText, sizeof(m_deviceText), "HAL%s: %s", BehaviorText(SelectedMode().behavior, FALSE),
                      adapter.identifier.Description);
}

void CShellApp::RefreshBackBufferDesc()
{
    IDirect3DSurface8* backBuffer = NULL;
    if (SUCCEEDED(m_device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        backBuffer->GetDesc(&m_backBufferDesc);
        // GetBackBuffer added a reference; if it were kept, Reset would fail and ReleaseDevice
        // would report the device as unreleased.
        backBuffer->Release();
    }
}

void CShellApp::ApplyCursorAndClip()
{
    if (m_fullscreenCursor && !m_windowedMode) {
        HCURSOR cursor = reinterpret_cast<HCURSOR>(GetClassLongA(m_mainWindow, GCL_HCURSOR));
        BuildDeviceCursor(m_device, cursor, TRUE);  // a failure leaves the old cursor
        m_device->ShowCursor(TRUE);
    }
    if (m_fullscreenClip) {
        if (!m_windowedMode) {
            RECT rect;
            if (GetWindowRect(m_mainWindow, &rect))
                ClipCursor(&rect);
        } else {
            // Frees the pointer from the rectangle that full screen may have left in force.
            ClipCursor(NULL);
        }
    }
}

HRESULT CShellApp::StartDevice()
{
    // The order matters: the adapter index is checked before SelectedAdapter is used, and the
    // device index before SelectedDevice looks up a mode.
    if (m_direct3D == NULL || m_adapterIndex >= m_adapterCount ||
        SelectedAdapter().deviceIndex >= SelectedAdapter().deviceCount ||
        SelectedDevice().modeIndex >= SelectedDevice().modeCount)
        return E_FAIL;

    const ShellAdapter& adapter = SelectedAdapter();
    const ShellDevice& device = SelectedDevice();
    const ShellMode& mode = SelectedMode();
    ApplyWindowStyleForMode();
    FillPresentation();

    if (device.caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        ReportError(ShellErrorReferenceStub, ReportWarning);

    m_device = NULL;
    HRESULT hr = m_direct3D->CreateDevice(adapter.ordinal, device.type, m_focusWindow, mode.behavior, &m_presentation,
                                          &m_device);
    if (SUCCEEDED(hr) && m_device == NULL)
        hr = E_FAIL;  // success without a device would crash the first frame
    if (SUCCEEDED(hr)) {
        if (m_windowedMode)
            PlaceWindow(m_mainWindow, m_windowRect);
        BuildDeviceText();
        RefreshBackBufferDesc();
        ApplyCursorAndClip();

        hr = CreateDeviceResources();
        if (SUCCEEDED(hr))
            hr = AttachDeviceResources();
        if (SUCCEEDED(hr)) {
            m_appActive = TRUE;
            return S_OK;
        }
        // Both undo calls run whichever step failed, so they must cope with resources that were
        // not created or attached.
        DetachDeviceResources();
        ReleaseDeviceResources();
        m_device->Release();
        m_device = NULL;
    }
    // A REF failure is returned, not retried, so the calls between this method and
    // FallBackToReference end after one fallback.
    if (device.type == D3DDEVTYPE_HAL)
        return FallBackToReference(hr);
    return hr;
}

// Looks for REF on adapter 0 alone, whichever adapter failed, and starts again with it. Without
// one, the original failure goes back to the caller, with the selection already moved to adapter
// 0.
HRESULT CShellApp::FallBackToReference(HRESULT failure)
{
    m_adapterIndex = 0;
    ShellAdapter& adapter = m_adapters[0];
    for (UINT d = 0; d < adapter.deviceCount; ++d) {
        if (adapter.devices[d].type == D3DDEVTYPE_REF) {
            adapter.deviceIndex = d;
            m_windowedMode = adapter.devices[d].windowed;
            break;
        }
    }
    if (adapter.deviceCount == 0 || adapter.devices[adapter.deviceIndex].type != D3DDEVTYPE_REF)
        return failure;

    PlaceWindow(m_mainWindow, m_windowRect);
    ApplyWindowStyleForMode();
    ReportError(failure, ReportFallback);
    return StartDevice();
}

// Uses m_presentation as the caller left it. Direct3D 8 refuses a reset while default-pool
// resources exist, so detaching comes first and its failure stops the reset. Created resources are
// kept throughout. After a failed reset m_device is still set but its resources are detached.
HRESULT CShellApp::ResetDevice()
{
    if (m_device == NULL)
        return E_FAIL;
    HRESULT hr = DetachDeviceResources();
    if (FAILED(hr))
        return hr;
    hr = m_device->Reset(&m_presentation);
    if (FAILED(hr))
        return hr;
    RefreshBackBufferDesc();
    ApplyCursorAndClip();
    hr = AttachDeviceResources();
    if (FAILED(hr))
        return hr;
    OweStoppedSceneAnUpdate();
    return S_OK;
}

// One update with zero delta lets a stopped scene rebuild what depends on the device.
void CShellApp::OweStoppedSceneAnUpdate()
{
    if (m_running)
        return;
    m_stepPending = TRUE;
    // Running moves the scene base past the halted interval, and halting freezes a fresh reading
    // that is also the new delta base. The next delta is therefore 0, and scene time moves by no
    // more than the instant between the two calls.
    FrameTimer(ClockRun);
    FrameTimer(ClockHalt);
}

// Flips between window and full screen by resetting the same device; one that cannot render in a
// window is given up for a new device instead. m_renderReady stays FALSE after a failure, so no
// success may be assumed from the flipped flags.
HRESULT CShellApp::SwitchWindowMode()
{
    if (m_adapterIndex >= m_adapterCount)
        return E_FAIL;
    ShellDevice& device = SelectedDevice();
    if (!m_windowedMode && !device.windowCapable)
        return RevertToWindowedDevice();

    m_renderReady = FALSE;
    m_windowedMode = m_windowedMode ? FALSE : TRUE;
    device.windowed = m_windowedMode;
    ApplyWindowStyleForMode();

    const ShellMode& mode = SelectedMode();
    // Buffer count, swap effect and the depth switch do not depend on the window mode and keep
    // their values from FillPresentation.
    m_presentation.Windowed = m_windowedMode;
    m_presentation.MultiSampleType = m_windowedMode ? device.windowedSamples : device.fullscreenSamples;
    m_presentation.AutoDepthStencilFormat = mode.depthFormat;
    m_presentation.hDeviceWindow = m_mainWindow;
    if (m_windowedMode) {
        // The window is not moved back until after the reset, so the size has to come from
        // m_clientRect and not from the window itself.
        m_presentation.BackBufferWidth = static_cast<UINT>(m_clientRect.right - m_clientRect.left);
        m_presentation.BackBufferHeight = static_cast<UINT>(m_clientRect.bottom - m_clientRect.top);
        m_presentation.BackBufferFormat = SelectedAdapter().desktopMode.Format;
    } else {
        m_presentation.BackBufferWidth = mode.width;
        m_presentation.BackBufferHeight = mode.height;
        m_presentation.BackBufferFormat = mode.format;
    }

    if (FAILED(ResetDevice())) {
        if (m_windowedMode)
            return RevertToWindowedDevice();
        return E_FAIL;
    }
    if (m_windowedMode)
        PlaceWindow(m_mainWindow, m_windowRect);
    m_renderReady = TRUE;
    return S_OK;
}

HRESULT CShellApp::ReleaseDevice()
{
    DetachDeviceResources();
    ReleaseDeviceResources();
    if (m_device == NULL)
        return S_OK;
    // Release returns the number of references left. More than zero means something still holds
    // the device, which is reported although m_device is cleared.
    const ULONG remaining = m_device->Release();
    m_device = NULL;
    return remaining > 0 ? ShellErrorUnreleased : S_OK;
}

// Keeps the selected device if it can render in a window, otherwise takes the first that can, in
// adapter order; if there is none, the selection is unchanged and E_FAIL comes back. The device is
// recreated, not reset, because the selection may now name another one.
HRESULT CShellApp::RevertToWindowedDevice()
{
    if (m_adapterIndex >= m_adapterCount || !SelectedDevice().windowCapable) {
        BOOL found = FALSE;
        for (UINT a = 0; a < m_adapterCount && !found; ++a) {
            for (UINT d = 0; d < m_adapters[a].deviceCount; ++d) {
                if (m_adapters[a].devices[d].windowCapable) {
                    m_adapterIndex = a;
                    m_adapters[a].deviceIndex = d;
                    found = TRUE;
                    break;
                }
            }
        }
        if (!found)
            return E_FAIL;
    }

    SelectedDevice().windowed = TRUE;
    m_windowedMode = TRUE;
    m_renderReady = FALSE;

    const HRESULT hr = RecreateDevice();
    if (FAILED(hr))
        return hr;
    m_renderReady = TRUE;
    return S_OK;
}

// A device that is still referenced has not gone away, so no second one is started beside it.
// Success can also mean REF, since StartDevice may fall back.
HRESULT CShellApp::RecreateDevice()
{
    if (FAILED(ReleaseDevice()))
        return ReportError(ShellErrorUnreleased, ReportFatal);
    const HRESULT hr = StartDevice();
    if (FAILED(hr))
        return ReportError(hr, ReportFatal);
    // A new device while stopped gets its zero-delta update, as after a reset.
    OweStoppedSceneAnUpdate();
    return S_OK;
}

// Leaves full screen before the box opens and stays windowed if the user cancels. OK recreates the
// device even when the selection is the same.
HRESULT CShellApp::RunDeviceDialog()
{
    if (!m_windowedMode && FAILED(SwitchWindowMode())) {
        ReportError(ShellErrorResetFailed, ReportFatal);
        return E_FAIL;
    }

    // A module without dialog 144 cannot open the box (-1): nothing changes then.
    const INT_PTR result = DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_SELECTDEVICE), m_mainWindow,
                                           DeviceDialogProc, reinterpret_cast<LPARAM>(this));
    if (result != IDOK)
        return S_OK;

    // StartDevice reads both flags, so m_windowedMode must take over the chosen device's value
    // first.
    m_windowedMode = SelectedDevice().windowed;
    return RecreateDevice();
}

// Lets go of resources, device and Direct3D object in that order. Unlike ReleaseDevice, it does
// not report references left on the device.
HRESULT CShellApp::TearDown()
{
    m_appActive = FALSE;
    m_renderReady = FALSE;
    if (m_device) {
        DetachDeviceResources();
        ReleaseDeviceResources();
        m_device->Release();
        m_device = NULL;
    }
    // Also without a device: a failed restart leaves the Direct3D object behind.
    if (m_direct3D) {
        m_direct3D->Release();
        m_direct3D = NULL;
    }
    return ShutdownScene();
}
