// IDirect3DDevice8: one object model for every device type. The device keeps all state,
// owns the swap chain's surfaces and tracks its resources; drawing goes to the device
// type's backend.
#pragma once

#include <d3d8.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "backend.h"
#include "device_state.h"
#include "presenter.h"
#include "state_block.h"

namespace d3d8 {

class ChildObject;
class DeviceType;
class Direct3D;
class Surface;

// The application reaches the device through the COM methods; the resources it creates report back
// through RegisterChild and UnregisterChild. Set calls write to Target(), draws go to m_backend,
// and Present leaves a frame in m_pendingPresent that SettlePresent later brings to the window.
// Whatever reads, replaces or destroys a surface has to go through ResolveSurface or ForgetSurface
// first, so that this frame and the pending draws are not overtaken. m_cooperation decides whether
// presenting and drawing are possible at all.
class Device final : public IDirect3DDevice8 {
public:
    // The way to get a device, as the constructor is private. On success the caller owns the
    // single initial reference and parameters holds the completed values.
    static HRESULT Create(Direct3D* direct3d, const DeviceType* type, UINT adapter, HWND focusWindow,
                          DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters, Device** device);

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
    STDMETHOD_(ULONG, AddRef)() override;
    // Deletes the device when the last reference goes; the destructor is private so that nothing
    // else does.
    STDMETHOD_(ULONG, Release)() override;

