// The viewer with a reporting timer: it runs RunViewer exactly as the program does and
// prints what the library, the camera, the windows and the overlay hold, every tenth of a
// second of the program's clock and once after the loop, so tests can follow the vehicle
// and the camera. (It skips the ordering check, which the real program's tests read.)
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "CameraDialogBridge.h"
#include "DemoWorld.h"
#include "PhysicsViewerApp.h"

namespace {

bool ReadChassis(dReal* pPosition, dReal* pQuaternion)
{
    if (!g_pUniverse || g_pUniverse->GetWorldCount() < 1)
        return false;
    IWorld* pWorld = g_pUniverse->GetWorld(0);
    IEntity* pEntity = pWorld ? pWorld->GetEntity(0) : NULL;
    EntityPart* pPart = pEntity ? pEntity->GetPart(0) : NULL;
    if (!pPart || !pPart->body)
        return false;
    const dReal* p = dBodyGetPosition(pPart->body);
    const dReal* q = dBodyGetQuaternion(pPart->body);
    for (int i = 0; i < 3; ++i)
        pPosition[i] = p[i];
    for (int i = 0; i < 4; ++i)
        pQuaternion[i] = q[i];
    return true;
}

// The overlay's stored screen texts, one line each: "text X Y AARRGGBB the text".
void PrintOverlayTexts()
{
    if (!g_pApp)
        return;
    const std::vector<OverlayText*>& texts = g_pApp->m_overlay.m_Texts;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i])
            printf("text %d %d %08X %s\n", texts[i]->x, texts[i]->y, (unsigned)texts[i]->dwColour,
                   texts[i]->strText.GetText());
    }
}

void PrintState(const char* pszTag)
{
    dReal p[3] = {0, 0, 0}, q[4] = {1, 0, 0, 0};
    if (!ReadChassis(p, q))
        return;
    printf("%s ms=%d chassis=%.6f,%.6f,%.6f quat=%.6f,%.6f,%.6f,%.6f flip=%.7f", pszTag, g_nSimTimeMs, (double)p[0],
           (double)p[1], (double)p[2], (double)q[0], (double)q[1], (double)q[2], (double)q[3], (double)g_fFlipAngle);
    if (g_pApp) {
        const CViewCamera& camera = g_pApp->m_camera;
        printf(" eye=%.6f,%.6f,%.6f at=%.6f,%.6f,%.6f", camera.m_vEye.x, camera.m_vEye.y, camera.m_vEye.z,
               camera.m_vAt.x, camera.m_vAt.y, camera.m_vAt.z);
        // Scene objects, and how many of them are terrains.
        int nTerrains = 0;
        for (size_t i = 0; i < g_pApp->m_objects.m_Objects.size(); ++i)
            nTerrains += dynamic_cast<CTerrain*>(g_pApp->m_objects.m_Objects[i]) != NULL;
        printf(" objects=%d,%d", (int)g_pApp->m_objects.m_Objects.size(), nTerrains);
    }
    HWND hMain = FindWindowA(NULL, "DX Shell Common porpose App");
    HWND hDialog = FindWindowA(NULL, "Camera");
    RECT rc;
    if (hMain && GetWindowRect(hMain, &rc))
        printf(" main=%d,%d,%d,%d", (int)rc.left, (int)rc.top, (int)rc.right, (int)rc.bottom);
    if (hMain && GetClientRect(hMain, &rc))
        printf(" client=%d,%d", (int)(rc.right - rc.left), (int)(rc.bottom - rc.top));
    if (hDialog && GetWindowRect(hDialog, &rc))
        printf(" dialog=%d,%d,%d,%d", (int)rc.left, (int)rc.top, (int)rc.right, (int)rc.bottom);
    HMENU hMenu = hMain ? GetMenu(hMain) : NULL;
    char szMenu[64] = "";
    if (hMenu && GetMenuStringA(hMenu, 0, szMenu, sizeof(szMenu), MF_BYPOSITION) > 0)
        printf(" menu=%s", szMenu);
    printf("\n");
    PrintOverlayTexts();
}

// Window timers run on the real clock, the program's clock is the host's (fixed in the
// tests); so a quick timer looks at the program's clock and samples each tenth of a second
// of it, whatever the machine's speed.
const UINT kSampleMs = 100;

void CALLBACK Sample(HWND, UINT, UINT_PTR, DWORD)
{
    static DWORD s_nextMs = 0;
    const DWORD now = timeGetTime();
    if (s_nextMs == 0)
        s_nextMs = now + kSampleMs;
    if (int(now - s_nextMs) < 0)
        return;
    s_nextMs += kSampleMs * ((now - s_nextMs) / kSampleMs + 1);
    PrintState("sample");
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevious, LPSTR pszCommandLine, int nShowCommand)
{
    SetTimer(NULL, 0, 1, Sample);
    const int nExitCode = RunViewer(hInstance, hPrevious, pszCommandLine, nShowCommand);
    PrintState("final");
    fflush(stdout);
    return nExitCode;
}
