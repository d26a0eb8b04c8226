// CSceneObjectList: owns the scene objects, passes the device hooks and the frame update on
// to them, and draws them far to near from the eye.
#pragma once

#include "PointerArray.h"
#include "SceneObject.h"

#include <vector>

// A position in m_Objects: the address of an entry, or NULL for none.
typedef CSceneObject** SceneObjectPosition;

// The array (base) is the drawing order, re-sorted every frame; m_Objects keeps insertion
// order for the broadcasts and the removal sweep. Both always hold the same objects.
class CSceneObjectList : public CPointerArray<CSceneObject> {
public:
    CSceneObjectList();
    virtual ~CSceneObjectList();
    virtual HRESULT CreateDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT AttachDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT DetachDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT ReleaseDeviceResources(IDirect3DDevice8* pDevice);
    // Draws far to near, then deletes the objects flagged remove-pending. Without an eye:
    // insertion order and no deletion.
    virtual HRESULT Render(IDirect3DDevice8* pDevice);
    virtual HRESULT Update(IDirect3DDevice8* pDevice);
    virtual HRESULT Shutdown(IDirect3DDevice8* pDevice);

    // The list takes ownership; NULL is ignored.
    void Add(CSceneObject* pObject);
    // Deletes the object; the position that now holds the next object, or NULL when the
    // object is not in the list.
    SceneObjectPosition Remove(CSceneObject* pObject);
    SceneObjectPosition RemoveAt(SceneObjectPosition position);
    // Teardown only: afterwards the list may only be destroyed.
    void DeleteAll();

    std::vector<CSceneObject*> m_Objects;
    const float* m_pEyePosition;
};
