// Window records, handles, creation and destruction, window longs and texts, the tree.
#include "window.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "diagnostics.h"
#include "host/Host.h"
#include "menu.h"
#include "message_queue.h"
#include "platform_services.h"
#include "window_class.h"

namespace {

// Keeps the records behind window handles and implements the calls that create, destroy, find,
// link and query windows. A handle combines a slot index with a generation, so FindWindowRecord
// can refuse an old handle after its slot is reused. Children sit in their parent's list and
// parentless windows in g_topLevels; ownership between top-level windows is a separate link,
// stored as a handle. Window procedures run in the middle of creation and destruction and may
// destroy the window, so those paths keep the HWND and look the record up again after sending
// messages.
struct Slot {
    win32::Window* window = nullptr;
    uint32_t generation = 0;
};

// Guards the handle table, g_slots and g_freeSlots. It is not recursive, so no window procedure
// may be called while it is held.
std::mutex g_handleLock;
std::vector<Slot> g_slots(1);  // slot 0 is never used: no handle is NULL
std::vector<uint32_t> g_freeSlots;
// The front entry is what GetTopWindow(NULL) returns, and new top-level windows are inserted
// there.
std::vector<win32::Window*> g_topLevels;
// Gives each window a rising number: MainWindow picks the lowest, FindTopLevelWindow the highest.
uint64_t g_creationCounter = 0;
int g_cascade = 0;

constexpr uint32_t kIndexBits = 16;

// The index fills the low 16 bits and the generation sits above it: index 5 with generation 2
// gives 0x20005.
HWND MakeHandle(uint32_t index, uint32_t generation)
{
    return reinterpret_cast<HWND>(uintptr_t((uint64_t(generation) << kIndexBits) | index));
}

// Reuses the most recently freed slot before growing the table. Returns null once 65536 slots
// exist and none is free.
HWND AllocateHandle(win32::Window* window)
{
    std::lock_guard<std::mutex> hold(g_handleLock);
    uint32_t index;
    if (!g_freeSlots.empty()) {
        index = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        if (g_slots.size() >= (1u << kIndexBits))
            return nullptr;
        index = uint32_t(g_slots.size());
        g_slots.emplace_back();
    }
    Slot& slot = g_slots[index];
    slot.window = window;
    // Each reuse changes the generation, so handles from the slot's previous window stop matching.
    // Fifteen bits keep the handle within 31 bits; after 0x7FFF the sum masks to 0, which is
    // skipped in favour of 1.
    slot.generation = (slot.generation + 1) & 0x7FFF;
    if (slot.generation == 0)
        slot.generation = 1;
    return MakeHandle(index, slot.generation);
}

// Call once per live handle: a second call would queue the index twice and give one slot to two
// windows. The generation stays as it is, since the null pointer already makes lookups fail until
// the slot is reused.
void ReleaseHandle(HWND hwnd)
{
    std::lock_guard<std::mutex> hold(g_handleLock);
    const uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    const uint32_t index = uint32_t(value & ((1u << kIndexBits) - 1));
    if (index < g_slots.size()) {
        g_slots[index].window = nullptr;
        g_freeSlots.push_back(index);
    }
}

bool IsDialogLike(const win32::Window* window)
{
    return strcasecmp(window->cls->name.c_str(), win32::kDialogClass) == 0 ||
           strcasecmp(window->cls->name.c_str(), win32::kMenuClass) == 0;
}

// Leaves window->parent unchanged, so the caller must set a new parent or free the window.
void Unlink(win32::Window* window)
{
    auto& siblings = window->parent ? window->parent->children : g_topLevels;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
}

// Works from the top down: a window hears WM_DESTROY while its children still exist. Nothing is
// freed in this pass.
void SendDestroy(win32::Window* window)
{
    const HWND hwnd = window->handle;
    win32::Send(window, WM_DESTROY, 0, 0);
    window = win32::FindWindowRecord(hwnd);
    if (!window)
        return;
    const std::vector<win32::Window*> children = window->children;
    for (win32::Window* child : children)
        if (win32::FindWindowRecord(child->handle))
            SendDestroy(child);
}

// Works from the bottom up, so children are gone before their parent gets WM_NCDESTROY. The handle
// is released only after that message, which lets the procedure still use it.
void SendNcDestroyAndFree(win32::Window* window)
{
    // A copy is needed because each recursive call unlinks the child from window->children.
    const std::vector<win32::Window*> children = window->children;
    for (win32::Window* child : children)
        SendNcDestroyAndFree(child);
    win32::Send(window, WM_NCDESTROY, 0, 0);
    window->queue->DropWindow(window->handle);
    Unlink(window);
    ReleaseHandle(window->handle);
    if (!window->pixels.empty())
        win32::SettlePendingPixels();  // no frame is still being copied into its buffer
    delete window;
}

// A default size is three quarters of the screen: 1920x1080 gives 1440x810. Default positions step
// diagonally by 26 pixels and repeat after eight: the fourth window lands at 26 + 26 * 3 = 104 on
// both axes, the ninth at 26 again. Values that were not defaulted are left alone.
void Cascade(int& x, int& y, int& cx, int& cy, bool defaultPosition, bool defaultSize)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    if (defaultSize) {
        cx = screenW * 3 / 4;
        cy = screenH * 3 / 4;
    }
    if (defaultPosition) {
        const int step = 26 * (g_cascade++ % 8);
        x = 26 + step;
        y = 26 + step;
    }
}

}  // namespace

