// The viewer with a watchdog timer: it runs RunViewer as the program does and, once a second
// of the program's clock, checks every simulated body for non-finite numbers and samples the
// resident memory. On request the same timer resizes the main window the way a user's drag
// does, and minimises and restores a full-screen window so that its device is lost and reset.
// A second, fast timer watches the scene time each frame hands the simulation.
// One "check" line per tick, one "round" line per round of resize sizes and one "final" line
// go to standard output.
#include <windows.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DemoWorld.h"
#include "PhysicsViewerApp.h"

namespace {

const char* const kCaption = "DX Shell Common porpose App";

struct Watch {
    long nTicks = 0;
    long nBodies = 0;
    long nNonFinite = 0;
    long nResizes = 0;
    long nResets = 0;        // resizes whose back buffer took the new size
    long nResetTarget = 0;   // a close waits until this many; 0 does not wait
    long nCloseHeldTicks = 0;
    bool bCloseOwed = false;
    bool bScriptDone = false;
    WNDPROC pfnMainProc = NULL;
    long nLostCycles = 0;
    long nReactivations = 0;
    bool bReactivate = false;
    long nRssFirstKb = 0;
    long nRssWarmKb = 0;
    long nRssMaxAfterWarmKb = 0;
    long nHeapWarmKb = 0;
    long nHeapMaxAfterWarmKb = 0;
    // At the end of every round of the resize sizes, when the buffers are the same again;
    // with a reset target, only the rounds after the script's close came.
    long nHeapRounds = 0;
    long nHeapRoundFirstKb = 0;
    long nHeapRoundLastKb = 0;
    long nWarmupTicks = 20;
    long nResizeEvery = 0;  // ticks; 0 never
    long nLoseEvery = 0;    // ticks; 0 never
    long nFrameLooks = 0;
    float fMaxFrameDelta = 0.0f;  // seconds
    float fMinFrameDelta = 0.0f;
    int nLastSimMs = 0;
    int nMaxSimStepMs = 0;        // between two looks
    int nMinSimStepMs = 0;
};

Watch s_watch;

const SIZE kSizes[] = {{640, 480}, {800, 600}, {333, 222}, {1024, 700}, {120, 110}, {801, 599}};
const long kSizeCount = long(sizeof(kSizes) / sizeof(kSizes[0]));
const long kRoundsAfterScript = 5;

// The frame delta the shell keeps for its hooks; a member pointer taken through a derived
// class reaches it without a cast.
struct ShellPeek : CShellApp {
    static float CShellApp::*FrameDelta() { return &ShellPeek::m_frameDelta; }
    static D3DSURFACE_DESC CShellApp::*BackBufferDesc() { return &ShellPeek::m_backBufferDesc; }
    static D3DPRESENT_PARAMETERS CShellApp::*Presentation() { return &ShellPeek::m_presentation; }
};

SIZE BackBufferSize()
{
    SIZE size = {0, 0};
    if (g_shellApp) {
        const D3DSURFACE_DESC& desc = g_shellApp->*ShellPeek::BackBufferDesc();
        size.cx = (LONG)desc.Width;
        size.cy = (LONG)desc.Height;
    }
    return size;
}

// What decides the size of the device's buffers, for telling growth from a change of settings.
std::string DeviceSettings()
{
    if (!g_shellApp)
        return "";
    const D3DPRESENT_PARAMETERS& pp = g_shellApp->*ShellPeek::Presentation();
    char szText[160];
    snprintf(szText, sizeof(szText), "back_format=%u depth_format=%u multisample=%u back_buffers=%u windowed=%d",
             (unsigned)pp.BackBufferFormat, pp.EnableAutoDepthStencil ? (unsigned)pp.AutoDepthStencilFormat : 0u,
             (unsigned)pp.MultiSampleType, (unsigned)pp.BackBufferCount, (int)pp.Windowed);
    return szText;
}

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

// Heap in use (small blocks and mapped ones): unlike the resident size, it does not move
// with what the kernel pages in and out. Zero where a sanitizer runs its own allocator.
long HeapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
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
    const SIZE& size = kSizes[s_watch.nResizes % kSizeCount];
    RECT rcBefore;
    GetClientRect(hMain, &rcBefore);
    SendMessageA(hMain, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(hMain, NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(hMain, WM_EXITSIZEMOVE, 0, 0);
    RECT rcAfter;
    GetClientRect(hMain, &rcAfter);
    const SIZE backBuffer = BackBufferSize();
    if (rcAfter.right != rcBefore.right || rcAfter.bottom != rcBefore.bottom) {
        ++s_watch.nResizes;
        if (backBuffer.cx == rcAfter.right && backBuffer.cy == rcAfter.bottom)
            ++s_watch.nResets;
        else
            printf("resize to %dx%d left the back buffer at %ldx%ld\n", (int)rcAfter.right, (int)rcAfter.bottom,
                   (long)backBuffer.cx, (long)backBuffer.cy);
        const bool bSettled = s_watch.nResetTarget > 0 ? s_watch.bScriptDone : s_watch.nTicks > s_watch.nWarmupTicks;
        // Every round, settled or not, so that a growing phase shows where it grows.
        if (s_watch.nResizes % kSizeCount == 0)
            printf("round resizes=%ld ms=%d heap_kb=%ld script_done=%d %s\n", s_watch.nResizes, g_nSimTimeMs,
                   HeapInUseKb(), s_watch.bScriptDone ? 1 : 0, DeviceSettings().c_str());
        if (s_watch.nResizes % kSizeCount == 0 && bSettled) {
            s_watch.nHeapRoundLastKb = HeapInUseKb();
            if (s_watch.nHeapRounds++ == 0)
                s_watch.nHeapRoundFirstKb = s_watch.nHeapRoundLastKb;
        }
    } else
        printf("resize to %ldx%ld left the client area at %dx%d\n", (long)size.cx, (long)size.cy,
               (int)rcAfter.right, (int)rcAfter.bottom);
}

LRESULT CALLBACK HoldCloseProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    Watch& w = s_watch;
    ++w.nTicks;
    w.nBodies = CheckBodies();
    const long nRss = ResidentKb();
    const long nHeap = HeapInUseKb();
    if (w.nTicks == 1)
        w.nRssFirstKb = nRss;
    if (w.nTicks == w.nWarmupTicks) {
        w.nRssWarmKb = w.nRssMaxAfterWarmKb = nRss;
        w.nHeapWarmKb = w.nHeapMaxAfterWarmKb = nHeap;
    }
    if (w.nTicks > w.nWarmupTicks) {
        w.nRssMaxAfterWarmKb = std::max(w.nRssMaxAfterWarmKb, nRss);
        w.nHeapMaxAfterWarmKb = std::max(w.nHeapMaxAfterWarmKb, nHeap);
    }
    HWND hMain = FindWindowA(NULL, kCaption);
    printf("check tick=%ld ms=%d bodies=%ld rss_kb=%ld heap_kb=%ld style=%08lx\n", w.nTicks, g_nSimTimeMs, w.nBodies,
           nRss, nHeap, hMain ? (unsigned long)(DWORD)GetWindowLongA(hMain, GWL_STYLE) : 0ul);
    if (!hMain)
        return;
    if (w.nResetTarget > 0 && !w.pfnMainProc)
        w.pfnMainProc = (WNDPROC)SetWindowLongPtrA(hMain, GWLP_WNDPROC, (LONG_PTR)HoldCloseProc);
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
    // A held close goes on once the resets are done, or after a long wait that a stuck
    // full-screen window or a failing resize would cause (the count then tells).
    if (w.bCloseOwed && (w.nResets >= w.nResetTarget || ++w.nCloseHeldTicks > 10 * w.nResetTarget + 100)) {
        w.bCloseOwed = false;
        w.nResetTarget = 0;
        PostMessageA(hMain, WM_CLOSE, 0, 0);
    }
}

// The script's close arrives after its dialog sessions and mode switches; the resizes that
// full-screen spells skipped are made up before it is let through.
LRESULT CALLBACK HoldCloseProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    Watch& w = s_watch;
    if (nMessage == WM_CLOSE && w.nResetTarget > 0 && !w.bCloseOwed && !w.bScriptDone) {
        // The heap is compared over rounds of resizing alone once the script is done, when
        // the device settings no longer change from round to round.
        w.bScriptDone = true;
        w.nResetTarget = std::max(w.nResetTarget, w.nResets + kRoundsAfterScript * kSizeCount);
        w.nHeapRounds = 0;
        w.bCloseOwed = true;
        return 0;
    }
    return CallWindowProcA(w.pfnMainProc, hWnd, nMessage, wParam, lParam);
}

