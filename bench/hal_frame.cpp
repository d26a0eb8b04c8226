// The viewer's typical frame (ref_frame's scene) through the Direct3D runtime, on the
// hardware device (OpenGL; llvmpipe here) and on the reference device, side by side.
// The present_share counter is the part of HAL's frame spent in Present, which waits for
// OpenGL to finish the frame and reads the back buffer out into the window. The 4x row is
// HAL with a four-sample back buffer and depth buffer, resolved before the read-back.
#include <benchmark/benchmark.h>

#include <d3d8.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "ref_frame_scene.h"

namespace {

// Draws one prepared scene repeatedly through Direct3D 8 and times drawing and presenting apart. A
// Frame owns the scene, window, device and font texture; its constructor stops at the first failed
// creation, and Ready must be true before Draw or Present is called. RunFrame then alternates Draw
// and Present, adds up the time of each, and reports the share of Present and the frame rate. The
// benchmarks differ only in device type and sample count.
D3DMATRIX ToD3D(const refbench::Matrix& m)
{
    D3DMATRIX out;
    std::memcpy(&out.m[0][0], &m.m[0][0], sizeof out.m);
    return out;
}

HWND Window()
{
    // One registration serves every Frame in the process, since a second one under the same name
    // would fail.
    static bool s_registered = false;
    if (!s_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "HalFrameBench";
        RegisterClassA(&wc);
        s_registered = true;
    }
    RECT r = {0, 0, refbench::kWidth, refbench::kHeight};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, "HalFrameBench", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                                  nullptr);
    SetForegroundWindow(window);
    return window;
}

class Frame {
public:
    // Failure is recorded only as a null m_device or m_font, which Ready tests. The scene is built
    // first because the texture and light below are filled from it.
    Frame(D3DDEVTYPE type, D3DMULTISAMPLE_TYPE multiSample) : m_scene(refbench::BuildScene())
    {
        // The final 1 replaces any inherited value, and this happens before the Direct3D object is
        // created.
        setenv("D3D8_HAL", "1", 1);
        m_window = Window();
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!m_d3d) return;
        D3DPRESENT_PARAMETERS p = {};
        p.BackBufferWidth = refbench::kWidth;
        p.BackBufferHeight = refbench::kHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = m_window;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
        p.MultiSampleType = multiSample;
        if (FAILED(m_d3d->CreateDevice(0, type, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device))) {
            m_device = nullptr;
            return;
        }
        if (FAILED(m_device->CreateTexture(m_scene.fontSize, m_scene.fontSize, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED,
                                           &m_font))) {
            m_font = nullptr;
            return;
        }
        D3DLOCKED_RECT locked;
        // Copies row by row because Pitch, the distance between texture rows in bytes, may exceed
        // the fontSize * 2 bytes of a packed row of 16-bit texels.
        if (SUCCEEDED(m_font->LockRect(0, &locked, nullptr, 0))) {
            for (int y = 0; y < m_scene.fontSize; ++y)
                std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &m_scene.font[y * m_scene.fontSize],
                            m_scene.fontSize * 2);
            m_font->UnlockRect(0);
        }
        D3DLIGHT8 light = {};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.f, 1.f, 1.f, 1.f};
        light.Direction = {m_scene.lightDirection[0], m_scene.lightDirection[1], m_scene.lightDirection[2]};
        m_device->SetLight(0, &light);
        m_device->LightEnable(0, TRUE);
        m_device->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    }
    ~Frame()
    {
        // Null checks let a partly built Frame be destroyed. Resources go before the device, the
        // device before its Direct3D object, and the window last.
        if (m_font) m_font->Release();
        if (m_device) m_device->Release();
        if (m_d3d) m_d3d->Release();
        DestroyWindow(m_window);
    }
    bool Ready() const { return m_device && m_font; }

    // Returns false if the clear, the scene calls or a draw fails; the results of state changes
    // are ignored. The &= form does not short-circuit, so after a failed draw the rest of the
    // frame still runs and EndScene is still reached. State changed for the text at the end must
    // be set again here or restored there, because the device keeps it between frames.
    bool Draw()
    {
        IDirect3DDevice8* d = m_device;
        bool ok = SUCCEEDED(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF303050u, 1.f, 0));
        ok &= SUCCEEDED(d->BeginScene());
        const D3DMATRIX view = ToD3D(m_scene.view), projection = ToD3D(m_scene.projection);
        d->SetTransform(D3DTS_VIEW, &view);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        // Unbinds the font that the previous frame's text left on stage 0, so that the meshes are
        // drawn untextured.
        d->SetTexture(0, nullptr);
        d->SetRenderState(D3DRS_LIGHTING, TRUE);
        d->SetRenderState(D3DRS_ZENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The vertex format describes a position followed by a normal, so MeshVertex must keep
        // that layout.
        d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        for (const refbench::SceneObject& o : m_scene.objects) {
            const D3DMATRIX world = ToD3D(o.world);
            d->SetTransform(D3DTS_WORLD, &world);
            D3DMATERIAL8 material = {};
            material.Diffuse = {o.diffuse[0], o.diffuse[1], o.diffuse[2], o.diffuse[3]};
            // Using the diffuse colour for ambient too gives faces turned away from the light a
            // dim tint: ambient 0x20 is 32 / 255, about an eighth of the colour.
            material.Ambient = material.Diffuse;
            d->SetMaterial(&material);
            const refbench::Mesh& m = *o.mesh;
            // Each object is drawn twice: first its edges, opaque, then its filled faces, blended
            // by the material's alpha. With both passes writing depth, the order decides what
            // shows through, so swapping them would change the picture.
            for (int pass = 0; pass < 2; ++pass) {
                d->SetRenderState(D3DRS_FILLMODE, pass == 0 ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
                d->SetRenderState(D3DRS_ALPHABLENDENABLE, pass == 1);
                ok &= SUCCEEDED(d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m.vertices.size()),
                                                          m.TriangleCount(), m.indices.data(), D3DFMT_INDEX16,
                                                          m.vertices.data(), sizeof(refbench::MeshVertex)));
            }
        }
        // The text lies over the whole scene, so it ignores depth; the mesh part turns the test on
        // again in the next frame.
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        // Multiplies the texture's alpha by the vertex alpha, so the glyph shape cuts out the
        // blended quads.
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTexture(0, m_font);
        // XYZRHW vertices are already in screen coordinates and bypass the transforms and lighting
        // set above.
        d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        // The count is in triangles, three vertices each: 600 text vertices make 200.
        ok &= SUCCEEDED(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(m_scene.text.size() / 3),
                                           m_scene.text.data(), sizeof(refbench::TextVertex)));
        // The mesh part does not set this state itself, so the value is put back for the next
        // frame.
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        ok &= SUCCEEDED(d->EndScene());
        return ok;
    }
    bool Present() { return SUCCEEDED(m_device->Present(nullptr, nullptr, nullptr, nullptr)); }

