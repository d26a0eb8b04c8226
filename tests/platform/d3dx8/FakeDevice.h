// A device double for the mesh tests: in-memory vertex and index buffers and a record
// of the calls a mesh makes to draw itself. Every other device call fails.
#pragma once

#include <d3dx8.h>

#include "FakeResource.h"

#include <string>
#include <vector>

namespace fake {

// Buffers alive across all fake devices, to catch leaks and double releases.
inline int g_liveBuffers = 0;

// One implementation serves vertex and index buffers; the aliases below pick the interface, the
// description struct and the resource type. Contents live in a byte vector, and the object counts
// its own references and deletes itself when they run out.
template <typename Interface, typename Desc, D3DRESOURCETYPE kType>
class Buffer : public ResourceStubs<Interface, kType> {
public:
    // The bytes start as 0xCD and not zero, so code that counts on a cleared buffer reads 0xCD
    // instead. The description's Size sets the length of the storage. The device pointer is stored
    // without a reference, so the device has to outlive its buffers.
    Buffer(IDirect3DDevice8* device, const Desc& desc) : m_device(device), m_desc(desc), m_bytes(desc.Size, 0xCD)
    {
        // Paired with the decrement in Release; a test that frees all it created finds the counter
        // back at its earlier value.
        ++g_liveBuffers;
    }

    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is copied to a local because m_refs no longer exists after delete this, yet
        // the caller still gets the result.
        ULONG left = --m_refs;
        if (left == 0) {
            --g_liveBuffers;
            delete this;
        }
        return left;
    }

    STDMETHOD(GetDevice)(IDirect3DDevice8** ppDevice) override
    {
        // By COM convention the caller owns the returned reference. A caller that forgets to
        // release it shows up in Device::Refs.
        m_device->AddRef();
        *ppDevice = m_device;
        return S_OK;
    }

    // Fails for a null out pointer, an offset past the end or a buffer that is already locked.
    // With 64 bytes of storage, offset 64 is accepted and gives a pointer just past the last byte,
    // while 65 is refused. The size plays no part, and the flags are ignored.
    STDMETHOD(Lock)(UINT offset, UINT size, BYTE** ppbData, DWORD) override
    {
        if (!ppbData || offset > m_bytes.size() || m_locked)
            return D3DERR_INVALIDCALL;
        // One lock at a time: a mesh that forgets to unlock gets an error at its next Lock, and
        // Locked stays true for the test to see.
        m_locked = true;
        *ppbData = m_bytes.data() + offset;
        (void)size;
        return S_OK;
    }
    STDMETHOD(Unlock)() override
    {
        // An unlock without a matching lock is an error, so unbalanced pairs are noticed in both
        // directions.
        if (!m_locked)
            return D3DERR_INVALIDCALL;
        m_locked = false;
        return S_OK;
    }
    // Returns the description exactly as the device built it in its create call, so usage, pool
    // and format can be compared with what the mesh asked for.
    STDMETHOD(GetDesc)(Desc* pDesc) override
    {
        *pDesc = m_desc;
        return S_OK;
    }

    ULONG Refs() const { return m_refs; }
    bool Locked() const { return m_locked; }
    // Direct access for tests, without a lock and without changing the locked flag. Resizing the
    // vector would invalidate a pointer handed out by Lock.
    std::vector<BYTE>& Bytes() { return m_bytes; }

private:
    // Private, so outside code can neither delete a buffer nor put one on the stack; the last
    // Release is the way it ends.
    virtual ~Buffer() = default;

