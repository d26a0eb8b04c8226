// Device lifecycle: creation, presentation parameters, Reset, Present, the lost-device
// rules and the cursor.
#include "device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "adapters.h"
#include "child_object.h"
#include "device_type.h"
#include "direct3d.h"
#include "formats.h"
#include "platform_services.h"
#include "surface.h"
#include "unsupported.h"

namespace d3d8 {
namespace {

// ValidBehavior uses this mask to isolate the vertex processing mode; exactly one of the three
// must remain.
constexpr DWORD kVertexProcessingFlags =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
constexpr DWORD kKnownCreateFlags = kVertexProcessingFlags | D3DCREATE_FPU_PRESERVE | D3DCREATE_MULTITHREADED |
                                    D3DCREATE_PUREDEVICE;
// A fixed 256 MiB, 268435456 bytes; GetAvailableTextureMem returns it however much the application
// has created.
constexpr UINT kAvailableTextureMemory = 256u * 1024u * 1024u;

// Checks the creation flags against each other and against the device type's caps. Hardware and
// mixed processing need hardware transform and lighting; a pure device needs the hardware mode and
// its own cap as well, so mixed is refused there.
bool ValidBehavior(DWORD flags, const D3DCAPS8& caps)
{
    if (flags & ~kKnownCreateFlags) return false;
    const DWORD vp = flags & kVertexProcessingFlags;
    // Comparing the masked value with each single flag rejects none as well as several: software
    // combined with hardware equals none of the three.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING) {
        return false;
    }
    const bool hardware = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardware) return false;
    if (flags & D3DCREATE_PUREDEVICE) {
        if (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(caps.DevCaps & D3DDEVCAPS_PUREDEVICE)) return false;
    }
    return true;
}

bool ValidInterval(UINT interval, BOOL windowed)
{
    if (windowed) return interval == D3DPRESENT_INTERVAL_DEFAULT;
    return interval == D3DPRESENT_INTERVAL_DEFAULT || interval == D3DPRESENT_INTERVAL_ONE ||
           interval == D3DPRESENT_INTERVAL_IMMEDIATE;
}

}  // namespace

// Takes a reference on the parent and fills in defaults. Create adds the backend and the swap
// chain afterwards, so the destructor must cope with a device that has neither.
Device::Device(Direct3D* direct3d, const DeviceType* type, UINT adapter, HWND focusWindow, DWORD behaviorFlags)
    : m_direct3d(direct3d), m_type(type), m_adapter(adapter), m_focusWindow(focusWindow), m_behaviorFlags(behaviorFlags)
{
    m_direct3d->AddRef();
    // An identity ramp: the factor 257 spreads 0..255 over the full 16 bits, so 128 becomes 32896
    // and 255 becomes 65535.
    for (int i = 0; i < 256; ++i) {
        const WORD v = static_cast<WORD>(i * 257);
        m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = v;
    }
    SetDefaultState(&m_state, false, false, 0, 0);
}

// Tears down in dependency order: the pending frame is settled while its back buffer and the
// backend exist, bindings go before the swap surfaces, and the backend goes after the children are
// orphaned. The parent reference is dropped last.
Device::~Device()
{
    // Draws still pending land while every surface they use is alive.
    ForgetSurface(nullptr);
    m_recording.reset();
    m_stateBlocks.clear();
    ReleaseBindings(&m_state);
    BindSurface(m_renderTarget, nullptr);
    BindSurface(m_depthStencil, nullptr);
    DestroySwapSurfaces();
    if (m_modeSet) AdapterSetMode(m_adapter, nullptr);
    // Anything still alive was over-released by the application; it must not reach us.
    for (ChildObject* child : std::set<ChildObject*>(m_children)) child->Orphan();
    m_backend.reset();
    m_direct3d->Release();
}

