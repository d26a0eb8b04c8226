/*
 * Keeps an object's transform and its mesh, and draws that mesh in up to two passes. Update copies
 * the geometry's transform into the object, and both Render and UpdateDistance read it, so Update
 * comes first in a frame. The mesh is owned and released here; the geometry is only borrowed and
 * must stay valid while it is set.
 */
#include "SceneObject.h"

#include "Kalvor.h"

#include <cstring>

D3DXMATRIX* g_pSceneMatrix = NULL;

static D3DCOLORVALUE MakeColour(float r, float g, float b, float a)
{
    D3DCOLORVALUE c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

static D3DMATERIAL8 MakeMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient)
{
    D3DMATERIAL8 m;
    // Leaves specular, emissive and power at zero, so only the two given colours act.
    memset(&m, 0, sizeof(m));
    m.Diffuse = diffuse;
    m.Ambient = ambient;
    return m;
}

CSceneObject::CSceneObject()
    : m_bDrawSolid(1), m_bDrawWireframe(1), m_bRemovePending(0), m_pGeometry(NULL), m_pMesh(NULL),
      m_fDistanceSq(0.0f)
{
    D3DXMatrixIdentity(&m_matTransform);
    // The order of these two fixes the indices that Render uses, and Render does not check that
    // they exist.
    m_Materials.push_back(MakeMaterial(MakeColour(0.1f, 0.3f, 0.2f, 0.7f), MakeColour(0.1f, 0.3f, 0.2f, 0.7f)));
    m_Materials.push_back(MakeMaterial(MakeColour(0.0f, 0.7f, 0.3f, 0.0f), MakeColour(0.0f, 0.7f, 0.3f, 0.1f)));
}

CSceneObject::~CSceneObject()
{
    ReleaseMesh();
}

void CSceneObject::ReleaseMesh()
{
    // Clearing the pointer lets Shutdown, ReleaseDeviceResources and the destructor all call this
    // without releasing twice.
    if (m_pMesh) {
        m_pMesh->Release();
        m_pMesh = NULL;
    }
}

void CSceneObject::SetPosition(float x, float y, float z)
{
    // Direct3D multiplies row vectors, so the translation is the fourth row.
    m_matTransform._41 = x;
    m_matTransform._42 = y;
    m_matTransform._43 = z;
}

void CSceneObject::GetPosition(float* pX, float* pY, float* pZ)
{
    if (!pX || !pY || !pZ)
        return;
    *pX = m_matTransform._41;
    *pY = m_matTransform._42;
    *pZ = m_matTransform._43;
}

void CSceneObject::SetRotation(const float* pR)
{
    if (!pR)
        return;
    // The input is three rows of four floats for column vectors, with the fourth float of each row
    // ignored. Direct3D uses row vectors, so the matrix is transposed: a quarter turn about z has
    // pR[4] = 1 and pR[1] = -1, which become _12 and _21.
    D3DXMATRIX& m = m_matTransform;
    m._11 = pR[0];
    m._12 = pR[4];
    m._13 = pR[8];
    m._21 = pR[1];
    m._22 = pR[5];
    m._23 = pR[9];
    m._31 = pR[2];
    m._32 = pR[6];
    m._33 = pR[10];
    m._14 = m._24 = m._34 = 0.0f;
    m._44 = 1.0f;
    // This clears the position, so SetPosition must follow SetRotation. SetRotationQuaternion
    // keeps it.
    m._41 = m._42 = m._43 = 0.0f;
}

void CSceneObject::SetRotationQuaternion(const D3DXQUATERNION* pQuat)
{
    if (!pQuat)
        return;
    // The D3DX call overwrites the whole matrix, so the position is saved and put back.
    float x = m_matTransform._41, y = m_matTransform._42, z = m_matTransform._43;
    D3DXMatrixRotationQuaternion(&m_matTransform, pQuat);
    SetPosition(x, y, z);
}

void CSceneObject::SetGeometry(IGeometry* pGeometry)
{
    m_pGeometry = pGeometry;
}

HRESULT CSceneObject::CreateCylinder(IDirect3DDevice8* pDevice, float fRadius1, float fRadius2,
                                     float fLength, UINT nSlices, UINT nStacks)
{
    // The create call overwrites the mesh pointer, so the old mesh must go first or it would leak.
    // It is gone even when creation fails.
    ReleaseDeviceResources(pDevice);
    // Exactly -1 means "derive it": radius 2 with both others at -1 gives a second radius of 2 and
    // a length of 4. A second radius of 0 is kept and makes a cone.
    if (fRadius2 == -1.0f)
        fRadius2 = fRadius1;
    if (fLength == -1.0f)
        fLength = 2.0f * fRadius1;
    if (nSlices == 0)
        nSlices = 12;
    if (nStacks == 0)
        nStacks = 1;
    return D3DXCreateCylinder(pDevice, fRadius1, fRadius2, fLength, nSlices, nStacks, &m_pMesh, NULL);
}

