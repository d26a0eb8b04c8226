// The per-frame update: keyboard to vehicle controls, the simulation step, the follow camera,
// and the one-shot key commands.
#include "PhysicsViewerApp.h"

#include "CameraDialogBridge.h"

// Starts set, so the first update that finds a universe restarts it once before any controls or
// time are passed on.
BYTE g_bRestartPending = 1;
// The simulation clock in milliseconds, summed over the frames; it serves as both the current and
// the target time of the universe.
int g_nSimTimeMs = 0;
// Kept between calls, so each flip continues from the angle of the last one.
float g_fFlipAngle = 0.0f;

namespace {

const float kPi = 3.14159265358979f;

// Component k of R.v for ODE's rows of four.
D3DXVECTOR3 RotateByRows(const dMatrix3 R, const D3DXVECTOR3& v)
{
    return D3DXVECTOR3((float)(R[0] * v.x + R[1] * v.y + R[2] * v.z),
                       (float)(R[4] * v.x + R[5] * v.y + R[6] * v.z),
                       (float)(R[8] * v.x + R[9] * v.y + R[10] * v.z));
}

// The ODE body of an entity's part 0; null when the entity has none (any more).
dBodyID ChassisBody(IEntity* pEntity)
{
    if (!pEntity)
        return NULL;
    EntityPart* pPart = pEntity->GetPart(0);
    return pPart ? pPart->body : NULL;
}

}  // namespace

// Translates the keys held in this frame into control values. Opposite keys are not cancelled out
// but sent one after the other: left and right together send -127 and then 127, and up and down
// together end on -127.
void CPhysicsViewerApp::SendVehicleControls()
{
    if (!g_pVehicle)
        return;
    const bool bBrake = m_keyboard.IsKeyDown('B') || m_keyboard.IsKeyDown(VK_SPACE);
    const bool bLeft = m_keyboard.IsKeyDown(VK_LEFT) != 0;
    const bool bRight = m_keyboard.IsKeyDown(VK_RIGHT) != 0;
    const bool bUp = m_keyboard.IsKeyDown(VK_UP) != 0;
    const bool bDown = m_keyboard.IsKeyDown(VK_DOWN) != 0;

    if (bBrake)
        g_pVehicle->SetControl(KALVOR_CONTROL_BRAKE, 127);
    if (bLeft)
        g_pVehicle->SetControl(KALVOR_CONTROL_STEERING, -127);
    if (bRight)
        g_pVehicle->SetControl(KALVOR_CONTROL_STEERING, 127);
    if (bUp)
        g_pVehicle->SetControl(KALVOR_CONTROL_THROTTLE, 127);
    if (bDown)
        g_pVehicle->SetControl(KALVOR_CONTROL_THROTTLE, -127);
    // The zeros are sent explicitly on release; without them nothing here would take back the full
    // value sent in an earlier frame.
    if (!bLeft && !bRight)
        g_pVehicle->SetControl(KALVOR_CONTROL_STEERING, 0);
    if (!bUp && !bDown)
        g_pVehicle->SetControl(KALVOR_CONTROL_THROTTLE, 0);
    if (!bBrake)
        g_pVehicle->SetControl(KALVOR_CONTROL_BRAKE, 0);
}

