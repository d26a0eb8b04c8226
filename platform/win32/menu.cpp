// Menu objects and their API; LoadMenuA builds them from the module's resource table.
#include "menu.h"

#include <cctype>
#include <mutex>

#include <win32res.h>

#include "diagnostics.h"
#include "window.h"

namespace {

// One entry of the handle table. menu is null while the slot is free; generation stays behind, so
// that the next use of the slot gets a different handle.
struct Slot {
    win32::Menu* menu = nullptr;
    uint32_t generation = 0;
};

// Guards the slot table and the free list, not the contents of the menus. It is not recursive:
// code holding it must not call FindMenuRecord, AddMenu or DestroyMenu.
std::mutex g_menuLock;
// Starts with one unused slot, so index 0 never belongs to a menu and FindMenuRecord can reject
// it.
std::vector<Slot> g_menuSlots(1);
// Indices released by DestroyMenu; AddMenu takes the last one released first.
std::vector<uint32_t> g_freeMenuSlots;

// The low 16 bits of a handle are the index, which caps the table at 65536 slots, slot 0 included.
constexpr uint32_t kIndexBits = 16;
// Bit 40 lies above the index (bits 0 to 15) and the generation (bits 16 to 30), so the three
// parts never overlap.
constexpr uintptr_t kMenuTag = uintptr_t(1) << 40;  // keeps menu values apart from window values

// Puts the menu in a slot and returns its handle, or null when the table is full; the menu then
// still belongs to the caller.
HMENU AddMenu(win32::Menu* menu)
{
    std::lock_guard<std::mutex> hold(g_menuLock);
    uint32_t index;
    if (!g_freeMenuSlots.empty()) {
        index = g_freeMenuSlots.back();
        g_freeMenuSlots.pop_back();
    } else {
        if (g_menuSlots.size() >= (1u << kIndexBits))
            return nullptr;
        index = uint32_t(g_menuSlots.size());
        g_menuSlots.emplace_back();
    }
    Slot& slot = g_menuSlots[index];
    slot.menu = menu;
    // Runs from 1 to 0x7FFF and wraps back to 1, never 0. The first menu gets index 1 and
    // generation 1, so its handle is 0x10000010001.
    slot.generation = (slot.generation % 0x7FFF) + 1;
    return reinterpret_cast<HMENU>(kMenuTag | (uintptr_t(slot.generation) << kIndexBits) | index);
}

HMENU NewMenu(bool popup)
{
    auto* menu = new win32::Menu;
    menu->isPopup = popup;
    HMENU handle = AddMenu(menu);
    if (!handle)
        delete menu;
    return handle;
}

// The item a command id or position names; with MF_BYCOMMAND popups are searched too.
win32::MenuItem* Locate(HMENU handle, UINT position, UINT flags, win32::Menu** owner = nullptr, size_t* index = nullptr)
{
    // The owner and index outputs are written only on success. The returned pointer refers into
    // the items vector, so inserting into or erasing from that menu invalidates it.
    win32::Menu* menu = win32::FindMenuRecord(handle);
    if (!menu)
        return nullptr;
    // A position counts only within this menu; popups are not entered.
    if (flags & MF_BYPOSITION) {
        if (position >= menu->items.size())
            return nullptr;
        if (owner) *owner = menu;
        if (index) *index = position;
        return &menu->items[position];
    }
    // Depth first in item order, so the first item with the id wins, even one inside an earlier
    // popup. Popup items themselves never match, as they carry a handle and no id.
    for (size_t i = 0; i < menu->items.size(); ++i) {
        win32::MenuItem& item = menu->items[i];
        if (!(item.flags & MF_POPUP) && !(item.flags & MF_SEPARATOR) && item.id == position) {
            if (owner) *owner = menu;
            if (index) *index = i;
            return &item;
        }
        if (item.flags & MF_POPUP)
            if (win32::MenuItem* found = Locate(item.popup, position, flags, owner, index))
                return found;
    }
    return nullptr;
}

win32::MenuItem MakeItem(UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    win32::MenuItem item;
    // These bits tell the call what to do and how to read its position; they are not part of the
    // item's state.
    item.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    // For a popup the id parameter carries the HMENU of the submenu.
    if (flags & MF_POPUP)
        item.popup = reinterpret_cast<HMENU>(idNewItem);
    else
        item.id = UINT(idNewItem);
    // For bitmap and owner-drawn items newItem is not a string, so it must not be read as text.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && newItem)
        item.text = newItem;
    return item;
}

// Turns a resource record into live menus by recursion. Each submenu is complete before it is
// appended, because AppendMenuA accepts only a live popup handle.
HMENU Build(std::initializer_list<win32res::MenuItem> items, bool popup)
{
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const win32res::MenuItem& item : items) {
        if (item.flags & MF_POPUP) {
            HMENU sub = Build(item.items, true);
            // MF_END only marks the last entry of a list in the resource, so it is dropped before
            // the item is stored.
            AppendMenuA(menu, (item.flags & ~MF_END) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), item.text);
        } else if (item.flags & MF_SEPARATOR) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(menu, (item.flags & ~MF_END) | MF_STRING, item.id, item.text ? item.text : "");
        }
    }
    return menu;
}