namespace win32 {

// Null for NULL, for an index out of range, for an old generation and for a freed slot. The
// pointer holds only as long as the window does, so look it up again after anything that may run a
// window procedure.
Window* FindWindowRecord(HWND hwnd)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
    const uint32_t index = uint32_t(value & ((1u << kIndexBits) - 1));
    // Kept at full width, so stray bits above the generation make the comparison fail instead of
    // being cut off.
    const uint64_t generation = uint64_t(value) >> kIndexBits;
    std::lock_guard<std::mutex> hold(g_handleLock);
    if (index == 0 || index >= g_slots.size() || g_slots[index].generation != generation)
        return nullptr;
    return g_slots[index].window;
}

// A snapshot of top-level and child windows together, in slot order, which says nothing about
// stacking.
std::vector<Window*> AllWindows()
{
    std::lock_guard<std::mutex> hold(g_handleLock);
    std::vector<Window*> all;
    for (const Slot& slot : g_slots)
        if (slot.window)
            all.push_back(slot.window);
    return all;
}

const std::vector<Window*>& TopLevelWindows() { return g_topLevels; }

Window* TopLevelOf(Window* window)
{
    while (window && window->parent)
        window = window->parent;
    return window;
}

bool IsTopLevel(const Window* window) { return window && !window->parent; }

// Ancestors must carry WS_VISIBLE too, so hiding a parent hides its subtree without touching the
// children's own styles.
bool IsVisibleOnScreen(const Window* window)
{
    for (; window; window = window->parent)
        if (!(window->style & WS_VISIBLE))
            return false;
    return true;
}

// Calls the procedure directly on the current thread, bypassing the queue. The procedure may
// destroy the window, so `window` must not be used afterwards without a new lookup.
LRESULT Send(Window* window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window || !window->proc)
        return 0;
    return window->proc(window->handle, message, wParam, lParam);
}

// Changes to child windows are dropped here; the host is told about top-level windows only.
void NotifyHostChanged(Window* window)
{
    if (IsTopLevel(window) && host::Current().windowChanged)
        host::Current().windowChanged(window->handle);
}

// A child's pixels live in its top-level window's buffer, so that window is the one reported.
void NotifyHostPixels(Window* window)
{
    Window* top = TopLevelOf(window);
    if (top && host::Current().windowPixelsChanged)
        host::Current().windowPixelsChanged(top->handle);
}

}  // namespace win32