// Due at nearly every pass of the message loop, so it sees almost every frame's delta.
void CALLBACK FrameLook(HWND, UINT, UINT_PTR, DWORD)
{
    Watch& w = s_watch;
    if (!g_shellApp)
        return;
    const float fDelta = g_shellApp->*ShellPeek::FrameDelta();
    const int nStep = g_nSimTimeMs - w.nLastSimMs;
    if (w.nFrameLooks++ > 0) {
        w.fMaxFrameDelta = std::max(w.fMaxFrameDelta, fDelta);
        w.fMinFrameDelta = std::min(w.fMinFrameDelta, fDelta);
        w.nMaxSimStepMs = std::max(w.nMaxSimStepMs, nStep);
        w.nMinSimStepMs = std::min(w.nMinSimStepMs, nStep);
        if (fDelta > 1.0f || fDelta < 0.0f)
            printf("frame delta %.3f s, simulation clock %d ms\n", fDelta, g_nSimTimeMs);
    }
    w.nLastSimMs = g_nSimTimeMs;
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
    s_watch.nResetTarget = Setting("RELIABILITY_RESET_TARGET", 0);
    s_watch.bReactivate = Setting("RELIABILITY_REACTIVATE", 0) != 0;
    SetTimer(NULL, 0, (UINT)Setting("RELIABILITY_TICK_MS", 1000), Tick);
    SetTimer(NULL, 0, 1, FrameLook);
    const int nExitCode = RunViewer(hInstance, hPrevious, pszCommandLine, nShowCommand);
    printf("final ticks=%ld bodies=%ld nonfinite=%ld resizes=%ld resets=%ld lost_cycles=%ld reactivations=%ld rss_first_kb=%ld rss_warm_kb=%ld "
           "rss_max_after_warm_kb=%ld heap_warm_kb=%ld heap_max_after_warm_kb=%ld heap_rounds=%ld "
           "heap_round_first_kb=%ld heap_round_last_kb=%ld frame_looks=%ld max_frame_delta_ms=%ld min_frame_delta_ms=%ld "
           "max_sim_step_ms=%d min_sim_step_ms=%d exit=%d\n",
           s_watch.nTicks, s_watch.nBodies, s_watch.nNonFinite, s_watch.nResizes, s_watch.nResets, s_watch.nLostCycles,
           s_watch.nReactivations,
           s_watch.nRssFirstKb, s_watch.nRssWarmKb, s_watch.nRssMaxAfterWarmKb, s_watch.nHeapWarmKb,
           s_watch.nHeapMaxAfterWarmKb, s_watch.nHeapRounds, s_watch.nHeapRoundFirstKb, s_watch.nHeapRoundLastKb,
           s_watch.nFrameLooks,
           std::lround(s_watch.fMaxFrameDelta * 1000.0f), std::lround(s_watch.fMinFrameDelta * 1000.0f),
           s_watch.nMaxSimStepMs, s_watch.nMinSimStepMs, nExitCode);
    fflush(stdout);
    return nExitCode;
}
