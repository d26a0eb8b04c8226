/*
 * Holds the waiting input of one thread and hands it out on request. Posted messages and keyboard
 * input sit in a ring that any thread may add to under the queue's lock, while the quit flag and
 * timers are kept apart and turn into messages only when asked for. Take resolves the window of
 * keyboard input at the moment it is read, and NoteTaken then records time, position and key state
 * for messages really removed. CurrentQueue creates a thread's queue on first use and registers
 * it, so other threads can find it by id.
 */
#include "message_queue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "host/Host.h"

namespace {

// Guards only the map; the contents of each queue are under that queue's own lock.
std::mutex g_queuesLock;
std::map<DWORD, win32::MessageQueue*>& Queues()
{
    // Allocated once and not freed, so threads still running at process exit can use the map.
    static auto* s_queues = new std::map<DWORD, win32::MessageQueue*>;
    return *s_queues;
}

bool IsKeyboardMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

namespace win32 {

int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t TimerMilliseconds()
{
    const host::Backend& backend = host::Current();
    return backend.clockNanoseconds ? backend.clockNanoseconds() / 1000000 : NowMilliseconds();
}

MessageQueue::MessageQueue() : m_ring(256) {}

void MessageQueue::Grow()
{
    // Entries are copied in logical order, which unwraps the ring: with 256 slots and head 200,
    // entry 60 is read from slot 4 and lands at index 60, so the head can restart at 0.
    std::vector<Entry> bigger(m_ring.size() * 2);
    for (size_t i = 0; i < m_count; ++i)
        bigger[i] = m_ring[(m_head + i) % m_ring.size()];
    m_ring.swap(bigger);
    m_head = 0;
}

void MessageQueue::Push(const Entry& entry)
{
    if (m_count == m_ring.size())
        Grow();
    m_ring[(m_head + m_count) % m_ring.size()] = entry;
    ++m_count;
}

void MessageQueue::Post(const MSG& msg)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Push(Entry{msg, false});
}

void MessageQueue::PostKeyboard(const MSG& msg)
{
    std::lock_guard<std::mutex> hold(m_lock);
    Entry entry{msg, true};
    entry.msg.hwnd = nullptr;  // no window of its own: DropWindow leaves it for the next focus
    Push(entry);
}

void MessageQueue::PostFront(const MSG& msg)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_count == m_ring.size())
        Grow();
    // The size is added before subtracting so the index cannot go below zero: head 0 in a ring of
    // 256 becomes 255.
    m_head = (m_head + m_ring.size() - 1) % m_ring.size();
    m_ring[m_head] = Entry{msg, false};
    ++m_count;
}

bool MessageQueue::Passes(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) const
{
    if (!MatchesWindowFilter(hwnd, msg.hwnd))
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Closes the gap by moving the earlier entries up one place; later ones keep their index.
void MessageQueue::RemoveAt(size_t index)
{
    // Copying runs from the gap down to the head so each slot is read before it is overwritten.
    // With head 5 and index 2, slot 7 takes 6, slot 6 takes 5, and the head becomes 6.
    const size_t size = m_ring.size();
    for (size_t j = index; j > 0; --j)
        m_ring[(m_head + j) % size] = m_ring[(m_head + j - 1) % size];
    m_head = (m_head + 1) % size;
    --m_count;
}

bool MessageQueue::Take(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (size_t i = 0; i < m_count;) {
        const Entry& entry = m_ring[(m_head + i) % m_ring.size()];
        // Works on a copy: a peeked or filtered-out key must stay without a window in the ring,
        // because the focus may differ at the next call.
        MSG candidate = entry.msg;
        if (entry.keyboard && !AddressKeyboardInput(&candidate, threadId)) {
            // Happens even when the caller only peeks. The index is not advanced, since after
            // RemoveAt the same index names the following entry.
            NoteKeyState(candidate);
            RemoveAt(i);
            continue;
        }
        if (!Passes(candidate, hwnd, filterMin, filterMax)) {
            ++i;
            continue;
        }
        *msg = candidate;
        if (remove)
            RemoveAt(i);
        return true;
    }
    return false;
}

bool MessageQueue::Empty()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_count == 0;
}

void MessageQueue::DropWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t size = m_ring.size();
    // Compacts in place; kept never exceeds i, so a write cannot overwrite an entry not yet read.
    size_t kept = 0;
    for (size_t i = 0; i < m_count; ++i) {
        const Entry& entry = m_ring[(m_head + i) % size];
        if (entry.keyboard || entry.msg.hwnd != hwnd)
            m_ring[(m_head + kept++) % size] = entry;
    }
    m_count = kept;
    for (size_t i = 0; i < m_timers.size();) {
        if (m_timers[i].hwnd == hwnd)
            m_timers.erase(m_timers.begin() + long(i));
        else
            ++i;
    }
}

