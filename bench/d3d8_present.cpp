// Presenting a frame on the reference device: the copy into an 800 x 600 window as it is,
// stretched into a larger client area, and from a 16-bit full-screen back buffer; a clear of
// the same back buffer beside them for scale.
#include <benchmark/benchmark.h>

#include <d3d8.h>

#include <cstdlib>

namespace {

// Times single calls on a Direct3D 8 reference device. Each benchmark builds a Rig, which makes a
// window, a Direct3D object and a device, and then repeats Present, Clear or both in the timed
// loop, so setup and teardown stay out of the figures. A Rig left with a null device makes its
// benchmark skip with an error. The environment defaults are set in main before a benchmark, and
// so a device, can run.
HWND Window(int width, int height)
{
    // Registering the same class name twice in one process would fail, so later rigs reuse the
    // first registration.
    static bool s_registered = false;
    if (!s_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PresentBench";
        RegisterClassA(&wc);
        s_registered = true;
    }
    // Starts as the wanted client area and grows by the window frame, so 800 x 600 here means 800
    // x 600 drawable pixels.
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, "PresentBench", "present", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    SetForegroundWindow(window);
    return window;
}

struct Rig {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;

    Rig(int clientWidth, int clientHeight, bool windowed, D3DFORMAT format, bool depth = false)
    {
        window = Window(clientWidth, clientHeight);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p = {};
        // The windowed back buffer stays 800 x 600 whatever the client size, so a 1024 x 768
        // client stretches it by 1.28.
        p.BackBufferWidth = windowed ? 800 : 640;
        p.BackBufferHeight = windowed ? 600 : 480;
        p.BackBufferFormat = format;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = windowed;
        p.EnableAutoDepthStencil = depth;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (!windowed) SetWindowLongA(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        // The result is not tested here: on failure device stays null, and that is what the
        // benchmarks check.
        if (d3d) d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    }
    ~Rig()
    {
        // The device goes before the object that created it, and the window they used goes last.
        if (device) device->Release();
        if (d3d) d3d->Release();
        DestroyWindow(window);
    }
};

void RunPresent(benchmark::State& state, int clientWidth, int clientHeight, bool windowed, D3DFORMAT format)
{
    Rig rig(clientWidth, clientHeight, windowed, format);
    if (!rig.device) {
        state.SkipWithError("no device");
        return;
    }
    // Gives the first Present defined pixels; the loop draws nothing more, so it measures
    // presentation alone.
    rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PresentSameSize(benchmark::State& state) { RunPresent(state, 800, 600, true, D3DFMT_X8R8G8B8); }
void BM_PresentStretched(benchmark::State& state) { RunPresent(state, 1024, 768, true, D3DFMT_X8R8G8B8); }
void BM_PresentFullScreen16(benchmark::State& state) { RunPresent(state, 640, 480, false, D3DFMT_R5G6B5); }

void BM_ClearSameSize(benchmark::State& state)
{
    Rig rig(800, 600, true, D3DFMT_X8R8G8B8);
    if (!rig.device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0));
    }
    state.SetItemsProcessed(state.iterations());
}

// The least a frame can cost: clear colour and depth, then present, as the viewer's frame
// does around its drawing.
void BM_ClearDepthAndPresent(benchmark::State& state)
{
    // The last argument adds the depth buffer that D3DCLEAR_ZBUFFER needs.
    Rig rig(800, 600, true, D3DFMT_X8R8G8B8, true);
    if (!rig.device) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        rig.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0);
        benchmark::DoNotOptimize(rig.device->Present(nullptr, nullptr, nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ClearSameSize);
BENCHMARK(BM_ClearDepthAndPresent);
BENCHMARK(BM_PresentSameSize);
BENCHMARK(BM_PresentStretched);
BENCHMARK(BM_PresentFullScreen16);

}  // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a value already in the environment, so a caller can override either
    // default.
    setenv("WIN32_HOST", "headless", 0);
    setenv("D3D8_HAL", "0", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
