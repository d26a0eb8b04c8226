// The pool behind large draws: every item runs exactly once on a valid worker, run after
// run, and an adapting pool lets fewer workers take part while the machine is busy.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "worker_pool.h"

using d3d8ref::WorkerPool;

namespace {

std::atomic<int> g_runnable{0};
int FakeRunnable() { return g_runnable.load(); }

// Runs count items; returns the highest worker index seen, or -1 on a miscount.
int RunAndCheck(WorkerPool& pool, int count)
{
    std::vector<std::atomic<int>> hits(static_cast<size_t>(count));
    std::atomic<int> highest{-1}, badWorker{0};
    pool.Run(count, [&](int worker, int item) {
        if (worker < 0 || worker >= pool.ThreadCount()) badWorker.fetch_add(1);
        hits[static_cast<size_t>(item)].fetch_add(1);
        int seen = highest.load();
        while (worker > seen && !highest.compare_exchange_weak(seen, worker)) {
        }
    });
    EXPECT_EQ(badWorker.load(), 0);
    for (int i = 0; i < count; ++i)
        if (hits[static_cast<size_t>(i)].load() != 1) {
            ADD_FAILURE() << "item " << i << " of " << count << " ran " << hits[static_cast<size_t>(i)].load() << " times";
            return -1;
        }
    return highest.load();
}

// CPU time of the whole process, every thread's.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

// Held for a recording or not, runs hand out every item, and workers with nothing to do go
// to sleep instead of polling on: an application idle between frames costs no CPU.
TEST(WorkerPool, HeldOrNotRunsCompleteAndIdleWorkersSleep)
{
    const int threads = 8;
    WorkerPool pool(threads);
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "let go");
        pool.Hold(held);
        pool.Prepare();
        for (int round = 0; round < 20; ++round) ASSERT_GE(RunAndCheck(pool, 500), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // past any polling
        const double before = CpuSeconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LT(CpuSeconds() - before, 0.05) << "workers kept polling";
        ASSERT_GE(RunAndCheck(pool, 64), 0);  // and wake again for the next run
    }
}

TEST(WorkerPool, EveryItemRunsOnceRunAfterRun)
{
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        for (int round = 0; round < 20; ++round)
            for (int count : {0, 1, 2, 7, 130, 5000}) RunAndCheck(pool, count);
        EXPECT_EQ(pool.ActiveCount(), threads);
    }
}