void CPhysicsViewerApp::PlaceFollowCamera(int nWorldCount)
{
    D3DXVECTOR3 vTrans(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vRot(0.0f, 0.0f, 0.0f);
    ReadCameraDialog(&vTrans, &vRot);

    // The fixed view used when there is no body to follow.
    D3DXVECTOR3 vEye(10.0f, 3.0f, 0.0f);
    D3DXVECTOR3 vAt(10.0f, -10.0f, 100.0f);
    D3DXVECTOR3 vUp(0.0f, 1.0f, 0.0f);

    IEntity* pFollowed = NULL;
    // Stops at the first world that has an entity 0, passing over null worlds and empty ones.
    for (int i = 0; i < nWorldCount && !pFollowed; ++i) {
        IWorld* pWorld = g_pUniverse->GetWorld(i);
        if (pWorld)
            pFollowed = pWorld->GetEntity(0);
    }

    dBodyID body = ChassisBody(pFollowed);
    if (body) {
        // The dialog's angles are in degrees, so 90 becomes about 1.5708. D3DX multiplies row
        // vectors, so the turn about x is applied first and the one about y second.
        D3DXMATRIX matRotX, matRotY, matTurn;
        D3DXMatrixRotationX(&matRotX, vRot.x * kPi / 180.0f);
        D3DXMatrixRotationY(&matRotY, vRot.y * kPi / 180.0f);
        D3DXMatrixMultiply(&matTurn, &matRotX, &matRotY);

        const D3DXVECTOR3 vUnitX(1.0f, 0.0f, 0.0f), vUnitY(0.0f, 1.0f, 0.0f), vUnitZ(0.0f, 0.0f, 1.0f);
        D3DXVECTOR3 vAxisX, vAxisY, vAxisZ;
        D3DXVec3TransformNormal(&vAxisX, &vUnitX, &matTurn);
        D3DXVec3TransformNormal(&vAxisY, &vUnitY, &matTurn);
        D3DXVec3TransformNormal(&vAxisZ, &vUnitZ, &matTurn);

        const dReal* pPosition = dBodyGetPosition(body);
        const dReal* pQuaternion = dBodyGetQuaternion(body);
        // Copied in ODE's own order, scalar part first, which is what dQtoR expects.
        dQuaternion q = {pQuaternion[0], pQuaternion[1], pQuaternion[2], pQuaternion[3]};
        dMatrix3 R;
        dQtoR(q, R);

        const D3DXVECTOR3 vP((float)pPosition[0], (float)pPosition[1], (float)pPosition[2]);
        // The axes were turned by the dialog within the vehicle's frame; the body's rotation now
        // carries them into the world, so the camera follows as the vehicle turns.
        const D3DXVECTOR3 vT = RotateByRows(R, vAxisX);
        const D3DXVECTOR3 vU = RotateByRows(R, vAxisY);
        const D3DXVECTOR3 vV = RotateByRows(R, vAxisZ);

        // The target lies 10 units from the body along the turned z axis, and is measured from the
        // body, not from the eye. Dialog translations count in tenths: z = -30 puts the eye 3
        // units behind the body, and zero puts it at the body's position.
        vAt = vP + 10.0f * vV;
        vUp = vU;
        vEye = vP + 0.1f * (vTrans.x * vT + vTrans.y * vU + vTrans.z * vV);
    }

    m_camera.SetLookAt(&vEye, &vAt, &vUp);
}

// The order matters: the keyboard is polled before the controls read it, and the camera is placed
// after the step so that it uses the body's new position. The copied view matrix is the one that
// g_pSceneMatrix and g_pLineWorldMatrix point to.
HRESULT CPhysicsViewerApp::UpdateScene()
{
    if (!g_pUniverse)
        return S_OK;
    const int nWorlds = g_pUniverse->GetWorldCount();

    m_keyboard.Poll();

    if (g_bRestartPending) {
        g_bRestartPending = 0;
        KalvorUniverseControl(g_pUniverse)->Restart();
    }

    SendVehicleControls();

    // In double: a float sum loses the frame's milliseconds once the clock passes 2^24.
    g_nSimTimeMs = (int)((double)m_frameDelta * 1000.0 + (double)g_nSimTimeMs);
    g_pUniverse->SetTimeMs(g_nSimTimeMs);
    g_pUniverse->SetTargetTimeMs(g_nSimTimeMs);
    // Takes the frame time in seconds, unlike the two clock calls before it, which take
    // milliseconds.
    g_pUniverse->Advance(m_frameDelta);

    PlaceFollowCamera(nWorlds);

    memcpy(&m_matScene, &m_camera.m_matView, sizeof(m_matScene));

    m_objects.Update(m_device);
    return S_OK;
}

void CPhysicsViewerApp::FlipVehicle(IWorld* pWorld)
{
    // Adds pi/8, or 22.5 degrees. The first flip turns by 22.5 degrees about y and 11.25 about x,
    // and because x gets half the angle the poses repeat after 32 flips.
    g_fFlipAngle = (float)((double)g_fFlipAngle + 0.39269908169872414);

    D3DXMATRIX matRotX, matRotY, matPose;
    D3DXMatrixRotationX(&matRotX, g_fFlipAngle * 0.5f);
    D3DXMatrixRotationY(&matRotY, g_fFlipAngle);
    D3DXMatrixMultiply(&matPose, &matRotX, &matRotY);

    IEntity* pEntity = pWorld->GetEntity(0);
    dBodyID body = ChassisBody(pEntity);
    if (!body)
        return;
    const dReal* pPosition = dBodyGetPosition(body);
    // Row 4 of a Direct3D matrix holds the translation. The body keeps its y and z and moves 0.25
    // along x, while its orientation is replaced, not added to.
    matPose._41 = (float)pPosition[0] + 0.25f;
    matPose._42 = (float)pPosition[1];
    matPose._43 = (float)pPosition[2];
    pEntity->SetPoseMatrix(&matPose, 1, 0);
}

// Key releases are ignored. The key code is not used: each command asks the keyboard state
// instead, so several keys held together all act on one press.
void CPhysicsViewerApp::OnKey(int, bool bDown)
{
    if (!bDown || !g_pUniverse)
        return;
    IWorld* pWorld = g_pUniverse->GetWorld(0);
    if (!pWorld)
        return;

    if (m_keyboard.IsKeyDown('B'))
        pWorld->KeyCommand('b');
    if (m_keyboard.IsKeyDown('O'))
        pWorld->KeyCommand('P');
    if (m_keyboard.IsKeyDown('W'))
        FlipVehicle(pWorld);
    if (m_keyboard.IsKeyDown('R'))
        KalvorUniverseControl(g_pUniverse)->Restart();
    if (m_keyboard.IsKeyDown('N')) {
        if (IEntity* pEntity = pWorld->GetEntity(0))
            pEntity->ActionN();
    }
    if (m_keyboard.IsKeyDown('M')) {
        if (IEntity* pEntity = pWorld->GetEntity(0))
            pEntity->ActionM();
    }
}