// Marks the frame of each top-level window that has this menu as its bar. A popup's own handle
// matches no bar, so changes made through it mark nothing.
void DisplayChanged(HMENU menu)
{
    for (win32::Window* window : win32::TopLevelWindows())
        if (window->menu == menu)
            DrawMenuBar(window->handle);
}

}  // namespace

namespace win32 {

bool IsMenuHandle(HMENU menu) { return FindMenuRecord(menu) != nullptr; }

// Resolves a handle to its record, or null if it is stale. After DestroyMenu the slot's pointer is
// null; once the slot is reused, the generation no longer matches. The pointer is used after the
// lock is released and stays valid until the menu is destroyed.
Menu* FindMenuRecord(HMENU handle)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    if ((value & kMenuTag) == 0)
        return nullptr;
    const uint32_t index = uint32_t(value & ((1u << kIndexBits) - 1));
    // Keeps all bits above the index except the tag, so a value with stray high bits fails the
    // comparison too.
    const uint64_t generation = (value & ~kMenuTag) >> kIndexBits;
    std::lock_guard<std::mutex> hold(g_menuLock);
    if (index == 0 || index >= g_menuSlots.size() || g_menuSlots[index].generation != generation)
        return nullptr;
    return g_menuSlots[index].menu;
}

// Without a tab, find returns npos and substr gives the whole text.
std::string MenuLabel(const std::string& text) { return text.substr(0, text.find('\t')); }

std::string MenuKeyText(const std::string& text)
{
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// A doubled ampersand stands for a literal one and is skipped as a pair: "Save && &Quit" gives
// 'Q'. The bound i + 1 < size also covers an empty label and an ampersand at the end.
char MenuMnemonic(const std::string& text)
{
    const std::string label = MenuLabel(text);
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&')
            continue;
        if (label[i + 1] == '&') {
            ++i;
            continue;
        }
        // toupper needs a value in the unsigned char range, and char may be negative.
        return char(std::toupper(static_cast<unsigned char>(label[i + 1])));
    }
    return 0;
}

}  // namespace win32

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

