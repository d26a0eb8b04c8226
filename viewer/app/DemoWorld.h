// The start of the viewer: the demonstration world built in the dynamics library and the
// whole life of the application object around the shell's loop.
#pragma once

#include <windows.h>

#include "Kalvor.h"

class CPhysicsViewerApp;

// Hands every control value on unchanged.
class CIdentityFilter : public IControlFilter {
public:
    virtual int FilterInt(int nChannel, int nPrevious, int nValue);
    virtual float FilterFloat(int nChannel, float fPrevious, float fValue);
};

extern CIdentityFilter g_IdentityFilter;

// The process exit code: the message loop's, or 0 when the shell could not start.
int RunViewer(HINSTANCE hInstance, HINSTANCE hPrevious, LPSTR pszCommandLine, int nShowCommand);
IWorld* CreateDemoWorld(CPhysicsViewerApp* pApp);
// The first vehicle made becomes g_pVehicle; later ones do not replace it.
void CreateVehicle(IWorld* pWorld);
void ConfigureVehicle(IVehicle* pVehicle, float x, float y, float z);
// Ten boxes in a row, edges halving from 0.8, and a sphere, in a new body group.
void CreateDemoBodies(IWorld* pWorld);
