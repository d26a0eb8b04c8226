// The message-loop paths the shell relies on: peeking without removing, WM_QUIT ending the
// loop with its code, ordering and filters, WM_PAINT, cross-thread wake-up, no allocation.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "window_test_support.h"

namespace {

// Checks the order, filtering, waiting and failure values of the message queue through plain Win32
// calls. Each fixture test starts with a visible window, a drained queue and an empty log, so what
// it takes comes from its own posts, timers and invalidations. The replaced operators new count
// allocations for the whole program in this counter, which is atomic because any thread may
// allocate; one test reads it before and after a run of posts and takes.
std::atomic<long> g_allocations{0};

}  // namespace

// The replacement operators below pair malloc with free on purpose; inlined into their
// callers GCC would otherwise see a free of memory from operator new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++g_allocations;
    // malloc may return null for a size of 0, which would look like a failure here, so at least
    // one byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The array forms go through the single-object ones, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
// This form calls malloc itself, so it needs its own count; on failure it returns null instead of
// throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// All memory from the operators above comes from malloc, so every form of delete has to end in
// free. Deletes are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 320, 240);
        ASSERT_NE(window, nullptr);
        // A new visible window has messages of its own waiting, such as its first paint. Left
        // there, they would break the checks that the queue is empty.
        test::PumpAll();
        test::Log().clear();
    }
    void TearDown() override
    {
        DestroyWindow(window);
        test::PumpAll();
    }
    HWND window = nullptr;
};

TEST_F(MessageLoop, PeekWithoutRemovingLeavesTheMessageForTheNextTake)
{
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 7, 8));
    MSG msg{};
    // Two rounds, because a first peek that removed or altered the message would show only in the
    // second.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, UINT(WM_USER + 1));
        EXPECT_EQ(msg.wParam, WPARAM(7));
        EXPECT_EQ(msg.lParam, LPARAM(8));
        EXPECT_EQ(msg.hwnd, window);
    }
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, QuitEndsGetMessageWithItsExitCodeAfterThePostedMessages)
{
    PostMessageA(window, WM_USER + 2, 0, 0);
    PostQuitMessage(42);
    MSG msg{};
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    // GetMessageA returns 0 for WM_QUIT, which is what ends the usual loop, and the exit code
    // arrives in wParam.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, UINT(WM_QUIT));
    EXPECT_EQ(msg.wParam, WPARAM(42));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "the quit is taken once";
}

TEST_F(MessageLoop, PostedMessagesKeepTheirOrderAndFiltersPickFromTheMiddle)
{
    // The messages WM_USER + 10, 11 and 12 carry 0, 1 and 2. Taking 11 from the middle must leave
    // 10 and then 12.
    for (UINT i = 0; i < 3; ++i)
        PostMessageA(window, WM_USER + 10 + i, i, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 11, WM_USER + 11, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(1));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 10));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 12));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageLoop, TheMinusOneFilterTakesOnlyTheThreadsOwnMessagesAndTimers)
{
    // A window filter of -1 matches only messages that have no window. The window's message is
    // posted first, so the filter has to pass over it.
    const HWND threadOnly = reinterpret_cast<HWND>(-1);
    PostMessageA(window, WM_USER + 1, 0, 0);
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 2, 0, 0));
    // Posting to a null window is the same as posting to the calling thread.
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 3, 0, 0));
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, threadOnly, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 2));
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_EQ(GetMessageA(&msg, threadOnly, 0, 0), TRUE);
    EXPECT_EQ(msg.message, UINT(WM_USER + 3));
    EXPECT_FALSE(PeekMessageA(&msg, threadOnly, 0, 0, PM_NOREMOVE)) << "the window's message is not the thread's";

    // Without a window SetTimer chooses the id itself, so the returned value is needed for the
    // comparison and for KillTimer. The window's timer keeps the requested id 7.
    const UINT_PTR threadTimer = SetTimer(nullptr, 0, 1, nullptr);
    ASSERT_NE(threadTimer, UINT_PTR(0));
    ASSERT_EQ(SetTimer(window, 7, 1, nullptr), UINT_PTR(7));
    // Both timers are due after this, so the window filter alone decides which one a peek returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(PeekMessageA(&msg, threadOnly, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, threadTimer);
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(7));
    KillTimer(nullptr, threadTimer);
    KillTimer(window, 7);

    // The message posted at the start is still queued, so none of the filtered takes removed it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 1));
}