    // device, swap chain and cursor (device.cpp)
    STDMETHOD(TestCooperativeLevel)() override;
    STDMETHOD_(UINT, GetAvailableTextureMem)() override;
    STDMETHOD(ResourceManagerDiscardBytes)(DWORD bytes) override;
    STDMETHOD(GetDirect3D)(IDirect3D8** direct3d) override;
    STDMETHOD(GetDeviceCaps)(D3DCAPS8* caps) override;
    STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* mode) override;
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    STDMETHOD(SetCursorProperties)(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface8* bitmap) override;
    STDMETHOD_(void, SetCursorPosition)(int x, int y, DWORD flags) override;
    STDMETHOD_(BOOL, ShowCursor)(BOOL show) override;
    STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain8** swapChain) override;
    // Fails while the application still holds default-pool objects. On success the state is back
    // to its defaults, so transforms, render states and bindings must be set again.
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* parameters) override;
    // May return before the frame is visible in the window; the dirty region is ignored.
    STDMETHOD(Present)(CONST RECT* sourceRect, CONST RECT* destRect, HWND destWindowOverride,
                       CONST RGNDATA* dirtyRegion) override;
    // Adds a reference that the caller must release; as long as it is held, Reset can be refused.
    STDMETHOD(GetBackBuffer)(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** backBuffer) override;
    STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* status) override;
    // Stores the ramp for GetGammaRamp and reports that it is not applied to the display.
    STDMETHOD_(void, SetGammaRamp)(DWORD flags, CONST D3DGAMMARAMP* ramp) override;
    STDMETHOD_(void, GetGammaRamp)(D3DGAMMARAMP* ramp) override;

    // resources (device_resources.cpp)
    STDMETHOD(CreateTexture)(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             IDirect3DTexture8** texture) override;
    STDMETHOD(CreateVolumeTexture)(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                   D3DPOOL pool, IDirect3DVolumeTexture8** texture) override;
    STDMETHOD(CreateCubeTexture)(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DCubeTexture8** texture) override;
    STDMETHOD(CreateVertexBuffer)(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                  IDirect3DVertexBuffer8** buffer) override;
    STDMETHOD(CreateIndexBuffer)(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 IDirect3DIndexBuffer8** buffer) override;
    STDMETHOD(CreateRenderTarget)(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                  BOOL lockable, IDirect3DSurface8** surface) override;
    STDMETHOD(CreateDepthStencilSurface)(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                         IDirect3DSurface8** surface) override;
    STDMETHOD(CreateImageSurface)(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    STDMETHOD(CopyRects)(IDirect3DSurface8* source, CONST RECT* sourceRects, UINT rectCount,
                         IDirect3DSurface8* destination, CONST POINT* destPoints) override;
    STDMETHOD(UpdateTexture)(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
    STDMETHOD(GetFrontBuffer)(IDirect3DSurface8* destination) override;
    STDMETHOD(SetRenderTarget)(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) override;
    STDMETHOD(GetRenderTarget)(IDirect3DSurface8** renderTarget) override;
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface8** depthStencil) override;

    // drawing (device_draw.cpp)
    STDMETHOD(BeginScene)() override;
    STDMETHOD(EndScene)() override;
    STDMETHOD(Clear)(DWORD count, CONST D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

    // state (device_state_calls.cpp)
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix) override;
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE state, CONST D3DMATRIX* matrix) override;
    STDMETHOD(SetViewport)(CONST D3DVIEWPORT8* viewport) override;
    STDMETHOD(GetViewport)(D3DVIEWPORT8* viewport) override;
    STDMETHOD(SetMaterial)(CONST D3DMATERIAL8* material) override;
    STDMETHOD(GetMaterial)(D3DMATERIAL8* material) override;
    STDMETHOD(SetLight)(DWORD index, CONST D3DLIGHT8* light) override;
    STDMETHOD(GetLight)(DWORD index, D3DLIGHT8* light) override;
    STDMETHOD(LightEnable)(DWORD index, BOOL enable) override;
    STDMETHOD(GetLightEnable)(DWORD index, BOOL* enable) override;
    STDMETHOD(SetClipPlane)(DWORD index, CONST float* plane) override;
    STDMETHOD(GetClipPlane)(DWORD index, float* plane) override;
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) override;
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE state, DWORD* value) override;
    STDMETHOD(BeginStateBlock)() override;
    STDMETHOD(EndStateBlock)(DWORD* token) override;
    STDMETHOD(ApplyStateBlock)(DWORD token) override;
    STDMETHOD(CaptureStateBlock)(DWORD token) override;
    STDMETHOD(DeleteStateBlock)(DWORD token) override;
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE type, DWORD* token) override;
    STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS8* status) override;
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS8* status) override;
    STDMETHOD(GetTexture)(DWORD stage, IDirect3DBaseTexture8** texture) override;
    STDMETHOD(SetTexture)(DWORD stage, IDirect3DBaseTexture8* texture) override;
    STDMETHOD(GetTextureStageState)(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    STDMETHOD(SetTextureStageState)(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    STDMETHOD(ValidateDevice)(DWORD* passes) override;
    STDMETHOD(GetInfo)(DWORD id, void* info, DWORD size) override;
    STDMETHOD(SetPaletteEntries)(UINT palette, CONST PALETTEENTRY* entries) override;
    STDMETHOD(GetPaletteEntries)(UINT palette, PALETTEENTRY* entries) override;
    STDMETHOD(SetCurrentTexturePalette)(UINT palette) override;
    STDMETHOD(GetCurrentTexturePalette)(UINT* palette) override;

    // drawing (device_draw.cpp)
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                    UINT primitiveCount) override;
    STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE type, UINT primitiveCount, CONST void* vertices,
                               UINT stride) override;
    STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT vertexCount,
                                      UINT primitiveCount, CONST void* indices, D3DFORMAT indexFormat,
                                      CONST void* vertices, UINT stride) override;
    STDMETHOD(ProcessVertices)(UINT sourceStart, UINT destIndex, UINT vertexCount, IDirect3DVertexBuffer8* dest,
                               DWORD flags) override;

    // shaders and streams (device_state_calls.cpp)
    STDMETHOD(CreateVertexShader)(CONST DWORD* declaration, CONST DWORD* function, DWORD* handle,
                                  DWORD usage) override;
    STDMETHOD(SetVertexShader)(DWORD handle) override;
    STDMETHOD(GetVertexShader)(DWORD* handle) override;
    STDMETHOD(DeleteVertexShader)(DWORD handle) override;
    STDMETHOD(SetVertexShaderConstant)(DWORD reg, CONST void* data, DWORD count) override;
    STDMETHOD(GetVertexShaderConstant)(DWORD reg, void* data, DWORD count) override;
    STDMETHOD(GetVertexShaderDeclaration)(DWORD handle, void* data, DWORD* size) override;
    STDMETHOD(GetVertexShaderFunction)(DWORD handle, void* data, DWORD* size) override;
    STDMETHOD(SetStreamSource)(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    STDMETHOD(GetStreamSource)(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) override;
    STDMETHOD(CreatePixelShader)(CONST DWORD* function, DWORD* handle) override;
    STDMETHOD(SetPixelShader)(DWORD handle) override;
    STDMETHOD(GetPixelShader)(DWORD* handle) override;
    STDMETHOD(DeletePixelShader)(DWORD handle) override;
    STDMETHOD(SetPixelShaderConstant)(DWORD reg, CONST void* data, DWORD count) override;
    STDMETHOD(GetPixelShaderConstant)(DWORD reg, void* data, DWORD count) override;
    STDMETHOD(GetPixelShaderFunction)(DWORD handle, void* data, DWORD* size) override;
    STDMETHOD(DrawRectPatch)(UINT handle, CONST float* segments, CONST D3DRECTPATCH_INFO* info) override;
    STDMETHOD(DrawTriPatch)(UINT handle, CONST float* segments, CONST D3DTRIPATCH_INFO* info) override;
    STDMETHOD(DeletePatch)(UINT handle) override;

    // For the objects the device creates.
    void RegisterChild(ChildObject* child) { m_children.insert(child); }
    // Has to run before the child's memory goes, since Reset and the destructor follow the
    // pointers in m_children.
    void UnregisterChild(ChildObject* child) { m_children.erase(child); }
    // Brings a surface's contents up to date before they are read directly. Settles a waiting
    // present first, then has the backend finish its work on the surface.
    void ResolveSurface(Surface* surface);
    void ForgetSurface(Surface* surface);
    const DeviceType* Type() const { return m_type; }

private:
    // Ok allows drawing and presenting. Lost means a full-screen device whose window is not
    // active, and Reset is refused; NotReset means that Reset may be tried. Both keep Present from
    // showing frames.
    enum class Cooperation { Ok, Lost, NotReset };

    // Leaves the device without backend and swap chain; Create completes it or releases it again.
    Device(Direct3D* direct3d, const DeviceType* type, UINT adapter, HWND focusWindow, DWORD behaviorFlags);
    ~Device();

    // Checks and completes presentation parameters (sizes from the window, counts).
    HRESULT ValidatePresentation(D3DPRESENT_PARAMETERS* parameters, D3DPRESENT_PARAMETERS* result) const;
    // Expects parameters already completed by ValidatePresentation and the old swap surfaces gone.
    // If it fails after the mode change, m_modeSet stays true so the display can still be
    // restored.
    HRESULT EnterPresentation(const D3DPRESENT_PARAMETERS& parameters);
    HRESULT CreateSwapSurfaces(const D3DPRESENT_PARAMETERS& parameters);
    void DestroySwapSurfaces();
    void ResetStateToDefaults();
    void UpdateCooperation();
    // True if a child in the default pool still has references from outside the device.
    bool OutstandingDefaultPoolObjects() const;
    HWND PresentWindow() const;
    HWND ActivityWindow() const;

    // The state that Set* calls write: the block being recorded, or the device's own.
    DeviceState& Target() { return m_recording ? m_recording->values : m_state; }
    // Null when no block is being recorded; otherwise the mask that belongs to the values Target()
    // returns, so both must be used for the same call.
    StateMask* RecordingMask() { return m_recording ? &m_recording->mask : nullptr; }
    void BindSurface(Surface*& slot, Surface* value);

    // A present whose frame the backend may still be drawing (Drawing), then whose copy
    // into the window still runs on one of the backend's threads (Copying). The next draw
    // moves it to Copying and holds the backend's writes until the copy has ended; a lock
    // or copy of a surface, the window's readers and the next present settle it at once.
    enum class PresentStage { None, Drawing, Copying };
    // Everything needed to finish a present after the call has returned. The surface pointer is
    // not counted, so the present must be settled before the back buffers are deleted.
    struct PendingPresent {
        Surface* surface = nullptr;
        HWND window = nullptr;
        RECT source = {}, dest = {};
        bool hasSource = false, hasDest = false;
        // Set for full-screen presents, where the device draws its own cursor into the frame.
        bool cursor = false;
    };
    void CopyToWindow(const PendingPresent& present);
    // Points at the live m_cursor, not at a copy taken when Present was called. Null means that no
    // cursor is drawn.
    const CursorImage* PresentCursor() const { return m_pendingPresent.cursor ? &m_cursor : nullptr; }
    // Completes the present from either stage and does nothing when none is waiting, so it can be
    // called freely before touching surfaces.
    void SettlePresent();
    // Moves a present from Drawing to Copying so that the next frame can start while the rows are
    // copied. Does nothing in the other stages.
    void SettlePresentDrawing();
    // Plain function form of SettlePresent for the callbacks given to the window layer and the
    // backend; the pointer passed along with it must be this device.
    static void SettlePresentOf(void* device) { static_cast<Device*>(device)->SettlePresent(); }

    HRESULT CheckDrawable() const;
    // True while the device is lost or waits for a Reset. It uses the state found by the last
    // UpdateCooperation and does not look at the window itself.
    bool SkipDrawing() const { return m_cooperation != Cooperation::Ok; }
    HRESULT Draw(const DrawRequest& request);

    ULONG m_count = 1;
    // Counted: the constructor adds a reference and the destructor releases it, so the parent
    // outlives the device.
    Direct3D* m_direct3d;
    const DeviceType* m_type;
    UINT m_adapter;
    HWND m_focusWindow;
    DWORD m_behaviorFlags;
    // The completed parameters of the last presentation entered successfully. A failed Reset
    // leaves the old values here.
    D3DPRESENT_PARAMETERS m_presentation = {};
    D3DDISPLAYMODE m_fullscreenMode = {};
    // The desktop format read on entering the presentation; a windowed device needs a reset when
    // the desktop no longer matches it.
    D3DFORMAT m_desktopFormat = D3DFMT_UNKNOWN;
    // True while this device has changed the display mode. Whoever restores the desktop mode and
    // keeps the device must clear it, or the mode would be restored again later.
    bool m_modeSet = false;
    Cooperation m_cooperation = Cooperation::Ok;
    // Null until Create has validated the parameters, which is why teardown paths test it. Reset
    // keeps the same backend.
    std::unique_ptr<Backend> m_backend;

    // Owned by the device and deleted directly. Element 0 is the next to be presented; with more
    // than one buffer, Present moves it to the end.
    std::vector<Surface*> m_backBuffers;
    Surface* m_autoDepth = nullptr;
    // Either a device-owned surface, which is not counted, or an application surface holding a
    // binding. Change the slot through BindSurface unless both the old and the new surface are the
    // device's own.
    Surface* m_renderTarget = nullptr;
    Surface* m_depthStencil = nullptr;

    DeviceState m_state;
    std::map<DWORD, std::unique_ptr<StateBlock>> m_stateBlocks;
    // Not null between BeginStateBlock and EndStateBlock, when Set calls go into the block. Reset
    // discards an unfinished one.
    std::unique_ptr<StateBlock> m_recording;
    DWORD m_nextStateBlock = 1;
    bool m_inScene = false;
    D3DCLIPSTATUS8 m_clipStatus = {};
    D3DGAMMARAMP m_gamma = {};
    // Read when a present is settled; replacing the image settles a waiting present first.
    CursorImage m_cursor;
    PendingPresent m_pendingPresent;
    PresentStage m_presentStage = PresentStage::None;
    // Shared with the backend's copying thread during the Copying stage, so neither it nor the
    // device may go away before SettlePresent has waited. Declared after m_backend, it would be
    // destroyed first, which is why the destructor settles explicitly.
    PresentJob m_presentJob;

    // Not owning. Objects still listed when the device dies are orphaned, so that they stop
    // calling back into it.
    std::set<ChildObject*> m_children;
};

}  // namespace d3d8