namespace win32::host {

// The oldest top-level window that is neither a dialog nor a menu nor being destroyed. Visibility
// does not matter.
HWND MainWindow()
{
    Window* best = nullptr;
    for (Window* window : g_topLevels) {
        if (IsDialogLike(window) || window->destroying)
            continue;
        if (!best || window->creationOrder < best->creationOrder)
            best = window;
    }
    return best ? best->handle : nullptr;
}

// The caption must match exactly, including case. Among several visible matches the newest wins.
HWND FindTopLevelWindow(const char* caption)
{
    if (!caption)
        return nullptr;
    Window* best = nullptr;
    for (Window* window : g_topLevels) {
        if (!(window->style & WS_VISIBLE) || window->text != caption)
            continue;
        if (!best || window->creationOrder > best->creationOrder)
            best = window;
    }
    return best ? best->handle : nullptr;
}

}  // namespace win32::host

using win32::Window;

// The record is built and linked first, then the window hears WM_GETMINMAXINFO (if resizable or
// overlapped), WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, and is shown last. The result is null
// if the procedure refuses creation or the window is destroyed on the way.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The standard control classes exist from the first window on, as on the home platform.
    win32::RegisterSystemClasses();
    win32::WindowClass* cls = win32::FindClass(className);
    if (!cls)
        return win32::Fail(ERROR_CANNOT_FIND_WND_CLASS, HWND(nullptr));
    Window* parent = nullptr;
    HWND owner = nullptr;
    // A child needs a live parent. For other windows the same argument names an owner, which is
    // raised to its top-level window, so passing a button makes the dialog around it the owner.
    if (style & WS_CHILD) {
        parent = win32::FindWindowRecord(parentHandle);
        if (!parent)
            return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    } else if (parentHandle && parentHandle != HWND_MESSAGE) {
        Window* ownerWindow = win32::TopLevelOf(win32::FindWindowRecord(parentHandle));
        if (!ownerWindow)
            return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
        owner = ownerWindow->handle;
    }
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows always have a caption
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so it must be compared as a
    // whole; a border alone would pass a plain bit test.
    if ((style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_CAPTION) == WS_CAPTION)
        exStyle |= WS_EX_WINDOWEDGE;

    auto* window = new Window;
    window->cls = cls;
    window->proc = cls->proc;
    // WS_VISIBLE is held back until the ShowWindow call at the end, so the window does not count
    // as visible while its creation messages run.
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    window->parent = parent;
    window->owner = owner;
    window->instance = instance;
    window->extra.assign(size_t(cls->windowExtra), 0);
    window->queue = &win32::CurrentQueue();
    window->threadId = window->queue->threadId;
    window->creationOrder = ++g_creationCounter;
    // For a child, `menu` carries its control id. For other windows an explicit menu wins, and an
    // invalid one leaves no menu at all; the class menu is loaded only when none was passed.
    if (parent) {
        window->id = reinterpret_cast<UINT_PTR>(menu);
    } else if (menu) {
        window->menu = win32::IsMenuHandle(menu) ? menu : nullptr;
    } else if (cls->menuId || !cls->menuName.empty()) {
        window->menu = LoadMenuA(cls->instance, cls->menuId ? MAKEINTRESOURCEA(cls->menuId) : cls->menuName.c_str());
    }
    // Needed before the first Send, since the window procedure receives the handle.
    window->handle = AllocateHandle(window);
    if (!window->handle) {
        delete window;
        return win32::Fail(ERROR_NOT_ENOUGH_MEMORY, HWND(nullptr));
    }

    // Only x and width are tested: when x is CW_USEDEFAULT the passed y is ignored, and likewise
    // height with width. Children get zeros instead of a cascaded place.
    const bool defaultPosition = x == CW_USEDEFAULT;
    const bool defaultSize = width == CW_USEDEFAULT;
    if (parent) {
        if (defaultPosition) x = y = 0;
        if (defaultSize) width = height = 0;
    } else if (defaultPosition || defaultSize) {
        Cascade(x, y, width, height, defaultPosition, defaultSize);
    }
    // Negative sizes become 0, so right and bottom never fall below left and top.
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (parent)
        parent->children.push_back(window);  // later siblings below earlier ones
    else
        g_topLevels.insert(g_topLevels.begin(), window);
    const HWND hwnd = window->handle;

    if (!parent && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
        MINMAXINFO info = win32::DefaultMinMaxInfo(window);
        win32::Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        window = win32::FindWindowRecord(hwnd);
        if (!window)
            return nullptr;
        // The upper bound is raised to at least the minimum, because std::clamp requires ordered
        // bounds. With minimum 120 and maximum 100, a width of 300 becomes 120.
        const int cx = std::clamp(int(window->rect.right - window->rect.left), int(info.ptMinTrackSize.x),
                                  std::max(int(info.ptMinTrackSize.x), int(info.ptMaxTrackSize.x)));
        const int cy = std::clamp(int(window->rect.bottom - window->rect.top), int(info.ptMinTrackSize.y),
                                  std::max(int(info.ptMinTrackSize.y), int(info.ptMaxTrackSize.y)));
        window->rect.right = window->rect.left + cx;
        window->rect.bottom = window->rect.top + cy;
    }
    window->restored = window->rect;
    win32::RecalculateClient(window);
    win32::ResizeBuffer(window);
    // The host learns of the window before WM_NCCREATE. If creation is then refused, DestroyWindow
    // reports it as destroyed, which keeps the two notices paired.
    if (!parent && win32::host::Current().windowCreated)
        win32::host::Current().windowCreated(hwnd);

    // The fields are positional, and CREATESTRUCTA puts height before width and y before x. The
    // style passed here still includes WS_VISIBLE, unlike the record's.
    CREATESTRUCTA create{param, instance, menu, parentHandle, int(window->rect.bottom - window->rect.top),
                         int(window->rect.right - window->rect.left), int(window->rect.top), int(window->rect.left),
                         LONG(style), windowName, className, exStyle};
    // Zero from WM_NCCREATE cancels creation, while WM_CREATE cancels with -1. The handler may
    // already have destroyed the window, hence the lookup before DestroyWindow.
    if (!win32::Send(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
        if (win32::FindWindowRecord(hwnd))
            DestroyWindow(hwnd);
        return win32::Fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
    window = win32::FindWindowRecord(hwnd);
    if (!window)
        return nullptr;
    win32::RecalculateClient(window);
    if (win32::Send(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (win32::FindWindowRecord(hwnd))
            DestroyWindow(hwnd);
        return win32::Fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
    window = win32::FindWindowRecord(hwnd);
    if (!window)
        return nullptr;
    window->created = true;
    const RECT client = window->client;
    win32::Send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if ((window = win32::FindWindowRecord(hwnd)) == nullptr)
        return nullptr;
    // WM_MOVE carries the client corner, relative to the parent for a child and in screen
    // coordinates otherwise. A child at left 10 whose client area starts 2 pixels in reports x =
    // 12.
    const POINT origin = parent ? POINT{window->rect.left + client.left, window->rect.top + client.top}
                                : win32::ClientOrigin(window);
    win32::Send(window, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if ((window = win32::FindWindowRecord(hwnd)) == nullptr)
        return nullptr;
    if (parent && !(exStyle & WS_EX_NOPARENTNOTIFY))
        win32::Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, window->id), reinterpret_cast<LPARAM>(hwnd));
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return win32::FindWindowRecord(hwnd) ? hwnd : nullptr;
}

// Owned windows go first, then the window is hidden, WM_DESTROY runs down the tree, and
// WM_NCDESTROY with freeing runs up it. Each stage can run window procedures, so the record is
// looked up again before the next one.
BOOL WINAPI DestroyWindow(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    // A nested call, for example from the window's own WM_DESTROY handler, ends here instead of
    // starting a second teardown.
    if (window->destroying)
        return TRUE;
    window->destroying = true;
    if (win32::IsTopLevel(window)) {
        // Owned windows go first, as on the home platform.
        std::vector<HWND> owned;
        // Handles are collected first because each nested DestroyWindow removes entries from
        // g_topLevels.
        for (Window* other : g_topLevels)
            if (other->owner == hwnd)
                owned.push_back(other->handle);
        for (HWND child : owned)
            DestroyWindow(child);
    }
    window = win32::FindWindowRecord(hwnd);
    if (!window)
        return TRUE;
    if (window->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    window = win32::FindWindowRecord(hwnd);
    if (!window)
        return TRUE;
    if (window->parent && !(window->exStyle & WS_EX_NOPARENTNOTIFY))
        win32::Send(window->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, window->id),
                    reinterpret_cast<LPARAM>(hwnd));
    win32::ForgetWindowState(window);
    SendDestroy(window);
    window = win32::FindWindowRecord(hwnd);
    if (!window)
        return TRUE;
    // Repeated because the WM_DESTROY handlers ran since the first call and may have set such
    // state again.
    win32::ForgetWindowState(window);
    const bool topLevel = win32::IsTopLevel(window);
    // Saved now because the record is freed before the menu is destroyed.
    HMENU menu = topLevel ? window->menu : nullptr;
    if (topLevel && win32::host::Current().windowDestroyed)
        win32::host::Current().windowDestroyed(hwnd);
    SendNcDestroyAndFree(window);
    if (menu)
        DestroyMenu(menu);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return win32::FindWindowRecord(hwnd) != nullptr; }

// The walk starts at the parent, so a window is not its own child. Any depth counts; owner links
// do not.
BOOL WINAPI IsChild(HWND parent, HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    for (window = window ? window->parent : nullptr; window; window = window->parent)
        if (window->handle == parent)
            return TRUE;
    return FALSE;
}

HWND WINAPI GetDesktopWindow()
{
    return nullptr;  // the desktop is not a window of ours; NULL maps to screen coordinates
}

// Returns the frontmost match. A null argument matches anything; class names ignore case, captions
// do not. A class given as an atom is compared by number.
HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName)
{
    for (Window* window : g_topLevels) {
        if (className && !(IS_INTRESOURCE(className) ? window->cls->atom == ATOM(reinterpret_cast<ULONG_PTR>(className))
                                                    : strcasecmp(window->cls->name.c_str(), className) == 0))
            continue;
        if (windowName && window->text != windowName)
            continue;
        return window->handle;
    }
    return nullptr;
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    Window* window = win32::FindWindowRecord(parent);
    // A null parent means all top-level windows, while a non-null handle that names no window
    // fails.
    if (!proc || (!window && parent))
        return FALSE;
    if (!window)
        return EnumWindows(proc, lParam);
    // Depth first, as the home platform enumerates descendants.
    std::vector<HWND> handles;
    // Children are pushed in reverse so the first one is popped first. With children A (holding
    // A1) and B, the order is A, A1, B.
    std::vector<Window*> stack(window->children.rbegin(), window->children.rend());
    while (!stack.empty()) {
        Window* next = stack.back();
        stack.pop_back();
        handles.push_back(next->handle);
        stack.insert(stack.end(), next->children.rbegin(), next->children.rend());
    }
    // The callback works from a list of handles, so it may create or destroy windows; those
    // already gone are skipped.
    for (HWND hwnd : handles)
        if (win32::FindWindowRecord(hwnd) && !proc(hwnd, lParam))
            break;
    return TRUE;
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    // Taken before the first callback, which may change g_topLevels.
    std::vector<HWND> handles;
    for (Window* window : g_topLevels)
        handles.push_back(window->handle);
    for (HWND hwnd : handles)
        if (win32::FindWindowRecord(hwnd) && !proc(hwnd, lParam))
            break;
    return TRUE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return 0;
    if (processId)
        *processId = DWORD(getpid());
    return window->threadId;
}

LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LONG_PTR WINAPI GetWindowLongA(HWND hwnd, int index)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR(0));
    switch (index) {
    // The cast to LONG sign-extends, so a style with WS_POPUP, the top bit, comes back negative
    // where LONG_PTR is 64 bits wide.
    case GWL_STYLE: return LONG(window->style);
    case GWL_EXSTYLE: return LONG(window->exStyle);
    case GWL_USERDATA: return window->userData;
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(window->instance);
    case GWL_ID: return LONG_PTR(window->id);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(window->parent ? window->parent->handle : window->owner);
    default:
        // Non-negative indexes are byte offsets into the class's extra window bytes, and the whole
        // LONG_PTR must fit: with 8 extra bytes and an 8-byte LONG_PTR only offset 0 works. memcpy
        // is used because the offset need not be aligned.
        if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= window->extra.size()) {
            LONG_PTR value = 0;
            std::memcpy(&value, window->extra.data() + index, sizeof(value));
            return value;
        }
        return win32::Fail(ERROR_INVALID_PARAMETER, LONG_PTR(0));
    }
}

