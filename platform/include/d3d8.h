// Direct3D 8: the runtime object, devices and resources.
//
// [X] Direct3DCreate8(D3D_SDK_VERSION); adapters are the host's displays
// [X] REF device (software rasteriser); HAL only where the hardware device can start
// [X] enumeration: adapter identifiers, modes, CheckDeviceType/Format/MultiSampleType/
//     DepthStencilMatch, GetDeviceCaps
// [X] device lifecycle: TestCooperativeLevel, Reset, Present into the window's client area,
//     lost full-screen devices, the device cursor
// [X] state: transforms, render states, texture stage states, material, lights, viewport,
//     clip planes, FVF vertex shaders, streams, indices, state blocks
// [X] resources: textures, image/depth/render-target surfaces, vertex and index buffers,
//     default, managed, system-memory and scratch pools
// [X] drawing: Clear, DrawPrimitive(UP), DrawIndexedPrimitive(UP) through the device's backend
// [ ] programmable vertex and pixel shaders (CreateVertexShader, CreatePixelShader)
// [ ] volume and cube textures, additional swap chains, palettes, patches, ProcessVertices
// [ ] multisampled surfaces beyond what a device really provides (REF provides none)
// Calls outside this set return D3DERR_INVALIDCALL or E_NOTIMPL and say so once on stderr.
#pragma once

#include "windows.h"
#include "d3d8types.h"
#include "d3d8caps.h"

// Declares the COM-style interfaces through which a program reaches Direct3D 8. Control starts at
// Direct3DCreate8, whose object answers capability questions and then makes a device. The device
// in turn makes textures, buffers and surfaces, holds the current drawing state, and draws and
// presents with it. The interfaces are abstract and derive from IUnknown, directly or through a
// base, so lifetime is by reference count and a pointer written through a double-pointer parameter
// is the caller's to Release. Method order is the vtable layout: inserting, removing or reordering
// a method breaks code built against the old order.
#define D3D_SDK_VERSION 220

// These ids are how a caller names an interface to QueryInterface or GetContainer. They are
// compared by value, so changing one digit makes a request built with the old id fail to match.
DEFINE_GUID(IID_IDirect3D8, 0x1dd9e8da, 0x1c77, 0x4d40, 0xb0, 0xcf, 0x98, 0xfe, 0xfd, 0xff, 0x95, 0x12);
DEFINE_GUID(IID_IDirect3DDevice8, 0x7385e5df, 0x8fe8, 0x41d5, 0x86, 0xb6, 0xd7, 0xb4, 0x85, 0x47, 0xb6, 0xcf);
DEFINE_GUID(IID_IDirect3DResource8, 0x1b36bb7b, 0x09b7, 0x410a, 0xb4, 0x45, 0x7d, 0x14, 0x30, 0xd7, 0xb3, 0x3f);
DEFINE_GUID(IID_IDirect3DBaseTexture8, 0xb4211cfa, 0x51b9, 0x4a9f, 0xab, 0x78, 0xdb, 0x99, 0xb2, 0xbb, 0x67, 0x8e);
DEFINE_GUID(IID_IDirect3DTexture8, 0xe4cdd575, 0x2866, 0x4f01, 0xb1, 0x2e, 0x7e, 0xec, 0xe1, 0xec, 0x93, 0x58);
DEFINE_GUID(IID_IDirect3DCubeTexture8, 0x3ee5b968, 0x2aca, 0x4c34, 0x8b, 0xb5, 0x7e, 0x0c, 0x3d, 0x19, 0xb7, 0x50);
DEFINE_GUID(IID_IDirect3DVolumeTexture8, 0x4b8aaafa, 0x140f, 0x42ba, 0x91, 0x31, 0x59, 0x7e, 0xaf, 0xaa, 0x2e, 0xad);
DEFINE_GUID(IID_IDirect3DVertexBuffer8, 0x8aeeeac7, 0x05f9, 0x44d4, 0xb5, 0x91, 0x00, 0x0b, 0x0d, 0xf1, 0xcb, 0x95);
DEFINE_GUID(IID_IDirect3DIndexBuffer8, 0x0e689c9a, 0x053d, 0x44a0, 0x9d, 0x92, 0xdb, 0x0e, 0x3d, 0x75, 0x0f, 0x86);
DEFINE_GUID(IID_IDirect3DSurface8, 0xb96eebca, 0xb326, 0x4ea5, 0x88, 0x2f, 0x2f, 0xf5, 0xba, 0xe0, 0x21, 0xdd);
DEFINE_GUID(IID_IDirect3DVolume8, 0xbd7349f5, 0x14f1, 0x42e4, 0x9c, 0x79, 0x97, 0x23, 0x80, 0xdb, 0x40, 0xc0);
DEFINE_GUID(IID_IDirect3DSwapChain8, 0x928c088b, 0x76b9, 0x4c6b, 0xa5, 0x36, 0xa5, 0x90, 0x85, 0x38, 0x76, 0xcd);

