#include "worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace d3d8ref {

namespace {

uint32_t* FutexWord(std::atomic<uint32_t>& word)
{
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
    return reinterpret_cast<uint32_t*>(&word);
}

// Returns at once unless the word still holds `expected`; may return early for no reason.
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected)
{
    syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>& word) { syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

constexpr int kNoPost = 0, kPosted = 1, kPostTaken = 2;  // Post's states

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

// The fourth field of /proc/loadavg: threads runnable right now, over the whole machine.
int SystemRunnable()
{
    FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f) return -1;
    double a, b, c;
    int running = -1, total = 0;
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &total) != 5) running = -1;
    std::fclose(f);
    return running;
}

constexpr int64_t kSampleIntervalNs = 100 * 1000 * 1000;

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

WorkerPool::WorkerPool(int threads, bool adaptive, LoadProbe probe)
    : m_threadCount(std::max(1, threads)), m_adaptive(adaptive && threads > 1), m_probe(probe ? probe : SystemRunnable)
{
    m_cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    m_active.store(m_threadCount, std::memory_order_relaxed);
    m_sleeper = std::make_unique<Sleeper[]>(static_cast<size_t>(m_threadCount));
    for (int i = 1; i < m_threadCount; ++i) m_threads.emplace_back([this, i] { Loop(i); });
}

void WorkerPool::Adapt()
{
    if (!m_adaptive) return;
    const int64_t now = NowNs();
    if (now < m_nextSampleNs) return;
    m_nextSampleNs = now + kSampleIntervalNs;
    const int runnable = m_probe();
    if (runnable < 0) return;
    int ours;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ours = m_threadCount - m_sleepers.load(std::memory_order_relaxed) - m_idlers;  // the caller and the workers awake
    }
    // Smoothed over a few samples: one reading is a moment's count.
    const int others = std::max(0, runnable - std::max(1, ours));
    m_othersLoad = 0.5 * m_othersLoad + 0.5 * others;
    const int free = m_cores - static_cast<int>(m_othersLoad + 0.5);
    const int floor = std::max(2, m_cores / 4);
    const int active = std::clamp(free, std::min(floor, m_threadCount), m_threadCount);
    const int before = m_active.exchange(active, std::memory_order_relaxed);
    if (active > before) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_idle.notify_all();
    }
}