// Runs the checks that need no object first, then constructs the device, validates the
// presentation, gets a backend and enters the presentation. On failure *device stays null and the
// caller's parameters are unchanged, except for the back buffer limit that ValidatePresentation
// may write back.
HRESULT Device::Create(Direct3D* direct3d, const DeviceType* type, UINT adapter, HWND focusWindow,
                       DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters, Device** device)
{
    *device = nullptr;
    if (!parameters) return D3DERR_INVALIDCALL;
    D3DCAPS8 caps = {};
    type->FillCaps(adapter, &caps);
    if (!ValidBehavior(behaviorFlags, caps)) return D3DERR_INVALIDCALL;
    if (!focusWindow && !parameters->hDeviceWindow) return D3DERR_INVALIDCALL;
    if (!parameters->Windowed && !focusWindow) return D3DERR_INVALIDCALL;

    Device* created = new (std::nothrow) Device(direct3d, type, adapter, focusWindow, behaviorFlags);
    if (!created) return E_OUTOFMEMORY;
    D3DPRESENT_PARAMETERS complete = {};
    HRESULT hr = created->ValidatePresentation(parameters, &complete);
    if (SUCCEEDED(hr)) {
        created->m_backend = type->CreateBackend();
        if (!created->m_backend) hr = D3DERR_NOTAVAILABLE;
    }
    if (SUCCEEDED(hr)) hr = created->EnterPresentation(complete);
    if (FAILED(hr)) {
        // The count starts at one, so this runs the destructor, which also restores the display
        // mode if EnterPresentation had already changed it.
        created->Release();
        return hr;
    }
    *parameters = complete;
    *device = created;
    return D3D_OK;
}

HWND Device::PresentWindow() const { return m_presentation.hDeviceWindow ? m_presentation.hDeviceWindow : m_focusWindow; }

// The window whose foreground and minimised state decides device loss. The preference is the
// reverse of PresentWindow's, which matters when focus and device window differ.
HWND Device::ActivityWindow() const { return m_focusWindow ? m_focusWindow : m_presentation.hDeviceWindow; }

// Works on a copy and hands it over only after the last check, so a Reset that fails here still
// has its old swap chain. Later checks rely on the sizes and formats filled in by earlier steps.
HRESULT Device::ValidatePresentation(D3DPRESENT_PARAMETERS* parameters, D3DPRESENT_PARAMETERS* result) const
{
    D3DPRESENT_PARAMETERS p = *parameters;
    if (!p.hDeviceWindow) p.hDeviceWindow = m_focusWindow;
    if (!p.hDeviceWindow) return D3DERR_INVALIDCALL;
    // The enumeration starts at 1 with D3DSWAPEFFECT_DISCARD, so a zero-filled structure is
    // rejected here and gets no default.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    // Zero was raised to one above, so only the upper limit is left. This is the one failure that
    // changes the caller's structure: a request for 5 buffers comes back holding the maximum.
    if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) {
        parameters->BackBufferCount = D3DPRESENT_BACK_BUFFERS_MAX;  // as the platform reports the limit
        return D3DERR_INVALIDCALL;
    }
    if ((p.SwapEffect == D3DSWAPEFFECT_COPY || p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) && p.BackBufferCount != 1) {
        return D3DERR_INVALIDCALL;
    }
    if (p.Flags & ~static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) return D3DERR_INVALIDCALL;
    if (!ValidInterval(p.FullScreen_PresentationInterval, p.Windowed)) return D3DERR_INVALIDCALL;

    D3DDISPLAYMODE desktop = {};
    if (!AdapterDesktopMode(m_adapter, &desktop)) return D3DERR_NOTAVAILABLE;
    D3DFORMAT displayFormat = desktop.Format;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = desktop.Format;
        // Each missing side is taken from the client area on its own: 0 x 480 in an 800 x 600
        // client becomes 800 x 480. An empty client area gives 1, so no surface gets a zero side.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            RECT client = {};
            GetClientRect(p.hDeviceWindow, &client);
            if (p.BackBufferWidth == 0) p.BackBufferWidth = client.right > client.left ? client.right - client.left : 1;
            if (p.BackBufferHeight == 0) p.BackBufferHeight = client.bottom > client.top ? client.bottom - client.top : 1;
        }
    } else {
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
        // Modes are looked up without alpha: an A8R8G8B8 back buffer of 640 x 480 needs an
        // X8R8G8B8 mode of that size. EnterPresentation makes the same substitution when it sets
        // the mode, and the two must agree.
        displayFormat = p.BackBufferFormat == D3DFMT_A8R8G8B8   ? D3DFMT_X8R8G8B8
                        : p.BackBufferFormat == D3DFMT_A1R5G5B5 ? D3DFMT_X1R5G5B5
                                                                : p.BackBufferFormat;
        bool found = false;
        for (const D3DDISPLAYMODE& m : AdapterModes(m_adapter)) {
            if (m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight && m.Format == displayFormat &&
                (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz)) {
                found = true;
                break;
            }
        }
        if (!found) return D3DERR_INVALIDCALL;
    }
    if (p.BackBufferWidth > kMaxSurfaceSide || p.BackBufferHeight > kMaxSurfaceSide) return D3DERR_INVALIDCALL;
    if (!BackBufferFitsDisplay(displayFormat, p.BackBufferFormat) || !m_type->CanRenderTo(p.BackBufferFormat)) {
        return D3DERR_INVALIDCALL;
    }
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        if (p.SwapEffect != D3DSWAPEFFECT_DISCARD || (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)) {
            return D3DERR_INVALIDCALL;
        }
        if (!m_type->SupportsMultiSample(p.BackBufferFormat, p.Windowed, p.MultiSampleType)) return D3DERR_INVALIDCALL;
    }
    if (p.EnableAutoDepthStencil) {
        if (!m_type->CanDepthTest(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
        if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
            !m_type->SupportsMultiSample(p.AutoDepthStencilFormat, p.Windowed, p.MultiSampleType)) {
            return D3DERR_INVALIDCALL;
        }
    }
    *result = p;
    return D3D_OK;
}