// Needed because the interfaces refer to each other in circles: IDirect3D8::CreateDevice hands out
// an IDirect3DDevice8, whose GetDirect3D hands back an IDirect3D8. Pointers to incomplete types
// are enough for that, but a base must be complete, so IDirect3DResource8 and
// IDirect3DBaseTexture8 have to be defined before the structs that derive from them.
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DResource8;
struct IDirect3DBaseTexture8;
struct IDirect3DTexture8;
struct IDirect3DVolumeTexture8;
struct IDirect3DCubeTexture8;
struct IDirect3DVertexBuffer8;
struct IDirect3DIndexBuffer8;
struct IDirect3DSurface8;
struct IDirect3DVolume8;
struct IDirect3DSwapChain8;

// The LP and P spellings are the same type and can be mixed freely. Naming the structs without the
// struct keyword makes these lines valid in C++ only.
typedef IDirect3D8* LPDIRECT3D8, *PDIRECT3D8;
typedef IDirect3DDevice8* LPDIRECT3DDEVICE8, *PDIRECT3DDEVICE8;
typedef IDirect3DResource8* LPDIRECT3DRESOURCE8, *PDIRECT3DRESOURCE8;
typedef IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8, *PDIRECT3DBASETEXTURE8;
typedef IDirect3DTexture8* LPDIRECT3DTEXTURE8, *PDIRECT3DTEXTURE8;
typedef IDirect3DVolumeTexture8* LPDIRECT3DVOLUMETEXTURE8, *PDIRECT3DVOLUMETEXTURE8;
typedef IDirect3DCubeTexture8* LPDIRECT3DCUBETEXTURE8, *PDIRECT3DCUBETEXTURE8;
typedef IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8, *PDIRECT3DVERTEXBUFFER8;
typedef IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8, *PDIRECT3DINDEXBUFFER8;
typedef IDirect3DSurface8* LPDIRECT3DSURFACE8, *PDIRECT3DSURFACE8;
typedef IDirect3DVolume8* LPDIRECT3DVOLUME8, *PDIRECT3DVOLUME8;
typedef IDirect3DSwapChain8* LPDIRECT3DSWAPCHAIN8, *PDIRECT3DSWAPCHAIN8;

// The result is a pointer rather than an HRESULT, so failure shows as null and carries no reason.
// Callers pass D3D_SDK_VERSION, which lets the runtime compare the headers a program was built
// with against itself. C linkage keeps the exported name free of C++ mangling.
extern "C" IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion);

// IUnknown takes vtable slots 0 to 2, so RegisterSoftwareDevice is slot 3 and CreateDevice, the
// last one, is slot 15. STDMETHOD methods return an HRESULT; STDMETHOD_ names another return type,
// whose value must not be tested as an error code.
struct IDirect3D8 : public IUnknown {
    STDMETHOD(RegisterSoftwareDevice)(void* pInitializeFunction) PURE;
    STDMETHOD_(UINT, GetAdapterCount)() PURE;
    STDMETHOD(GetAdapterIdentifier)(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) PURE;
    STDMETHOD_(UINT, GetAdapterModeCount)(UINT Adapter) PURE;
    // Mode is an index below GetAdapterModeCount for the same adapter: with a count of 20, the
    // valid values are 0 to 19.
    STDMETHOD(EnumAdapterModes)(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetAdapterDisplayMode)(UINT Adapter, D3DDISPLAYMODE* pMode) PURE;
    // Display and back buffer formats are separate because they may differ, for instance an
    // X8R8G8B8 display with an A8R8G8B8 back buffer that adds alpha.
    STDMETHOD(CheckDeviceType)(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                               D3DFORMAT BackBufferFormat, BOOL Windowed) PURE;
    // The answer holds for this combination of Usage and RType only. A format accepted for a plain
    // texture can still be refused as a render target or depth surface, so ask once per intended
    // use.
    STDMETHOD(CheckDeviceFormat)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                 D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) PURE;
    STDMETHOD(CheckDeviceMultiSampleType)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                          BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType) PURE;
    // Two formats that are each accepted by CheckDeviceFormat may still not work as a pair; this
    // asks about the pair.
    STDMETHOD(CheckDepthStencilMatch)(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                      D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) PURE;
    STDMETHOD(GetDeviceCaps)(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) PURE;
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT Adapter) PURE;
    // The presentation parameters are not const because the call may write to them, such as
    // filling in a back buffer size left at zero for a windowed device. Keep a separate copy if
    // the requested values are needed again, for example for a later Reset.
    STDMETHOD(CreateDevice)(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                            D3DPRESENT_PARAMETERS* pPresentationParameters,
                            IDirect3DDevice8** ppReturnedDeviceInterface) PURE;
};

