// A fixed set of threads that run the tiles of a draw. Each tile is drawn by exactly one
// thread, in primitive order, so the pixels do not depend on how the work is shared.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace d3d8ref {

class WorkerPool {
public:
    // D3D8_REF_THREADS overrides the count; 1 runs everything on the calling thread.
    static int DefaultThreadCount();

    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int ThreadCount() const { return m_threadCount; }
    // Calls job(worker, item) for every item in [0, count); worker is in [0, ThreadCount()).
    void Run(int count, const std::function<void(int worker, int item)>& job);

private:
    void Loop(int worker);
    void Work(int worker);

    int m_threadCount;
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    const std::function<void(int, int)>* m_job = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    std::atomic<int> m_busy{0};
    std::atomic<unsigned> m_generation{0};
    bool m_stop = false;
};

}  // namespace d3d8ref
