// What a Direct3D double answers to the calls its test does not look at: no other
// interfaces, no private data, no eviction priorities. Counting, the device and the
// memory stay with each double, since that is what its test checks.
#pragma once

#include <d3d8.h>

namespace fake {

// Any object interface: surfaces, textures, buffers.
template <class Interface>
class ObjectStubs : public Interface {
public:
    STDMETHOD(QueryInterface)(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD(SetPrivateData)(REFGUID, CONST void*, DWORD, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetPrivateData)(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(FreePrivateData)(REFGUID) override { return E_NOTIMPL; }
};

// Resources (textures, buffers) besides: priorities, preloading and their type.
template <class Interface, D3DRESOURCETYPE kType>
class ResourceStubs : public ObjectStubs<Interface> {
public:
    STDMETHOD_(DWORD, SetPriority)(DWORD) override { return 0; }
    STDMETHOD_(DWORD, GetPriority)() override { return 0; }
    STDMETHOD_(void, PreLoad)() override {}
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return kType; }
};

}  // namespace fake