HRESULT CSceneObject::CreateSphere(IDirect3DDevice8* pDevice, float fRadius, UINT nSlices, UINT nStacks)
{
    ReleaseDeviceResources(pDevice);
    // Slices and stacks pass through as given; zero has no default here, unlike for the cylinder.
    return D3DXCreateSphere(pDevice, fRadius, nSlices, nStacks, &m_pMesh, NULL);
}

HRESULT CSceneObject::CreatePolygon(IDirect3DDevice8* pDevice, float fLength, UINT nSides)
{
    ReleaseDeviceResources(pDevice);
    return D3DXCreatePolygon(pDevice, fLength, nSides, &m_pMesh, NULL);
}

HRESULT CSceneObject::CreateBox(IDirect3DDevice8* pDevice, float fWidth, float fHeight, float fDepth)
{
    ReleaseDeviceResources(pDevice);
    return D3DXCreateBox(pDevice, fWidth, fHeight, fDepth, &m_pMesh, NULL);
}

void CSceneObject::SetDrawFlags(const SceneObjectFlags* pFlags)
{
    if (!pFlags)
        return;
    m_bDrawSolid = pFlags->bDrawSolid;
    m_bDrawWireframe = pFlags->bDrawWireframe;
    m_bRemovePending = pFlags->bRemovePending;
}

HRESULT CSceneObject::CreateDeviceResources(IDirect3DDevice8*)
{
    return S_OK;
}

HRESULT CSceneObject::AttachDeviceResources(IDirect3DDevice8*)
{
    return S_OK;
}

HRESULT CSceneObject::DetachDeviceResources(IDirect3DDevice8*)
{
    // Detaching keeps the mesh; ReleaseDeviceResources drops it.
    return S_OK;
}

HRESULT CSceneObject::ReleaseDeviceResources(IDirect3DDevice8*)
{
    ReleaseMesh();
    return S_OK;
}

HRESULT CSceneObject::Render(IDirect3DDevice8* pDevice)
{
    if (!m_pMesh || !pDevice)
        return S_OK;

    // Drawing before the viewer set the scene matrix draws in world space, not through NULL.
    D3DXMATRIX matWorld = m_matTransform;
    // With row vectors the left matrix acts first: the object's own transform, then the scene's.
    if (g_pSceneMatrix)
        D3DXMatrixMultiply(&matWorld, &m_matTransform, g_pSceneMatrix);
    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    // The second pass covers the same surface and must pass the depth test.
    pDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);

    // The opaque wireframe goes first so that the blended solid pass mixes over it.
    if (m_bDrawWireframe) {
        pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        pDevice->SetMaterial(&m_Materials[SCENE_MATERIAL_WIREFRAME]);
        pDevice->SetTexture(0, NULL);
        m_pMesh->DrawSubset(0);
    }
    if (m_bDrawSolid) {
        // Only the destination factor is set here; the source factor is whatever the device
        // already holds.
        pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        pDevice->SetMaterial(&m_Materials[SCENE_MATERIAL_SOLID]);
        pDevice->SetTexture(0, NULL);
        m_pMesh->DrawSubset(0);
    }
    // The states stay as the last pass left them: with the solid pass off, the device remains in
    // wireframe mode. Later drawing must set its own.
    return S_OK;
}

HRESULT CSceneObject::Update(IDirect3DDevice8*)
{
    // Without a geometry the object keeps the transform set by hand.
    if (m_pGeometry)
        m_pGeometry->GetTransform(&m_matTransform, 0);
    return S_OK;
}

HRESULT CSceneObject::Shutdown(IDirect3DDevice8*)
{
    ReleaseMesh();
    return S_OK;
}

void CSceneObject::UpdateDistance(const float* pEye)
{
    if (!pEye)
        return;
    float dx = m_matTransform._41 - pEye[0];
    float dy = m_matTransform._42 - pEye[1];
    float dz = m_matTransform._43 - pEye[2];
    // Kept squared, which is enough for ordering by distance and saves a root: offsets 3, 4 and 0
    // give 25. The scene matrix is not applied, so the eye must be given in the object's own
    // coordinates.
    m_fDistanceSq = dx * dx + dy * dy + dz * dz;
}
