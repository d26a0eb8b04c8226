// File bytes -> heightmap file -> CTerrain::LoadHeightmap -> grid -> mesh on the reference device.
#include "fuzz_target.h"

#include "Terrain.h"

#include <d3d8.h>
#include <d3dx8.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <unistd.h>

namespace {

HWND s_hWnd = nullptr;
IDirect3D8* s_pD3D = nullptr;
IDirect3DDevice8* s_pDevice = nullptr;

// At exit, so that leak checks see only what the code under test kept.
void ReleaseDevice()
{
    // The device goes before the Direct3D object that made it, and the window last, the reverse of
    // the order in which Device() creates them. The null tests cover a setup that stopped partway.
    if (s_pDevice)
        s_pDevice->Release();
    if (s_pD3D)
        s_pD3D->Release();
    if (s_hWnd)
        DestroyWindow(s_hWnd);
    s_pDevice = nullptr;
    s_pD3D = nullptr;
    s_hWnd = nullptr;
}

// One device for the whole run: creating one per input would dwarf the decoding.
IDirect3DDevice8* Device()
{
    // The initializer of a function-local static runs once, so the first input pays for the window
    // and the device and later inputs go straight to the return.
    static const bool s_bReady = [] {
        // The last argument of 0 keeps a value the caller has already put in the environment.
        setenv("WIN32_HOST", "headless", 0);
        setenv("D3D8_HAL", "0", 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "HeightmapFuzz";
        RegisterClassA(&wc);
        HWND hWnd = s_hWnd = CreateWindowExA(0, "HeightmapFuzz", "fuzz", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                    nullptr, nullptr);
        // A failed window leaves pD3D null, which skips CreateDevice and leaves pDevice null, so
        // one check at the end catches a failure at any step.
        IDirect3D8* pD3D = s_pD3D = hWnd ? Direct3DCreate8(D3D_SDK_VERSION) : nullptr;
        IDirect3DDevice8* pDevice = nullptr;
        if (pD3D) {
            D3DPRESENT_PARAMETERS pp{};
            pp.BackBufferWidth = 16;
            pp.BackBufferHeight = 16;
            pp.BackBufferFormat = D3DFMT_X8R8G8B8;
            pp.BackBufferCount = 1;
            pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
            pp.hDeviceWindow = hWnd;
            pp.Windowed = TRUE;
            pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                               &pDevice);
        }
        s_pDevice = pDevice;
        std::atexit(ReleaseDevice);
        FUZZ_CHECK(pDevice != nullptr);
        return true;
    }();
    (void)s_bReady;
    return s_pDevice;
}

const std::string& InputPath()
{
    // The process id keeps fuzzers running in parallel from overwriting each other's input. An
    // empty TMPDIR counts as unset.
    static const std::string s_path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/heightmap_fuzz_" + std::to_string(getpid()) + ".tga";
    }();
    return s_path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IDirect3DDevice8* pDevice = Device();
    FILE* pFile = std::fopen(InputPath().c_str(), "wb");
    FUZZ_CHECK(pFile != nullptr);
    // An empty input still leaves an empty file to load, without handing fwrite a data pointer
    // that may be null.
    if (size)
        std::fwrite(data, 1, size, pFile);
    // Closing flushes the buffered bytes, which LoadHeightmap needs because it opens the file by
    // path.
    std::fclose(pFile);

    // Nothing else may be loaded in its place.
    CTerrain::SetFallbackPath("/nonexistent/Heightmap.tga");
    CTerrain terrain;
    terrain.m_strHeightmapPath.Assign(InputPath().c_str());
    // Taken before the load, because a rejected file must leave both counts as they were.
    const int nOldVertices = terrain.m_nVertexCount, nOldIndices = terrain.m_nIndexCount;
    if (!terrain.LoadHeightmap(InputPath().c_str())) {
        FUZZ_CHECK(terrain.m_nVertexCount == nOldVertices && terrain.m_nIndexCount == nOldIndices);
        std::remove(InputPath().c_str());
        return 0;
    }

    const int nVertices = terrain.m_nVertexCount, nIndices = terrain.m_nIndexCount;
    FUZZ_CHECK(nVertices >= 1 && nVertices <= TERRAIN_MAX_VERTICES);
    // Zero indices pass here, since a loaded grid may have no cells. Otherwise they come in sixes,
    // two triangles at a time: 24 indices make 8 faces.
    FUZZ_CHECK(nIndices >= 0 && nIndices <= TERRAIN_MAX_INDICES && nIndices % 6 == 0);
    const TerrainVertex* pVertices = terrain.GetVertices();
    for (int k = 0; k < nVertices; ++k) {
        // The upper bound is 3.984375, which a float holds exactly, so the comparison needs no
        // tolerance.
        FUZZ_CHECK(std::isfinite(pVertices[k].y) && pVertices[k].y >= 0.0f && pVertices[k].y <= 255.0f / 64.0f);
    }
    const WORD* pIndices = terrain.GetIndices();
    for (int k = 0; k < nIndices; ++k)
        FUZZ_CHECK(pIndices[k] < nVertices);

    // The whole path the viewer takes, mesh included; a grid without cells has no mesh.
    const HRESULT hr = terrain.CreateDeviceResources(pDevice);
    // The equality works both ways: a failure on a grid with indices breaks it, and so does
    // success on one without.
    FUZZ_CHECK(SUCCEEDED(hr) == (nIndices > 0));
    FUZZ_CHECK(SUCCEEDED(hr) == (terrain.m_pMesh != nullptr));
    if (terrain.m_pMesh)
        FUZZ_CHECK(terrain.m_pMesh->GetNumFaces() == DWORD(nIndices / 3) &&
                   terrain.m_pMesh->GetNumVertices() == DWORD(nVertices));
    terrain.ReleaseDeviceResources(pDevice);
    std::remove(InputPath().c_str());
    return 0;
}
