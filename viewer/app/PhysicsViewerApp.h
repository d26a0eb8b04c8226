// CPhysicsViewerApp: the viewer's one application object. A shell specialised for the physics
// demonstration: it owns the scene side (camera, object list, terrain, keyboard, overlay,
// font), fills in the shell's hooks, listens to the keyboard and hands the dynamics library
// the terrain as a collision mesh.
#pragma once

#include <windows.h>
#include <d3d8.h>
#include <d3dx8.h>

#include "DebugOverlay.h"
#include "Kalvor.h"
#include "KeyboardState.h"
#include "MouseArcBall.h"
#include "SceneObjectList.h"
#include "ShellApp.h"
#include "ShellFont.h"
#include "Terrain.h"
#include "TextString.h"
#include "ViewCamera.h"

class CPhysicsViewerApp : public CShellApp, public CKeyListener, public IWorldCallback {
public:
    CPhysicsViewerApp();
    virtual ~CPhysicsViewerApp();

    // Shell hooks.
    virtual HRESULT ValidateDeviceCaps(const D3DCAPS8* caps, DWORD behaviorFlags, D3DFORMAT format);
    virtual HRESULT InitScene();
    // Runs after every device creation. Objects of an earlier run are deleted first, so
    // nothing is drawn or updated twice and every geometry's user data names the object
    // made here.
    virtual HRESULT CreateDeviceResources();
    virtual HRESULT AttachDeviceResources();
    virtual HRESULT UpdateScene();
    virtual HRESULT RenderScene();
    virtual HRESULT DetachDeviceResources();
    virtual HRESULT ReleaseDeviceResources();
    virtual HRESULT ShutdownScene();
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Keyboard listener: the one-shot commands.
    virtual void OnKey(int nKey, bool bDown);

    // World callback: the terrain's grid as the ground of a world. 0 without a terrain.
    virtual int BuildTerrainMesh(TriMeshRequest* pRequest);

    CViewCamera m_camera;
    CMouseArcBall m_arcBall;
    CShellFont* m_pFont;
    D3DXMATRIX m_matDeviceView;
    D3DXMATRIX m_matScene;
    CSceneObjectList m_objects;
    CKeyboardState m_keyboard;
    CDebugOverlay m_overlay;
    CTerrain* m_pTerrain;

private:
    CPhysicsViewerApp(const CPhysicsViewerApp&) = delete;
    CPhysicsViewerApp& operator=(const CPhysicsViewerApp&) = delete;

    void RemoveEarlierSceneObjects();
    void CreateGeometryObjects();
    void SendVehicleControls();
    void PlaceFollowCamera(int nWorldCount);
    void FlipVehicle(IWorld* pWorld);
    void DrawLibraryDebug();
};

// The geometry removal callback: takes the geometry's scene object out of g_pApp's list and
// deletes it.
void RemoveSceneObject(void* pUserData);

extern HINSTANCE g_hInstance;
extern CPhysicsViewerApp* g_pApp;
extern IUniverse* g_pUniverse;
extern IVehicle* g_pVehicle;

// Frame update state: restart owed on the first updated frame, the simulation clock in whole
// milliseconds, the angle of the last flip.
extern BYTE g_bRestartPending;
extern int g_nSimTimeMs;
extern float g_fFlipAngle;
