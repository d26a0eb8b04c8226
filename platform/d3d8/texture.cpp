/*
 * Builds a texture as a chain of surfaces, each half the size of the one before, and passes level
 * calls on to them after a range check. The texture owns its levels, and they forward their
 * reference counting to it, so the chain lives and dies as a unit. Create either returns a
 * complete chain holding one reference for the caller or frees what it had built.
 */
#include "texture.h"

#include <new>

#include "device.h"

namespace d3d8 {

// Halves each side, rounding down and stopping at 1, until both are 1: 256 x 64 gives 9 levels,
// and 5 x 3 gives 3 (5 x 3, 2 x 1, 1 x 1).
UINT FullChainLevels(UINT width, UINT height)
{
    UINT levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

BaseTexture* AsBaseTexture(IDirect3DBaseTexture8* texture)
{
    // Texture inherits the COM interface and BaseTexture as separate bases, so getting from one to
    // the other takes a runtime cast.
    return texture ? dynamic_cast<BaseTexture*>(texture) : nullptr;
}

Texture::Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : Resource(device, pool, false), m_usage(usage), m_format(format)
{
}

Texture::~Texture()
{
    // Deleted directly, because a level's Release would only lower this texture's own count.
    for (Surface* level : m_levels) delete level;
}

Texture* Texture::Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
{
    if (width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide) return nullptr;
    const UINT full = FullChainLevels(width, height);
    if (levels == 0 || levels > full) levels = full;

    Texture* texture = new (std::nothrow) Texture(device, usage, format, pool);
    if (!texture) return nullptr;
    // Counted from the start so that a failure below frees it through its own count.
    texture->AddRefExternal();
    const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
    // Default-pool textures can be locked only when dynamic, and render targets not at all.
    const bool lockable = (pool != D3DPOOL_DEFAULT || dynamic) && !(usage & D3DUSAGE_RENDERTARGET);
    for (UINT i = 0; i < levels; ++i) {
        const SurfaceSpec spec{
            .width = width, .height = height, .format = format, .usage = usage, .pool = pool, .lockable = lockable};
        Surface* level = Surface::Create(device, spec, texture, static_cast<IDirect3DTexture8*>(texture), false);
        if (!level) {
            // Drops the only reference, and the destructor then deletes the levels added so far.
            texture->ReleaseExternal();
            return nullptr;
        }
        texture->m_levels.push_back(level);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return texture;
}

// Levels of detail, like priorities, steer only the managed pool's eviction.
DWORD Texture::SetLOD(DWORD lod)
{
    if (Pool() != D3DPOOL_MANAGED) return 0;
    DWORD old = m_lod;
    // Clamped to the last level: with 4 levels, 9 becomes 3. Create makes at least one level, so
    // the subtraction cannot wrap.
    m_lod = lod < LevelCount() ? lod : LevelCount() - 1;
    return old;
}

DWORD Texture::GetLOD() { return Pool() == D3DPOOL_MANAGED ? m_lod : 0; }

DWORD Texture::GetLevelCount() { return LevelCount(); }

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    if (level >= LevelCount()) return D3DERR_INVALIDCALL;
    return m_levels[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface)
{
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= LevelCount()) return D3DERR_INVALIDCALL;
    // Lands on the texture's count, so the caller's Release of the level balances it there.
    m_levels[level]->AddRef();
    *surface = m_levels[level];
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags)
{
    if (level >= LevelCount()) return D3DERR_INVALIDCALL;
    // The lock flag belongs to the level, so different levels can be locked at once.
    return m_levels[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level)
{
    if (level >= LevelCount()) return D3DERR_INVALIDCALL;
    return m_levels[level]->UnlockRect();
}

// Records nothing and accepts any rectangle, null included.
HRESULT Texture::AddDirtyRect(CONST RECT* rect)
{
    (void)rect;
    return D3D_OK;
}

}  // namespace d3d8
