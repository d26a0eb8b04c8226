// The reference pipeline on the viewer's typical frame, and its raw triangle and pixel
// rates for small and large triangles. With threads every draw is recorded and drawn at the
// end of the frame, as the REF device draws. REF_FRAME_PNG=file writes one frame as a picture.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pipeline.h"
#include "ref_frame_scene.h"

namespace {

using refbench::kHeight;
using refbench::kWidth;

// Both sides hold sixteen floats in row order under the row-vector convention, so a byte copy is
// enough and nothing is transposed.
D3DMATRIX ToD3D(const refbench::Matrix& m)
{
    D3DMATRIX r;
    std::memcpy(r.m, m.m, sizeof r.m);
    return r;
}

// Owns the surfaces, the state arrays and the pipeline of one device. `state` points at the
// neighbouring members rather than copying them, so a Device has to stay where it was built: a
// copy would still draw into the first one's surfaces.
struct Device {
    explicit Device(D3DFORMAT depthFormat)
    {
        // Pixels from a cache line on, as the device's surfaces have them.
        color.assign(static_cast<size_t>(kWidth) * kHeight * 4 + kAlign, 0);
        // The pitch is exactly four bytes a pixel with no padding, which WritePng relies on. The
        // vector must not be resized after this, or `bits` would dangle.
        rt = {Aligned(color), kWidth, kHeight, kWidth * 4, D3DFMT_X8R8G8B8};
        // D16 takes two bytes a pixel; any other format passed in is laid out with four.
        const int depthBytes = depthFormat == D3DFMT_D16 ? 2 : 4;
        depth.assign(static_cast<size_t>(kWidth) * kHeight * depthBytes + kAlign, 0);
        ds = {Aligned(depth), kWidth, kHeight, kWidth * depthBytes, depthFormat};
        // Zero stands for every render state not named below, such as alpha blending, which is off
        // until a draw turns it on.
        std::memset(rs, 0, sizeof rs);
        rs[D3DRS_ZENABLE] = TRUE;
        rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
        rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
        rs[D3DRS_ZWRITEENABLE] = TRUE;
        rs[D3DRS_LASTPIXEL] = TRUE;
        rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        rs[D3DRS_CULLMODE] = D3DCULL_CCW;
        rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
        rs[D3DRS_LIGHTING] = TRUE;
        rs[D3DRS_AMBIENT] = 0xFF202020u;
        rs[D3DRS_COLORVERTEX] = TRUE;
        rs[D3DRS_LOCALVIEWER] = TRUE;
        rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
        rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
        rs[D3DRS_COLORWRITEENABLE] = 0xF;
        rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
        rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
        // Stage 0 multiplies the texture with the current colour, which in the first stage is the
        // diffuse one. Stage 1 is disabled and so ends the chain.
        for (int s = 0; s < 2; ++s) {
            std::memset(ts[s], 0, sizeof ts[s]);
            ts[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
            ts[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
            ts[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
            ts[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
            ts[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
            ts[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
            ts[s][D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
            ts[s][D3DTSS_ADDRESSU] = ts[s][D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
            ts[s][D3DTSS_MAGFILTER] = ts[s][D3DTSS_MINFILTER] = D3DTEXF_POINT;
        }
        // Only the addresses are handed over, so a later write to `rs` or `ts` counts for the next
        // Draw without touching `state` again.
        state.renderStates = rs;
        state.stageStates[0] = ts[0];
        state.stageStates[1] = ts[1];
        state.viewport = {0, 0, kWidth, kHeight, 0.f, 1.f};
        state.renderTarget = &rt;
        state.depthStencil = &ds;
        // As the REF device records: with threads, draws wait for the frame's flush.
        pipeline.SetDeferred(true);
    }

    // `vertexCount` is the number of vertices in the array, not of indices. Without `indices` the
    // vertices are taken in their own order.
    HRESULT Draw(D3DPRIMITIVETYPE type, UINT count, const void* v, UINT stride, DWORD fvf, UINT vertexCount,
                 const void* indices = nullptr)
    {
        d3d8ref::DrawCall call;
        call.type = type;
        call.primitiveCount = count;
        call.vertices = static_cast<const uint8_t*>(v);
        call.stride = stride;
        call.fvf = fvf;
        call.vertexCount = vertexCount;
        call.indices = indices;
        return pipeline.Draw(state, call);
    }

    static constexpr size_t kAlign = 64;
    // Skips to the next multiple of 64. An address 16 bytes past one gives 64 - 16 = 48 bytes to
    // skip; one already on a multiple gives 64, which the outer modulo turns into 0. The skip is
    // at most 63, so the kAlign extra bytes in each buffer cover it.
    static uint8_t* Aligned(std::vector<uint8_t>& v)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(v.data());
        return v.data() + ((kAlign - at % kAlign) % kAlign);
    }
    std::vector<uint8_t> color, depth;
    d3d8ref::Surface rt, ds;
    DWORD rs[d3d8ref::kRenderStateCount];
    DWORD ts[2][d3d8ref::kStageStateCount];
    d3d8ref::DrawState state;
    // Declared last and so destroyed first, while the surfaces and states it was given still
    // exist.
    d3d8ref::Pipeline pipeline;
};

class FrameRenderer {
public:
    explicit FrameRenderer(D3DFORMAT depthFormat, int grid = 64)
        : m_device(depthFormat), m_scene(refbench::BuildScene(grid))
    {
        // A4R4G4B4 has two bytes a texel, hence the pitch. The level points into the scene's own
        // font vector, which must stay unchanged while this object lives.
        m_fontLevel = {reinterpret_cast<uint8_t*>(m_scene.font.data()), m_scene.fontSize, m_scene.fontSize,
                       m_scene.fontSize * 2, D3DFMT_A4R4G4B4};
        m_font = {&m_fontLevel, 1};
        // The light's own ambient and specular stay zero, so ambient light comes only from the
        // D3DRS_AMBIENT state.
        m_light = {};
        m_light.Type = D3DLIGHT_DIRECTIONAL;
        m_light.Diffuse = {1.f, 1.f, 1.f, 1.f};
        m_light.Direction = {m_scene.lightDirection[0], m_scene.lightDirection[1], m_scene.lightDirection[2]};
    }

    // Draws one whole frame: clear, meshes, text, flush. The text changes states the meshes depend
    // on, so they are set again here or put back at the end, and every call draws the same frame.
    bool Render()
    {
        Device& d = m_device;
        d3d8ref::DrawState& st = d.state;
        bool ok = SUCCEEDED(d.pipeline.Clear(st, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF303050u, 1.f, 0));
        st.view = ToD3D(m_scene.view);
        st.projection = ToD3D(m_scene.projection);
        st.lights = &m_light;
        st.lightCount = 1;
        // The font is still bound from the previous frame's text and must not reach the untextured
        // meshes.
        st.textures[0] = nullptr;
        d.rs[D3DRS_LIGHTING] = TRUE;
        d.rs[D3DRS_ZENABLE] = TRUE;
        for (const refbench::SceneObject& o : m_scene.objects) {
            st.world = ToD3D(o.world);
            st.material = {};
            st.material.Diffuse = {o.diffuse[0], o.diffuse[1], o.diffuse[2], o.diffuse[3]};
            st.material.Ambient = st.material.Diffuse;
            const refbench::Mesh& m = *o.mesh;
            // Each mesh is drawn twice, first as opaque wireframe, then solid and blended over it.
            // The LESSEQUAL depth test lets the second pass draw at depths equal to the first.
            // Triangles() counts both passes.
            for (int pass = 0; pass < 2; ++pass) {
                d.rs[D3DRS_FILLMODE] = pass == 0 ? D3DFILL_WIREFRAME : D3DFILL_SOLID;
                d.rs[D3DRS_ALPHABLENDENABLE] = pass == 1;
                d.rs[D3DRS_SRCBLEND] = D3DBLEND_SRCALPHA;
                d.rs[D3DRS_DESTBLEND] = D3DBLEND_INVSRCALPHA;
                ok &= SUCCEEDED(d.Draw(D3DPT_TRIANGLELIST, m.TriangleCount(), m.vertices.data(), sizeof(refbench::MeshVertex),
                                       D3DFVF_XYZ | D3DFVF_NORMAL, static_cast<UINT>(m.vertices.size()), m.indices.data()));
            }
        }
        // The text is already in screen space (XYZRHW), so it skips transform and lighting. With
        // the depth test off it lies over the meshes whatever their depth.
        d.rs[D3DRS_ZENABLE] = FALSE;
        d.rs[D3DRS_ALPHABLENDENABLE] = TRUE;
        d.rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
        // Multiplies the glyph's alpha by the vertex alpha for the text only; the meshes' setting
        // is restored after the draw.
        d.ts[0][D3DTSS_ALPHAOP] = D3DTOP_MODULATE;
        st.textures[0] = &m_font;
        ok &= SUCCEEDED(d.Draw(D3DPT_TRIANGLELIST, static_cast<UINT>(m_scene.text.size() / 3), m_scene.text.data(),
                               sizeof(refbench::TextVertex), D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                               static_cast<UINT>(m_scene.text.size())));
        d.ts[0][D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        // Recorded draws are finished inside the call, so a timed Render includes their drawing
        // and WritePng finds complete pixels.
        d.pipeline.Flush();  // the device's Present
        return ok;
    }

    // The frame's boxes (12 triangles each) only, drawn `draws` times over with the world
    // and material set between draws, as the viewer draws its bodies: the fixed cost of a draw.
    bool RenderSmall(int draws)
    {
        // Nothing is cleared here, so the boxes are tested against the depth a previous frame
        // left. LESSEQUAL lets a box pass again at its own depth when its turn comes round.
        Device& d = m_device;
        d3d8ref::DrawState& st = d.state;
        st.textures[0] = nullptr;
        d.rs[D3DRS_LIGHTING] = TRUE;
        d.rs[D3DRS_ZENABLE] = TRUE;
        d.rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
        d.rs[D3DRS_ALPHABLENDENABLE] = FALSE;
        bool ok = true;
        std::vector<const refbench::SceneObject*> boxes;
        // A box is recognised by its mesh's address, so the objects have to point into this very
        // scene.
        for (const refbench::SceneObject& o : m_scene.objects)
            if (o.mesh == &m_scene.box) boxes.push_back(&o);
        // Goes round the list: with 8 boxes, say, draw 10 takes index 2. The scene must hold at
        // least one box, as the list's size is the divisor.
        for (int i = 0; i < draws; ++i) {
            const refbench::SceneObject& o = *boxes[static_cast<size_t>(i) % boxes.size()];
            st.world = ToD3D(o.world);
            st.material = {};
            st.material.Diffuse = {o.diffuse[0], o.diffuse[1], o.diffuse[2], o.diffuse[3]};
            st.material.Ambient = st.material.Diffuse;
            const refbench::Mesh& m = *o.mesh;
            ok &= SUCCEEDED(d.Draw(D3DPT_TRIANGLELIST, m.TriangleCount(), m.vertices.data(), sizeof(refbench::MeshVertex),
                                   D3DFVF_XYZ | D3DFVF_NORMAL, static_cast<UINT>(m.vertices.size()), m.indices.data()));
        }
        m_device.pipeline.Flush();
        return ok;
    }

    int SmallTriangles(int draws) const { return draws * m_scene.box.TriangleCount(); }

    // Counts triangles submitted, before any culling or clipping: the meshes twice for their two
    // passes, and the text once, where 300 quads of 6 vertices make 600.
    int Triangles() const
    {
        int n = 0;
        for (const auto& o : m_scene.objects) n += 2 * o.mesh->TriangleCount();
        return n + static_cast<int>(m_scene.text.size() / 3);
    }

    // Writes the colour surface as it stands, so call it after a Render. If the file can't be
    // opened it returns silently.
    void WritePng(const char* path) const
    {
        FILE* f = std::fopen(path, "wb");
        if (!f) return;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<uint8_t> row(kWidth * 3);
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* p = m_device.rt.bits + static_cast<size_t>(y) * kWidth * 4;
            for (int x = 0; x < kWidth; ++x) {
                // X8R8G8B8 lies in memory as blue, green, red, unused, while PNG wants red first.
                // The clear colour 0xFF303050 is stored as 50 30 30 FF and written as 30 30 50.
                row[x * 3] = p[x * 4 + 2];
                row[x * 3 + 1] = p[x * 4 + 1];
                row[x * 3 + 2] = p[x * 4];
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }

private:
    Device m_device;
    refbench::Scene m_scene;
    d3d8ref::Surface m_fontLevel;
    d3d8ref::Texture m_font;
    D3DLIGHT8 m_light;
};

// The first frame runs before the timed loop, to catch a failing draw and to give the picture.
// Results inside the loop are only kept from being optimised away.
void BM_ViewerFrame(benchmark::State& state)
{
    FrameRenderer frame(static_cast<D3DFORMAT>(state.range(0)));
    if (!frame.Render()) {
        state.SkipWithError("a draw failed");
        return;
    }
    if (const char* png = std::getenv("REF_FRAME_PNG")) frame.WritePng(png);
    for (auto _ : state) benchmark::DoNotOptimize(frame.Render());
    // The count is for one iteration; the flag multiplies it by the iterations and divides by the
    // time. 10000 triangles in a 5 ms frame would show as 2 million a second.
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(frame.Triangles()), benchmark::Counter::kIsIterationInvariantRate);
}
// The depth format travels as the integer argument. Real time is used because CPU time of the
// calling thread would miss what the workers do.
BENCHMARK(BM_ViewerFrame)->Arg(D3DFMT_D24S8)->Arg(D3DFMT_D16)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 draws of the frame's small lit meshes after one whole frame (which starts the
// workers, as the viewer's terrain does): what each draw costs besides its pixels.
void BM_SmallDraws(benchmark::State& state)
{
    constexpr int kDraws = 100;
    FrameRenderer frame(D3DFMT_D24S8);
    if (!frame.Render()) {
        state.SkipWithError("a draw failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(frame.RenderSmall(kDraws));
    state.counters["draws/s"] = benchmark::Counter(kDraws, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["triangles"] = frame.SmallTriangles(kDraws);
}
BENCHMARK(BM_SmallDraws)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame with terrain grids from 16 x 16 to 74 x 74 vertices (the most 16-bit
// indices of a grid hold), to show how the cost grows with the triangles.
void BM_TerrainGrid(benchmark::State& state)
{
    FrameRenderer frame(D3DFMT_D24S8, static_cast<int>(state.range(0)));
    if (!frame.Render()) {
        state.SkipWithError("a draw failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(frame.Render());
    // A plain count rather than a rate, to set beside the time of each grid size.
    state.counters["triangles"] = frame.Triangles();
}
BENCHMARK(BM_TerrainGrid)->Arg(16)->Arg(32)->Arg(48)->Arg(64)->Arg(74)->Unit(benchmark::kMillisecond)->UseRealTime();

// Squares of `side` pixels as two triangles each, tiled over the target, Gouraud shaded
// with the depth test on; each square covers exactly side * side pixels.
void BM_Triangles(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    struct V {
        float x, y, z;
        DWORD color;
    };
    std::vector<V> v;
    // The sides used, 4 and 100, divide both 800 and 600, so the squares fill the target without a
    // gap at its edges.
    const int perRow = kWidth / side, rows = kHeight / side;
    // Aims at about 20000 triangles a draw. Side 100 gives 8 * 6 * 2 = 96 a layer and so 208
    // layers; side 4 gives 60000 in one layer, where the division yields 0 and the maximum keeps
    // it at 1.
    const int layers = std::max(1, 20000 / (perRow * rows * 2));
    for (int l = 0; l < layers; ++l)
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < perRow; ++i) {
                // Turns a pixel corner into clip space. Pixel centres lie on whole numbers in
                // Direct3D 8, so edges are moved back by half a pixel: px = 100 lands at 99.5,
                // between the centres 99 and 100, and no centre falls on an edge. The colour
                // depends on the square and layer, so all four corners share it.
                auto ndc = [&](int px, int py) {
                    return V{(px - 0.5f) / kWidth * 2.f - 1.f, 1.f - (py - 0.5f) / kHeight * 2.f, 0.5f - 0.01f * l,
                             0xFF000000u | static_cast<DWORD>((i * 37 + j * 11 + l * 5) & 0xFFFFFF)};
                };
                const V a = ndc(i * side, j * side), b = ndc((i + 1) * side, j * side);
                const V c = ndc(i * side, (j + 1) * side), d = ndc((i + 1) * side, (j + 1) * side);
                // Both triangles run clockwise on the screen, which D3DCULL_CCW keeps; reversing
                // the order would cull them.
                v.insert(v.end(), {a, b, c, b, d, c});
            }
    Device d(D3DFMT_D24S8);
    // These vertices have no normal to light, only a colour.
    d.rs[D3DRS_LIGHTING] = FALSE;
    // With identity matrices the positions computed above are used as clip coordinates directly.
    d.state.world = d.state.view = d.state.projection = ToD3D(refbench::Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
    const UINT triangles = static_cast<UINT>(v.size() / 3);
    for (auto _ : state) {
        state.PauseTiming();
        // Resets the depth so that each iteration starts from the same buffer; the call itself
        // stands outside the timed part.
        d.pipeline.Clear(d.state, 0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.f, 0);
        state.ResumeTiming();
        if (FAILED(d.Draw(D3DPT_TRIANGLELIST, triangles, v.data(), sizeof(V), D3DFVF_XYZ | D3DFVF_DIFFUSE,
                          static_cast<UINT>(v.size())))) {
            state.SkipWithError("draw failed");
            return;
        }
        // Belongs to the timed part, since with threads the recorded draw is carried out by now at
        // the latest.
        d.pipeline.Flush();
    }
    state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(triangles) / 2 * side * side, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Triangles)->Arg(4)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Expands to main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
