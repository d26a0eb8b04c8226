/*
 * Ties the dynamics universe to the shell's device life cycle. The constructor fetches the
 * universe; CreateDeviceResources later empties the object list and refills it with the terrain
 * and an object for each box or sphere geometry it can make one for. AttachDeviceResources sets
 * projection, light and render states, and the detach, release and shutdown methods let go of what
 * was made. The list holds the scene objects, while m_pTerrain merely points at one of them for
 * BuildTerrainMesh. Geometries and scene objects refer to each other, and RemoveSceneObject takes
 * the object away when its geometry goes.
 */
#include "PhysicsViewerApp.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "CameraDialogBridge.h"

IUniverse* g_pUniverse = NULL;

namespace {

const char* const kHeightmapFile = "Data\\Terrain\\Heightmap.tga";

// The directory of the executable, ending with its separator; empty when the module name
// or its full path cannot be had.
void FindModuleDirectory(CTextString& strDir)
{
    char szModule[260];
    DWORD nLength = GetModuleFileNameA(g_hInstance, szModule, sizeof(szModule));
    // GetModuleFileNameA returns the buffer size when it had to cut the name, so a length of 260
    // counts as failure and a shortened path is never used.
    if (nLength == 0 || nLength >= sizeof(szModule)) {
        strDir.Assign("");
        return;
    }
    char szFull[260];
    char* pFilePart = NULL;
    DWORD nFull = GetFullPathNameA(szModule, sizeof(szFull), szFull, &pFilePart);
    // GetFullPathNameA returns the size it would need when the buffer is too small. The file part
    // is null when the path ends in a separator, and the loop below needs it as its stopping
    // point.
    if (nFull == 0 || nFull >= sizeof(szFull) || pFilePart == NULL) {
        strDir.Assign("");
        return;
    }
    const int nFullLength = (int)strlen(szFull);
    int i = 0;
    while (i < nFullLength && szFull + i != pFilePart)
        ++i;
    strDir.Assign(szFull, i);
}

}  // namespace

CPhysicsViewerApp::CPhysicsViewerApp() : m_pFont(NULL), m_pTerrain(NULL)
{
    D3DXMatrixIdentity(&m_matDeviceView);
    D3DXMatrixIdentity(&m_matScene);

    m_caption = "DX Shell Common porpose App";
    m_wantDepthBuffer = 1;
    m_initialWidth = 800;
    m_initialHeight = 600;

    // The app owns the font. It may be null after a failed allocation, so the uses below test it
    // first.
    m_pFont = new (std::nothrow) CShellFont("Arial", 10, FontBold);

    g_pUniverse = GetKalvorUniverse();
    if (g_pUniverse) {
        IDebugChannel* pChannel = g_pUniverse->GetDebugChannel();
        pChannel->Reset();
        pChannel->SetSink(&m_overlay);
    }

    m_objects.m_pEyePosition = m_camera.m_vEye;
}

CPhysicsViewerApp::~CPhysicsViewerApp()
{
    m_objects.DeleteAll();
    // The terrain was a member of the list just emptied, so this pointer must not outlive it.
    m_pTerrain = NULL;
    // ShutdownScene deletes the font; when the shell never got that far it is still here.
    if (m_pFont) {
        if (m_overlay.m_pFont == m_pFont)
            m_overlay.m_pFont = NULL;
        delete m_pFont;
        m_pFont = NULL;
    }
}

HRESULT CPhysicsViewerApp::ValidateDeviceCaps(const D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT)
{
    // Without hardware or mixed vertex processing the Direct3D runtime does the vertex work in
    // software, so the device's own vertex abilities do not matter and caps may even be null.
    if (!(behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)))
        return S_OK;
    if (caps == NULL)
        return E_FAIL;
    if (caps->VertexShaderVersion < D3DVS_VERSION(1, 0))
        return E_FAIL;
    // The scene is lit by a point light, which hardware vertex processing can handle only with
    // this capability.
    if (!(caps->VertexProcessingCaps & D3DVTXPCAPS_POSITIONALLIGHTS))
        return E_FAIL;
    return S_OK;
}