LONG_PTR WINAPI SetWindowLongA(HWND hwnd, int index, LONG_PTR value)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, LONG_PTR(0));
    // Read before the switch overwrites it; this is the return value.
    const LONG_PTR previous = GetWindowLongA(hwnd, index);
    switch (index) {
    case GWL_STYLE:
    case GWL_EXSTYLE:
        win32::ChangeStyle(window, index, DWORD(value));
        break;
    case GWL_USERDATA: window->userData = value; break;
    case GWL_WNDPROC: window->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWL_HINSTANCE: window->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_ID: window->id = UINT_PTR(value); break;
    case GWL_HWNDPARENT:
        // Changes the owner, not the parent, and a child's request is ignored. An owner inside a
        // tree is raised to its top-level window, and an unknown handle clears the link.
        if (win32::IsTopLevel(window)) {
            Window* owner = win32::TopLevelOf(win32::FindWindowRecord(reinterpret_cast<HWND>(value)));
            window->owner = owner ? owner->handle : nullptr;
        }
        break;
    default:
        if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= window->extra.size()) {
            std::memcpy(window->extra.data() + index, &value, sizeof(value));
            break;
        }
        return win32::Fail(ERROR_INVALID_PARAMETER, LONG_PTR(0));
    }
    return previous;
}

