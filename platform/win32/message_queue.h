// One message queue per thread: posted and input messages in arrival order, the quit
// flag, timers and the keyboard state of the messages taken so far. Posting and taking
// allocate nothing once the ring has grown to the program's high-water mark.
//
// Keyboard input waits without a window: it goes to the window that has the keyboard when
// the program takes it, so keys typed ahead of a focus change follow the focus.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace win32 {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapseMs;
    int64_t dueMs;
    TIMERPROC proc;
};

// The window filter of GetMessage and PeekMessage: null takes any message, (HWND)-1 only
// the thread's own (those posted to no window), any other handle that window's.
inline bool MatchesWindowFilter(HWND filter, HWND hwnd)
{
    if (!filter)
        return true;
    return filter == reinterpret_cast<HWND>(-1) ? hwnd == nullptr : hwnd == filter;
}

class MessageQueue {
public:
    MessageQueue();

    void Post(const MSG& msg);
    // Keyboard input (msg.hwnd unused): addressed by AddressKeyboardInput as it is taken.
    void PostKeyboard(const MSG& msg);
    // Puts a message before everything else (TranslateMessage's WM_CHAR is taken next).
    void PostFront(const MSG& msg);
    // Finds the first message passing the filter; removes it when `remove`. Keyboard input
    // passes or not by the window it would go to now; input that could go nowhere is dropped.
    bool Take(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove);
    bool Empty();
    // Removes every message for a window that is being destroyed.
    void DropWindow(HWND hwnd);

    void Quit(int exitCode);
    bool TakeQuit(int* exitCode, bool remove);

    // Timers: due ones are produced as WM_TIMER; the time until the next one, or -1.
    void SetTimer(const Timer& timer);
    bool KillTimer(HWND hwnd, UINT_PTR id);
    bool TakeTimer(MSG* msg, HWND hwnd, bool remove);
    int MillisecondsToNextTimer();

    // Keyboard state of the thread: updated when a keyboard message is taken (or dropped,
    // so that no key stays down in it).
    BYTE keyState[256] = {};
    void NoteTaken(const MSG& msg);

    DWORD threadId = 0;
    DWORD lastMessageTime = 0;
    DWORD lastMessagePos = 0;

private:
    struct Entry {
        MSG msg;
        bool keyboard;  // for the window that has the keyboard when taken
    };
    bool Passes(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) const;
    void Push(const Entry& entry);
    void RemoveAt(size_t index);
    void NoteKeyState(const MSG& msg);
    void Grow();

    std::mutex m_lock;
    std::vector<Entry> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_quit = false;
    int m_exitCode = 0;
    std::vector<Timer> m_timers;
};

MessageQueue& CurrentQueue();
// The queue of a thread that has one, or NULL.
MessageQueue* QueueOfThread(DWORD threadId);
int64_t NowMilliseconds();
// The clock timers fall due by: the host's (the headless host's fixed clock moves by frames,
// so timer-driven behaviour is the same on a slow machine), else NowMilliseconds.
int64_t TimerMilliseconds();

// Gives keyboard input taken now on this thread its window: the thread's focus window, else
// its active window, which gets WM_KEYDOWN/WM_KEYUP as WM_SYSKEYDOWN/WM_SYSKEYUP (as on the
// home platform). False when the thread has neither. Called with the queue locked: it reads
// the window layer's state and sends nothing.
bool AddressKeyboardInput(MSG* msg, DWORD threadId);

}  // namespace win32