// A device is a state machine: transforms, textures, streams and render states stay set until
// changed, and a draw call uses whatever is current. Code that changes state for one draw must put
// it back or rely on later code setting its own.
struct IDirect3DDevice8 : public IUnknown {
    // Tells apart two failures that need different handling: D3DERR_DEVICELOST means wait and ask
    // again, D3DERR_DEVICENOTRESET means Reset can now be tried.
    STDMETHOD(TestCooperativeLevel)() PURE;
    STDMETHOD_(UINT, GetAvailableTextureMem)() PURE;
    STDMETHOD(ResourceManagerDiscardBytes)(DWORD Bytes) PURE;
    STDMETHOD(GetDirect3D)(IDirect3D8** ppD3D8) PURE;
    STDMETHOD(GetDeviceCaps)(D3DCAPS8* pCaps) PURE;
    STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* pMode) PURE;
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) PURE;
    STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) PURE;
    STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) PURE;
    // Returns the previous visibility, not a status. TRUE is 1 and FALSE is 0, and both would pass
    // a SUCCEEDED test.
    STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) PURE;
    STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                         IDirect3DSwapChain8** pSwapChain) PURE;
    // Before calling this, release resources in D3DPOOL_DEFAULT, extra render targets and depth
    // surfaces, and references from GetBackBuffer, and delete state blocks; otherwise the reset
    // fails. Managed and system-memory resources survive. Device state returns to defaults, so it
    // has to be set again afterwards.
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) PURE;
    // Null rectangles mean the whole back buffer and the whole client area, and a null window
    // override means the window chosen at creation. Back buffer contents should be redrawn in full
    // afterwards unless the swap effect is one that preserves them.
    STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                       CONST RGNDATA* pDirtyRegion) PURE;
    STDMETHOD(GetBackBuffer)(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) PURE;
    STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* pRasterStatus) PURE;
    STDMETHOD_(void, SetGammaRamp)(DWORD Flags, CONST D3DGAMMARAMP* pRamp) PURE;
    STDMETHOD_(void, GetGammaRamp)(D3DGAMMARAMP* pRamp) PURE;
    // Levels of 0 asks for the full mipmap chain down to 1x1. A 256x64 texture then gets 9 levels,
    // since the larger side halves from 256 to 1 in 8 steps.
    STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                             IDirect3DTexture8** ppTexture) PURE;
    STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                   D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) PURE;
    STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DCubeTexture8** ppCubeTexture) PURE;
    // Length is in bytes, not vertices: 100 vertices holding a position and a diffuse colour take
    // 100 * 16 = 1600.
    STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                  IDirect3DVertexBuffer8** ppVertexBuffer) PURE;
    // Length is in bytes here too, and Format decides the index width: 300 indices need 600 bytes
    // as D3DFMT_INDEX16 and 1200 as D3DFMT_INDEX32.
    STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DIndexBuffer8** ppIndexBuffer) PURE;
    STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                  BOOL Lockable, IDirect3DSurface8** ppSurface) PURE;
    STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format,
                                         D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) PURE;
    STDMETHOD(CreateImageSurface)(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) PURE;
    // Rectangles and points pair up by position in their arrays, cRects of each. A destination is
    // only a point, so the copy cannot stretch; formats must match as well, since nothing is
    // converted.
    STDMETHOD(CopyRects)(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects,
                         IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) PURE;
    // Moves data from a system-memory texture to a default-pool one. Only regions marked dirty in
    // the source need copying, which is what locking and the AddDirty methods record.
    STDMETHOD(UpdateTexture)(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) PURE;
    STDMETHOD(GetFrontBuffer)(IDirect3DSurface8* pDestSurface) PURE;
    // The two nulls mean different things: a null render target keeps the current colour surface,
    // while a null depth surface leaves the device with no depth buffer. A successful call also
    // resets the viewport to the full target, so set a custom viewport after this, not before.
    STDMETHOD(SetRenderTarget)(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) PURE;
    STDMETHOD(GetRenderTarget)(IDirect3DSurface8** ppRenderTarget) PURE;
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface8** ppZStencilSurface) PURE;
    // Draw calls belong between BeginScene and EndScene. The two must be paired and not nested,
    // and the scene ended before Present.
    STDMETHOD(BeginScene)() PURE;
    STDMETHOD(EndScene)() PURE;
    // A Count of 0 with null pRects clears the whole viewport, not the whole target. Flags choose
    // which of colour, depth and stencil are written; asking for depth or stencil fails when no
    // such buffer is attached.
    STDMETHOD(Clear)(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) PURE;
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) PURE;
    // The product is pMatrix times the current matrix. With row vectors, pMatrix is therefore
    // applied to a vertex first and the existing transform second.
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) PURE;
    STDMETHOD(SetViewport)(CONST D3DVIEWPORT8* pViewport) PURE;
    STDMETHOD(GetViewport)(D3DVIEWPORT8* pViewport) PURE;
    STDMETHOD(SetMaterial)(CONST D3DMATERIAL8* pMaterial) PURE;
    STDMETHOD(GetMaterial)(D3DMATERIAL8* pMaterial) PURE;
    STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT8* pLight) PURE;
    STDMETHOD(GetLight)(DWORD Index, D3DLIGHT8* pLight) PURE;
    STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) PURE;
    STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) PURE;
    STDMETHOD(SetClipPlane)(DWORD Index, CONST float* pPlane) PURE;
    STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) PURE;
    // Value is always a DWORD, so float states are passed as their bit pattern, not converted: a
    // fog end of 1.0f goes in as 0x3F800000, whereas a plain cast would pass 1, a tiny denormal.
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) PURE;
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) PURE;
    // State calls made from here to EndStateBlock are recorded into the block instead of being
    // applied. The resulting token stays in use until DeleteStateBlock.
    STDMETHOD(BeginStateBlock)() PURE;
    STDMETHOD(EndStateBlock)(DWORD* pToken) PURE;
    STDMETHOD(ApplyStateBlock)(DWORD Token) PURE;
    // Refreshes the values of the states already in the block from the device; it does not add
    // states to the block.
    STDMETHOD(CaptureStateBlock)(DWORD Token) PURE;
    STDMETHOD(DeleteStateBlock)(DWORD Token) PURE;
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, DWORD* pToken) PURE;
    STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS8* pClipStatus) PURE;
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS8* pClipStatus) PURE;
    STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture8** ppTexture) PURE;
    // The device keeps a reference to a bound texture, so one released by its owner lives on until
    // the stage is set to null or to another texture.
    STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture8* pTexture) PURE;
    STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) PURE;
    // Filtering, addressing and mipmap settings go through here along with the blending
    // operations, since this interface has no separate sampler state call.
    STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) PURE;
    STDMETHOD(ValidateDevice)(DWORD* pNumPasses) PURE;
    STDMETHOD(GetInfo)(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) PURE;
    STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) PURE;
    STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) PURE;
    STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) PURE;
    STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) PURE;
    // The count is of primitives, and the type decides how many vertices that reads: 10 triangles
    // take 30 vertices as a list but 12 as a strip or fan.
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) PURE;
    // minIndex and NumVertices describe the range of vertices the indices may touch, before the
    // base given to SetIndices is added. startIndex is a position in the index buffer, counted in
    // indices and not bytes.
    STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices,
                                    UINT startIndex, UINT primCount) PURE;
    // Reads vertices from caller memory during the call and leaves stream 0 unset afterwards, so a
    // following DrawPrimitive needs SetStreamSource again.
    STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                               CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) PURE;
    // Unsets the index buffer as well as stream 0, so both SetIndices and SetStreamSource are
    // needed before the next buffered indexed draw.
    STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                      UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData,
                                      D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData,
                                      UINT VertexStreamZeroStride) PURE;
    STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                               IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) PURE;
    STDMETHOD(CreateVertexShader)(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle,
                                  DWORD Usage) PURE;
    // One DWORD carries either an FVF code for fixed-function vertices or a handle from
    // CreateVertexShader. The FVF must describe the same layout as the bound stream and its
    // stride.
    STDMETHOD(SetVertexShader)(DWORD Handle) PURE;
    STDMETHOD(GetVertexShader)(DWORD* pHandle) PURE;
    STDMETHOD(DeleteVertexShader)(DWORD Handle) PURE;
    // Counts are in registers of four floats: a 4x4 matrix is a ConstantCount of 4 and reads 64
    // bytes.
    STDMETHOD(SetVertexShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) PURE;
    STDMETHOD(GetVertexShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) PURE;
    STDMETHOD(GetVertexShaderDeclaration)(DWORD Handle, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(GetVertexShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) PURE;
    STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) PURE;
    // BaseVertexIndex is added to each index when vertices are fetched: with a base of 100, index
    // 5 reads vertex 105. This lets several meshes share a vertex buffer without rewriting their
    // indices.
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) PURE;
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) PURE;
    STDMETHOD(CreatePixelShader)(CONST DWORD* pFunction, DWORD* pHandle) PURE;
    STDMETHOD(SetPixelShader)(DWORD Handle) PURE;
    STDMETHOD(GetPixelShader)(DWORD* pHandle) PURE;
    STDMETHOD(DeletePixelShader)(DWORD Handle) PURE;
    STDMETHOD(SetPixelShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) PURE;
    STDMETHOD(GetPixelShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) PURE;
    STDMETHOD(GetPixelShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(DrawRectPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) PURE;
    STDMETHOD(DrawTriPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) PURE;
    STDMETHOD(DeletePatch)(UINT Handle) PURE;
};

