// Taking, posting, sending and dispatching messages.
#include <windows.h>

#include <atomic>

#include "diagnostics.h"
#include "host/Host.h"
#include "message_queue.h"
#include "window.h"

namespace {

// Both limits zero mean no filter. Used for the messages that are made on demand and so never pass
// through the ring's own filter.
bool InRange(UINT message, UINT filterMin, UINT filterMax)
{
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// Searches depth first and tests a window before its children. A hidden or minimized window ends
// the search for its whole subtree, while one owned by another thread is only passed over and its
// children are still searched.
win32::Window* FindPainting(win32::Window* window, DWORD threadId)
{
    if (!(window->style & WS_VISIBLE) || (window->style & WS_MINIMIZE))
        return nullptr;
    if (window->threadId == threadId && (window->updatePending || window->framePending))
        return window;
    for (win32::Window* child : window->children)
        if (win32::Window* found = FindPainting(child, threadId))
            return found;
    return nullptr;
}

// Parents before children, so a child paints over what its parent painted.
win32::Window* NextWindowToPaint(HWND filter, DWORD threadId)
{
    // With a filter, the search covers that window and its descendants only.
    if (filter) {
        win32::Window* window = win32::FindWindowRecord(filter);
        return window ? FindPainting(window, threadId) : nullptr;
    }
    const std::vector<win32::Window*>& tops = win32::TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (win32::Window* found = FindPainting(*it, threadId))
            return found;
    return nullptr;
}

// One flag for the whole process, shared by all threads.
std::atomic<bool> g_inSend{false};

}  // namespace

namespace win32 {

// Tries the sources in a fixed order: queued messages, quit, painting, then timers. Host events
// are pumped first so that fresh input can be found in the same call. A later source is reached
// only when the earlier ones yield nothing that passes the filter.
bool PeekInternal(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove, bool renderLoop)
{
    MessageQueue& queue = CurrentQueue();
    const host::Backend& backend = host::Current();
    if (backend.pumpEvents)
        backend.pumpEvents();
    if (queue.Take(msg, hwnd, filterMin, filterMax, remove)) {
        // A peeked message must leave key state, time and position alone, or they would be
        // recorded again when it is really taken.
        if (remove)
            queue.NoteTaken(*msg);
        return true;
    }
    int exitCode = 0;
    // The window filter is not applied to quit, only the message range.
    if (InRange(WM_QUIT, filterMin, filterMax) && queue.TakeQuit(&exitCode, remove)) {
        *msg = MSG{nullptr, WM_QUIT, WPARAM(exitCode), 0, DWORD(NowMilliseconds()), {}};
        return true;
    }
    // Nothing here clears the pending flags, even when removing, so WM_PAINT is produced on each
    // call that gets this far until the window's flags are cleared elsewhere.
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        if (Window* window = NextWindowToPaint(hwnd, queue.threadId)) {
            *msg = MSG{window->handle, WM_PAINT, 0, 0, DWORD(NowMilliseconds()), {}};
            return true;
        }
    }
    if (InRange(WM_TIMER, filterMin, filterMax) && queue.TakeTimer(msg, hwnd, remove))
        return true;
    // Reached only when a removing PeekMessage finds nothing, the idle turn of a render loop.
    // GetMessage and WaitMessage pass false because they block in waitEvents instead.
    if (remove && renderLoop && backend.renderLoopIdle)
        backend.renderLoopIdle();
    return false;
}

bool PostTo(Window* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    window->queue->Post(MSG{window->handle, message, wParam, lParam, DWORD(NowMilliseconds()), cursor});
    // Only another thread can be blocked waiting for this message; the calling thread is running
    // and will look at its queue itself.
    if (window->threadId != CurrentQueue().threadId && host::Current().wake)
        host::Current().wake();
    return true;
}

}  // namespace win32

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!msg)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !win32::FindWindowRecord(hwnd))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    return win32::PeekInternal(msg, hwnd, filterMin, filterMax, removeMessage & PM_REMOVE, true);
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(-1));
    // The value -1 is a filter for the thread's own messages, not a window, so it skips the
    // lookup. The error result is nonzero, so a caller that tests only for zero takes it for a
    // message.
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !win32::FindWindowRecord(hwnd))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(-1));
    win32::MessageQueue& queue = win32::CurrentQueue();
    // Looks again after every wait, since what ended it may be an event that produces no message
    // or one the filter rejects. The wait is bounded by the next timer, or passed as -1 when there
    // are none.
    while (!win32::PeekInternal(msg, hwnd, filterMin, filterMax, true, false)) {
        const win32::host::Backend& backend = win32::host::Current();
        if (backend.waitEvents)
            backend.waitEvents(queue.MillisecondsToNextTimer());
    }
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI WaitMessage()
{
    win32::MessageQueue& queue = win32::CurrentQueue();
    MSG msg;
    // Peeks without removing, so whatever ends the wait is still there for the caller to take.
    if (win32::PeekInternal(&msg, nullptr, 0, 0, false, false))
        return TRUE;
    const win32::host::Backend& backend = win32::host::Current();
    if (backend.waitEvents)
        backend.waitEvents(queue.MillisecondsToNextTimer());
    return TRUE;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd) {
        // Without a window the message goes to the calling thread's own queue, so no wake is
        // needed.
        win32::MessageQueue& queue = win32::CurrentQueue();
        queue.Post(MSG{nullptr, message, wParam, lParam, DWORD(win32::NowMilliseconds()), {}});
        return TRUE;
    }
    if (hwnd == HWND_BROADCAST) {
        for (win32::Window* window : win32::TopLevelWindows())
            win32::PostTo(window, message, wParam, lParam);
        return TRUE;
    }
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    return win32::PostTo(window, message, wParam, lParam);
}

BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Fails for a thread that has not yet created its queue by a call that reaches CurrentQueue.
    win32::MessageQueue* queue = win32::QueueOfThread(threadId);
    if (!queue)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    queue->Post(MSG{nullptr, message, wParam, lParam, DWORD(win32::NowMilliseconds()), {}});
    if (threadId != win32::CurrentQueue().threadId && win32::host::Current().wake)
        win32::host::Current().wake();
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        // Handles are collected first because a window procedure may create or destroy windows
        // while the list is being walked. Each is looked up again before sending, so a window
        // destroyed by an earlier handler is skipped.
        std::vector<HWND> handles;
        for (win32::Window* window : win32::TopLevelWindows())
            handles.push_back(window->handle);
        for (HWND each : handles)
            if (win32::Window* window = win32::FindWindowRecord(each))
                win32::Send(window, message, wParam, lParam);
        return 0;
    }
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    // Sent directly, also across threads: the GUI runs on one thread in practice.
    const bool outer = !g_inSend.exchange(true);
    const LRESULT result = win32::Send(window, message, wParam, lParam);
    // Only the outermost send clears the flag. If a handler sends a second message, the inner call
    // sees true already set and leaves it for the outer one.
    if (outer)
        g_inSend = false;
    return result;
}

BOOL WINAPI InSendMessage() { return g_inSend ? TRUE : FALSE; }

void WINAPI PostQuitMessage(int exitCode) { win32::CurrentQueue().Quit(exitCode); }

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // A timer with a callback bypasses the window procedure and needs no window. The callback gets
    // the timer clock's present time, not the time stored in the message.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, DWORD(win32::TimerMilliseconds()));
        return 0;
    }
    // Looked up anew because the window may have been destroyed after the message was taken.
    win32::Window* window = win32::FindWindowRecord(msg->hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    return win32::Send(window, msg->message, msg->wParam, msg->lParam);
}

DWORD WINAPI GetMessageTime() { return win32::CurrentQueue().lastMessageTime; }
DWORD WINAPI GetMessagePos() { return win32::CurrentQueue().lastMessagePos; }

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    static UINT_PTR s_nextId = 0x7FFF0000;
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (hwnd && !window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, UINT_PTR(0));
    // A timer without a window ignores the caller's id and gets a fresh one, the first being
    // 0x7FFF0001; the caller needs the returned value to kill it.
    if (!hwnd)
        id = ++s_nextId;
    // The floor of 10 ms keeps a period of 0 from being due on every look.
    elapse = std::max<UINT>(elapse, 10);
    // The timer lives in the queue of the window's thread, so WM_TIMER appears there even when
    // another thread sets it.
    win32::MessageQueue& queue = window ? *window->queue : win32::CurrentQueue();
    queue.SetTimer(win32::Timer{hwnd, id, elapse, win32::TimerMilliseconds() + elapse, proc});
    return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    // Must choose the queue as SetTimer does; a timer without a window can therefore be killed
    // only from the thread that set it.
    win32::MessageQueue& queue = window ? *window->queue : win32::CurrentQueue();
    return queue.KillTimer(hwnd, id) ? TRUE : win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
}