// This view holds until the first update with a universe, when PlaceFollowCamera sets its own.
HRESULT CPhysicsViewerApp::InitScene()
{
    const D3DXVECTOR3 vEye(10.0f, 25.0f, 0.0f);
    const D3DXVECTOR3 vAt(0.0f, 10.0f, 10.0f);
    const D3DXVECTOR3 vUp(0.0f, 1.0f, 0.0f);
    m_camera.SetLookAt(&vEye, &vAt, &vUp);
    OpenCameraDialog(m_mainWindow);
    m_keyboard.AddListener(this);
    return S_OK;
}

// The loop ends only because Remove takes the object out of m_Objects; a Remove that left it there
// would spin forever.
void CPhysicsViewerApp::RemoveEarlierSceneObjects()
{
    // After a device change the earlier objects hold no mesh (or, the terrain, one rebuilt
    // from the same file); keeping them would draw the ground twice and update objects
    // whose geometries now name their successors.
    while (!m_objects.m_Objects.empty())
        m_objects.Remove(m_objects.m_Objects.back());
    m_pTerrain = NULL;
}

// Boxes and spheres get a scene object; a geometry of another type leaves pObject null and is
// skipped, as is one whose allocation fails.
void CPhysicsViewerApp::CreateGeometryObjects()
{
    if (!g_pUniverse)
        return;
    const int nWorlds = g_pUniverse->GetWorldCount();
    for (int i = 0; i < nWorlds; ++i) {
        IWorld* pWorld = g_pUniverse->GetWorld(i);
        if (!pWorld)
            continue;
        const int nGeometries = pWorld->GetGeometryCount();
        for (int j = 0; j < nGeometries; ++j) {
            IGeometry* pGeometry = pWorld->GetGeometry(j);
            if (!pGeometry)
                continue;
            CSceneObject* pObject = NULL;
            const int nType = pGeometry->GetType();
            if (nType == KALVOR_GEOM_BOX) {
                float fSize[3] = {0.0f, 0.0f, 0.0f};
                pGeometry->GetBoxSize(fSize);
                pObject = new (std::nothrow) CSceneObject;
                if (pObject)
                    pObject->CreateBox(m_device, fSize[0], fSize[1], fSize[2]);
            } else if (nType == KALVOR_GEOM_SPHERE) {
                IEntity* pOwner = pGeometry->GetOwner();
                // A sphere whose owner offers the vehicle interface is taken for a wheel and drawn
                // as a cylinder of the same radius and 0.05 length. Other spheres, such as the
                // loose demo one, stay spheres.
                const bool bWheel = pOwner && pOwner->GetInterface(KALVOR_KIND_VEHICLE) != NULL;
                const float fRadius = pGeometry->GetRadius();
                pObject = new (std::nothrow) CSceneObject;
                if (pObject && bWheel)
                    pObject->CreateCylinder(m_device, fRadius, fRadius, 0.05f, 0, 0);
                else if (pObject)
                    pObject->CreateSphere(m_device, fRadius, 8, 8);
            }
            if (!pObject)
                continue;
            // The link runs both ways: the object knows its geometry, and the geometry carries the
            // object as the user data that RemoveSceneObject receives when the geometry is
            // removed.
            pObject->SetGeometry(pGeometry);
            m_objects.Add(pObject);
            pGeometry->SetUserData(pObject);
            pGeometry->SetRemovalCallback(RemoveSceneObject);
        }
    }
}