private:
    refbench::Scene m_scene;
    HWND m_window = nullptr;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DTexture8* m_font = nullptr;
};

void RunFrame(benchmark::State& state, D3DDEVTYPE type, D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE)
{
    Frame frame(type, multiSample);
    if (!frame.Ready()) {
        // The type is tested first, then the sample count, so each of the three benchmarks gets
        // its own message.
        state.SkipWithError(type == D3DDEVTYPE_REF           ? "no REF device"
                            : multiSample != D3DMULTISAMPLE_NONE ? "HAL offers no 4-sample back buffer here"
                                                                 : "no HAL device (no EGL OpenGL context)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    double drawSeconds = 0.0, presentSeconds = 0.0;
    for (auto _ : state) {
        // Three clock readings bound the two halves, so the time between t0 and t2 is divided
        // without a gap.
        const Clock::time_point t0 = Clock::now();
        if (!frame.Draw()) {
            // SkipWithError does not leave the function, so the return is needed to end the loop.
            state.SkipWithError("a draw failed");
            return;
        }
        const Clock::time_point t1 = Clock::now();
        if (!frame.Present()) {
            state.SkipWithError("Present failed");
            return;
        }
        const Clock::time_point t2 = Clock::now();
        drawSeconds += std::chrono::duration<double>(t1 - t0).count();
        presentSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double total = drawSeconds + presentSeconds;
    // With 6 ms of drawing and 2 ms of presenting this is 0.25; the test avoids dividing by zero.
    state.counters["present_share"] = total > 0.0 ? presentSeconds / total : 0.0;
    // As a rate, the iteration count is divided by the measured time, which gives frames per
    // second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Frame_Ref(benchmark::State& state) { RunFrame(state, D3DDEVTYPE_REF); }
void BM_Frame_Hal(benchmark::State& state) { RunFrame(state, D3DDEVTYPE_HAL); }
void BM_Frame_Hal_4x(benchmark::State& state) { RunFrame(state, D3DDEVTYPE_HAL, D3DMULTISAMPLE_4_SAMPLES); }

// Wall time is used because waiting, and work done on other threads, would not appear in this
// thread's CPU time.
BENCHMARK(BM_Frame_Ref)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame_Hal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Frame_Hal_4x)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
