// Scenes drawn the same way on both device types, and a comparison of their pixels.
#pragma once

#include <d3d8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace haltest {

constexpr UINT kWidth = 160;
constexpr UINT kHeight = 120;

// A window and a device of the given type with a lockable back buffer and a D24S8 depth
// buffer (both multisampled, and the back buffer not lockable, when asked); null members
// when the type is not available.
struct Rig {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    HRESULT created = E_FAIL;
    Rig(D3DDEVTYPE type, DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING,
        D3DMULTISAMPLE_TYPE multiSample = D3DMULTISAMPLE_NONE);
    ~Rig();
    // The back buffer as A8R8G8B8 words, top row first (empty on failure).
    std::vector<uint32_t> BackBuffer() const;
    // Presents, then reads the window's client area as X8R8G8B8 words (empty on failure).
    std::vector<uint32_t> Presented() const;
};

// Whether HAL can be created here; sets D3D8_HAL=1 first.
bool HalAvailable();

using SceneFunction = void (*)(IDirect3DDevice8* device);
struct Scene {
    const char* name;
    SceneFunction draw;
};
const std::vector<Scene>& ConformanceScenes();

struct Difference {
    int largest = 0;         // over the colour channels of any pixel
    size_t overTolerance = 0;  // pixels whose largest channel difference exceeds the tolerance
};
Difference Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance);

}  // namespace haltest
