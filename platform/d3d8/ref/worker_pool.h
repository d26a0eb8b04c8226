// A fixed set of threads that run the tiles of a draw. Each tile is drawn by exactly one
// thread, in primitive order, so the pixels do not depend on how the work is shared.
// Unless D3D8_REF_THREADS fixes the count, fewer of the threads take part while the rest of
// the machine keeps the cores busy: a worker that waits for a core holds up the whole run.
// Sleeping workers wake one another down a binary tree: the caller wakes two, each of those
// two more, so no thread pays for waking them all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d8ref {

class WorkerPool {
public:
    // D3D8_REF_THREADS overrides the count; 1 runs everything on the calling thread.
    static int DefaultThreadCount();

    // Counts the machine's runnable threads (all processes), or -1 when it cannot tell.
    using LoadProbe = int (*)();
    // A null probe reads the system's; threads the calling thread counts as one.
    explicit WorkerPool(int threads, bool adaptive = false, LoadProbe probe = nullptr);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int ThreadCount() const { return m_threadCount; }
    // Threads that currently take part, the caller included.
    int ActiveCount() const { return m_active.load(std::memory_order_relaxed); }
    // Calls job(worker, item) for every item in [0, count); worker is in [0, ThreadCount()).
    // Returns when every item is done; it does not wait for workers that found none.
    void Run(int count, const std::function<void(int worker, int item)>& job);
    // The same, but the workers start on it alone and Start returns at once, so the caller
    // can go on with other work meanwhile. Finish (or the next Start or Run) completes it,
    // the caller taking as worker 0 the items no worker has begun.
    void Start(int count, std::function<void(int worker, int item)> job);
    void Finish();
    bool Started() const { return m_started; }
    // Runs `job` once on one worker beside the runs that follow, which go on without that
    // worker meanwhile. WaitPosted returns once it has ended, running it on the caller if
    // no worker has taken it yet. One posted job at a time: Post waits for the last.
    void Post(std::function<void()> job);
    void WaitPosted();
    // Work is coming soon: sleeping workers wake now and poll, so their wake-up overlaps the
    // caller's serial work instead of delaying the next Run.
    void Prepare();
    // While held, workers poll that long between runs too: a frame's runs come with gaps
    // shorter than a wake-up, which costs the waker microseconds per thread.
    void Hold(bool held) { m_held.store(held, std::memory_order_relaxed); }

private:
    // A worker's own futex word, on its own cache line.
    struct alignas(64) Sleeper {
        std::atomic<uint32_t> word{0};
        std::atomic<bool> asleep{false};
    };

    void Loop(int worker);
    void Sleep(int worker, uint32_t seen, uint32_t prepared);
    void Wake(int worker);
    // Wakes the workers below `worker` in the tree (the caller is worker 0).
    void WakeChildren(int worker);
    void Work(int worker, uint32_t generation);
    // Hands a run to the workers; its generation.
    uint32_t Publish(int count, const std::function<void(int, int)>* job);
    void WaitDone();
    void Adapt();
    // A worker runs the posted job if no one has taken it.
    bool TakePosted();

    int m_threadCount;
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_done;
    // The run's generation, item count and next unclaimed item in one word, so a worker
    // claims an item only while the generation it woke for is still current.
    std::atomic<uint64_t> m_ticket{0};
    std::atomic<const std::function<void(int, int)>*> m_job{nullptr};
    std::atomic<int> m_remaining{0};
    std::function<void(int, int)> m_startedJob;  // kept for a started run; caller only
    bool m_started = false;
    uint32_t m_startedGeneration = 0;
    std::atomic<uint32_t> m_prepared{0};  // counts Prepare calls
    std::atomic<bool> m_held{false};
    std::unique_ptr<Sleeper[]> m_sleeper;
    std::atomic<int> m_sleepers{0};
    int m_idlers = 0;      // workers waiting on m_idle; guarded by m_lock
    bool m_waiting = false;  // the caller sleeps on m_done; guarded by m_lock
    std::atomic<bool> m_stop{false};
    // Post: the job, and kNoPost / kPosted / kPostTaken.
    std::function<void()> m_posted;
    std::atomic<int> m_postState{0};
    // Adapting to the machine's load; only the calling thread touches these but m_active.
    bool m_adaptive = false;
    LoadProbe m_probe = nullptr;
    int m_cores = 1;
    double m_othersLoad = 0.0;
    int64_t m_nextSampleNs = 0;
    std::atomic<int> m_active{1};
    std::condition_variable m_idle;  // workers past m_active wait here
};

}  // namespace d3d8ref