// Takes the display (full screen), creates the swap chain's surfaces and resets the state.
HRESULT Device::EnterPresentation(const D3DPRESENT_PARAMETERS& parameters)
{
    D3DDISPLAYMODE desktop = {};
    AdapterDesktopMode(m_adapter, &desktop);
    if (!parameters.Windowed) {
        D3DDISPLAYMODE mode = {parameters.BackBufferWidth, parameters.BackBufferHeight,
                               parameters.FullScreen_RefreshRateInHz, parameters.BackBufferFormat};
        if (mode.Format == D3DFMT_A8R8G8B8) mode.Format = D3DFMT_X8R8G8B8;
        if (mode.Format == D3DFMT_A1R5G5B5) mode.Format = D3DFMT_X1R5G5B5;
        // With no rate requested, the highest one listed for this size and format wins: of 60, 75
        // and 85 Hz it is 85.
        if (mode.RefreshRate == 0) {
            for (const D3DDISPLAYMODE& m : AdapterModes(m_adapter)) {
                if (m.Width == mode.Width && m.Height == mode.Height && m.Format == mode.Format) {
                    mode.RefreshRate = std::max(mode.RefreshRate, m.RefreshRate);
                }
            }
        }
        if (!AdapterSetMode(m_adapter, &mode)) return D3DERR_NOTAVAILABLE;
        // Set before the surfaces are created: if that fails, the flag still tells the destructor
        // or a later windowed Reset to give the display back.
        m_modeSet = true;
        m_fullscreenMode = mode;
        // The home platform makes the focus window cover the display.
        SetWindowPos(parameters.hDeviceWindow, HWND_TOPMOST, 0, 0, static_cast<int>(mode.Width),
                     static_cast<int>(mode.Height), SWP_NOACTIVATE);
    } else if (m_modeSet) {
        AdapterSetMode(m_adapter, nullptr);
        m_modeSet = false;
        AdapterDesktopMode(m_adapter, &desktop);
    }
    // UpdateCooperation compares the current desktop format with this one to notice that a
    // windowed device needs a reset.
    m_desktopFormat = desktop.Format;

    HRESULT hr = CreateSwapSurfaces(parameters);
    if (FAILED(hr)) return hr;
    // Stored once the surfaces exist, but before ResetStateToDefaults, which takes the back buffer
    // size from it.
    m_presentation = parameters;
    ResetStateToDefaults();
    m_cooperation = Cooperation::Ok;
    return D3D_OK;
}