// Destroys the menu with its whole tree of popups and takes it off any window that shows it.
BOOL WINAPI DestroyMenu(HMENU handle)
{
    win32::Menu* menu = win32::FindMenuRecord(handle);
    if (!menu)
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    {
        // The slot is emptied before the popups are visited, so a menu reached again through its
        // own popups fails the lookup and is not deleted twice. The lock ends with this block
        // because the recursive calls take it again.
        std::lock_guard<std::mutex> hold(g_menuLock);
        const uint32_t index = uint32_t(reinterpret_cast<uintptr_t>(handle) & ((1u << kIndexBits) - 1));
        g_menuSlots[index].menu = nullptr;
        g_freeMenuSlots.push_back(index);
    }
    for (const win32::MenuItem& item : menu->items)
        if (item.flags & MF_POPUP)
            DestroyMenu(item.popup);
    delete menu;
    for (win32::Window* window : win32::TopLevelWindows()) {
        if (window->menu == handle) {
            window->menu = nullptr;  // a window never keeps a dead menu
            // SWP_FRAMECHANGED has the frame worked out anew without the bar; the zeros are
            // ignored under SWP_NOMOVE and SWP_NOSIZE.
            SetWindowPos(window->handle, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) { return win32::IsMenuHandle(menu); }

BOOL WINAPI AppendMenuA(HMENU handle, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    win32::Menu* menu = win32::FindMenuRecord(handle);
    // A popup must be alive when it is attached. From then on it belongs to this menu, and
    // DestroyMenu takes it along.
    if (!menu || ((flags & MF_POPUP) && !win32::IsMenuHandle(reinterpret_cast<HMENU>(idNewItem))))
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    menu->items.push_back(MakeItem(flags, idNewItem, newItem));
    DisplayChanged(handle);
    return TRUE;
}

// Inserts before the item that position names, which by command may sit in a nested popup; owner
// then becomes that popup's menu.
BOOL WINAPI InsertMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    win32::Menu* menu = win32::FindMenuRecord(handle);
    if (!menu || ((flags & MF_POPUP) && !win32::IsMenuHandle(reinterpret_cast<HMENU>(idNewItem))))
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    win32::Menu* owner = menu;
    size_t index = menu->items.size();
    // Position -1 appends. So does a position past the end: 7 in a menu of three items gives index
    // 3. An unknown command id fails instead.
    if (position != UINT(-1) && !Locate(handle, position, flags, &owner, &index)) {
        if (!(flags & MF_BYPOSITION))
            return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
        owner = menu;
        index = menu->items.size();
    }
    owner->items.insert(owner->items.begin() + long(index), MakeItem(flags, idNewItem, newItem));
    DisplayChanged(handle);
    return TRUE;
}

// Replaces the whole item, so a check mark or gray state not repeated in flags is lost.
BOOL WINAPI ModifyMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR idNewItem, LPCSTR newItem)
{
    win32::MenuItem* item = Locate(handle, position, flags);
    if (!item)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    *item = MakeItem(flags, idNewItem, newItem);
    DisplayChanged(handle);
    return TRUE;
}

// Only detaches the item: a popup it held stays alive and its handle can be attached again.
// DeleteMenu destroys it as well.
BOOL WINAPI RemoveMenu(HMENU handle, UINT position, UINT flags)
{
    win32::Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(handle, position, flags, &owner, &index))
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    owner->items.erase(owner->items.begin() + long(index));
    DisplayChanged(handle);
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU handle, UINT position, UINT flags)
{
    win32::MenuItem* item = Locate(handle, position, flags);
    if (!item)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    // Copied first, because RemoveMenu erases the item that the pointer refers to.
    const HMENU popup = (item->flags & MF_POPUP) ? item->popup : nullptr;
    // Detached before it is destroyed, so the menu never holds the handle of a dead popup.
    RemoveMenu(handle, position, flags);
    if (popup)
        DestroyMenu(popup);
    return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU handle, int position)
{
    win32::Menu* menu = win32::FindMenuRecord(handle);
    if (!menu || position < 0 || size_t(position) >= menu->items.size())
        return nullptr;
    const win32::MenuItem& item = menu->items[size_t(position)];
    return (item.flags & MF_POPUP) ? item.popup : nullptr;
}

int WINAPI GetMenuItemCount(HMENU handle)
{
    win32::Menu* menu = win32::FindMenuRecord(handle);
    return menu ? int(menu->items.size()) : win32::Fail(ERROR_INVALID_HANDLE, -1);
}

