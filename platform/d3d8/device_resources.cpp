// Creating resources, copying between surfaces and choosing render targets.
#include <cstring>

#include "buffers.h"
#include "device.h"
#include "device_type.h"
#include "formats.h"
#include "surface.h"
#include "texture.h"
#include "unsupported.h"

namespace d3d8 {
namespace {

bool ValidPool(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM || pool == D3DPOOL_SCRATCH;
}

// Usage bits outside these masks are refused. D3DUSAGE_DEPTHSTENCIL is let through for textures so
// that CreateTexture can report it as unsupported instead of as an invalid call.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC;
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;

}  // namespace

// Once the output pointer is known to be valid it is set to null, so every later failure leaves
// the caller with null and not a stale pointer. The other Create methods follow the same order.
HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture)
{
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (width == 0 || height == 0 || !ValidPool(pool) || (usage & ~kTextureUsages)) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) return Unsupported("depth-stencil textures");
    // Render targets exist only in the default pool, and dynamic textures may be in any pool but
    // the managed one.
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    D3DCAPS8 caps = {};
    GetDeviceCaps(&caps);
    // The size limit comes from the caps this device reports, so what an application is told and
    // what it can create stay in step.
    if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    // Every texture must be in a format the device type can sample; a render target must pass the
    // second test as well, so a format that can only be rendered to is refused.
    if (!m_type->CanSample(format)) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && !m_type->CanRenderTo(format)) return D3DERR_INVALIDCALL;
    Texture* created = Texture::Create(this, width, height, levels, usage, format, pool);
    // Create reports failure only as null, which is passed on as running out of memory: video
    // memory for the default pool, system memory for the others.
    if (!created) return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    *texture = created;
    return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DVolumeTexture8** texture)
{
    (void)width, (void)height, (void)depth, (void)levels, (void)usage, (void)format, (void)pool;
    // A null output pointer is tolerated because the call ends in the same unsupported result
    // either way.
    if (texture) *texture = nullptr;
    return Unsupported("IDirect3DDevice8::CreateVolumeTexture");
}

HRESULT Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture8** texture)
{
    (void)edgeLength, (void)levels, (void)usage, (void)format, (void)pool;
    if (texture) *texture = nullptr;
    return Unsupported("IDirect3DDevice8::CreateCubeTexture");
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // The scratch pool passes ValidPool because textures may use it, so buffers have to exclude it
    // separately.
    if (length == 0 || (usage & ~kBufferUsages) || !ValidPool(pool) || pool == D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    // An FVF of 0 leaves the layout open, and then any nonzero length will do. Otherwise the code
    // must describe a usable vertex and the buffer must hold at least one: position plus diffuse
    // colour takes 16 bytes, so a length of 12 is refused.
    if (fvf != 0) {
        const UINT size = FvfVertexSize(fvf);
        if (size == 0 || length < size) return D3DERR_INVALIDCALL;
    }
    VertexBuffer* created = VertexBuffer::Create(this, length, usage, fvf, pool);
    if (!created) return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    *buffer = created;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer)
{
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0 || (usage & ~kBufferUsages) || !ValidPool(pool) || pool == D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }
    // The format fixes the index size that DrawIndexedPrimitive uses to turn startIndex into a
    // byte offset.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    IndexBuffer* created = IndexBuffer::Create(this, length, usage, format, pool);
    if (!created) return pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    *buffer = created;
    return D3D_OK;
}

// The common end of the three methods that create surfaces outside a texture. The output is
// written only on success, so callers must have set it to null already.
static HRESULT CreateStandaloneSurface(Device* device, const SurfaceSpec& spec, IDirect3DSurface8** surface)
{
    Surface* created = Surface::Create(device, spec, nullptr, nullptr, false);
    if (!created) return spec.pool == D3DPOOL_DEFAULT ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
    // This is the reference handed to the caller. Textures and buffers are returned from their
    // Create without this step, so the two patterns must not be mixed.
    created->AddRef();
    *surface = created;
    return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   BOOL lockable, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !m_type->CanRenderTo(format)) return D3DERR_INVALIDCALL;
    // A multisampled target cannot be lockable, and its sample type must be supported for this
    // format in the current windowed or full-screen mode. Without multisampling neither test
    // applies.
    if (multiSample != D3DMULTISAMPLE_NONE &&
        (lockable || !m_type->SupportsMultiSample(format, m_presentation.Windowed, multiSample))) {
        return D3DERR_INVALIDCALL;
    }
    return CreateStandaloneSurface(this,
                                   {.width = width,
                                    .height = height,
                                    .format = format,
                                    .usage = D3DUSAGE_RENDERTARGET,
                                    .pool = D3DPOOL_DEFAULT,
                                    .multiSample = multiSample,
                                    .lockable = lockable != FALSE},
                                   surface);
}