HRESULT CPhysicsViewerApp::CreateDeviceResources()
{
    if (m_pFont)
        m_pFont->CreateGlyphTexture(m_device);

    m_overlay.m_pDevice = m_device;
    // Stores the address, not the values, so the matrix UpdateScene copies in each frame is seen
    // without setting this again.
    g_pLineWorldMatrix = &m_matScene;
    m_overlay.m_pFont = m_pFont;
    if (m_pFont) {
        SIZE size = {0, 0};
        if (SUCCEEDED(m_pFont->MeasureText("Wg", &size)))
            m_overlay.m_nLineHeight = (int)size.cy;
    }
    g_pSceneMatrix = &m_matScene;

    RemoveEarlierSceneObjects();

    CTerrain* pTerrain = new (std::nothrow) CTerrain;

    // Static because this method runs again after a device change; the directory is looked up once
    // and the result kept, even if the lookup failed.
    static CTextString s_strModuleDir;
    static bool s_bModuleDirKnown = false;
    if (!s_bModuleDirKnown) {
        FindModuleDirectory(s_strModuleDir);
        s_bModuleDirKnown = true;
    }

    if (pTerrain) {
        // The directory already ends with its separator, so the relative file name can follow it
        // directly.
        pTerrain->m_strHeightmapPath.Assign(s_strModuleDir.GetText());
        pTerrain->m_strHeightmapPath.Append(kHeightmapFile);
        m_pTerrain = pTerrain;
        m_objects.Add(pTerrain);
    }

    CreateGeometryObjects();

    // Comes after the terrain and the geometry objects have been added, so that the list can pass
    // the device to them too.
    m_objects.CreateDeviceResources(m_device);
    return S_OK;
}

HRESULT CPhysicsViewerApp::AttachDeviceResources()
{
    if (m_pFont)
        m_pFont->CreateDrawingState();

    m_arcBall.SetViewportSize((int)m_backBufferDesc.Width, (int)m_backBufferDesc.Height, 2.0f);
    m_arcBall.SetPanScale(5.0f);

    if (!m_device)
        return S_OK;

    D3DXMATRIX matProjection;
    // A back buffer of 800 by 600 gives 1.333; a height of 0 falls back to 1 and avoids the
    // division.
    const float fAspect = m_backBufferDesc.Height
                              ? (float)m_backBufferDesc.Width / (float)m_backBufferDesc.Height
                              : 1.0f;
    // The vertical field of view is pi/3, or 60 degrees.
    D3DXMatrixPerspectiveFovLH(&matProjection, 1.0471976f, fAspect, 0.1f, 1000.0f);
    m_device->SetTransform(D3DTS_PROJECTION, &matProjection);

    // The device's view transform is set to identity here; the camera's view matrix travels
    // separately in m_matScene.
    D3DXMatrixIdentity(&m_matDeviceView);
    m_device->SetTransform(D3DTS_VIEW, &m_matDeviceView);

    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);

    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Red and blue are 200 and green is 255, which gives the ambient light a green tint.
    m_device->SetRenderState(D3DRS_AMBIENT, 0xFFC8FFC8);

    m_device->LightEnable(0, TRUE);
    D3DLIGHT8 light;
    MakeLight(&light, D3DLIGHT_POINT, -150.0f, 150.0f, -5.0f);
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = light.Diffuse.a = 1.0f;
    light.Specular.r = light.Specular.g = light.Specular.b = light.Specular.a = 0.0f;
    light.Ambient.r = light.Ambient.g = light.Ambient.b = light.Ambient.a = 0.15f;
    light.Attenuation0 = 0.9f;
    light.Attenuation1 = 0.0f;
    m_device->SetLight(0, &light);

    m_objects.AttachDeviceResources(m_device);
    return S_OK;
}

// Undoes the font's part of AttachDeviceResources. The glyph texture stays until
// ReleaseDeviceResources, the counterpart of CreateDeviceResources.
HRESULT CPhysicsViewerApp::DetachDeviceResources()
{
    if (m_pFont)
        m_pFont->ReleaseDrawingState();
    m_objects.DetachDeviceResources(m_device);
    return S_OK;
}

