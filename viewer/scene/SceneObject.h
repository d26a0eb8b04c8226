// CSceneObject: the drawable counterpart of one dynamics geometry; one D3DX mesh drawn in a
// wireframe pass and an alpha-blended solid pass.
#pragma once

#include <windows.h>
#include <d3d8.h>
#include <d3dx8.h>

#include <vector>

class IGeometry;

// Three bytes in this order: solid, wireframe, remove-pending.
struct SceneObjectFlags {
    BYTE bDrawSolid;
    BYTE bDrawWireframe;
    BYTE bRemovePending;
};

// Every object's world transform is its own transform times this matrix (the camera's view
// of the frame). Must be set before the first Render.
extern D3DXMATRIX* g_pSceneMatrix;

// Material entries: one per pass.
#define SCENE_MATERIAL_SOLID 0
#define SCENE_MATERIAL_WIREFRAME 1

class CSceneObject {
public:
    CSceneObject();

    virtual void SetPosition(float x, float y, float z);
    virtual void GetPosition(float* pX, float* pY, float* pZ);
    // R: three rows of x, y, z, pad applied to column vectors. Clears the translation, so
    // set the rotation before the position.
    virtual void SetRotation(const float* pR);
    virtual void SetRotationQuaternion(const D3DXQUATERNION* pQuat);
    virtual void SetGeometry(IGeometry* pGeometry);
    // -1 for radius2 or length and 0 for slices or stacks pick the defaults.
    virtual HRESULT CreateCylinder(IDirect3DDevice8* pDevice, float fRadius1, float fRadius2,
                                   float fLength, UINT nSlices, UINT nStacks);
    virtual HRESULT CreateSphere(IDirect3DDevice8* pDevice, float fRadius, UINT nSlices, UINT nStacks);
    virtual HRESULT CreatePolygon(IDirect3DDevice8* pDevice, float fLength, UINT nSides);
    virtual HRESULT CreateBox(IDirect3DDevice8* pDevice, float fWidth, float fHeight, float fDepth);
    virtual void SetDrawFlags(const SceneObjectFlags* pFlags);
    virtual ~CSceneObject();
    virtual HRESULT CreateDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT AttachDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT DetachDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT ReleaseDeviceResources(IDirect3DDevice8* pDevice);
    virtual HRESULT Render(IDirect3DDevice8* pDevice);
    virtual HRESULT Update(IDirect3DDevice8* pDevice);
    virtual HRESULT Shutdown(IDirect3DDevice8* pDevice);

    // Squared distance from the translation to the eye: the list's draw-order key.
    void UpdateDistance(const float* pEye);

    BYTE m_bDrawSolid;
    BYTE m_bDrawWireframe;
    BYTE m_bRemovePending;
    IGeometry* m_pGeometry;
    ID3DXMesh* m_pMesh;
    D3DXMATRIX m_matTransform;
    std::vector<D3DMATERIAL8> m_Materials;
    float m_fDistanceSq;

private:
    CSceneObject(const CSceneObject&) = delete;
    CSceneObject& operator=(const CSceneObject&) = delete;

    void ReleaseMesh();
};