// The text travels as WM_SETTEXT, so a window procedure can handle or refuse it. Null is sent as
// an empty string.
BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    return BOOL(win32::Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR text, int maxCount)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !text || maxCount <= 0)
        return win32::Fail(window ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_INVALID_WINDOW_HANDLE), 0);
    // Leaves a terminated string even if the procedure writes nothing.
    text[0] = '\0';
    return int(win32::Send(window, WM_GETTEXT, WPARAM(maxCount), reinterpret_cast<LPARAM>(text)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    return int(win32::Send(window, WM_GETTEXTLENGTH, 0, 0));
}

// An owner is reported only for WS_POPUP windows; an owned overlapped window gives NULL.
HWND WINAPI GetParent(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (window->parent)
        return window->parent->handle;
    return (window->style & WS_POPUP) ? window->owner : nullptr;
}

// Moves a child between parents only. Its rectangle is kept, so the same coordinates now apply
// within the new parent, where it becomes the first sibling.
HWND WINAPI SetParent(HWND child, HWND newParent)
{
    Window* window = win32::FindWindowRecord(child);
    Window* parent = win32::FindWindowRecord(newParent);
    if (!window || (newParent && !parent))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    // The walk starts at the new parent itself, so making a window its own parent is refused as
    // well.
    for (Window* up = parent; up; up = up->parent)
        if (up == window)
            return win32::Fail(ERROR_INVALID_PARAMETER, HWND(nullptr));  // would make a cycle
    HWND previous = window->parent ? window->parent->handle : nullptr;
    if (!window->parent || !parent) {
        win32::ReportUnsupported("SetParent between top-level and child windows");
        return win32::Fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
    Unlink(window);
    window->parent = parent;
    parent->children.insert(parent->children.begin(), window);
    win32::InvalidateWhole(window);
    return previous;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return nullptr;
    switch (flags) {
    case GA_PARENT: return window->parent ? window->parent->handle : nullptr;
    case GA_ROOT: return win32::TopLevelOf(window)->handle;
    case GA_ROOTOWNER: {
        Window* root = win32::TopLevelOf(window);
        // Climbs from owner to owner until one is null or no longer exists.
        while (Window* owner = win32::FindWindowRecord(root->owner))
            root = owner;
        return root->handle;
    }
    default: return nullptr;
    }
}

HWND WINAPI GetWindow(HWND hwnd, UINT command)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    const std::vector<Window*>& siblings = window->parent ? window->parent->children : g_topLevels;
    const auto it = std::find(siblings.begin(), siblings.end(), window);
    switch (command) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front()->handle;
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back()->handle;
    case GW_HWNDNEXT: return (it != siblings.end() && it + 1 != siblings.end()) ? (*(it + 1))->handle : nullptr;
    case GW_HWNDPREV: return (it != siblings.end() && it != siblings.begin()) ? (*(it - 1))->handle : nullptr;
    case GW_OWNER: return window->owner;
    case GW_CHILD: return window->children.empty() ? nullptr : window->children.front()->handle;
    // The search follows g_topLevels, so the frontmost visible, enabled window owned by `hwnd` is
    // returned.
    case GW_ENABLEDPOPUP:
        for (Window* other : g_topLevels)
            if (other->owner == hwnd && (other->style & WS_VISIBLE) && !(other->style & WS_DISABLED))
                return other->handle;
        return nullptr;
    default: return win32::Fail(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
}

HWND WINAPI GetTopWindow(HWND hwnd)
{
    if (!hwnd)
        return g_topLevels.empty() ? nullptr : g_topLevels.front()->handle;
    return GetWindow(hwnd, GW_CHILD);
}

BOOL WINAPI IsWindowVisible(HWND hwnd) { return win32::IsVisibleOnScreen(win32::FindWindowRecord(hwnd)); }

BOOL WINAPI IsIconic(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    return window && (window->style & WS_MINIMIZE);
}

BOOL WINAPI IsZoomed(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    return window && (window->style & WS_MAXIMIZE);
}

// The result is the previous state: nonzero if the window was disabled, not whether the call
// succeeded.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable)
{
    Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    const BOOL wasDisabled = (window->style & WS_DISABLED) != 0;
    // Nothing changes when the state is already right: enabling an enabled window returns FALSE
    // without sending WM_ENABLE.
    if (bool(enable) == !wasDisabled)
        return wasDisabled;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        // A disabled window must not keep the keyboard focus, including through a child that holds
        // it, nor the mouse capture.
        if (win32::FocusIsIn(window))
            SetFocus(nullptr);
        if (win32::CaptureWindowHandle() == hwnd)
            ReleaseCapture();
    }
    win32::Send(window, WM_ENABLE, WPARAM(enable ? TRUE : FALSE), 0);
    if ((window = win32::FindWindowRecord(hwnd)) != nullptr)
        InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled;
}

// Looks at the window's own flag only; a disabled parent does not make its children report
// disabled.
BOOL WINAPI IsWindowEnabled(HWND hwnd)
{
    Window* window = win32::FindWindowRecord(hwnd);
    return window && !(window->style & WS_DISABLED);
}
