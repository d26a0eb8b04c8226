// A window with the runtime's reference device on it, for tests that draw for real and
// read the pixels back.
#pragma once

#include <d3d8.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct RefDeviceSpec {
    UINT width = 64;  // back buffer
    UINT height = 64;
    bool depthBuffer = true;    // automatic D16
    bool lockableBack = true;   // needed to read pixels back
};

// Owns the window, the Direct3D object and the device, and lets them go in reverse order.
class RefDevice {
public:
    RefDevice() = default;
    RefDevice(const RefDevice&) = delete;
    RefDevice& operator=(const RefDevice&) = delete;
    ~RefDevice() { Close(); }

    testing::AssertionResult Open(const RefDeviceSpec& spec = {});
    // What the device's own Release answered: 0 unless something still holds the device.
    ULONG Close();

    // 0x00RRGGBB of the back buffer at (x, y); 0xDEADBEEF when it cannot be read.
    DWORD Pixel(UINT x, UINT y) const;
    // The whole back buffer, rows top-down, as 0x00RRGGBB.
    std::vector<DWORD> Pixels() const;

    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    RefDeviceSpec spec;
};

// Opens a reference device before each test and expects its last reference to go with it.
class RefDeviceTest : public testing::Test {
protected:
    explicit RefDeviceTest(RefDeviceSpec spec = {}, std::string leakMessage = "something kept the device")
        : m_spec(spec), m_leakMessage(std::move(leakMessage))
    {
    }

    void SetUp() override;
    void TearDown() override;

    DWORD Pixel(UINT x, UINT y) const { return m_ref.Pixel(x, y); }
    std::vector<DWORD> Pixels() const { return m_ref.Pixels(); }

    RefDevice m_ref;
    IDirect3DDevice8* m_device = nullptr;  // the reference device, once SetUp has opened it

private:
    RefDeviceSpec m_spec;
    std::string m_leakMessage;
};