// There is no lockable argument here; whether the surface can be locked follows from its depth
// format alone.
HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !m_type->CanDepthTest(format)) return D3DERR_INVALIDCALL;
    if (multiSample != D3DMULTISAMPLE_NONE &&
        !m_type->SupportsMultiSample(format, m_presentation.Windowed, multiSample)) {
        return D3DERR_INVALIDCALL;
    }
    return CreateStandaloneSurface(this,
                                   {.width = width,
                                    .height = height,
                                    .format = format,
                                    .usage = D3DUSAGE_DEPTHSTENCIL,
                                    .pool = D3DPOOL_DEFAULT,
                                    .multiSample = multiSample,
                                    .lockable = IsLockableDepthFormat(format)},
                                   surface);
}

// Makes a plain surface in system memory that can always be locked. It has no render target or
// depth usage, so SetRenderTarget will not accept it.
HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || !IsStorableColorFormat(format)) return D3DERR_INVALIDCALL;
    return CreateStandaloneSurface(
        this, {.width = width, .height = height, .format = format, .pool = D3DPOOL_SYSTEMMEM, .lockable = true},
        surface);
}

HRESULT Device::CopyRects(IDirect3DSurface8* source, CONST RECT* sourceRects, UINT rectCount,
                          IDirect3DSurface8* destination, CONST POINT* destPoints)
{
    Surface* src = AsSurface(source);
    Surface* dst = AsSurface(destination);
    // Pixels are copied as raw bytes without conversion, so the formats must be identical. Copying
    // within one surface is refused, which also keeps memcpy from getting overlapping rows of it.
    if (!src || !dst || src == dst || src->Format() != dst->Format()) return D3DERR_INVALIDCALL;
    if (src->OwnerDevice() != this || dst->OwnerDevice() != this || src->Locked() || dst->Locked()) {
        return D3DERR_INVALIDCALL;
    }
    // Only single-sampled colour sources pass. This also shuts out depth formats on both sides,
    // because the two formats are already known to be equal.
    if (src->Spec().multiSample != D3DMULTISAMPLE_NONE || !IsStorableColorFormat(src->Format())) return D3DERR_INVALIDCALL;
    const RECT whole = {0, 0, static_cast<LONG>(src->Width()), static_cast<LONG>(src->Height())};
    const POINT origin = {0, 0};
    // Without source rectangles the whole source is copied once and the caller's count is ignored,
    // so at most one destination point is read.
    if (!sourceRects) rectCount = 1;
    // Check every rectangle before copying any, so a bad one changes nothing.
    for (UINT pass = 0; pass < 2; ++pass) {
        for (UINT i = 0; i < rectCount; ++i) {
            const RECT& r = sourceRects ? sourceRects[i] : whole;
            // Without destination points a rectangle keeps its own position: one with its corner
            // at (8, 4) lands at (8, 4). The whole source goes to the origin unless a point is
            // given.
            const POINT& p = destPoints ? destPoints[i] : (sourceRects ? POINT{r.left, r.top} : origin);
            const LONG w = r.right - r.left, h = r.bottom - r.top;
            if (pass == 0) {
                // Nothing is clipped or stretched; a rectangle that is empty, inverted or reaches
                // outside either surface fails the call. The casts to size_t in the copy below
                // depend on the negative positions being refused here.
                if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > static_cast<LONG>(src->Width()) ||
                    r.bottom > static_cast<LONG>(src->Height()) || p.x < 0 || p.y < 0 ||
                    p.x + w > static_cast<LONG>(dst->Width()) || p.y + h > static_cast<LONG>(dst->Height())) {
                    return D3DERR_INVALIDCALL;
                }
                continue;
            }
            const UINT bpp = BytesPerPixel(src->Format());
            // Both surfaces are resolved before their bits are touched, because the copy reads and
            // writes the memory directly.
            ResolveSurface(src);
            ResolveSurface(dst);  // a hardware backend may hold newer pixels outside the rectangle
            for (LONG y = 0; y < h; ++y) {
                // Rows are copied one at a time since the two pitches may differ. With 4 bytes per
                // pixel and a pitch of 256, a corner at (8, 4) starts at 4 * 256 + 8 * 4 = byte
                // 1056.
                std::memcpy(dst->Bits() + static_cast<size_t>(p.y + y) * dst->Pitch() + static_cast<size_t>(p.x) * bpp,
                            src->Bits() + static_cast<size_t>(r.top + y) * src->Pitch() + static_cast<size_t>(r.left) * bpp,
                            static_cast<size_t>(w) * bpp);
            }
        }
    }
    dst->Touch();
    return D3D_OK;
}

