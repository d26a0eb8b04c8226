/*
 * Builds the demonstration world and runs the application from start to exit. RunViewer creates
 * the app first, because its constructor fetches the universe, then makes the world, the vehicle
 * and the loose bodies, and starts the universe before entering the shell's loop. The bodies are
 * made before the shell is initialised, so CreateGeometryObjects can find their geometries when it
 * walks the worlds. The frame update and the removal callback reach this state through the
 * globals.
 */
#include "DemoWorld.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "PhysicsViewerApp.h"

HINSTANCE g_hInstance = NULL;
CPhysicsViewerApp* g_pApp = NULL;
IVehicle* g_pVehicle = NULL;
CIdentityFilter g_IdentityFilter;

int CIdentityFilter::FilterInt(int, int, int nValue)
{
    return nValue;
}

float CIdentityFilter::FilterFloat(int, float, float fValue)
{
    return fValue;
}

IWorld* CreateDemoWorld(CPhysicsViewerApp* pApp)
{
    IWorld* pWorld = g_pUniverse->CreateWorld();
    if (!pWorld)
        return NULL;
    pWorld->GetDebugChannel()->SetSink(&pApp->m_overlay);

    const float g = g_pUniverse->GetConstant(KALVOR_CONST_STANDARD_GRAVITY);
    // A tenth of standard gravity along negative y: a constant of 9.81 gives about -0.98.
    const D3DXVECTOR3 vGravity(0.0f, -0.1f * g, 0.0f);
    pWorld->SetGravity(&vGravity, 0.6f, 0.00001f);

    SurfaceParams* pSurface = NULL;
    pWorld->GetDefaultSurface(&pSurface);
    if (pSurface) {
        // ODE reads soft_erp only when this flag is in the mode, so the two settings belong
        // together. The assignment replaces any flags the default surface had.
        pSurface->mode = dContactSoftERP;
        pSurface->mu = 2750.0;
        pSurface->soft_erp = 0.05;
    }

    pWorld->SetCallback(pApp);
    return pWorld;
}

void ConfigureVehicle(IVehicle* pVehicle, float x, float y, float z)
{
    float* P = NULL;
    pVehicle->GetParams(&P);
    // The parameters are written in place. Entries 3 to 5 are not touched and keep the values the
    // vehicle came with.
    if (P) {
        P[0] = 0.25f;
        P[1] = 0.1f;
        P[2] = 0.37f;
        P[6] = 0.5f;
        P[7] = 0.1f;
        P[8] = 0.5f;
        P[9] = 0.0f;
        P[10] = -2.5f;
        P[11] = 0.0f;
        P[12] = 2000.0f;
        P[13] = 0.7853982f;
    }

    IAxle* pFront = pVehicle->GetAxle(0);
    IAxle* pRear = pVehicle->GetAxle(1);
    pFront->SetAxleRole(1);
    pRear->SetAxleRole(0);

    // Offsets from the vehicle's origin: the first two, at z = 0.185, go to axle 0 and the last
    // two, at z = -0.185, to axle 1. The order here must match the AddWheel calls below.
    const D3DXVECTOR3 vWheels[4] = {
        D3DXVECTOR3(-0.125f, -0.04f, 0.185f), D3DXVECTOR3(0.125f, -0.04f, 0.185f),
        D3DXVECTOR3(-0.125f, -0.04f, -0.185f), D3DXVECTOR3(0.125f, -0.04f, -0.185f)};
    pFront->AddWheel(&vWheels[0], 0.075f);
    pFront->AddWheel(&vWheels[1], 0.075f);
    pRear->AddWheel(&vWheels[2], 0.075f);
    pRear->AddWheel(&vWheels[3], 0.075f);

    const D3DXVECTOR3 vStart(x, y, z);
    pVehicle->PlaceAt(&vStart);

    IInputMapper* pMapper = pVehicle->GetInputMapper();
    pMapper->SetFilter(&g_IdentityFilter);
    pMapper->Activate();

    for (int nAxle = 0; nAxle < 2; ++nAxle) {
        for (int nWheel = 0; nWheel < 2; ++nWheel) {
            IWheel* pWheel = pVehicle->GetAxle(nAxle)->GetWheel(nWheel);
            if (!pWheel)
                continue;
            // The library's wheel detail; the viewer has no use for it.
            unsigned char detail[4];
            pWheel->GetDetail()->CopyTo(detail);
        }
    }
}

