// 2D textures: a chain of level surfaces that share the texture's reference count.
#pragma once

#include <d3d8.h>

#include <vector>

#include "child_object.h"
#include "resource.h"
#include "surface.h"

namespace d3d8 {

// What the device binds to a stage, whatever the texture kind.
class BaseTexture : public ChildObject {
public:
    using ChildObject::ChildObject;
    virtual UINT LevelCount() const = 0;
    virtual Surface* Level(UINT level) = 0;
    virtual IDirect3DBaseTexture8* Interface() = 0;
};

class Texture final : public Resource<IDirect3DTexture8, D3DRTYPE_TEXTURE, BaseTexture, IID_IDirect3DBaseTexture8,
                                      IID_IDirect3DTexture8> {
public:
    // Null when a level cannot be allocated. levels 0 means the whole chain down to 1 x 1.
    static Texture* Create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool);
    ~Texture() override;

    // IDirect3DBaseTexture8
    STDMETHOD_(DWORD, SetLOD)(DWORD lod) override;
    STDMETHOD_(DWORD, GetLOD)() override;
    STDMETHOD_(DWORD, GetLevelCount)() override;
    // IDirect3DTexture8
    STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC* desc) override;
    STDMETHOD(GetSurfaceLevel)(UINT level, IDirect3DSurface8** surface) override;
    STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* locked, CONST RECT* rect, DWORD flags) override;
    STDMETHOD(UnlockRect)(UINT level) override;
    STDMETHOD(AddDirtyRect)(CONST RECT* rect) override;

    UINT LevelCount() const override { return static_cast<UINT>(m_levels.size()); }
    Surface* Level(UINT level) override { return level < m_levels.size() ? m_levels[level] : nullptr; }
    IDirect3DBaseTexture8* Interface() override { return this; }
    DWORD Usage() const { return m_usage; }
    D3DFORMAT Format() const { return m_format; }

private:
    Texture(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    std::vector<Surface*> m_levels;
    DWORD m_usage;
    D3DFORMAT m_format;
    DWORD m_lod = 0;
};

// Number of levels of a full chain for this size.
UINT FullChainLevels(UINT width, UINT height);

BaseTexture* AsBaseTexture(IDirect3DBaseTexture8* texture);

}  // namespace d3d8
