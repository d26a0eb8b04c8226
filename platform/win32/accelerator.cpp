// Accelerator tables and their translation into WM_COMMAND.
#include <windows.h>

#include <win32res.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "diagnostics.h"
#include "window.h"

namespace {

// One accelerator table. Entries keep the order they were given in, and the first match wins when
// several fit the same message.
struct Table {
    std::vector<ACCEL> entries;
    bool fromResource = false;
};

// Guards both maps and g_next. It is not recursive, so Add leaves locking to its callers, which
// already hold it.
std::mutex g_lock;
std::map<uintptr_t, Table>& Tables()
{
    static auto* s_tables = new std::map<uintptr_t, Table>;
    return *s_tables;
}
// Maps a resource record's address to the handle it was first loaded as. Entries are never
// removed, so the tables they name must stay in Tables().
std::map<const void*, HACCEL>& Loaded()
{
    static auto* s_loaded = new std::map<const void*, HACCEL>;
    return *s_loaded;
}
// Handles are map keys, not pointers. The step comes before the use, so the first one is
// 0x00A0C004.
uintptr_t g_next = 0x00A0C000;

HACCEL Add(Table table)
{
    const uintptr_t value = g_next += 4;
    Tables()[value] = std::move(table);
    return reinterpret_cast<HACCEL>(value);
}

// Virtual-key entries match only key-down messages, and the others only character messages.
bool Matches(const ACCEL& entry, const MSG& msg)
{
    const bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
    if (entry.fVirt & FVIRTKEY) {
        if (!keyMessage || entry.key != WORD(msg.wParam & 0xFF))
            return false;
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const bool alt = GetKeyState(VK_MENU) < 0 || (msg.message == WM_SYSKEYDOWN && (HIWORD(msg.lParam) & KF_ALTDOWN));
        // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
        return shift == bool(entry.fVirt & FSHIFT) && control == bool(entry.fVirt & FCONTROL) &&
               alt == bool(entry.fVirt & FALT);
    }
    if (!charMessage || entry.key != WORD(msg.wParam))
        return false;
    // Shift and Control are not compared here, because the character code already reflects them
    // ('a' against 'A').
    const bool alt = msg.message == WM_SYSCHAR && (HIWORD(msg.lParam) & KF_ALTDOWN);
    return alt == bool(entry.fVirt & FALT);
}

}  // namespace

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name)
{
    const win32res::AcceleratorTable* record = win32res::FindAccelerators(instance, name);
    if (!record)
        return win32::Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HACCEL(nullptr));
    // Held across both lookup and insertion, so two threads loading the same record get one
    // handle.
    std::lock_guard<std::mutex> hold(g_lock);
    // A resource table loads as the same handle every time, as on the home platform.
    auto it = Loaded().find(record);
    if (it != Loaded().end())
        return it->second;
    HACCEL handle = Add(Table{std::vector<ACCEL>(record->entries.begin(), record->entries.end()), true});
    Loaded()[record] = handle;
    return handle;
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count)
{
    if (!entries || count <= 0)
        return win32::Fail(ERROR_INVALID_PARAMETER, HACCEL(nullptr));
    std::lock_guard<std::mutex> hold(g_lock);
    return Add(Table{std::vector<ACCEL>(entries, entries + count), false});
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Tables().find(reinterpret_cast<uintptr_t>(table));
    if (it == Tables().end())
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    // Loaded() still hands out this handle, so erasing the table would make later loads return a
    // dead one.
    if (it->second.fromResource)
        return FALSE;  // freed with the module
    Tables().erase(it);
    return TRUE;
}

int WINAPI CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = Tables().find(reinterpret_cast<uintptr_t>(table));
    if (it == Tables().end())
        return win32::Fail(ERROR_INVALID_HANDLE, 0);
    const int total = int(it->second.entries.size());
    if (!entries)
        return total;
    // A negative count copies nothing; with 5 entries, a count of 3 copies 3 and a count of 9
    // copies 5.
    const int copied = std::min(total, std::max(count, 0));
    std::copy(it->second.entries.begin(), it->second.entries.begin() + copied, entries);
    return copied;
}

int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg)
{
    if (!msg || !win32::FindWindowRecord(hwnd))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
        msg->message != WM_SYSCHAR)
        return 0;
    // Copied out so that the lock is released before the window is called. A WM_COMMAND handler
    // that loads or destroys a table would otherwise deadlock.
    WORD command = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        auto it = Tables().find(reinterpret_cast<uintptr_t>(table));
        if (it == Tables().end())
            return win32::Fail(ERROR_INVALID_HANDLE, 0);
        const std::vector<ACCEL>& entries = it->second.entries;
        auto match = std::find_if(entries.begin(), entries.end(), [&](const ACCEL& e) { return Matches(e, *msg); });
        if (match == entries.end())
            return 0;
        command = match->cmd;
    }
    // A disabled menu item of the same id swallows its accelerator.
    if (HMENU menu = GetMenu(hwnd)) {
        const UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
        // UINT(-1) means the menu has no such item. It has every bit set, so without the first
        // test it would pass for a disabled one.
        if (state != UINT(-1) && (state & (MF_GRAYED | MF_DISABLED)))
            return 1;
    }
    // The 1 in the high word tells the handler that the command came from an accelerator. The
    // handler's result is ignored, and the message counts as translated either way.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}
