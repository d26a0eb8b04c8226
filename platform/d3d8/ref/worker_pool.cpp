#include "worker_pool.h"

#include <algorithm>
#include <cstdlib>

namespace d3d8ref {

namespace {

// A few tens of microseconds of polling: long enough to catch the next draw of a frame,
// short enough not to steal a busy machine's time. No yield: on a loaded machine it can
// hand the core away for a whole time slice.
constexpr int kSpinRounds = 2000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

int WorkerPool::DefaultThreadCount()
{
    if (const char* env = std::getenv("D3D8_REF_THREADS")) {
        const int n = std::atoi(env);
        if (n >= 1) return std::min(n, 64);
    }
    const unsigned hw = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hw, 1u, 16u));
}

WorkerPool::WorkerPool(int threads) : m_threadCount(std::max(1, threads))
{
    for (int i = 1; i < m_threadCount; ++i) m_threads.emplace_back([this, i] { Loop(i); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void WorkerPool::Work(int worker)
{
    for (;;) {
        const int item = m_next.fetch_add(1, std::memory_order_relaxed);
        if (item >= m_count) break;
        (*m_job)(worker, item);
    }
}

void WorkerPool::Loop(int worker)
{
    unsigned seen = 0;
    for (;;) {
        // Draws come in quick succession: spin a little before sleeping so the next one
        // starts without a wake-up.
        for (int spin = 0; spin < kSpinRounds && m_generation.load(std::memory_order_acquire) == seen; ++spin)
            CpuRelax();
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [&] { return m_stop || m_generation.load(std::memory_order_acquire) != seen; });
            if (m_stop) return;
            seen = m_generation.load(std::memory_order_acquire);
        }
        Work(worker);
        if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done.notify_one();
        }
    }
}

void WorkerPool::Run(int count, const std::function<void(int, int)>& job)
{
    if (count <= 0) return;
    if (m_threads.empty() || count == 1) {
        for (int i = 0; i < count; ++i) job(0, i);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_job = &job;
        m_count = count;
        m_next.store(0, std::memory_order_relaxed);
        m_busy.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    Work(0);
    for (int spin = 0; spin < kSpinRounds && m_busy.load(std::memory_order_acquire) != 0; ++spin) CpuRelax();
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [&] { return m_busy.load(std::memory_order_acquire) == 0; });
    m_job = nullptr;
}

}  // namespace d3d8ref
