// gmock doubles of the Direct3D interfaces the shell drives, so tests reach every
// enumeration and failure path without a runtime.
#pragma once

#include <gmock/gmock.h>

#include <d3d8.h>

// Replaces the interface's methods with gmock recorders, so a test decides through ON_CALL and
// EXPECT_CALL what the code under test gets back. The three classes chain through out parameters:
// CreateDevice can be scripted to hand out a MockDirect3DDevice8, whose surface getters and
// creators can hand out a MockDirect3DSurface8. None of them keeps Direct3D state, so calling a
// setter does not change what the matching getter answers. A method without an action returns a
// zero value, which as an HRESULT is S_OK, and leaves its out parameters unwritten, so results as
// well as failures have to be scripted.
class MockDirect3D8 : public IDirect3D8 {
public:
    // The override specifier makes the build stop when a signature here no longer matches the one
    // in d3d8.h; without it a mismatch would quietly add a new method beside the interface's own.
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID riid, void** ppvObj), (override));
    MOCK_METHOD(ULONG, AddRef, (), (override));
    // Release neither counts references nor deletes the object, so the test keeps ownership. It
    // should destroy the mock through its mock type, which is also when gmock verifies the
    // expectations; a leaked mock is not verified in the normal way.
    MOCK_METHOD(ULONG, Release, (), (override));
    MOCK_METHOD(HRESULT, RegisterSoftwareDevice, (void* pInitializeFunction), (override));
    // The default answer is 0, so a loop over the adapters has no passes until a test returns a
    // count. With a count of 2, the per-adapter methods need answers for indices 0 and 1.
    MOCK_METHOD(UINT, GetAdapterCount, (), (override));
    MOCK_METHOD(HRESULT, GetAdapterIdentifier, (UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier), (override));
    MOCK_METHOD(UINT, GetAdapterModeCount, (UINT Adapter), (override));
    // Not tied to GetAdapterModeCount: if that is told to return 3, this one still needs an action
    // that fills pMode for modes 0, 1 and 2, or the caller reads whatever its structure held
    // before.
    MOCK_METHOD(HRESULT, EnumAdapterModes, (UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode), (override));
    MOCK_METHOD(HRESULT, GetAdapterDisplayMode, (UINT Adapter, D3DDISPLAYMODE* pMode), (override));
    // With no action each combination is accepted, since zero is S_OK. To reject some, set a
    // general ON_CALL first and the narrower one after it, because gmock tries the newest matching
    // rule first.
    MOCK_METHOD(HRESULT, CheckDeviceType, (UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat, D3DFORMAT BackBufferFormat, BOOL Windowed), (override));
    MOCK_METHOD(HRESULT, CheckDeviceFormat, (UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage, D3DRESOURCETYPE RType, D3DFORMAT CheckFormat), (override));
    MOCK_METHOD(HRESULT, CheckDeviceMultiSampleType, (UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType), (override));
    // Three neighbouring parameters share the type D3DFORMAT, so swapped arguments still compile.
    // Matching each position by value is what exposes a wrong order.
    MOCK_METHOD(HRESULT, CheckDepthStencilMatch, (UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat), (override));
    // Returning S_OK alone leaves pCaps as the caller had it. An action such as SetArgPointee<2>
    // supplies the capabilities that the caller goes on to test.
    MOCK_METHOD(HRESULT, GetDeviceCaps, (UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps), (override));
    MOCK_METHOD(HMONITOR, GetAdapterMonitor, (UINT Adapter), (override));
    // A successful script has to do two things, write the device into ppReturnedDeviceInterface
    // and return S_OK. With only the default, the caller sees success while its device pointer is
    // unchanged. For a failure path, Return with an error code is enough.
    MOCK_METHOD(HRESULT, CreateDevice, (UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DDevice8** ppReturnedDeviceInterface), (override));
};