// Copies whole levels from a system memory texture to a default pool one, never the other way. As
// in CopyRects, everything is checked before the first byte is written.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination)
{
    BaseTexture* src = AsBaseTexture(source);
    BaseTexture* dst = AsBaseTexture(destination);
    if (!src || !dst || src == dst || src->OwnerDevice() != this || dst->OwnerDevice() != this) {
        return D3DERR_INVALIDCALL;
    }
    if (src->Pool() != D3DPOOL_SYSTEMMEM || dst->Pool() != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (src->LevelCount() < dst->LevelCount()) return D3DERR_INVALIDCALL;
    // The source may have more levels; its top levels are skipped until the sizes line up.
    UINT offset = 0;
    while (offset < src->LevelCount() && src->Level(offset)->Width() > dst->Level(0)->Width()) ++offset;
    // Skipping levels may leave too few: a 256-wide source with 9 levels and a 64-wide destination
    // with 7 give an offset of 2, and 9 - 2 = 7 is just enough. This test keeps i + offset below
    // the source's level count in both loops.
    if (src->LevelCount() - offset < dst->LevelCount()) return D3DERR_INVALIDCALL;
    // The levels were lined up by width alone, so the height and the format still have to be
    // compared at each level.
    for (UINT i = 0; i < dst->LevelCount(); ++i) {
        Surface* s = src->Level(i + offset);
        Surface* d = dst->Level(i);
        if (s->Width() != d->Width() || s->Height() != d->Height() || s->Format() != d->Format()) {
            return D3DERR_INVALIDCALL;
        }
    }
    for (UINT i = 0; i < dst->LevelCount(); ++i) {
        Surface* s = src->Level(i + offset);
        Surface* d = dst->Level(i);
        ResolveSurface(s);
        ResolveSurface(d);  // a pending draw may sample the old pixels
        // One block copy is enough because matching size and format give both levels the same
        // layout; the length is taken from the destination.
        std::memcpy(d->Bits(), s->Bits(), d->ByteSize());
        d->Touch();
    }
    return D3D_OK;
}

HRESULT Device::GetFrontBuffer(IDirect3DSurface8* destination)
{
    (void)destination;
    return Unsupported("IDirect3DDevice8::GetFrontBuffer");
}

// The two null arguments mean different things: a null render target keeps the current one, while
// a null depth surface unbinds the depth buffer.
HRESULT Device::SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil)
{
    Surface* target = renderTarget ? AsSurface(renderTarget) : m_renderTarget;
    Surface* depth = AsSurface(depthStencil);
    // AsSurface can return null for a surface that was passed in, which is told apart here from a
    // depth argument that was null to begin with.
    if (!target || (renderTarget && !target) || (depthStencil && !depth)) return D3DERR_INVALIDCALL;
    if (target->OwnerDevice() != this || !(target->Spec().usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    if (depth) {
        if (depth->OwnerDevice() != this || !(depth->Spec().usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
        // The depth surface may be larger than the target but not smaller in either direction:
        // 800x600 works with a 640x480 target, 640x400 does not.
        if (depth->Width() < target->Width() || depth->Height() < target->Height()) return D3DERR_INVALIDCALL;
        if (depth->Spec().multiSample != target->Spec().multiSample) return D3DERR_INVALIDCALL;
    }
    // Binding waits until both surfaces have passed, so a refused call leaves the old pair in
    // place.
    BindSurface(m_renderTarget, target);
    BindSurface(m_depthStencil, depth);
    // The viewport goes back to the full target and the full depth range even when the target
    // stays the same, so a custom viewport must be set again after this call.
    m_state.viewport = {0, 0, target->Width(), target->Height(), 0.0f, 1.0f};
    return D3D_OK;
}

// The caller receives its own reference and must release it. With nothing bound the output is null
// and the result is D3DERR_NOTFOUND; GetDepthStencilSurface behaves the same way.
HRESULT Device::GetRenderTarget(IDirect3DSurface8** renderTarget)
{
    if (!renderTarget) return D3DERR_INVALIDCALL;
    *renderTarget = m_renderTarget;
    if (!m_renderTarget) return D3DERR_NOTFOUND;
    m_renderTarget->AddRef();
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** depthStencil)
{
    if (!depthStencil) return D3DERR_INVALIDCALL;
    *depthStencil = m_depthStencil;
    if (!m_depthStencil) return D3DERR_NOTFOUND;
    m_depthStencil->AddRef();
    return D3D_OK;
}

}  // namespace d3d8