void MessageQueue::Quit(int exitCode)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // A flag rather than a ring entry, so messages already queued can be taken ahead of it.
    m_quit = true;
    m_exitCode = exitCode;
}

bool MessageQueue::TakeQuit(int* exitCode, bool remove)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_quit)
        return false;
    *exitCode = m_exitCode;
    if (remove)
        m_quit = false;
    return true;
}

void MessageQueue::SetTimer(const Timer& timer)
{
    std::lock_guard<std::mutex> hold(m_lock);
    // Setting the same window and id again replaces the timer and restarts its period instead of
    // adding a second one.
    for (Timer& existing : m_timers) {
        if (existing.hwnd == timer.hwnd && existing.id == timer.id) {
            existing = timer;
            return;
        }
    }
    m_timers.push_back(timer);
}

bool MessageQueue::KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->hwnd == hwnd && it->id == id) {
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

bool MessageQueue::TakeTimer(MSG* msg, HWND hwnd, bool remove)
{
    std::lock_guard<std::mutex> hold(m_lock);
    const int64_t now = TimerMilliseconds();
    for (Timer& timer : m_timers) {
        if (timer.dueMs > now || !MatchesWindowFilter(hwnd, timer.hwnd))
            continue;
        *msg = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), DWORD(now), {}};
        // The next period counts from now, so missed periods collapse into one message: due at 100
        // with a period of 10 and taken at 135, it is next due at 145. A peek leaves it due.
        if (remove)
            timer.dueMs = now + timer.elapseMs;
        return true;
    }
    return false;
}

int MessageQueue::MillisecondsToNextTimer()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_timers.empty())
        return -1;
    int64_t next = INT64_MAX;
    for (const Timer& timer : m_timers)
        next = std::min(next, timer.dueMs);
    const int64_t wait = next - TimerMilliseconds();
    // An overdue timer gives 0, because a negative result would read as -1, no timers.
    return wait < 0 ? 0 : int(std::min<int64_t>(wait, INT32_MAX));
}

void MessageQueue::NoteTaken(const MSG& msg)
{
    lastMessageTime = msg.time;
    lastMessagePos = DWORD(MAKELONG(WORD(msg.pt.x), WORD(msg.pt.y)));
    NoteKeyState(msg);
}

void MessageQueue::NoteKeyState(const MSG& msg)
{
    // Takes no lock: Take calls this while already holding m_lock, which is not recursive.
    if (!IsKeyboardMessage(msg.message))
        return;
    const UINT vk = UINT(msg.wParam) & 0xFF;
    auto press = [&](UINT key) {
        // Auto-repeat must not flip the toggle. From 0x00 a press gives 0x81, a repeat keeps 0x81,
        // release leaves 0x01, and the next press gives 0x80.
        if (!(keyState[key] & 0x80))
            keyState[key] ^= 0x01;  // toggle state flips on each new press
        keyState[key] |= 0x80;
    };
    auto release = [&](UINT key) { keyState[key] &= BYTE(~0x80); };
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press(vk);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) press(VK_SHIFT);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) press(VK_CONTROL);
        if (vk == VK_LMENU || vk == VK_RMENU) press(VK_MENU);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        release(vk);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT) release(VK_SHIFT);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL) release(VK_CONTROL);
        if (vk == VK_LMENU || vk == VK_RMENU) release(VK_MENU);
        break;
    default:
        break;
    }
}

MessageQueue& CurrentQueue()
{
    thread_local MessageQueue* t_queue = [] {
        auto* queue = new MessageQueue;  // lives as long as the process: others may post to it
        queue->threadId = DWORD(syscall(SYS_gettid));
        std::lock_guard<std::mutex> hold(g_queuesLock);
        Queues()[queue->threadId] = queue;
        return queue;
    }();
    return *t_queue;
}

MessageQueue* QueueOfThread(DWORD threadId)
{
    std::lock_guard<std::mutex> hold(g_queuesLock);
    auto it = Queues().find(threadId);
    return it == Queues().end() ? nullptr : it->second;
}

}  // namespace win32

// The first call on a thread also creates and registers its queue.
DWORD WINAPI GetCurrentThreadId() { return win32::CurrentQueue().threadId; }
