// The IUnknown and IDirect3DResource8 answers that every device resource gives alike.
#pragma once

#include <d3d8.h>

#include "child_object.h"

namespace d3d8 {

// Interface: the COM interface the resource serves. Base: ChildObject or a class built on it.
// kIids: the interface ids QueryInterface answers besides IUnknown and IDirect3DResource8.
template <class Interface, D3DRESOURCETYPE kType, class Base, const IID&... kIids>
class Resource : public Interface, public Base {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDirect3DResource8 || ((riid == kIids) || ...)) {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return this->AddRefExternal(); }
    STDMETHOD_(ULONG, Release)() override { return this->ReleaseExternal(); }

    STDMETHOD(GetDevice)(IDirect3DDevice8** device) override { return this->GetDeviceRef(device); }
    STDMETHOD(SetPrivateData)(REFGUID guid, CONST void* data, DWORD size, DWORD flags) override
    {
        return ChildObject::SetPrivateData(guid, data, size, flags);
    }
    STDMETHOD(GetPrivateData)(REFGUID guid, void* data, DWORD* size) override
    {
        return ChildObject::GetPrivateData(guid, data, size);
    }
    STDMETHOD(FreePrivateData)(REFGUID guid) override { return ChildObject::FreePrivateData(guid); }

    // Priorities steer only the managed pool's eviction.
    STDMETHOD_(DWORD, SetPriority)(DWORD priority) override
    {
        if (this->Pool() != D3DPOOL_MANAGED) return 0;
        const DWORD old = m_priority;
        m_priority = priority;
        return old;
    }
    STDMETHOD_(DWORD, GetPriority)() override { return this->Pool() == D3DPOOL_MANAGED ? m_priority : 0; }
    STDMETHOD_(void, PreLoad)() override {}
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return kType; }

protected:
    using Base::Base;

private:
    DWORD m_priority = 0;
};

}  // namespace d3d8