WorkerPool::~WorkerPool()
{
    Finish();
    WaitPosted();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop.store(true);
    }
    for (int w = 1; w < m_threadCount; ++w) Wake(w);
    m_idle.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void WorkerPool::Work(int worker, uint32_t generation)
{
    for (;;) {
        uint64_t ticket = m_ticket.load(std::memory_order_acquire);
        if (GenerationOf(ticket) != generation) return;
        // Read after the ticket: the caller sets the count before it publishes a run.
        if (worker >= m_active.load(std::memory_order_relaxed)) return;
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

void WorkerPool::Wake(int worker)
{
    Sleeper& s = m_sleeper[static_cast<size_t>(worker)];
    // Paired with Sleep: the news is stored before this load, the flag before its check.
    if (!s.asleep.load(std::memory_order_seq_cst) || !s.asleep.exchange(false, std::memory_order_seq_cst)) return;
    s.word.fetch_add(1, std::memory_order_release);
    FutexWakeOne(s.word);
}

void WorkerPool::WakeChildren(int worker)
{
    const int active = std::min(m_threadCount, m_active.load(std::memory_order_relaxed));
    for (int child = 2 * worker + 1; child <= 2 * worker + 2 && child < active; ++child) Wake(child);
}

void WorkerPool::Sleep(int worker, uint32_t seen, uint32_t prepared)
{
    Sleeper& s = m_sleeper[static_cast<size_t>(worker)];
    const uint32_t word = s.word.load(std::memory_order_acquire);
    m_sleepers.fetch_add(1, std::memory_order_relaxed);
    s.asleep.store(true, std::memory_order_seq_cst);
    // Checked after the flag is up: news that came before it is seen here, news after it
    // finds the flag and wakes this worker.
    const bool news = m_stop.load(std::memory_order_seq_cst) ||
                      GenerationOf(m_ticket.load(std::memory_order_seq_cst)) != seen ||
                      m_prepared.load(std::memory_order_seq_cst) != prepared ||
                      m_postState.load(std::memory_order_seq_cst) == kPosted ||
                      worker >= m_active.load(std::memory_order_relaxed);
    if (!news) FutexWait(s.word, word);
    s.asleep.store(false, std::memory_order_relaxed);
    m_sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void WorkerPool::Loop(int worker)
{
    uint32_t seen = 0;
    uint32_t prepared = m_prepared.load(std::memory_order_relaxed);
    int rounds = kSpinRounds;
    for (;;) {
        if (worker >= m_active.load(std::memory_order_relaxed)) {
            std::unique_lock<std::mutex> lock(m_lock);
            ++m_idlers;
            m_idle.wait(lock, [&] { return m_stop.load() || worker < m_active.load(std::memory_order_relaxed); });
            --m_idlers;
            if (m_stop.load()) return;
        }
        // Draws come in quick succession: spin a little before sleeping so the next one
        // starts without a wake-up.
        uint32_t now = GenerationOf(m_ticket.load(std::memory_order_acquire));
        int limit = m_held.load(std::memory_order_relaxed) ? kPreparedSpinRounds : rounds;
        for (int spin = 0; spin < limit && now == seen && worker < m_active.load(std::memory_order_relaxed); ++spin) {
            CpuRelax();
            now = GenerationOf(m_ticket.load(std::memory_order_acquire));
            if ((spin & 63) != 0) continue;
            if (TakePosted()) spin = 0;
            const uint32_t p = m_prepared.load(std::memory_order_relaxed);
            if (p != prepared) {  // a run is coming: poll longer, and wake the ones below
                prepared = p;
                spin = 0;
                limit = rounds = kPreparedSpinRounds;
                WakeChildren(worker);
            } else if (limit > rounds && !m_held.load(std::memory_order_relaxed)) {
                limit = rounds;  // let go: back to the short poll
            }
        }
        rounds = kSpinRounds;
        if (worker >= m_active.load(std::memory_order_relaxed)) continue;
        if (now == seen && TakePosted()) continue;
        if (now == seen) {
            Sleep(worker, seen, prepared);
            if (m_stop.load()) return;
            now = GenerationOf(m_ticket.load(std::memory_order_acquire));
            const uint32_t p = m_prepared.load(std::memory_order_relaxed);
            if (now == seen) {
                // Woken ahead of a run: poll for it, and wake the ones below to poll too.
                if (p != prepared) {
                    rounds = kPreparedSpinRounds;
                    WakeChildren(worker);
                }
                prepared = p;
                continue;
            }
            prepared = p;
        }
        seen = now;
        // Pass the run on down the tree while it still has items to hand out.
        const uint64_t ticket = m_ticket.load(std::memory_order_acquire);
        if (GenerationOf(ticket) == now && NextOf(ticket) < CountOf(ticket)) WakeChildren(worker);
        Work(worker, now);
    }
}

bool WorkerPool::TakePosted()
{
    int posted = kPosted;
    if (m_postState.load(std::memory_order_relaxed) != kPosted ||
        !m_postState.compare_exchange_strong(posted, kPostTaken, std::memory_order_acquire))
        return false;
    m_posted();
    m_postState.store(kNoPost, std::memory_order_release);
    return true;
}

void WorkerPool::Post(std::function<void()> job)
{
    WaitPosted();
    if (m_threads.empty()) {
        job();
        return;
    }
    m_posted = std::move(job);
    m_postState.store(kPosted, std::memory_order_seq_cst);
    Wake(1);
}

void WorkerPool::WaitPosted()
{
    if (TakePosted()) return;
    // A worker is on it: it is short, but that worker may have lost its core.
    for (int spin = 0; m_postState.load(std::memory_order_acquire) != kNoPost; ++spin) {
        CpuRelax();
        if (spin % 1024 == 1023) std::this_thread::yield();
    }
}

void WorkerPool::Prepare()
{
    if (m_threads.empty()) return;
    m_prepared.fetch_add(1, std::memory_order_seq_cst);
    WakeChildren(0);
}

uint32_t WorkerPool::Publish(int count, const std::function<void(int, int)>* job)
{
    Adapt();
    m_job.store(job, std::memory_order_relaxed);
    m_remaining.store(count, std::memory_order_relaxed);
    const uint32_t generation = (GenerationOf(m_ticket.load(std::memory_order_relaxed)) + 1) & 0xFFFFFFu;
    m_ticket.store(MakeTicket(generation, count), std::memory_order_seq_cst);
    WakeChildren(0);
    return generation;
}

void WorkerPool::WaitDone()
{
    for (int spin = 0; spin < kSpinRounds && m_remaining.load(std::memory_order_acquire) != 0; ++spin) CpuRelax();
    if (m_remaining.load(std::memory_order_acquire) != 0) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_waiting = true;
        m_done.wait(lock, [&] { return m_remaining.load(std::memory_order_acquire) == 0; });
        m_waiting = false;
    }
}

void WorkerPool::Run(int count, const std::function<void(int, int)>& job)
{
    Finish();
    if (count <= 0) return;
    if (m_threads.empty() || count == 1 || count > kMaxItems) {
        for (int i = 0; i < count; ++i) job(0, i);
        return;
    }
    Work(0, Publish(count, &job));
    WaitDone();
}

void WorkerPool::Start(int count, std::function<void(int, int)> job)
{
    Finish();
    if (count <= 0) return;
    m_startedJob = std::move(job);
    if (m_threads.empty() || count > kMaxItems) {
        for (int i = 0; i < count; ++i) m_startedJob(0, i);
        return;
    }
    m_startedGeneration = Publish(count, &m_startedJob);
    m_started = true;
}

void WorkerPool::Finish()
{
    if (!m_started) return;
    m_started = false;
    Work(0, m_startedGeneration);
    WaitDone();
}

}  // namespace d3d8ref