// Popups have no id and give -1, the same as a bad position; separators give 0.
UINT WINAPI GetMenuItemID(HMENU handle, int position)
{
    win32::Menu* menu = win32::FindMenuRecord(handle);
    if (!menu || position < 0 || size_t(position) >= menu->items.size())
        return UINT(-1);
    const win32::MenuItem& item = menu->items[size_t(position)];
    if (item.flags & MF_POPUP)
        return UINT(-1);
    return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

UINT WINAPI GetMenuState(HMENU handle, UINT id, UINT flags)
{
    win32::MenuItem* item = Locate(handle, id, flags);
    if (!item)
        return UINT(-1);
    UINT state = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_HILITE |
                                MF_MENUBREAK | MF_MENUBARBREAK | MF_DEFAULT);
    // For a popup the low byte keeps the flags and the item count goes above it: a plain popup
    // with three items gives 0x310.
    if (item->flags & MF_POPUP)
        state = (state & 0xFF) | (UINT(GetMenuItemCount(item->popup)) << 8);
    return state;
}

int WINAPI GetMenuStringA(HMENU handle, UINT id, LPSTR text, int maxCount, UINT flags)
{
    win32::MenuItem* item = Locate(handle, id, flags);
    if (!item)
        return 0;
    // With no buffer the result is the full text length without the terminator, so a caller can
    // size one.
    if (!text || maxCount <= 0)
        return int(item->text.size());
    // Leaves room for the terminator: "Options" with maxCount 5 is stored as "Opti" and returns 4.
    const int length = std::min(int(item->text.size()), maxCount - 1);
    std::memcpy(text, item->text.data(), size_t(length));
    text[length] = '\0';
    return length;
}

// Returns the former gray and disabled bits, or -1 if there is no such item. It does not mark the
// frame, so a change to a bar item shows up only once DrawMenuBar or something else does.
BOOL WINAPI EnableMenuItem(HMENU handle, UINT id, UINT enable)
{
    win32::MenuItem* item = Locate(handle, id, enable & MF_BYPOSITION);
    if (!item)
        return -1;
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return BOOL(previous);
}

DWORD WINAPI CheckMenuItem(HMENU handle, UINT id, UINT check)
{
    win32::MenuItem* item = Locate(handle, id, check & MF_BYPOSITION);
    if (!item)
        return DWORD(-1);
    const DWORD previous = item->flags & MF_CHECKED;
    // MF_UNCHECKED is 0, so a check value without MF_CHECKED clears the mark.
    item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

HMENU WINAPI GetMenu(HWND hwnd)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    return (window && win32::IsTopLevel(window)) ? window->menu : nullptr;
}

// A null menu takes the bar away. The former menu is not destroyed and remains the caller's to
// reuse or destroy.
BOOL WINAPI SetMenu(HWND hwnd, HMENU menu)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !win32::IsTopLevel(window) || (window->style & WS_CHILD))
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    if (menu && !win32::IsMenuHandle(menu))
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    window->menu = menu;
    // The frame grows or shrinks by the bar; the window rectangle stays.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, BOOL(FALSE));
    // Nothing is drawn here; the flag leaves the frame to be painted later.
    window->framePending = true;
    return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND, BOOL)
{
    win32::ReportUnsupported("GetSystemMenu (no system menu)");
    return nullptr;
}

// Each call builds a new set of menus, with the top one made as a bar and not as a popup.
HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name)
{
    const win32res::Menu* record = win32res::FindMenu(instance, name);
    if (!record)
        return win32::Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HMENU(nullptr));
    return Build(record->items, false);
}

// Returns only when the menu has closed. With TPM_RETURNCMD the result is the command id, or 0 on
// cancel; otherwise the choice reaches the owner as a posted WM_COMMAND.
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS)
{
    if (!win32::IsMenuHandle(menu) || !win32::FindWindowRecord(owner))
        return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
    const UINT chosen = win32::TrackPopup(menu, flags, x, y, owner);
    if (flags & TPM_RETURNCMD)
        return BOOL(chosen);
    if (chosen && !(flags & TPM_NONOTIFY))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
    return TRUE;
}

// The reserved number and the rectangle are ignored.
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