// All or nothing: if one surface cannot be created, those made before it are deleted. The previous
// chain must already be gone, because the new buffers are appended to m_backBuffers.
HRESULT Device::CreateSwapSurfaces(const D3DPRESENT_PARAMETERS& p)
{
    const SurfaceSpec spec{.width = p.BackBufferWidth,
                           .height = p.BackBufferHeight,
                           .format = p.BackBufferFormat,
                           .usage = D3DUSAGE_RENDERTARGET,
                           .pool = D3DPOOL_DEFAULT,
                           .multiSample = p.MultiSampleType,
                           .lockable = (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0};
    for (UINT i = 0; i < p.BackBufferCount; ++i) {
        Surface* surface = Surface::Create(this, spec, nullptr, nullptr, true);
        if (!surface) {
            DestroySwapSurfaces();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        m_backBuffers.push_back(surface);
    }
    if (p.EnableAutoDepthStencil) {
        SurfaceSpec depth = spec;
        depth.format = p.AutoDepthStencilFormat;
        depth.usage = D3DUSAGE_DEPTHSTENCIL;
        depth.lockable = IsLockableDepthFormat(depth.format);
        m_autoDepth = Surface::Create(this, depth, nullptr, nullptr, true);
        if (!m_autoDepth) {
            DestroySwapSurfaces();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    return D3D_OK;
}

// Deletes the surfaces outright, whatever their counts. A pending present points at a back buffer,
// so it has to be settled first, as Reset and the destructor do through ForgetSurface.
void Device::DestroySwapSurfaces()
{
    // The slots are tested before the deletes because OwnedByDevice is asked of the surface
    // itself.
    if (m_renderTarget && m_renderTarget->OwnedByDevice()) m_renderTarget = nullptr;
    if (m_depthStencil && m_depthStencil->OwnedByDevice()) m_depthStencil = nullptr;
    for (Surface* surface : m_backBuffers) delete surface;
    m_backBuffers.clear();
    delete m_autoDepth;
    m_autoDepth = nullptr;
}

// Needs m_presentation and the swap surfaces in place. Bindings are released before
// SetDefaultState overwrites the state; afterwards the pointers needed to release them could no
// longer be relied on.
void Device::ResetStateToDefaults()
{
    m_recording.reset();
    ReleaseBindings(&m_state);
    BindSurface(m_renderTarget, m_backBuffers.empty() ? nullptr : m_backBuffers[0]);
    BindSurface(m_depthStencil, m_autoDepth);
    const bool software = (m_behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    SetDefaultState(&m_state, m_autoDepth != nullptr, software, m_presentation.BackBufferWidth,
                    m_presentation.BackBufferHeight);
    m_inScene = false;
    m_clipStatus = {};
}

// Surfaces the device owns are not counted by binding; the application's are.
void Device::BindSurface(Surface*& slot, Surface* value)
{
    if (slot == value) return;
    // The new surface is bound before the old one is unbound, with the slot changed in between, so
    // the slot never names a surface whose binding was dropped.
    if (value && !value->OwnedByDevice()) value->Counted()->Bind();
    Surface* old = slot;
    slot = value;
    if (old && !old->OwnedByDevice()) old->Counted()->Unbind();
}

void Device::ResolveSurface(Surface* surface)
{
    SettlePresent();
    if (m_backend) m_backend->Resolve(surface);
}

// Makes the backend let go of a surface before it is destroyed. The destructor and Reset pass null
// to cover all surfaces at once.
void Device::ForgetSurface(Surface* surface)
{
    SettlePresent();
    if (m_backend) m_backend->Forget(surface);
}

// ---- IUnknown

HRESULT Device::QueryInterface(REFIID riid, void** object)
{
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice8) {
        AddRef();
        *object = static_cast<IDirect3DDevice8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++m_count; }

ULONG Device::Release()
{
    if (m_count == 0) return 0;
    // Kept in a local because the object may be gone by the time the value is returned.
    const ULONG left = --m_count;
    if (left == 0) delete this;
    return left;
}

// ---- cooperative level

void Device::UpdateCooperation()
{
    // The window is polled on each call. Full screen goes to Lost when the window is minimised,
    // hidden or not in front, then to NotReset once it is back; leaving again returns it to Lost.
    // Nothing here leads back to Ok, which takes a successful EnterPresentation.
    if (!m_presentation.Windowed) {
        const HWND window = ActivityWindow();
        const bool inactive = win32::IsWindowMinimizedOrHidden(window) || !win32::IsWindowForeground(window);
        if (inactive) {
            if (m_cooperation != Cooperation::Lost) {
                m_cooperation = Cooperation::Lost;
                // A lost full-screen device gives the display back to the desktop.
                if (m_modeSet) AdapterSetMode(m_adapter, nullptr);
                m_modeSet = false;
            }
        } else if (m_cooperation == Cooperation::Lost) {
            m_cooperation = Cooperation::NotReset;
        }
        return;
    }
    // A windowed device does not become Lost here. A changed desktop format asks for a reset,
    // because the back buffer format was checked against the old one.
    if (m_cooperation == Cooperation::Ok) {
        D3DDISPLAYMODE desktop = {};
        if (AdapterDesktopMode(m_adapter, &desktop) && desktop.Format != m_desktopFormat) {
            m_cooperation = Cooperation::NotReset;
        }
    }
}

HRESULT Device::TestCooperativeLevel()
{
    UpdateCooperation();
    switch (m_cooperation) {
    case Cooperation::Lost: return D3DERR_DEVICELOST;
    case Cooperation::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
    }
}

// Asks for the application's own references. Objects that are merely bound need not block a Reset,
// which releases the bindings itself.
bool Device::OutstandingDefaultPoolObjects() const
{
    for (const ChildObject* child : m_children) {
        if (child->Pool() == D3DPOOL_DEFAULT && child->ExternalRefs() > 0) return true;
    }
    return false;
}

// Refusals come first, while the old swap chain is whole; then everything is torn down before
// EnterPresentation builds anew. A failure after the teardown leaves no back buffers, and the
// device waits for another Reset.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    if (!parameters) return D3DERR_INVALIDCALL;
    UpdateCooperation();
    if (m_cooperation == Cooperation::Lost) return D3DERR_DEVICELOST;
    // Default-pool objects (and the swap chain's surfaces) that the application still holds
    // would not survive; the platform refuses rather than pull them away.
    if (OutstandingDefaultPoolObjects()) {
        m_cooperation = Cooperation::NotReset;
        return D3DERR_INVALIDCALL;
    }
    D3DPRESENT_PARAMETERS complete = {};
    HRESULT hr = ValidatePresentation(parameters, &complete);
    if (FAILED(hr)) {
        // Even a rejected request puts the device out of use: Present refuses until a Reset
        // succeeds, although the old buffers still exist.
        m_cooperation = Cooperation::NotReset;
        return hr;
    }
    ForgetSurface(nullptr);  // pending draws land before their surfaces go
    m_recording.reset();
    ReleaseBindings(&m_state);
    BindSurface(m_renderTarget, nullptr);
    BindSurface(m_depthStencil, nullptr);
    DestroySwapSurfaces();
    hr = EnterPresentation(complete);
    if (FAILED(hr)) {
        m_cooperation = Cooperation::NotReset;
        return hr;
    }
    *parameters = complete;
    return D3D_OK;
}

// ---- presentation

HRESULT Device::Present(CONST RECT* sourceRect, CONST RECT* destRect, HWND destWindowOverride,
                        CONST RGNDATA* dirtyRegion)
{
    (void)dirtyRegion;
    UpdateCooperation();
    const HWND window = destWindowOverride ? destWindowOverride : PresentWindow();
    // Lost and NotReset are both reported as lost here; TestCooperativeLevel tells them apart.
    if (m_cooperation != Cooperation::Ok || m_backBuffers.empty()) {
        win32::FramePresented(window);
        return D3DERR_DEVICELOST;
    }
    SettlePresent();  // frames reach the window in order
    Surface* front = m_backBuffers[0];
    PendingPresent present;
    present.surface = front;
    present.window = window;
    present.hasSource = sourceRect != nullptr;
    present.hasDest = destRect != nullptr;
    // The rectangles are copied because the frame may be settled after this call returns, when the
    // caller's may be gone.
    if (sourceRect) present.source = *sourceRect;
    if (destRect) present.dest = *destRect;
    present.cursor = !m_presentation.Windowed;
    // The backend may go on drawing the frame while the application prepares the next.
    if (m_backend && m_backend->Submit(front)) {
        // From here the frame reaches the window through SettlePresent or SettlePresentDrawing;
        // the registered callback lets a reader of the window force that.
        m_pendingPresent = present;
        m_presentStage = PresentStage::Drawing;
        win32::SetPendingPixels(&Device::SettlePresentOf, this);
    } else {
        CopyToWindow(present);
    }
    // Flipping chains move to the next buffer; the render target follows buffer 0.
    if (m_backBuffers.size() > 1) {
        // With buffers A, B, C, presenting A leaves B, C, A, and a render target that was A moves
        // on to B. The slot is assigned directly because both surfaces belong to the device, so
        // BindSurface would count neither.
        const bool targetWasFront = m_renderTarget == front;
        m_backBuffers.erase(m_backBuffers.begin());
        m_backBuffers.push_back(front);
        if (targetWasFront) m_renderTarget = m_backBuffers[0];
    }
    win32::FramePresented(window);
    return D3D_OK;
}

void Device::CopyToWindow(const PendingPresent& present)
{
    PresentToWindow(*present.surface, present.window, present.hasSource ? &present.source : nullptr,
                    present.hasDest ? &present.dest : nullptr, present.cursor ? &m_cursor : nullptr);
}

void Device::SettlePresent()
{
    // Finishes the waiting frame from whichever stage it has reached. The stage is cleared and the
    // callback withdrawn before the work starts, so a nested call returns at once.
    const PresentStage stage = m_presentStage;
    if (stage == PresentStage::None) return;
    m_presentStage = PresentStage::None;
    win32::SetPendingPixels(nullptr, this);
    if (stage == PresentStage::Drawing) {
        if (m_backend) m_backend->Resolve(m_pendingPresent.surface);
        CopyToWindow(m_pendingPresent);
        return;
    }
    // Copying is entered only with a backend, hence no null test. The wait comes before the hold
    // is lifted, or new draws could write into memory that is still being copied.
    m_backend->WaitAside();
    m_backend->HoldWrites(nullptr, nullptr);
    FinishPresent(m_presentJob, PresentCursor());
}

// The frame is drawn; its copy into the window overlaps the next frame's vertex work,
// which reads neither buffer.
void Device::SettlePresentDrawing()
{
    if (m_presentStage != PresentStage::Drawing) return;
    // Unregistered while the window is looked up, which would settle it.
    win32::SetPendingPixels(nullptr, this);
    if (m_backend) m_backend->Resolve(m_pendingPresent.surface);
    const PendingPresent& p = m_pendingPresent;
    const bool prepared = PreparePresent(*p.surface, p.window, p.hasSource ? &p.source : nullptr,
                                         p.hasDest ? &p.dest : nullptr, &m_presentJob);
    // The job keeps a pointer to m_presentJob, which must stay untouched until WaitAside returns.
    // If the copy cannot run aside, it is done and finished right here; if preparation failed,
    // nothing is copied and the stage just returns to None.
    if (!prepared || !m_backend || !m_backend->CopyAside([job = &m_presentJob] { CopyPresentRows(*job); })) {
        m_presentStage = PresentStage::None;
        if (prepared) {
            CopyPresentRows(m_presentJob);
            FinishPresent(m_presentJob, PresentCursor());
        }
        return;
    }
    m_presentStage = PresentStage::Copying;
    win32::SetPendingPixels(&Device::SettlePresentOf, this);
    if (m_backend) m_backend->HoldWrites(&Device::SettlePresentOf, this);
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBuffer)
{
    if (!backBuffer) return D3DERR_INVALIDCALL;
    *backBuffer = nullptr;
    // The index counts from the current front of the chain, so the same index can name another
    // surface after a Present.
    if (type != D3DBACKBUFFER_TYPE_MONO || index >= m_backBuffers.size()) return D3DERR_INVALIDCALL;
    m_backBuffers[index]->AddRef();
    *backBuffer = m_backBuffers[index];
    return D3D_OK;
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain8** swapChain)
{
    (void)parameters;
    if (swapChain) *swapChain = nullptr;
    return Unsupported("IDirect3DDevice8::CreateAdditionalSwapChain");
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* status)
{
    (void)status;
    return Unsupported("IDirect3DDevice8::GetRasterStatus");
}

void Device::SetGammaRamp(DWORD flags, CONST D3DGAMMARAMP* ramp)
{
    (void)flags;
    if (!ramp) return;
    m_gamma = *ramp;
    ReportUnsupported("applying a gamma ramp (IDirect3DDevice8::SetGammaRamp)");
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp)
{
    if (ramp) *ramp = m_gamma;
}

// ---- device information

UINT Device::GetAvailableTextureMem() { return kAvailableTextureMemory; }

HRESULT Device::ResourceManagerDiscardBytes(DWORD bytes)
{
    (void)bytes;
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** direct3d)
{
    if (!direct3d) return D3DERR_INVALIDCALL;
    m_direct3d->AddRef();
    *direct3d = m_direct3d;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps) return D3DERR_INVALIDCALL;
    m_type->FillCaps(m_adapter, caps);
    caps->DeviceType = m_type->Type();
    caps->AdapterOrdinal = m_adapter;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode) return D3DERR_INVALIDCALL;
    // m_fullscreenMode holds the refresh rate actually chosen, even if the application asked for
    // zero. A lost device has given its mode back and reports the desktop.
    if (!m_presentation.Windowed && m_modeSet) {
        *mode = m_fullscreenMode;
        return D3D_OK;
    }
    return AdapterDesktopMode(m_adapter, mode) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters)
{
    if (!parameters) return D3DERR_INVALIDCALL;
    parameters->AdapterOrdinal = m_adapter;
    parameters->DeviceType = m_type->Type();
    parameters->hFocusWindow = m_focusWindow;
    parameters->BehaviorFlags = m_behaviorFlags;
    return D3D_OK;
}

// ---- cursor

HRESULT Device::SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface8* bitmap)
{
    Surface* surface = AsSurface(bitmap);
    if (!surface || surface->Format() != D3DFMT_A8R8G8B8 || surface->OwnerDevice() != this) return D3DERR_INVALIDCALL;
    if (hotSpotX >= surface->Width() || hotSpotY >= surface->Height()) return D3DERR_INVALIDCALL;
    // Lands pending drawing into the bitmap, and settles a waiting present before the cursor image
    // it may use is replaced.
    ResolveSurface(surface);
    CursorImage image;
    image.width = surface->Width();
    image.height = surface->Height();
    image.hotSpotX = hotSpotX;
    image.hotSpotY = hotSpotY;
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    // Copied by rows because the surface's pitch may exceed its width: a 32 x 32 bitmap takes 32
    // copies of 128 bytes into 1024 packed pixels.
    for (UINT y = 0; y < image.height; ++y) {
        std::memcpy(&image.pixels[static_cast<size_t>(y) * image.width], surface->Bits() + static_cast<size_t>(y) * surface->Pitch(),
                    image.width * 4);
    }
    // Position and visibility outlast a change of image.
    image.x = m_cursor.x;
    image.y = m_cursor.y;
    image.shown = m_cursor.shown;
    m_cursor = std::move(image);
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags)
{
    (void)flags;  // the cursor is drawn at Present, so an immediate update changes nothing
    m_cursor.x = x;
    m_cursor.y = y;
}

BOOL Device::ShowCursor(BOOL show)
{
    // Returns the earlier visibility as a plain flag, unlike the Win32 function of the same name,
    // which keeps a display count.
    const BOOL previous = m_cursor.shown ? TRUE : FALSE;
    m_cursor.shown = show != FALSE;
    return previous;
}

}  // namespace d3d8
