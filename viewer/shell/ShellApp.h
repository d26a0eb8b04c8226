// CShellApp: the skeleton of a Direct3D 8 desktop program. It owns the main window, the
// Direct3D object and device, the enumerated adapters, devices and modes, and the
// message-and-render loop, and calls the hooks a derived application overrides.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <d3d8.h>
#include <d3dx8.h>

#include "FrameTimer.h"
#include "ShellErrors.h"

// Enumeration table sizes. Enumeration ignores what does not fit (see EnumerateDevices).
#define SHELL_MAX_ADAPTERS 10
#define SHELL_MAX_DEVICES 5
#define SHELL_MAX_MODES 150
#define SHELL_MAX_CANDIDATE_MODES 100
#define SHELL_MAX_FORMATS 20

struct ShellMode {
    UINT width;
    UINT height;
    D3DFORMAT format;
    DWORD behavior;         // D3DCREATE_* vertex processing accepted for this format
    D3DFORMAT depthFormat;  // D3DFMT_UNKNOWN when no depth buffer is wanted
};

struct ShellDevice {
    D3DDEVTYPE type;
    D3DCAPS8 caps;
    const char* label;  // "HAL" or "REF"
    BOOL windowCapable;
    UINT modeCount;
    ShellMode modes[SHELL_MAX_MODES];
    UINT modeIndex;
    BOOL windowed;
    D3DMULTISAMPLE_TYPE windowedSamples;
    D3DMULTISAMPLE_TYPE fullscreenSamples;
};

struct ShellAdapter {
    D3DADAPTER_IDENTIFIER8 identifier;
    D3DDISPLAYMODE desktopMode;
    UINT deviceCount;
    ShellDevice devices[SHELL_MAX_DEVICES];
    UINT deviceIndex;
    // Direct3D's ordinal of this adapter. Records are compacted when an adapter is
    // dropped, so the record index is not always the ordinal; every call takes this.
    UINT ordinal;
};

// One candidate display mode of an adapter pass; the refresh rate is not kept.
struct ShellCandidateMode {
    UINT width;
    UINT height;
    D3DFORMAT format;
};

// Sort order of the candidate modes (for qsort): format descending, then width and
// height ascending.
int CompareModes(const void* a, const void* b);

// Fills a light record: zero, then type, white diffuse, position and normalised
// direction from (x, y, z), range 1000.
void MakeLight(D3DLIGHT8* light, D3DLIGHTTYPE type, float x, float y, float z);

// Procedure of the device selection dialog (resource 144).
INT_PTR CALLBACK DeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Installs a device cursor made from a Windows cursor, optionally marked.
HRESULT BuildDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor, BOOL mark);

// Window procedure of the shell's window: forwards to g_shellApp->HandleMessage.
LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct ShellAdapterPass;
struct ShellHardwareFindings;

class CShellApp {
public:
    CShellApp();

    // Virtual operations, in slot order.
    virtual HRESULT ApplyWindowStyleForMode();
    virtual HRESULT ValidateDeviceCaps(const D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT format);
    virtual HRESULT InitScene();
    virtual HRESULT CreateDeviceResources();
    virtual HRESULT AttachDeviceResources();
    virtual HRESULT UpdateScene();
    virtual HRESULT RenderScene();
    virtual HRESULT DetachDeviceResources();
    virtual HRESULT ReleaseDeviceResources();
    virtual HRESULT ShutdownScene();
    virtual HRESULT Initialize(HINSTANCE instance);
    virtual INT RunMessageLoop();
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void SetPaused(BOOL pause);

protected:
    // The device dialog reads and writes the selection fields of the tables.
    friend INT_PTR CALLBACK DeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // No virtual destructor: the fourteen operations above are the whole table. The
    // object is destroyed through its most derived type.
    ~CShellApp();

    // Device enumeration.
    HRESULT EnumerateDevices();
    BOOL PickDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT* depthFormat);

    // Device lifecycle and error reports.
    HRESULT ReportError(HRESULT code, ShellReportKind kind);
    HRESULT StartDevice();
    HRESULT ResetDevice();
    HRESULT SwitchWindowMode();
    HRESULT RevertToWindowedDevice();
    HRESULT RunDeviceDialog();
    HRESULT TearDown();

    // One pass of the render loop.
    HRESULT StepFrame();

    // The current selection; valid once enumeration succeeded.
    ShellAdapter& SelectedAdapter() { return m_adapters[m_adapterIndex]; }
    ShellDevice& SelectedDevice() { return SelectedAdapter().devices[SelectedAdapter().deviceIndex]; }
    ShellMode& SelectedMode() { return SelectedDevice().modes[SelectedDevice().modeIndex]; }

    ShellAdapter m_adapters[SHELL_MAX_ADAPTERS];
    UINT m_adapterCount;
    UINT m_adapterIndex;
    BOOL m_windowedMode;
    BOOL m_appActive;
    BOOL m_renderReady;
    BOOL m_running;
    BOOL m_stepPending;
    D3DPRESENT_PARAMETERS m_presentation;
    HWND m_mainWindow;
    HWND m_focusWindow;
    HMENU m_savedMenu;
    IDirect3D8* m_direct3D;
    IDirect3DDevice8* m_device;
    D3DSURFACE_DESC m_backBufferDesc;
    DWORD m_windowedStyle;
    RECT m_windowRect;
    RECT m_clientRect;
    float m_appTime;
    float m_frameDelta;
    float m_framesPerSecond;
    char m_deviceText[90];
    char m_frameText[90];
    const char* m_caption;
    BOOL m_wantDepthBuffer;
    DWORD m_minimumDepthBits;
    DWORD m_minimumStencilBits;
    DWORD m_initialWidth;
    DWORD m_initialHeight;
    BOOL m_fullscreenCursor;
    BOOL m_fullscreenClip;

private:
    void EnumerateAdapter(UINT ordinal, ShellHardwareFindings& findings);
    void EnumerateDeviceType(ShellAdapter& adapter, D3DDEVTYPE type, const char* label,
                             const ShellAdapterPass& pass, ShellHardwareFindings& findings);
    BOOL ChooseBehavior(const D3DCAPS8& caps, D3DFORMAT format, DWORD* behavior);
    HRESULT ChooseStartingDevice(const ShellHardwareFindings& findings);
    void FillPresentation();
    void BuildDeviceText();
    void RefreshBackBufferDesc();
    void ApplyCursorAndClip();
    HRESULT FallBackToReference(HRESULT failure);
    HRESULT ReleaseDevice();
    // Releases the device and starts the selected one; any failure is reported as fatal.
    HRESULT RecreateDevice();
    void OweStoppedSceneAnUpdate();
    HRESULT ResizeAfterSizeMove();
    LRESULT HandleCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void UpdateFrameStatistics();

};

// The most recently constructed shell; the window procedure dispatches through it.
extern CShellApp* g_shellApp;