HRESULT CPhysicsViewerApp::ReleaseDeviceResources()
{
    if (m_pFont)
        m_pFont->ReleaseGlyphTexture();
    m_objects.ReleaseDeviceResources(m_device);
    return S_OK;
}

HRESULT CPhysicsViewerApp::ShutdownScene()
{
    if (m_pFont) {
        // The overlay must not draw through a deleted font.
        if (m_overlay.m_pFont == m_pFont)
            m_overlay.m_pFont = NULL;
        delete m_pFont;
        // Null tells the destructor that the font is already gone and must not be deleted again.
        m_pFont = NULL;
    }
    m_objects.Shutdown(m_device);
    return S_OK;
}

// Copies the terrain's vertices and indices into a new mesh from the request's factory. Returns 0
// when there is no terrain or the mesh cannot be filled, a non-zero status of the mesh data as it
// stands, and otherwise the result of Build.
int CPhysicsViewerApp::BuildTerrainMesh(TriMeshRequest* pRequest)
{
    if (!m_pTerrain || !pRequest || !pRequest->factory)
        return 0;

    const unsigned nRandom = ((unsigned)rand() << 15) ^ (unsigned)rand();
    // The remainder gives a tag from 0 to 4: a random value of 7 becomes 2.
    const float fTag = (float)(nRandom % 5);
    ITriMesh* pMesh = pRequest->factory->CreateTriMesh(0, 0, 0, fTag);
    pRequest->mesh = pMesh;
    if (!pMesh)
        return 0;

    ITriMeshData* pData = pMesh->GetData();
    if (!pData)
        return 0;
    const int nStatus = pData->GetStatus();
    if (nStatus != 0)
        return nStatus;

    const int nIndices = m_pTerrain->m_nIndexCount;
    const int nVertices = m_pTerrain->m_nVertexCount;
    const TerrainVertex* pVertices = m_pTerrain->GetVertices();
    const WORD* pIndices = m_pTerrain->GetIndices();

    // A failed allocation leaves no room to copy into: the world gets no ground.
    if (pData->Allocate(nVertices, nIndices) != 0)
        return 0;
    float* pVertexArray = pData->GetVertexArray();
    int32_t* pIndexArray = pData->GetIndexArray();
    // Null arrays are acceptable when the matching count is 0, since the loops then copy nothing
    // from them.
    if ((nVertices > 0 && (!pVertexArray || !pVertices)) || (nIndices > 0 && (!pIndexArray || !pIndices)))
        return 0;

    // Just the position is taken from each terrain vertex, packed as three floats: vertex 2 fills
    // elements 6, 7 and 8.
    for (int v = 0; v < nVertices; ++v) {
        pVertexArray[v * 3 + 0] = pVertices[v].x;
        pVertexArray[v * 3 + 1] = pVertices[v].y;
        pVertexArray[v * 3 + 2] = pVertices[v].z;
    }
    const int nTriangles = nIndices / 3;
    // WORD is unsigned, so widening keeps large indices positive: 40000 stays 40000.
    for (int t = 0; t < nTriangles; ++t) {
        for (int k = 0; k < 3; ++k)
            pIndexArray[t * 3 + k] = (int32_t)(uint32_t)pIndices[t * 3 + k];
    }

    pData->SetIndexCount(nIndices);
    pData->SetVertexCount(nVertices);
    return pData->Build();
}

// The user data must be the CSceneObject pointer that CreateGeometryObjects stored, because the
// cast back from void* is unchecked. Calls after RunViewer has cleared g_pApp do nothing.
void RemoveSceneObject(void* pUserData)
{
    if (!g_pApp || !pUserData)
        return;
    CPhysicsViewerApp* pApp = g_pApp;
    CSceneObject* pObject = (CSceneObject*)pUserData;
    // Cleared before the removal, so BuildTerrainMesh cannot read a terrain that has left the
    // list.
    if (pObject == pApp->m_pTerrain)
        pApp->m_pTerrain = NULL;
    pApp->m_objects.Remove(pObject);
}
