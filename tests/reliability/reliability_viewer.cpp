// The viewer with a watchdog timer: it runs RunViewer as the program does and, once a second
// of the program's clock, checks every simulated body for non-finite numbers and samples the
// resident memory. On request the same timer resizes the main window the way a user's drag
// does, and minimises and restores a full-screen window so that its device is lost and reset.
// One "check" line per tick and one "final" line go to standard output.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DemoWorld.h"
#include "PhysicsViewerApp.h"

namespace {

const char* const kCaption = "DX Shell Common porpose App";

struct Watch {
    long nTicks = 0;
    long nBodies = 0;
    long nNonFinite = 0;
    long nResizes = 0;
    long nLostCycles = 0;
    long nReactivations = 0;
    bool bReactivate = false;
    long nRssFirstKb = 0;
    long nRssWarmKb = 0;
    long nRssMaxAfterWarmKb = 0;
    long nWarmupTicks = 20;
    long nResizeEvery = 0;  // ticks; 0 never
    long nLoseEvery = 0;    // ticks; 0 never
};

Watch s_watch;

long ResidentKb()
{
    long nPages = 0, nResident = 0;
    FILE* pFile = fopen("/proc/self/statm", "r");
    if (!pFile)
        return 0;
    if (fscanf(pFile, "%ld %ld", &nPages, &nResident) != 2)
        nResident = 0;
    fclose(pFile);
    return nResident * 4;
}

bool Finite(const dReal* pValues, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        if (!std::isfinite((double)pValues[i]))
            return false;
    return true;
}

// Every body of every entity of every world; returns how many were looked at.
long CheckBodies()
{
    long nBodies = 0;
    if (!g_pUniverse)
        return 0;
    for (int w = 0; w < g_pUniverse->GetWorldCount(); ++w) {
        IWorld* pWorld = g_pUniverse->GetWorld(w);
        for (int e = 0; pWorld && e < pWorld->GetEntityCount(); ++e) {
            IEntity* pEntity = pWorld->GetEntity(e);
            for (int p = 0; pEntity; ++p) {
                EntityPart* pPart = pEntity->GetPart(p);
                if (!pPart)
                    break;
                if (!pPart->body)
                    continue;
                ++nBodies;
                if (!Finite(dBodyGetPosition(pPart->body), 3) || !Finite(dBodyGetQuaternion(pPart->body), 4) ||
                    !Finite(dBodyGetLinearVel(pPart->body), 3) || !Finite(dBodyGetAngularVel(pPart->body), 3)) {
                    ++s_watch.nNonFinite;
                    printf("non-finite body: world %d entity %d part %d\n", w, e, p);
                }
            }
        }
    }
    return nBodies;
}

bool IsFullScreen(HWND hMain)
{
    return (GetWindowLongA(hMain, GWL_STYLE) & WS_CAPTION) != WS_CAPTION;
}

// What a drag of the frame sends: enter, the new size, exit.
void Resize(HWND hMain)
{
    static const SIZE kSizes[] = {{640, 480}, {800, 600}, {333, 222}, {1024, 700}, {120, 110}, {801, 599}};
    const SIZE& size = kSizes[s_watch.nResizes % (sizeof(kSizes) / sizeof(kSizes[0]))];
    RECT rcBefore;
    GetClientRect(hMain, &rcBefore);
    SendMessageA(hMain, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(hMain, NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(hMain, WM_EXITSIZEMOVE, 0, 0);
    RECT rcAfter;
    GetClientRect(hMain, &rcAfter);
    if (rcAfter.right != rcBefore.right || rcAfter.bottom != rcBefore.bottom)
        ++s_watch.nResizes;
    else
        printf("resize to %ldx%ld left the client area at %dx%d\n", (long)size.cx, (long)size.cy,
               (int)rcAfter.right, (int)rcAfter.bottom);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    Watch& w = s_watch;
    ++w.nTicks;
    w.nBodies = CheckBodies();
    const long nRss = ResidentKb();
    if (w.nTicks == 1)
        w.nRssFirstKb = nRss;
    if (w.nTicks == w.nWarmupTicks)
        w.nRssWarmKb = w.nRssMaxAfterWarmKb = nRss;
    if (w.nTicks > w.nWarmupTicks && nRss > w.nRssMaxAfterWarmKb)
        w.nRssMaxAfterWarmKb = nRss;
    HWND hMain = FindWindowA(NULL, kCaption);
    printf("check tick=%ld ms=%d bodies=%ld rss_kb=%ld style=%08lx\n", w.nTicks, g_nSimTimeMs, w.nBodies, nRss,
           hMain ? (unsigned long)(DWORD)GetWindowLongA(hMain, GWL_STYLE) : 0ul);
    if (!hMain)
        return;
    // A click on another window deactivates a full-screen viewer, whose device then stays lost
    // and presents nothing, so frame-numbered script events never come due; a user would
    // switch back to it.
    if (w.bReactivate && IsFullScreen(hMain) && GetActiveWindow() != hMain) {
        SetActiveWindow(hMain);
        ++w.nReactivations;
        return;
    }
    // Both in one tick: while minimised the loop waits for messages and this clock stands.
    if (w.nLoseEvery && w.nTicks % w.nLoseEvery == 0 && IsFullScreen(hMain)) {
        ShowWindow(hMain, SW_MINIMIZE);
        ShowWindow(hMain, SW_RESTORE);
        SetActiveWindow(hMain);
        ++w.nLostCycles;
        return;
    }
    if (w.nResizeEvery && w.nTicks % w.nResizeEvery == 0 && !IsFullScreen(hMain) && !IsIconic(hMain))
        Resize(hMain);
}

long Setting(const char* pszName, long nDefault)
{
    const char* pszValue = getenv(pszName);
    return pszValue && *pszValue ? strtol(pszValue, NULL, 10) : nDefault;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevious, LPSTR pszCommandLine, int nShowCommand)
{
    s_watch.nWarmupTicks = Setting("RELIABILITY_WARMUP_TICKS", 20);
    s_watch.nResizeEvery = Setting("RELIABILITY_RESIZE_EVERY", 0);
    s_watch.nLoseEvery = Setting("RELIABILITY_LOSE_EVERY", 0);
    s_watch.bReactivate = Setting("RELIABILITY_REACTIVATE", 0) != 0;
    SetTimer(NULL, 0, (UINT)Setting("RELIABILITY_TICK_MS", 1000), Tick);
    const int nExitCode = RunViewer(hInstance, hPrevious, pszCommandLine, nShowCommand);
    printf("final ticks=%ld bodies=%ld nonfinite=%ld resizes=%ld lost_cycles=%ld reactivations=%ld rss_first_kb=%ld rss_warm_kb=%ld "
           "rss_max_after_warm_kb=%ld exit=%d\n",
           s_watch.nTicks, s_watch.nBodies, s_watch.nNonFinite, s_watch.nResizes, s_watch.nLostCycles, s_watch.nReactivations,
           s_watch.nRssFirstKb, s_watch.nRssWarmKb, s_watch.nRssMaxAfterWarmKb, nExitCode);
    fflush(stdout);
    return nExitCode;
}
