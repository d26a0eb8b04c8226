// A window, the Direct3D object and a device for tests of the runtime.
#pragma once

#include <d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace d3d8test {

HWND CreateTestWindow(int clientWidth, int clientHeight, const char* caption = "d3d8 test");

// Windowed presentation with an explicit back buffer size.
D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width, UINT height,
                                         D3DFORMAT depth = D3DFMT_UNKNOWN,
                                         D3DFORMAT backBuffer = D3DFMT_X8R8G8B8);
D3DPRESENT_PARAMETERS FullscreenParameters(HWND window, UINT width, UINT height, D3DFORMAT backBuffer,
                                           D3DFORMAT depth = D3DFMT_UNKNOWN);

// The client area's pixels as the host would show them (X8R8G8B8, top row first).
std::vector<uint32_t> ClientPixels(HWND window, int* width, int* height);

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates m_device on REF; returns the creation result.
    HRESULT Create(D3DPRESENT_PARAMETERS parameters,
                   DWORD behavior = D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // Creates a windowed 64 x 48 device and fails the test if that does not work.
    void CreateSmallDevice(D3DFORMAT depth = D3DFMT_UNKNOWN, DWORD flags = 0);
    // Releases the device and returns what its Release returned.
    ULONG ReleaseDevice();

    HWND m_window = nullptr;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
};

}  // namespace d3d8test