    // The first reference belongs to whoever called the create method.
    ULONG m_refs = 1;
    IDirect3DDevice8* m_device;
    Desc m_desc;
    std::vector<BYTE> m_bytes;
    bool m_locked = false;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER>;

// One recorded indexed draw. The fields are in the order of DrawIndexedPrimitive's parameters,
// which the brace initialiser there relies on.
struct DrawCall {
    D3DPRIMITIVETYPE type;
    UINT minIndex, numVertices, startIndex, primCount;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class Device : public IDirect3DDevice8 {
public:
    // Set to make the next buffer creation of that kind fail.
    HRESULT failVertexBuffer = S_OK;
    // A failure code stays in force for later creations too, until it is set back to S_OK. The
    // create method returns this very code, so a test can check that the mesh passes it on
    // unchanged.
    HRESULT failIndexBuffer = S_OK;

    // The lists add no reference, so an entry dangles once its buffer's last reference is
    // released. Look inside a buffer only while something still holds it.
    std::vector<VertexBuffer*> vertexBuffers;  // every buffer handed out (not owned)
    std::vector<IndexBuffer*> indexBuffers;
    // Holds the four implemented binding and drawing calls. Buffer creation and the unsupported
    // methods add nothing here.
    std::vector<std::string> calls;            // names of the draw-path calls, in order
    std::vector<DrawCall> draws;
    // The latest binding of stream 0. No reference is taken for it or for the index buffer, so
    // binding leaves a buffer's Refs unchanged.
    IDirect3DVertexBuffer8* stream0 = nullptr;
    UINT stride0 = 0;
    IDirect3DIndexBuffer8* indices = nullptr;
    // In Direct3D 8 this is either a shader handle or a fixed-function vertex format code; the
    // value is stored without being interpreted.
    DWORD vertexShader = 0;

    // One means that just the initial reference is left, so a mesh that took references and gave
    // them all back returns the count to one.
    ULONG Refs() const { return m_refs; }

    STDMETHOD(QueryInterface)(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        // Refuses each interface asked for, IUnknown included, after clearing the out pointer as
        // COM requires.
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
    // Lives on the test's stack: the count is only checked, never acted on.
    STDMETHOD_(ULONG, Release)() override { return --m_refs; }

    STDMETHOD(CreateVertexBuffer)(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                  IDirect3DVertexBuffer8** ppVertexBuffer) override
    {
        // Checked before anything is allocated: on failure the out pointer, the list and the live
        // count stay as they were.
        if (FAILED(failVertexBuffer))
            return failVertexBuffer;
        // The values follow the struct's field order, not the parameter order: Pool and Length
        // come before FVF here, while the call passes Length first and Pool last.
        D3DVERTEXBUFFER_DESC desc{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage, Pool, Length, FVF};
        auto* vb = new VertexBuffer(this, desc);
        // The new buffer has a count of one, and that reference goes to the caller through the out
        // pointer.
        vertexBuffers.push_back(vb);
        *ppVertexBuffer = vb;
        return S_OK;
    }
    STDMETHOD(CreateIndexBuffer)(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                 IDirect3DIndexBuffer8** ppIndexBuffer) override
    {
        if (FAILED(failIndexBuffer))
            return failIndexBuffer;
        // An index description starts with the caller's format, where a vertex buffer has the
        // fixed D3DFMT_VERTEXDATA. The format is not checked; tests can read it back through
        // GetDesc.
        D3DINDEXBUFFER_DESC desc{Format, D3DRTYPE_INDEXBUFFER, Usage, Pool, Length};
        auto* ib = new IndexBuffer(this, desc);
        indexBuffers.push_back(ib);
        *ppIndexBuffer = ib;
        return S_OK;
    }
    STDMETHOD(SetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override
    {
        calls.push_back("SetStreamSource");
        // A call for another stream is logged and succeeds, but leaves the stored binding alone.
        if (StreamNumber == 0) {
            stream0 = pStreamData;
            stride0 = Stride;
        }
        return S_OK;
    }
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override
    {
        calls.push_back("SetIndices");
        indices = pIndexData;
        // A base vertex index other than zero is reported as an error, though the call has by then
        // been logged and the buffer stored. A mesh that works with this device has to put its
        // offsets into the index data or the draw arguments.
        return BaseVertexIndex == 0 ? S_OK : D3DERR_INVALIDCALL;
    }
    STDMETHOD(SetVertexShader)(DWORD Handle) override
    {
        calls.push_back("SetVertexShader");
        vertexShader = Handle;
        return S_OK;
    }
    STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT minIndex, UINT NumVertices,
                                    UINT startIndex, UINT primCount) override
    {
        // Draws nothing and checks nothing against the bound buffers; the arguments are kept for
        // the test to compare. The entry in calls gives the order relative to the binding calls,
        // the one in draws gives the numbers.
        calls.push_back("DrawIndexedPrimitive");
        draws.push_back({PrimitiveType, minIndex, NumVertices, startIndex, primCount});
        return S_OK;
    }

    // From here on the methods that return an HRESULT fail with E_NOTIMPL and leave their out
    // parameters unwritten, so callers must check the result before using them.
    STDMETHOD(TestCooperativeLevel)() override { return Unsupported("TestCooperativeLevel"); }
    // The return type has no room for an error code, so it reports no memory at all.
    STDMETHOD_(UINT, GetAvailableTextureMem)() override { return 0; }
    STDMETHOD(ResourceManagerDiscardBytes)(DWORD Bytes) override { return Unsupported("ResourceManagerDiscardBytes"); }
    STDMETHOD(GetDirect3D)(IDirect3D8** ppD3D8) override { return Unsupported("GetDirect3D"); }
    STDMETHOD(GetDeviceCaps)(D3DCAPS8* pCaps) override { return Unsupported("GetDeviceCaps"); }
    STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* pMode) override { return Unsupported("GetDisplayMode"); }
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS* pParameters) override { return Unsupported("GetCreationParameters"); }
    STDMETHOD(SetCursorProperties)(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface8* pCursorBitmap) override { return Unsupported("SetCursorProperties"); }
    // Void methods have no way to report failure and simply do nothing.
    STDMETHOD_(void, SetCursorPosition)(int X, int Y, DWORD Flags) override {}
    STDMETHOD_(BOOL, ShowCursor)(BOOL bShow) override { return FALSE; }
    STDMETHOD(CreateAdditionalSwapChain)(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain8** pSwapChain) override { return Unsupported("CreateAdditionalSwapChain"); }
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS* pPresentationParameters) override { return Unsupported("Reset"); }
    STDMETHOD(Present)(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override { return Unsupported("Present"); }
    STDMETHOD(GetBackBuffer)(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override { return Unsupported("GetBackBuffer"); }
    STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* pRasterStatus) override { return Unsupported("GetRasterStatus"); }
    STDMETHOD_(void, SetGammaRamp)(DWORD Flags, CONST D3DGAMMARAMP* pRamp) override {}
    // The caller's ramp stays as it was, with no sign that it was not filled in.
    STDMETHOD_(void, GetGammaRamp)(D3DGAMMARAMP* pRamp) override {}
    STDMETHOD(CreateTexture)(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture) override { return Unsupported("CreateTexture"); }
    STDMETHOD(CreateVolumeTexture)(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture8** ppVolumeTexture) override { return Unsupported("CreateVolumeTexture"); }
    STDMETHOD(CreateCubeTexture)(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture8** ppCubeTexture) override { return Unsupported("CreateCubeTexture"); }
    STDMETHOD(CreateRenderTarget)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, BOOL Lockable, IDirect3DSurface8** ppSurface) override { return Unsupported("CreateRenderTarget"); }
    STDMETHOD(CreateDepthStencilSurface)(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, IDirect3DSurface8** ppSurface) override { return Unsupported("CreateDepthStencilSurface"); }
    STDMETHOD(CreateImageSurface)(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override { return Unsupported("CreateImageSurface"); }
    STDMETHOD(CopyRects)(IDirect3DSurface8* pSourceSurface, CONST RECT* pSourceRectsArray, UINT cRects, IDirect3DSurface8* pDestinationSurface, CONST POINT* pDestPointsArray) override { return Unsupported("CopyRects"); }
    STDMETHOD(UpdateTexture)(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override { return Unsupported("UpdateTexture"); }
    STDMETHOD(GetFrontBuffer)(IDirect3DSurface8* pDestSurface) override { return Unsupported("GetFrontBuffer"); }
    STDMETHOD(SetRenderTarget)(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override { return Unsupported("SetRenderTarget"); }
    STDMETHOD(GetRenderTarget)(IDirect3DSurface8** ppRenderTarget) override { return Unsupported("GetRenderTarget"); }
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface8** ppZStencilSurface) override { return Unsupported("GetDepthStencilSurface"); }
    STDMETHOD(BeginScene)() override { return Unsupported("BeginScene"); }
    STDMETHOD(EndScene)() override { return Unsupported("EndScene"); }
    STDMETHOD(Clear)(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override { return Unsupported("Clear"); }
    STDMETHOD(SetTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return Unsupported("SetTransform"); }
    STDMETHOD(GetTransform)(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override { return Unsupported("GetTransform"); }
    STDMETHOD(MultiplyTransform)(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override { return Unsupported("MultiplyTransform"); }
    STDMETHOD(SetViewport)(CONST D3DVIEWPORT8* pViewport) override { return Unsupported("SetViewport"); }
    STDMETHOD(GetViewport)(D3DVIEWPORT8* pViewport) override { return Unsupported("GetViewport"); }
    STDMETHOD(SetMaterial)(CONST D3DMATERIAL8* pMaterial) override { return Unsupported("SetMaterial"); }
    STDMETHOD(GetMaterial)(D3DMATERIAL8* pMaterial) override { return Unsupported("GetMaterial"); }
    STDMETHOD(SetLight)(DWORD Index, CONST D3DLIGHT8* pLight) override { return Unsupported("SetLight"); }
    STDMETHOD(GetLight)(DWORD Index, D3DLIGHT8* pLight) override { return Unsupported("GetLight"); }
    STDMETHOD(LightEnable)(DWORD Index, BOOL Enable) override { return Unsupported("LightEnable"); }
    STDMETHOD(GetLightEnable)(DWORD Index, BOOL* pEnable) override { return Unsupported("GetLightEnable"); }
    STDMETHOD(SetClipPlane)(DWORD Index, CONST float* pPlane) override { return Unsupported("SetClipPlane"); }
    STDMETHOD(GetClipPlane)(DWORD Index, float* pPlane) override { return Unsupported("GetClipPlane"); }
    // Render states cannot be set on this device, so a mesh that treats such a failure as fatal
    // will not get as far as its draw call.
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE State, DWORD Value) override { return Unsupported("SetRenderState"); }
    STDMETHOD(GetRenderState)(D3DRENDERSTATETYPE State, DWORD* pValue) override { return Unsupported("GetRenderState"); }
    STDMETHOD(BeginStateBlock)() override { return Unsupported("BeginStateBlock"); }
    STDMETHOD(EndStateBlock)(DWORD* pToken) override { return Unsupported("EndStateBlock"); }
    STDMETHOD(ApplyStateBlock)(DWORD Token) override { return Unsupported("ApplyStateBlock"); }
    STDMETHOD(CaptureStateBlock)(DWORD Token) override { return Unsupported("CaptureStateBlock"); }
    STDMETHOD(DeleteStateBlock)(DWORD Token) override { return Unsupported("DeleteStateBlock"); }
    STDMETHOD(CreateStateBlock)(D3DSTATEBLOCKTYPE Type, DWORD* pToken) override { return Unsupported("CreateStateBlock"); }
    STDMETHOD(SetClipStatus)(CONST D3DCLIPSTATUS8* pClipStatus) override { return Unsupported("SetClipStatus"); }
    STDMETHOD(GetClipStatus)(D3DCLIPSTATUS8* pClipStatus) override { return Unsupported("GetClipStatus"); }
    STDMETHOD(GetTexture)(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override { return Unsupported("GetTexture"); }
    // Textures, like materials, are outside the supported draw path; code under test has to leave
    // them to its own caller.
    STDMETHOD(SetTexture)(DWORD Stage, IDirect3DBaseTexture8* pTexture) override { return Unsupported("SetTexture"); }
    STDMETHOD(GetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override { return Unsupported("GetTextureStageState"); }
    STDMETHOD(SetTextureStageState)(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override { return Unsupported("SetTextureStageState"); }
    STDMETHOD(ValidateDevice)(DWORD* pNumPasses) override { return Unsupported("ValidateDevice"); }
    STDMETHOD(GetInfo)(DWORD DevInfoID, void* pDevInfoStruct, DWORD DevInfoStructSize) override { return Unsupported("GetInfo"); }
    STDMETHOD(SetPaletteEntries)(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override { return Unsupported("SetPaletteEntries"); }
    STDMETHOD(GetPaletteEntries)(UINT PaletteNumber, PALETTEENTRY* pEntries) override { return Unsupported("GetPaletteEntries"); }
    STDMETHOD(SetCurrentTexturePalette)(UINT PaletteNumber) override { return Unsupported("SetCurrentTexturePalette"); }
    STDMETHOD(GetCurrentTexturePalette)(UINT* PaletteNumber) override { return Unsupported("GetCurrentTexturePalette"); }
    // The non-indexed and user-pointer draws fail, so geometry reaches the draws list through
    // DrawIndexedPrimitive alone.
    STDMETHOD(DrawPrimitive)(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override { return Unsupported("DrawPrimitive"); }
    STDMETHOD(DrawPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return Unsupported("DrawPrimitiveUP"); }
    STDMETHOD(DrawIndexedPrimitiveUP)(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override { return Unsupported("DrawIndexedPrimitiveUP"); }
    STDMETHOD(ProcessVertices)(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer8* pDestBuffer, DWORD Flags) override { return Unsupported("ProcessVertices"); }
    STDMETHOD(CreateVertexShader)(CONST DWORD* pDeclaration, CONST DWORD* pFunction, DWORD* pHandle, DWORD Usage) override { return Unsupported("CreateVertexShader"); }
    STDMETHOD(GetVertexShader)(DWORD* pHandle) override { return Unsupported("GetVertexShader"); }
    STDMETHOD(DeleteVertexShader)(DWORD Handle) override { return Unsupported("DeleteVertexShader"); }
    STDMETHOD(SetVertexShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return Unsupported("SetVertexShaderConstant"); }
    STDMETHOD(GetVertexShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return Unsupported("GetVertexShaderConstant"); }
    STDMETHOD(GetVertexShaderDeclaration)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return Unsupported("GetVertexShaderDeclaration"); }
    STDMETHOD(GetVertexShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return Unsupported("GetVertexShaderFunction"); }
    // The bindings cannot be read back through the interface; tests use the stream0, stride0 and
    // indices fields instead.
    STDMETHOD(GetStreamSource)(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override { return Unsupported("GetStreamSource"); }
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override { return Unsupported("GetIndices"); }
    STDMETHOD(CreatePixelShader)(CONST DWORD* pFunction, DWORD* pHandle) override { return Unsupported("CreatePixelShader"); }
    STDMETHOD(SetPixelShader)(DWORD Handle) override { return Unsupported("SetPixelShader"); }
    STDMETHOD(GetPixelShader)(DWORD* pHandle) override { return Unsupported("GetPixelShader"); }
    STDMETHOD(DeletePixelShader)(DWORD Handle) override { return Unsupported("DeletePixelShader"); }
    STDMETHOD(SetPixelShaderConstant)(DWORD Register, CONST void* pConstantData, DWORD ConstantCount) override { return Unsupported("SetPixelShaderConstant"); }
    STDMETHOD(GetPixelShaderConstant)(DWORD Register, void* pConstantData, DWORD ConstantCount) override { return Unsupported("GetPixelShaderConstant"); }
    STDMETHOD(GetPixelShaderFunction)(DWORD Handle, void* pData, DWORD* pSizeOfData) override { return Unsupported("GetPixelShaderFunction"); }
    STDMETHOD(DrawRectPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override { return Unsupported("DrawRectPatch"); }
    STDMETHOD(DrawTriPatch)(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override { return Unsupported("DrawTriPatch"); }
    STDMETHOD(DeletePatch)(UINT Handle) override { return Unsupported("DeletePatch"); }

private:
    // Single exit for the unsupported methods. The name documents the call site and is otherwise
    // dropped, so one breakpoint here catches each of them.
    HRESULT Unsupported(const char*) { return E_NOTIMPL; }

    // Starts at one for the test that declares the device. Dropping to zero destroys nothing,
    // since Release only counts.
    ULONG m_refs = 1;
};

#pragma GCC diagnostic pop

}  // namespace fake
