// The viewer's own frame, split into its stages: the real application object, world and
// device, driven by the shell's loop, with UpdateScene and RenderScene timed from a
// subclass so the viewer itself carries no timing code. What lies between two updates
// besides them is the present and the loop. With threads the reference device records
// the draws and its workers draw them while the frame goes on; the present hands them the
// rest and returns, and the next frame's first draw waits for what is left, copying the
// frame to the window. So the drawing is split between render and present.
// Prints one line: frames, then medians in ms of frame, update, render and present.
// Honours WIN32_HOST_FRAMES (default 2000) and WIN32_HOST_CLOCK (default fixed:16).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "DemoWorld.h"
#include "PhysicsViewerApp.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class CTimedViewerApp : public CPhysicsViewerApp {
public:
    HRESULT UpdateScene() override
    {
        const Clock::time_point start = Clock::now();
        if (m_bStarted) {
            m_frame.push_back(Ms(start - m_lastUpdate));
            m_update.push_back(m_fUpdate);
            m_render.push_back(m_fRender);
        }
        m_bStarted = true;
        m_lastUpdate = start;
        const HRESULT hr = CPhysicsViewerApp::UpdateScene();
        m_fUpdate = Ms(Clock::now() - start);
        return hr;
    }

    HRESULT RenderScene() override
    {
        const Clock::time_point start = Clock::now();
        const HRESULT hr = CPhysicsViewerApp::RenderScene();
        m_fRender = Ms(Clock::now() - start);
        return hr;
    }

    void Report() const
    {
        // The first frames build caches and fault pages in; they are no steady state.
        const size_t skip = std::min<size_t>(m_frame.size() / 10, 20);
        auto tail = [skip](const std::vector<double>& v) { return std::vector<double>(v.begin() + static_cast<ptrdiff_t>(skip), v.end()); };
        std::vector<double> present;
        for (size_t i = skip; i < m_frame.size(); ++i) present.push_back(m_frame[i] - m_update[i] - m_render[i]);
        std::printf("frames %zu frame_ms %.4f update_ms %.4f render_ms %.4f present_ms %.4f\n", m_frame.size() - skip,
                    Median(tail(m_frame)), Median(tail(m_update)), Median(tail(m_render)), Median(present));
    }

private:
    bool m_bStarted = false;
    Clock::time_point m_lastUpdate;
    double m_fUpdate = 0.0, m_fRender = 0.0;
    std::vector<double> m_frame, m_update, m_render;
};

}  // namespace

int main()
{
    setenv("WIN32_HOST", "headless", 0);
    setenv("WIN32_HOST_CLOCK", "fixed:16", 0);
    setenv("WIN32_HOST_FRAMES", "2000", 0);
    setenv("D3D8_HAL", "0", 0);
    // The viewer's start-up lines would mix with the report.
    std::fflush(stdout);
    const int report = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    if (report < 0 || devNull < 0 || dup2(devNull, 1) < 0) return 1;
    close(devNull);

    HINSTANCE instance = GetModuleHandleA(NULL);
    g_hInstance = instance;
    CTimedViewerApp* pApp = new (std::nothrow) CTimedViewerApp;
    if (!pApp || !g_pUniverse) {
        std::fprintf(stderr, "viewer_frame: no application object or no universe\n");
        return 1;
    }
    g_pApp = pApp;
    pApp->m_overlay.m_fCursorX = 10.0f;
    pApp->m_overlay.m_fCursorY = 10.0f;
    if (IWorld* pWorld = CreateDemoWorld(pApp)) {
        CreateVehicle(pWorld);
        pWorld->Prepare();
        CreateDemoBodies(pWorld);
    }
    g_pUniverse->Start();
    int code = 1;
    if (SUCCEEDED(pApp->Initialize(instance))) code = pApp->RunMessageLoop() == 0 ? 0 : 1;
    g_pUniverse->Stop();

    std::fflush(stdout);
    if (dup2(report, 1) < 0) return 1;
    pApp->Report();
    g_pApp = NULL;
    delete pApp;
    return code;
}