// Works like the mock above, but for the device. Calls are not checked for order across methods
// unless the test places its expectations in an InSequence block or links them with After.
class MockDirect3DDevice8 : public IDirect3DDevice8 {
public:
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID riid, void** ppvObj), (override));
    MOCK_METHOD(ULONG, AddRef, (), (override));
    MOCK_METHOD(ULONG, Release, (), (override));
    // The default S_OK reads as a device that is present and usable. Lost-device paths need
    // D3DERR_DEVICELOST and then D3DERR_DEVICENOTRESET, which WillOnce clauses can deliver on
    // successive calls.
    MOCK_METHOD(HRESULT, TestCooperativeLevel, (), (override));
    MOCK_METHOD(UINT, GetAvailableTextureMem, (), (override));
    MOCK_METHOD(HRESULT, ResourceManagerDiscardBytes, (DWORD Bytes), (override));
    // Nothing links this device to the MockDirect3D8 whose CreateDevice handed it out; a test that
    // needs the parent has to write it into ppD3D8 itself.
    MOCK_METHOD(HRESULT, GetDirect3D, (IDirect3D8** ppD3D8), (override));
    MOCK_METHOD(HRESULT, GetDeviceCaps, (D3DCAPS8* pCaps), (override));
    MOCK_METHOD(HRESULT, GetDisplayMode, (D3DDISPLAYMODE* pMode), (override));
    MOCK_METHOD(HRESULT, GetCreationParameters, (D3DDEVICE_CREATION_PARAMETERS* pParameters), (override));
    MOCK_METHOD(HRESULT, SetCursorProperties, (UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap), (override));
    MOCK_METHOD(void, SetCursorPosition, (int X, int Y, DWORD Flags), (override));
    // Answers FALSE by default whatever bShow was, since the mock does not remember an earlier
    // visibility.
    MOCK_METHOD(BOOL, ShowCursor, (BOOL bShow), (override));
    MOCK_METHOD(HRESULT, CreateAdditionalSwapChain, (D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain), (override));
    // gmock records the pointer, not a copy of the structure. A test that wants the sizes or
    // formats must read them in a matcher or action during the call, as the caller may change or
    // discard them afterwards.
    MOCK_METHOD(HRESULT, Reset, (D3DPRESENT_PARAMETERS* pPresentationParameters), (override));
    MOCK_METHOD(HRESULT, Present, (CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion), (override));
    // The surface handed out here gains no reference by itself. If the test expects balanced
    // counts, it has to set expectations on the surface's own AddRef and Release.
    MOCK_METHOD(HRESULT, GetBackBuffer, (UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer), (override));
    MOCK_METHOD(HRESULT, GetRasterStatus, (D3DRASTER_STATUS* pRasterStatus), (override));
    MOCK_METHOD(void, SetGammaRamp, (DWORD Flags, CONST D3DGAMMARAMP* pRamp), (override));
    MOCK_METHOD(void, GetGammaRamp, (D3DGAMMARAMP* pRamp), (override));
    // On the default path ppTexture stays unwritten despite the S_OK, and the same goes for the
    // other creation methods below, so a caller that trusts the result would use its old pointer.
    MOCK_METHOD(HRESULT, CreateTexture, (UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture), (override));
    MOCK_METHOD(HRESULT, CreateVolumeTexture, (UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture), (override));
    MOCK_METHOD(HRESULT, CreateCubeTexture, (UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture), (override));
    MOCK_METHOD(HRESULT, CreateVertexBuffer, (UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer8** ppVertexBuffer), (override));
    MOCK_METHOD(HRESULT, CreateIndexBuffer, (UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer8** ppIndexBuffer), (override));
    MOCK_METHOD(HRESULT, CreateRenderTarget, (UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface), (override));
    MOCK_METHOD(HRESULT, CreateDepthStencilSurface, (UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface), (override));
    MOCK_METHOD(HRESULT, CreateImageSurface, (UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface), (override));
    MOCK_METHOD(HRESULT, CopyRects, (IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray), (override));
    MOCK_METHOD(HRESULT, UpdateTexture, (IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture), (override));
    MOCK_METHOD(HRESULT, GetFrontBuffer, (IDirect3DSurface8* pDestSurface), (override));
    MOCK_METHOD(HRESULT, SetRenderTarget, (IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil), (override));
    MOCK_METHOD(HRESULT, GetRenderTarget, (IDirect3DSurface8** ppRenderTarget), (override));
    MOCK_METHOD(HRESULT, GetDepthStencilSurface, (IDirect3DSurface8** ppZStencilSurface), (override));
    // Succeeds by default even when a scene is already open; pairing with EndScene is checked only
    // where a test expects it.
    MOCK_METHOD(HRESULT, BeginScene, (), (override));
    MOCK_METHOD(HRESULT, EndScene, (), (override));
    // Z is a float, so a plain value matcher compares it exactly. That suits a constant such as
    // 1.0f, while a computed depth is better matched with FloatEq or FloatNear.
    MOCK_METHOD(HRESULT, Clear, (DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil), (override));
    // A plain pointer argument to EXPECT_CALL compares addresses. To check the matrix itself,
    // match with Pointee or look at its elements inside an action.
    MOCK_METHOD(HRESULT, SetTransform, (D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix), (override));
    MOCK_METHOD(HRESULT, GetTransform, (D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix), (override));
    MOCK_METHOD(HRESULT, MultiplyTransform, (D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix), (override));
    MOCK_METHOD(HRESULT, SetViewport, (CONST D3DVIEWPORT8* pViewport), (override));
    MOCK_METHOD(HRESULT, GetViewport, (D3DVIEWPORT8* pViewport), (override));
    MOCK_METHOD(HRESULT, SetMaterial, (CONST D3DMATERIAL8* pMaterial), (override));
    MOCK_METHOD(HRESULT, GetMaterial, (D3DMATERIAL8* pMaterial), (override));
    MOCK_METHOD(HRESULT, SetLight, (DWORD Index, CONST D3DLIGHT8* pLight), (override));
    MOCK_METHOD(HRESULT, GetLight, (DWORD Index, D3DLIGHT8* pLight), (override));
    MOCK_METHOD(HRESULT, LightEnable, (DWORD Index, BOOL Enable), (override));
    MOCK_METHOD(HRESULT, GetLightEnable, (DWORD Index, BOOL* pEnable), (override));
    MOCK_METHOD(HRESULT, SetClipPlane, (DWORD Index, CONST float* pPlane), (override));
    MOCK_METHOD(HRESULT, GetClipPlane, (DWORD Index, float* pPlane), (override));
    // A single method carries every render state, so expectations are told apart by the State
    // argument. Once one EXPECT_CALL exists here, a call that matches none of them fails the test,
    // and a catch-all for other states has to be declared before the specific ones.
    MOCK_METHOD(HRESULT, SetRenderState, (D3DRENDERSTATETYPE State, DWORD Value), (override));
    MOCK_METHOD(HRESULT, GetRenderState, (D3DRENDERSTATETYPE State, DWORD* pValue), (override));
    MOCK_METHOD(HRESULT, BeginStateBlock, (), (override));
    // No token is produced unless scripted, and ApplyStateBlock does not check that the token it
    // receives was given out here.
    MOCK_METHOD(HRESULT, EndStateBlock, (DWORD* pToken), (override));
    MOCK_METHOD(HRESULT, ApplyStateBlock, (DWORD Token), (override));
    MOCK_METHOD(HRESULT, CaptureStateBlock, (DWORD Token), (override));
    MOCK_METHOD(HRESULT, DeleteStateBlock, (DWORD Token), (override));
    MOCK_METHOD(HRESULT, CreateStateBlock, (D3DSTATEBLOCKTYPE Type, DWORD* pToken), (override));
    MOCK_METHOD(HRESULT, SetClipStatus, (CONST D3DCLIPSTATUS8* pClipStatus), (override));
    MOCK_METHOD(HRESULT, GetClipStatus, (D3DCLIPSTATUS8* pClipStatus), (override));
    MOCK_METHOD(HRESULT, GetTexture, (DWORD Stage, IDirect3DBaseTexture8** ppTexture), (override));
    MOCK_METHOD(HRESULT, SetTexture, (DWORD Stage, IDirect3DBaseTexture8* pTexture), (override));
    MOCK_METHOD(HRESULT, GetTextureStageState, (DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue), (override));
    MOCK_METHOD(HRESULT, SetTextureStageState, (DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value), (override));
    MOCK_METHOD(HRESULT, ValidateDevice, (DWORD* pNumPasses), (override));
    // pDevInfoStruct is an untyped pointer, so SetArgPointee cannot fill it. A lambda action that
    // casts to the structure the caller passed can.
    MOCK_METHOD(HRESULT, GetInfo, (DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize), (override));
    MOCK_METHOD(HRESULT, SetPaletteEntries, (UINT PaletteNumber, CONST PALETTEENTRY* pEntries), (override));
    MOCK_METHOD(HRESULT, GetPaletteEntries, (UINT PaletteNumber, PALETTEENTRY* pEntries), (override));
    MOCK_METHOD(HRESULT, SetCurrentTexturePalette, (UINT PaletteNumber), (override));
    MOCK_METHOD(HRESULT, GetCurrentTexturePalette, (UINT* PaletteNumber), (override));
    MOCK_METHOD(HRESULT, DrawPrimitive, (D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount), (override));
    MOCK_METHOD(HRESULT, DrawIndexedPrimitive, (D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices, UINT startIndex, UINT primCount), (override));
    MOCK_METHOD(HRESULT, DrawPrimitiveUP, (D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride), (override));
    // Index and vertex data arrive as raw pointers into caller memory, readable only during the
    // call. An action that inspects them should take their extent from the counts and the stride,
    // not read on freely.
    MOCK_METHOD(HRESULT, DrawIndexedPrimitiveUP, (D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride), (override));
    MOCK_METHOD(HRESULT, ProcessVertices, (UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags), (override));
    MOCK_METHOD(HRESULT, CreateVertexShader, (CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle, DWORD Usage), (override));
    MOCK_METHOD(HRESULT, SetVertexShader, (DWORD Handle), (override));
    MOCK_METHOD(HRESULT, GetVertexShader, (DWORD* pHandle), (override));
    MOCK_METHOD(HRESULT, DeleteVertexShader, (DWORD Handle), (override));
    MOCK_METHOD(HRESULT, SetVertexShaderConstant, (DWORD Register, CONST void* pConstantData, DWORD ConstantCount), (override));
    MOCK_METHOD(HRESULT, GetVertexShaderConstant, (DWORD Register, void* pConstantData, DWORD ConstantCount), (override));
    MOCK_METHOD(HRESULT, GetVertexShaderDeclaration, (DWORD Handle, void* pData, DWORD* pSizeOfData), (override));
    MOCK_METHOD(HRESULT, GetVertexShaderFunction, (DWORD Handle, void* pData, DWORD* pSizeOfData), (override));
    MOCK_METHOD(HRESULT, SetStreamSource, (UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride), (override));
    // Two results are returned through pointers, so a script that supplies the buffer but not
    // pStride still leaves half of the answer unset.
    MOCK_METHOD(HRESULT, GetStreamSource, (UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride), (override));
    MOCK_METHOD(HRESULT, SetIndices, (IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex), (override));
    MOCK_METHOD(HRESULT, GetIndices, (IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex), (override));
    MOCK_METHOD(HRESULT, CreatePixelShader, (CONST DWORD* pFunction, DWORD* pHandle), (override));
    MOCK_METHOD(HRESULT, SetPixelShader, (DWORD Handle), (override));
    MOCK_METHOD(HRESULT, GetPixelShader, (DWORD* pHandle), (override));
    MOCK_METHOD(HRESULT, DeletePixelShader, (DWORD Handle), (override));
    MOCK_METHOD(HRESULT, SetPixelShaderConstant, (DWORD Register, CONST void* pConstantData, DWORD ConstantCount), (override));
    MOCK_METHOD(HRESULT, GetPixelShaderConstant, (DWORD Register, void* pConstantData, DWORD ConstantCount), (override));
    MOCK_METHOD(HRESULT, GetPixelShaderFunction, (DWORD Handle, void* pData, DWORD* pSizeOfData), (override));
    MOCK_METHOD(HRESULT, DrawRectPatch, (UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo), (override));
    MOCK_METHOD(HRESULT, DrawTriPatch, (UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo), (override));
    MOCK_METHOD(HRESULT, DeletePatch, (UINT Handle), (override));
};