// Present and GetBackBuffer match the device's signatures but sit in slots 3 and 4 here, against
// 15 and 16 there, so the two interfaces cannot stand in for each other.
struct IDirect3DSwapChain8 : public IUnknown {
    STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride,
                       CONST RGNDATA* pDirtyRegion) PURE;
    STDMETHOD(GetBackBuffer)(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) PURE;
};

// Its methods fill slots 3 to 10 and are inherited by the textures and both buffer types. GetType
// tells which derived interface a base pointer really refers to before it is cast down.
struct IDirect3DResource8 : public IUnknown {
    STDMETHOD(GetDevice)(IDirect3DDevice8** ppDevice) PURE;
    // With D3DSPD_IUNKNOWN, pData is itself an interface pointer whose reference count is managed
    // with the entry; otherwise the SizeOfData bytes are copied.
    STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(REFGUID refguid) PURE;
    STDMETHOD_(DWORD, SetPriority)(DWORD PriorityNew) PURE;
    STDMETHOD_(DWORD, GetPriority)() PURE;
    STDMETHOD_(void, PreLoad)() PURE;
    STDMETHOD_(D3DRESOURCETYPE, GetType)() PURE;
};

// Lets SetTexture, GetTexture and UpdateTexture handle 2D, volume and cube textures through one
// type. It adds slots 11 to 13, so the derived textures' own methods begin at 14.
struct IDirect3DBaseTexture8 : public IDirect3DResource8 {
    STDMETHOD_(DWORD, SetLOD)(DWORD LODNew) PURE;
    STDMETHOD_(DWORD, GetLOD)() PURE;
    STDMETHOD_(DWORD, GetLevelCount)() PURE;
};

