// GetMessageA on the SDL host, in this process, on a private X server: a message posted from
// another thread just as the GUI thread goes to sleep must still end the sleep. The host
// takes the events that came in meanwhile before it sleeps; a wake-up among them is the
// message's, and sleeping on after it would leave the message until some later event.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "host/Host.h"
#include "sdl_test_support.h"

namespace {

constexpr UINT kRound = WM_APP + 1;
constexpr UINT kRescue = WM_APP + 2;

// The host is the process's: one X server and one window class serve every repetition.
class SdlHostWaitTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!sdltest::XvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed: the SDL host tests need an X server";
        static sdltest::XServer s_server;  // outlives the host, which ends at exit
        static std::string s_error;
        static const bool s_ready = [] {
            if (!s_server.Start(320, 240, &s_error))
                return false;
            // Before the window layer's first use, which picks and starts the host.
            setenv("DISPLAY", s_server.Display().c_str(), 1);
            setenv("WIN32_HOST", "sdl", 1);
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "SdlWaitTest";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(s_ready) << s_error;
        ASSERT_STREQ(win32::host::Current().name, "sdl");
        m_window = CreateWindowExA(0, "SdlWaitTest", "Wait Test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(m_window, nullptr);
    }

    void TearDown() override
    {
        if (m_window)
            DestroyWindow(m_window);
    }

    HWND m_window = nullptr;
};

TEST_F(SdlHostWaitTest, AMessagePostedFromAnotherThreadAsGetMessageSleepsIsTaken)
{
    // Each round the worker posts one message a few microseconds after the GUI thread has
    // started waiting for it, so that some posts land between its look at the queue and
    // its sleep. A watchdog ends a sleep that outlasts five seconds with a second message.
    constexpr int kRounds = 3000;
    std::atomic<int> go{-1};
    std::atomic<int> taken{-1};
    std::atomic<bool> done{false};
    std::atomic<int> stalledRound{-1};
    const HWND window = m_window;

    std::thread worker([&] {
        std::minstd_rand random(7);
        for (int round = 0; round < kRounds && !done; ++round) {
            while (go.load() < round && !done)
                std::this_thread::yield();
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 60);
            while (std::chrono::steady_clock::now() < until) {
            }
            PostMessageA(window, kRound, WPARAM(round), 0);
        }
    });
    std::thread watchdog([&] {
        int seen = -1;
        auto since = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (taken.load() != seen) {
                seen = taken.load();
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > std::chrono::seconds(5)) {
                stalledRound = seen + 1;
                done = true;
                PostMessageA(window, kRescue, 0, 0);
            }
        }
    });

    MSG msg{};
    int wrongRound = -1;
    for (int round = 0; round < kRounds && !done; ++round) {
        go = round;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0 && msg.message != kRound && msg.message != kRescue)
            DispatchMessageA(&msg);
        if (msg.message == kRescue)
            break;
        if (msg.wParam != WPARAM(round)) {
            wrongRound = round;
            break;
        }
        taken = round;
    }
    done = true;
    worker.join();
    watchdog.join();
    EXPECT_EQ(wrongRound, -1) << "another round's message came instead";
    EXPECT_EQ(stalledRound.load(), -1) << "GetMessageA slept on with the posted message of round "
                                       << stalledRound.load() << " in its queue";
    EXPECT_EQ(taken.load(), kRounds - 1);
}

}  // namespace