// The surface holds no pixels. It serves as an identity to pass through the device mock, and a
// test that needs memory behind it must provide that through LockRect.
class MockDirect3DSurface8 : public IDirect3DSurface8 {
public:
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID riid, void** ppvObj), (override));
    MOCK_METHOD(ULONG, AddRef, (), (override));
    MOCK_METHOD(ULONG, Release, (), (override));
    MOCK_METHOD(HRESULT, GetDevice, (IDirect3DDevice8** ppDevice), (override));
    MOCK_METHOD(HRESULT, SetPrivateData, (REFGUID refguid, CONST void* pData, DWORD SizeOfData, DWORD Flags), (override));
    MOCK_METHOD(HRESULT, GetPrivateData, (REFGUID refguid, void* pData, DWORD* pSizeOfData), (override));
    MOCK_METHOD(HRESULT, FreePrivateData, (REFGUID refguid), (override));
    MOCK_METHOD(HRESULT, GetContainer, (REFIID riid, void** ppContainer), (override));
    MOCK_METHOD(HRESULT, GetDesc, (D3DSURFACE_DESC* pDesc), (override));
    // By default the call succeeds without setting pBits or Pitch, so code that writes through the
    // lock needs an action that fills both. The buffer belongs to the test and must cover Pitch
    // times the number of rows touched.
    MOCK_METHOD(HRESULT, LockRect, (D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags), (override));
    // Independent of LockRect: an unlock without a lock also answers S_OK, so a missing or doubled
    // unlock shows only through call counts.
    MOCK_METHOD(HRESULT, UnlockRect, (), (override));
};