TEST_F(MessageLoop, PaintArrivesOnlyWhenTheQueueIsEmptyAndEndsOnceValidated)
{
    // The window is invalidated before the post, yet the post is taken first: WM_PAINT is made
    // only when no posted message is waiting.
    InvalidateRect(window, nullptr, TRUE);
    PostMessageA(window, WM_USER + 3, 0, 0);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_USER + 3));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    EXPECT_EQ(msg.hwnd, window);
    DispatchMessageA(&msg);  // DefWindowProcA paints and validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // The TRUE given to InvalidateRect asks for the background to be erased, which happens once,
    // when painting begins.
    EXPECT_EQ(test::Seen(WM_ERASEBKGND).size(), 1u);
}

TEST_F(MessageLoop, APostFromAnotherThreadWakesABlockedGetMessage)
{
    std::thread poster([this] {
        // The delay gives the main thread time to block in GetMessageA, so that the post has to
        // wake it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        PostMessageA(window, WM_USER + 5, 5, 0);
    });
    const auto start = std::chrono::steady_clock::now();
    MSG msg{};
    const BOOL result = GetMessageA(&msg, nullptr, 0, 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    poster.join();
    EXPECT_EQ(result, TRUE);
    EXPECT_EQ(msg.message, UINT(WM_USER + 5));
    // The host's idle limit is seconds; a wake-up that works returns well before it.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(MessageLoop, PostingAndTakingAllocateNothingInTheSteadyState)
{
    MSG msg{};
    // These 2000 messages waiting at once let the queue's storage grow far beyond the 50 that a
    // measured round holds.
    for (int i = 0; i < 2000; ++i)
        PostMessageA(window, WM_USER, WPARAM(i), 0);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // From here 100 rounds of 50 make 5000 posts and as many takes, and even one allocation among
    // them fails the test.
    const long before = g_allocations.load();
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < 50; ++i)
            PostMessageA(window, WM_USER, WPARAM(i), 0);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST_F(MessageLoop, ATimerWakesGetMessageWithWmTimerUntilKilled)
{
    ASSERT_EQ(SetTimer(window, 3, 30, nullptr), UINT_PTR(3));
    const auto start = std::chrono::steady_clock::now();
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.wParam, WPARAM(3));
    // The bound is 5 ms under the 30 ms period, which leaves room for timer rounding but still
    // catches a timer that fires at once.
    EXPECT_GE(waited, std::chrono::milliseconds(25));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(KillTimer(window, 3));
    EXPECT_FALSE(KillTimer(window, 3));
    // Two full periods pass, so a timer that had survived KillTimer would be due by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST(MessageCalls, InvalidHandlesGiveThePlatformFailureValues)
{
    // One handle belonged to a real window and the other never did; both must fail in the same
    // way.
    HWND dead = test::CreateRecordingWindow(WS_OVERLAPPEDWINDOW, 100, 100);
    ASSERT_TRUE(DestroyWindow(dead));
    const HWND bogus = reinterpret_cast<HWND>(uintptr_t(0xdead0001));
    MSG msg{};
    for (HWND hwnd : {dead, bogus}) {
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
        EXPECT_EQ(SendMessageA(hwnd, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE));
        // The failure value is -1, not 0, so a loop that tests only for nonzero would take it for
        // a message.
        EXPECT_EQ(GetMessageA(&msg, hwnd, 0, 0), -1);
        EXPECT_FALSE(DestroyWindow(hwnd));
        RECT rect;
        EXPECT_FALSE(GetWindowRect(hwnd, &rect));
        EXPECT_FALSE(SetWindowPos(hwnd, nullptr, 0, 0, 1, 1, 0));
        // 0 could also be a real style value, so the last error is what marks this as a failure.
        EXPECT_EQ(GetWindowLongA(hwnd, GWL_STYLE), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    }
    msg = MSG{bogus, WM_USER, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessageA(&msg), 0);
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