void CreateVehicle(IWorld* pWorld)
{
    IEntity* pEntity = pWorld->CreateEntity(KALVOR_KIND_VEHICLE);
    if (!pEntity)
        return;
    // The vehicle reports to the same sink as its world, which is the app's overlay once
    // CreateDemoWorld has set it.
    pEntity->GetDebugChannel()->SetSink(pWorld->GetDebugChannel()->GetSink());
    IVehicle* pVehicle = (IVehicle*)pEntity->GetInterface(KALVOR_KIND_VEHICLE);
    if (!pVehicle)
        return;
    pVehicle->SetOptionA(1);
    pVehicle->SetOptionB(1);
    if (!g_pVehicle)
        g_pVehicle = pVehicle;
    ConfigureVehicle(pVehicle, 3.5f, 2.5f, 4.0f);
}

void CreateDemoBodies(IWorld* pWorld)
{
    IEntity* pEntity = pWorld->CreateEntity(KALVOR_KIND_BODY_GROUP);
    if (!pEntity)
        return;
    IBodyGroup* pGroup = (IBodyGroup*)pEntity->GetInterface(KALVOR_KIND_BODY_GROUP);
    if (!pGroup)
        return;

    SurfaceParams surface;
    memset(&surface, 0, sizeof(surface));
    surface.mode = dContactBounce;
    surface.mu = 10000.0;
    surface.bounce = 0.5;

    ShapeDesc shape;
    memset(&shape, 0, sizeof(shape));
    float e = 0.8f;
    D3DXVECTOR3 p(3.7f, 3.5f, 3.5f);
    // x moves on by the current edge before the edge is halved: the first box has edge 0.8 at x =
    // 3.7 with mass 80, the second 0.4 at 4.5 with mass 40, the third 0.2 at 4.9 with mass 20. The
    // tenth has edge 0.0015625 and mass 0.15625, the mass the sphere then inherits.
    for (int i = 0; i < 10; ++i) {
        shape.type = KALVOR_GEOM_BOX;
        shape.radius = 0.0f;
        shape.mass = 100.0f * e;
        shape.size[0] = shape.size[1] = shape.size[2] = e;
        pGroup->CreateBody(&shape, &p, &surface);
        printf("BoxExtent %f\n", e);
        p.x += e;
        e *= 0.5f;
    }

    // The sphere keeps the last box's mass and size: only its type and radius change.
    shape.type = KALVOR_GEOM_SPHERE;
    shape.radius = 0.25f;
    const D3DXVECTOR3 vSphere(5.0f, 4.5f, 6.0f);
    pGroup->CreateBody(&shape, &vSphere, &surface);
}

int RunViewer(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    g_hInstance = hInstance;

    CPhysicsViewerApp* pApp = new (std::nothrow) CPhysicsViewerApp;
    if (!pApp)
        return 0;
    g_pApp = pApp;
    // The test has to follow the construction of the app, since it is the constructor that fills
    // g_pUniverse.
    if (!g_pUniverse) {
        fprintf(stderr, "viewer: the dynamics library has no universe\n");
        g_pApp = NULL;
        delete pApp;
        return 0;
    }

    pApp->m_overlay.m_fCursorX = 10.0f;
    pApp->m_overlay.m_fCursorY = 10.0f;

    IWorld* pWorld = CreateDemoWorld(pApp);
    if (pWorld) {
        CreateVehicle(pWorld);
        pWorld->Prepare();
        CreateDemoBodies(pWorld);
    }
    // Pushes out the box sizes printed above, which could otherwise sit in the buffer for the
    // whole message loop when the output is redirected.
    fflush(stdout);

    g_pUniverse->Start();

    int nExitCode = 0;
    if (SUCCEEDED(pApp->Initialize(hInstance)))
        nExitCode = pApp->RunMessageLoop();

    // Reached after a failed Initialize as well, so Start is matched by Stop on either path.
    g_pUniverse->Stop();

    // Cleared before the delete, so a removal callback that arrives while the app is being
    // destroyed returns at its null check and does not touch the dying object list.
    g_pApp = NULL;
    delete pApp;
    return nExitCode;
}