struct IDirect3DTexture8 : public IDirect3DBaseTexture8 {
    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) PURE;
    STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface8** ppSurfaceLevel) PURE;
    // Step between rows by the returned Pitch, which may exceed width times pixel size. The
    // returned pointer is already at the corner of pRect, or at the level's start when pRect is
    // null. Unlock the level before drawing with it.
    STDMETHOD(LockRect)(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) PURE;
    STDMETHOD(UnlockRect)(UINT Level) PURE;
    STDMETHOD(AddDirtyRect)(CONST RECT* pDirtyRect) PURE;
};

struct IDirect3DVolumeTexture8 : public IDirect3DBaseTexture8 {
    STDMETHOD(GetLevelDesc)(UINT Level, D3DVOLUME_DESC* pDesc) PURE;
    STDMETHOD(GetVolumeLevel)(UINT Level, IDirect3DVolume8** ppVolumeLevel) PURE;
    STDMETHOD(LockBox)(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) PURE;
    STDMETHOD(UnlockBox)(UINT Level) PURE;
    STDMETHOD(AddDirtyBox)(CONST D3DBOX* pDirtyBox) PURE;
};

// A level exists once per face, so a surface or lock is named by face and level together.
struct IDirect3DCubeTexture8 : public IDirect3DBaseTexture8 {
    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) PURE;
    STDMETHOD(GetCubeMapSurface)(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface8** ppCubeMapSurface) PURE;
    STDMETHOD(LockRect)(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect,
                        DWORD Flags) PURE;
    STDMETHOD(UnlockRect)(D3DCUBEMAP_FACES FaceType, UINT Level) PURE;
    STDMETHOD(AddDirtyRect)(D3DCUBEMAP_FACES FaceType, CONST RECT* pDirtyRect) PURE;
};

