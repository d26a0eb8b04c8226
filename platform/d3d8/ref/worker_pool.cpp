#include "worker_pool.h"

#include <algorithm>
#include <cstdlib>

namespace d3d8ref {

namespace {

// A few tens of microseconds of polling: long enough to catch the next draw of a frame,
// short enough not to steal a busy machine's time. No yield: on a loaded machine it can
// hand the core away for a whole time slice.
constexpr int kSpinRounds = 2000;
// After Prepare, polling lasts up to a few milliseconds: the serial part of a large draw.
constexpr int kPreparedSpinRounds = 40000;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

constexpr int kItemBits = 20;
constexpr uint64_t kItemMask = (uint64_t(1) << kItemBits) - 1;
constexpr int kMaxItems = static_cast<int>(kItemMask);

inline uint32_t GenerationOf(uint64_t ticket) { return static_cast<uint32_t>(ticket >> (2 * kItemBits)); }
inline int CountOf(uint64_t ticket) { return static_cast<int>((ticket >> kItemBits) & kItemMask); }
inline int NextOf(uint64_t ticket) { return static_cast<int>(ticket & kItemMask); }
inline uint64_t MakeTicket(uint32_t generation, int count)
{
    return (static_cast<uint64_t>(generation & 0xFFFFFFu) << (2 * kItemBits)) | (static_cast<uint64_t>(count) << kItemBits);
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

void WorkerPool::Work(int worker, uint32_t generation)
{
    for (;;) {
        uint64_t ticket = m_ticket.load(std::memory_order_acquire);
        if (GenerationOf(ticket) != generation) return;
        const int item = NextOf(ticket);
        if (item >= CountOf(ticket)) return;
        // Read before the claim: a claim that succeeds proves the run is still this one.
        const std::function<void(int, int)>* job = m_job.load(std::memory_order_relaxed);
        if (!m_ticket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            continue;
        (*job)(worker, item);
        if (m_remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_waiting) m_done.notify_one();
        }
    }
}

void WorkerPool::Loop(int worker)
{
    uint32_t seen = 0;
    uint32_t prepared = m_prepared.load(std::memory_order_relaxed);
    int rounds = kSpinRounds;
    for (;;) {
        // Draws come in quick succession: spin a little before sleeping so the next one
        // starts without a wake-up.
        uint32_t now = GenerationOf(m_ticket.load(std::memory_order_acquire));
        for (int spin = 0; spin < rounds && now == seen; ++spin) {
            CpuRelax();
            now = GenerationOf(m_ticket.load(std::memory_order_acquire));
        }
        rounds = kSpinRounds;
        if (now == seen) {
            std::unique_lock<std::mutex> lock(m_lock);
            ++m_sleepers;
            m_wake.wait(lock, [&] {
                return m_stop || GenerationOf(m_ticket.load(std::memory_order_acquire)) != seen ||
                       m_prepared.load(std::memory_order_relaxed) != prepared;
            });
            --m_sleepers;
            if (m_stop) return;
            now = GenerationOf(m_ticket.load(std::memory_order_acquire));
            const uint32_t p = m_prepared.load(std::memory_order_relaxed);
            if (now == seen) {
                prepared = p;
                rounds = kPreparedSpinRounds;
                continue;
            }
            prepared = p;
        }
        seen = now;
        Work(worker, now);
    }
}

void WorkerPool::Prepare()
{
    if (m_threads.empty()) return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_prepared.fetch_add(1, std::memory_order_relaxed);
    if (m_sleepers > 0) m_wake.notify_all();
}

void WorkerPool::Run(int count, const std::function<void(int, int)>& job)
{
    if (count <= 0) return;
    if (m_threads.empty() || count == 1 || count > kMaxItems) {
        for (int i = 0; i < count; ++i) job(0, i);
        return;
    }
    m_job.store(&job, std::memory_order_relaxed);
    m_remaining.store(count, std::memory_order_relaxed);
    const uint32_t generation = (GenerationOf(m_ticket.load(std::memory_order_relaxed)) + 1) & 0xFFFFFFu;
    {
        // Under the lock, so a worker between its check and its sleep cannot miss the wake.
        std::lock_guard<std::mutex> guard(m_lock);
        m_ticket.store(MakeTicket(generation, count), std::memory_order_release);
        if (m_sleepers > 0) m_wake.notify_all();
    }
    Work(0, generation);
    for (int spin = 0; spin < kSpinRounds && m_remaining.load(std::memory_order_acquire) != 0; ++spin) CpuRelax();
    if (m_remaining.load(std::memory_order_acquire) != 0) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_waiting = true;
        m_done.wait(lock, [&] { return m_remaining.load(std::memory_order_acquire) == 0; });
        m_waiting = false;
    }
}

}  // namespace d3d8ref
