// A device frame in a window's client area against erases that come without a new frame
// (a modal loop presents none).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform_services.h"

namespace {

// Checks the pixel buffer behind real windows that share one class with a white background. The
// first test writes a colour into the client area, forces an erase and reads the centre pixel to
// see whether the colour survived. The pending-pixels tests register a callback with
// SetPendingPixels, touch the buffer in different ways and count how often the callback ran. Both
// groups read pixels through GetWindowPixels, which is itself one of the accesses that must
// trigger the callback.
constexpr uint32_t kFrameColour = 0x123456;
constexpr uint32_t kWhite = 0xFFFFFF;

const char* FrameClass()
{
    // Registered on the first call only, since a second RegisterClassA with this name would fail.
    // A failure is kept as nullptr, so each test asserts on the name before creating windows.
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "PresentedFrameTest";
        return RegisterClassA(&wc) ? "PresentedFrameTest" : nullptr;
    }();
    return name;
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Fills the client area as a device's Present does.
void PresentColour(HWND hwnd, bool countAsFrame)
{
    win32::PixelTarget target{};
    RECT area{};
    // A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(win32::GetWindowPixels(hwnd, true, &target, &area));
    // The area is in buffer coordinates and is clipped to the buffer; pitch counts pixels, not
    // bytes.
    for (int y = std::max(0, int(area.top)); y < std::min(target.height, int(area.bottom)); ++y)
        for (int x = std::max(0, int(area.left)); x < std::min(target.width, int(area.right)); ++x)
            target.pixels[y * target.pitch + x] = kFrameColour;
    if (countAsFrame)
        win32::FramePresented(hwnd);
}

uint32_t ClientCentre(HWND hwnd)
{
    win32::PixelTarget target{};
    RECT area{};
    // No masked 24-bit colour can equal this value, so a failed read never passes for an expected
    // one.
    if (!win32::GetWindowPixels(hwnd, true, &target, &area))
        return 0xFFFFFFFFu;
    const int x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
    return target.pixels[y * target.pitch + x] & 0xFFFFFF;
}

TEST(PresentedFrame, EraseWithoutANewFrame)
{
    ASSERT_NE(FrameClass(), nullptr);
    struct Case {
        const char* name;
        bool presented;   // the pixels came from a frame, not from plain drawing
        bool resized;     // the client area changed size after the frame
        uint32_t expected;
    };
    const Case cases[] = {
        {"the last frame stays", true, false, kFrameColour},
        {"pixels not from a frame are erased", false, false, kWhite},
        {"a frame of the old size is erased", true, true, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = CreateWindowExA(0, FrameClass(), "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 160,
                                    nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        UpdateWindow(hwnd);
        Pump();
        PresentColour(hwnd, c.presented);
        // Without this check, a white result below could come from pixels that were never painted.
        ASSERT_EQ(ClientCentre(hwnd), kFrameColour);
        if (c.resized) {
            SetWindowPos(hwnd, nullptr, 0, 0, 240, 200, SWP_NOMOVE | SWP_NOZORDER);
            Pump();
            // The whole client area is this colour again, but not through a frame.
            PresentColour(hwnd, false);
        }
        // TRUE requests a background erase, and UpdateWindow delivers the paint at once instead of
        // leaving it queued.
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        Pump();
        EXPECT_EQ(ClientCentre(hwnd), c.expected) << std::hex << ClientCentre(hwnd);
        DestroyWindow(hwnd);
        Pump();
    }
}

// A device still copying a frame into a window: whatever reads or reallocates the window's
// buffer settles it first, while the buffer is still the one the copy writes.
struct Pending {
    HWND hwnd = nullptr;
    int calls = 0;
    // Stays 0 if the pixels could not be read.
    int widthAtCall = 0;  // of the buffer, when settled
};

// Reads the pixels from inside the callback, so a count of exactly 1 also shows that this nested
// access does not settle the frame again.
void SettleRecording(void* context)
{
    auto* pending = static_cast<Pending*>(context);
    ++pending->calls;
    win32::PixelTarget target{};
    RECT area{};
    if (win32::GetWindowPixels(pending->hwnd, true, &target, &area)) pending->widthAtCall = target.width;
}

struct PixelAccess {
    const char* name;
    void (*run)(HWND hwnd);
};

const PixelAccess kAccesses[] = {
    {"GetWindowPixels", [](HWND hwnd) { ClientCentre(hwnd); }},
    {"a host capture", [](HWND hwnd) {
         std::vector<uint32_t> pixels(1 << 20);
         int w = 0, h = 0;
         win32::host::CopyWindowPixels(hwnd, pixels.data(), int(pixels.size()), &w, &h);
     }},
    {"a resize", [](HWND hwnd) { SetWindowPos(hwnd, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER); }},
    {"DestroyWindow", [](HWND hwnd) { DestroyWindow(hwnd); }},
    {"another device's frame", [](HWND) {
         // Static, so the registered context outlives the call. Registering it must settle the
         // frame already pending; clearing it with its own context then leaves nothing behind.
         static Pending other;
         win32::SetPendingPixels(SettleRecording, &other);
         win32::SetPendingPixels(nullptr, &other);
     }},
};

TEST(PendingPixels, EveryAccessToTheWindowBufferSettlesTheFrameFirst)
{
    ASSERT_NE(FrameClass(), nullptr);
    for (const PixelAccess& access : kAccesses) {
        SCOPED_TRACE(access.name);
        HWND hwnd = CreateWindowA(FrameClass(), "pending", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(hwnd, nullptr);
        Pending pending;
        pending.hwnd = hwnd;
        win32::SetPendingPixels(SettleRecording, &pending);
        access.run(hwnd);
        EXPECT_EQ(pending.calls, 1);
        if (std::string(access.name) == "a resize") {
            // 200 is the outer width the window was created with, so the buffer spans the frame
            // too; 300 would mean the callback ran after the resize.
            EXPECT_EQ(pending.widthAtCall, 200) << "settled after the buffer changed";
        }
        ClientCentre(hwnd);  // settled once is settled
        EXPECT_EQ(pending.calls, 1);
        // The DestroyWindow case has already destroyed its window.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
}

TEST(PendingPixels, OnlyTheRegisteredDeviceClearsItsFrame)
{
    ASSERT_NE(FrameClass(), nullptr);
    HWND hwnd = CreateWindowA(FrameClass(), "pending", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    Pending pending, stranger;
    pending.hwnd = stranger.hwnd = hwnd;
    win32::SetPendingPixels(SettleRecording, &pending);
    // A clear that names another context must change nothing, so the read below still settles the
    // frame and calls becomes 1.
    win32::SetPendingPixels(nullptr, &stranger);
    ClientCentre(hwnd);
    EXPECT_EQ(pending.calls, 1) << "another context's clear dropped the frame";
    // Settling used up the first registration, so the frame is registered again. Its own context
    // then clears it without running the callback, and calls stays 1.
    win32::SetPendingPixels(SettleRecording, &pending);
    win32::SetPendingPixels(nullptr, &pending);
    ClientCentre(hwnd);
    EXPECT_EQ(pending.calls, 1) << "a cleared frame was settled";
    EXPECT_EQ(stranger.calls, 0);
    DestroyWindow(hwnd);
}

}  // namespace