struct IDirect3DVertexBuffer8 : public IDirect3DResource8 {
    // Offset and size are in bytes; passing 0 for both locks the whole buffer. The pointer is
    // valid only until Unlock, which must come before a draw that uses the buffer.
    STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) PURE;
    STDMETHOD(Unlock)() PURE;
    STDMETHOD(GetDesc)(D3DVERTEXBUFFER_DESC* pDesc) PURE;
};

struct IDirect3DIndexBuffer8 : public IDirect3DResource8 {
    STDMETHOD(Lock)(UINT OffsetToLock, UINT SizeToLock, BYTE** ppbData, DWORD Flags) PURE;
    STDMETHOD(Unlock)() PURE;
    STDMETHOD(GetDesc)(D3DINDEXBUFFER_DESC* pDesc) PURE;
};

// Derives from IUnknown, not IDirect3DResource8, and so repeats the private data methods. Slots 3
// to 6 line up with the resource interface, but slot 7 is GetContainer here and SetPriority there,
// so casting between them calls the wrong method.
struct IDirect3DSurface8 : public IUnknown {
    STDMETHOD(GetDevice)(IDirect3DDevice8** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(REFGUID refguid) PURE;
    // Asks for the owner, such as the texture a level belongs to, by interface id. Success adds a
    // reference that the caller must release.
    STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) PURE;
    STDMETHOD(GetDesc)(D3DSURFACE_DESC* pDesc) PURE;
    STDMETHOD(LockRect)(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) PURE;
    STDMETHOD(UnlockRect)() PURE;
};

struct IDirect3DVolume8 : public IUnknown {
    STDMETHOD(GetDevice)(IDirect3DDevice8** ppDevice) PURE;
    STDMETHOD(SetPrivateData)(REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags) PURE;
    STDMETHOD(GetPrivateData)(REFGUID refguid, void* pData, DWORD* pSizeOfData) PURE;
    STDMETHOD(FreePrivateData)(REFGUID refguid) PURE;
    STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) PURE;
    STDMETHOD(GetDesc)(D3DVOLUME_DESC* pDesc) PURE;
    STDMETHOD(LockBox)(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) PURE;
    STDMETHOD(UnlockBox)() PURE;
};

// Flags of GetAdapterIdentifier, SetPrivateData and the current mode of CheckDeviceType.
#define D3DENUM_NO_WHQL_LEVEL 0x00000002L
#define D3DSPD_IUNKNOWN 0x00000001L
#define D3DCURRENT_DISPLAY_MODE 0x00EFFFFFL

// Bits for CreateDevice's BehaviorFlags, combined with OR: software processing plus multithreaded
// is 0x20 | 0x04 = 0x24. Exactly one of the three vertex processing bits must be given, and
// D3DCREATE_PUREDEVICE goes only with the hardware one.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_PUREDEVICE 0x00000010L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

#define D3DADAPTER_DEFAULT 0

#define _FACD3D 0x876
// Severity 1 sets the top bit, which makes the value negative and so a failure to FAILED.
// D3DERR_INVALIDCALL, code 2156 or 0x86C, becomes 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)

#define D3D_OK S_OK

// The texture and blending codes from here on are mostly reasons ValidateDevice can give for
// rejecting the current stage setup.
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// Its code is 380, outside the 2072 to 2157 span of its neighbours, so a range test over those
// would miss it. The full value is 0x8876017C.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