TEST(WorkerPool, EveryWorkerAsleepWakesForALongRun)
{
    // The caller wakes only one sleeper; the wake must still reach every worker.
    const int threads = 8;
    WorkerPool pool(threads);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past every worker's polling
        std::vector<std::atomic<int>> ran(threads);
        pool.Run(16 * threads, [&](int worker, int) {
            ran[static_cast<size_t>(worker)].fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        for (int w = 0; w < threads; ++w) EXPECT_GT(ran[static_cast<size_t>(w)].load(), 0) << "worker " << w << " slept through";
    }
}

TEST(WorkerPool, BusyMachineLeavesWorkersOutAndAnIdleOneTakesThemBack)
{
    const int threads = 8;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (std::max(2, cores / 4) >= threads) GTEST_SKIP() << "so many cores that a busy machine still gets every worker";
    auto sampleAgain = [] { std::this_thread::sleep_for(std::chrono::milliseconds(120)); };

    // Twice the cores runnable elsewhere: no core is free.
    g_runnable = 2 * cores + threads;
    WorkerPool fixed(threads, false, FakeRunnable);
    WorkerPool pool(threads, true, FakeRunnable);
    RunAndCheck(fixed, 64);
    RunAndCheck(pool, 64);
    EXPECT_EQ(fixed.ActiveCount(), threads);
    const int busy = pool.ActiveCount();
    EXPECT_GE(busy, 2);
    EXPECT_LT(busy, threads);
    for (int round = 0; round < 50; ++round) {
        const int highest = RunAndCheck(pool, 300);
        ASSERT_GE(highest, 0);
        EXPECT_LT(highest, busy) << "a left-out worker ran an item";
    }

    g_runnable = 0;
    for (int i = 0; i < 30 && pool.ActiveCount() < threads; ++i) {
        sampleAgain();
        ASSERT_GE(RunAndCheck(pool, 64), 0);
    }
    EXPECT_EQ(pool.ActiveCount(), threads);
    // Woken again, the workers that were left out take items once more.
    int highest = 0;
    for (int round = 0; round < 200 && highest < busy; ++round) highest = std::max(highest, RunAndCheck(pool, 2000));
    EXPECT_GE(highest, busy);
}

// A started run goes on without the caller, which meanwhile does other work; Finish, the
// next Run or the pool's end completes it, every item once.
TEST(WorkerPool, AStartedRunGoesOnWithoutTheCallerUntilFinished)
{
    constexpr int kItems = 40;
    enum class End { kFinish, kRun, kDestroy };
    for (int threads : {1, 3, 8})
        for (End end : {End::kFinish, End::kRun, End::kDestroy}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, end " << static_cast<int>(end));
            std::vector<std::atomic<int>> hits(kItems);
            std::atomic<int> done{0}, badWorker{0};
            {
                WorkerPool pool(threads);
                pool.Start(kItems, [&](int worker, int item) {
                    if (worker < 0 || worker >= threads) badWorker.fetch_add(1);
                    hits[static_cast<size_t>(item)].fetch_add(1);
                    done.fetch_add(1);
                });
                if (threads == 1) {
                    EXPECT_EQ(done.load(), kItems) << "with no workers the run is done at once";
                } else {
                    EXPECT_TRUE(pool.Started());
                    // The workers alone finish it while the caller stays away.
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (done.load() < kItems && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                    EXPECT_EQ(done.load(), kItems) << "the workers did not go on with a started run";
                }
                if (end == End::kFinish) pool.Finish();
                if (end == End::kRun) RunAndCheck(pool, 100);
                if (end != End::kDestroy) {
                    EXPECT_FALSE(pool.Started());
                }
            }
            EXPECT_EQ(badWorker.load(), 0);
            for (int i = 0; i < kItems; ++i) EXPECT_EQ(hits[static_cast<size_t>(i)].load(), 1) << "item " << i;
        }
}

// Finish takes the items no worker has begun: with every worker held up in an item, the
// caller runs the rest itself, as worker 0.
TEST(WorkerPool, FinishRunsWhatTheWorkersHaveNotBegun)
{
    const int threads = 3;
    WorkerPool pool(threads);
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0}, byCaller{0}, ran{0};
    pool.Start(10, [&](int worker, int) {
        if (worker == 0) {
            byCaller.fetch_add(1);
        } else if (blocked.fetch_add(1) < threads - 1) {
            while (!release.load()) std::this_thread::yield();  // each worker stays in its first item
        }
        ran.fetch_add(1);
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocked.load() < threads - 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_EQ(blocked.load(), threads - 1);
    std::thread releaser([&] {
        while (byCaller.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        release.store(true);
    });
    pool.Finish();
    releaser.join();
    EXPECT_EQ(ran.load(), 10);
    EXPECT_GT(byCaller.load(), 0) << "the caller waited instead of taking what was left";
}

// A posted job runs once on a worker while runs go on beside it without that worker; with
// no workers, or none free to take it, the caller runs it.
TEST(WorkerPool, APostedJobRunsBesideTheRunsThatFollow)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        std::atomic<bool> started{false}, release{false};
        std::atomic<int> ran{0};
        std::atomic<std::thread::id> ranOn{};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pool.Post([&] {
            ranOn.store(std::this_thread::get_id());
            started.store(true);
            // On a worker it stays until the runs below are done without it.
            while (threads > 1 && !release.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            ran.fetch_add(1);
        });
        if (threads == 1) {
            EXPECT_EQ(ran.load(), 1) << "with no workers the job runs at once";
        }
        while (!started.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        ASSERT_TRUE(started.load()) << "no worker took the job";
        for (int i = 0; i < 20; ++i) EXPECT_GE(RunAndCheck(pool, 64), 0);
        EXPECT_TRUE(threads == 1 || ran.load() == 0) << "the job did not wait for the runs";
        release.store(true);
        pool.WaitPosted();
        EXPECT_EQ(ran.load(), 1);
        if (threads > 1) {
            EXPECT_NE(ranOn.load(), std::this_thread::get_id()) << "the caller ran it";
        }
        pool.WaitPosted();
        EXPECT_EQ(ran.load(), 1) << "a job ran twice";
    }
}

TEST(WorkerPool, WaitPostedRunsAJobNoWorkerHasTaken)
{
    WorkerPool pool(2);
    std::atomic<bool> release{false};
    std::atomic<int> blocked{0};
    // The pool's only worker stays in an item of a started run, so none takes the job.
    pool.Start(2, [&](int worker, int) {
        if (worker == 0) return;
        blocked.store(1);
        while (!release.load()) std::this_thread::yield();
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocked.load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    ASSERT_EQ(blocked.load(), 1);
    std::thread::id ranOn;
    pool.Post([&] { ranOn = std::this_thread::get_id(); });
    pool.WaitPosted();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    release.store(true);
    pool.Finish();
}
