/*
 * Keeps one resource table per module and answers resource lookups from it. RegisterResourceTable
 * files a table under the module whose image contains it, FindTable gets it back, and the typed
 * Find functions search its records by name or id. The Win32 calls sit on top: FindResourceA wraps
 * a record in a handle that LoadResource and SizeofResource read. Records are handed out as
 * pointers into the tables, not as copies, so a table has to outlive their use.
 */
#include "resource_table.h"

#include <windows.h>

#include <strings.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "diagnostics.h"
#include "modules.h"

namespace {

// The lock guards the map alone, not the contents of the tables it points to.
struct Registry {
    std::mutex lock;
    std::map<HINSTANCE, const win32res::ResourceTable*> tables;
};

Registry& TheRegistry()
{
    static Registry* s_registry = new Registry;  // outlives every module's static destructors
    return *s_registry;
}

// A null module stands for the executable, as in the Win32 resource calls.
HINSTANCE Resolve(HINSTANCE module) { return module ? module : win32::ExecutableModule(); }

template <typename Record>
const Record* FindNamed(std::initializer_list<Record> records, LPCSTR wanted)
{
    // Copying an initializer_list does not copy its elements, so the returned pointer refers to
    // the table's own record. The first match wins.
    for (const Record& record : records)
        if (win32::ResourceNameMatches(record.name, wanted))
            return &record;
    return nullptr;
}

// What FindResourceA hands out: the kind and the table record.
struct ResourceHandle {
    // The caller's type value as passed in, kept beside the record it selected.
    LPCSTR type;
    const void* record;
    DWORD size;
};

}  // namespace

namespace win32 {

bool ResourceNameMatches(const win32res::Name& name, LPCSTR wanted)
{
    if (!wanted)
        return false;
    // Win32 passes small integer ids in the pointer itself, so this test must come before wanted
    // is read as a string. A record with a text name does not match by number.
    if (IS_INTRESOURCE(wanted))
        return !name.text && name.id == WORD(reinterpret_cast<ULONG_PTR>(wanted));
    if (wanted[0] == '#')  // "#141" names the integer id 141, as resource compilers accept
        return !name.text && name.id == WORD(std::strtoul(wanted + 1, nullptr, 10));
    // Text names are compared without regard to case, so "MainMenu" finds "MAINMENU".
    return name.text && strcasecmp(name.text, wanted) == 0;
}

}  // namespace win32

namespace win32res {

HINSTANCE RegisterResourceTable(const ResourceTable* table)
{
    // The module is found from the table's own address, so the table must be static data inside
    // the module it describes.
    HINSTANCE module = win32::ModuleOfAddress(table);
    if (!table || !module)
        return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // emplace leaves an existing entry as it is; registering the same table twice therefore
    // changes nothing, and a different one is swapped in below with a message.
    auto [it, added] = registry.tables.emplace(module, table);
    if (!added && it->second != table) {
        std::fprintf(stderr, "win32: a second resource table registered for module %s replaces the first\n",
                     win32::ModulePath(module).c_str());
        it->second = table;
    }
    return module;
}

bool UnregisterResourceTable(const ResourceTable* table)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // Searches by table, not by module. A table that was replaced is no longer found, so
    // unregistering it returns false and leaves its successor in place.
    for (auto it = registry.tables.begin(); it != registry.tables.end(); ++it) {
        if (it->second == table) {
            registry.tables.erase(it);
            return true;
        }
    }
    return false;
}

const ResourceTable* FindTable(HINSTANCE module)
{
    Registry& registry = TheRegistry();
    // Held for the lookup only; the table is used after the lock is released.
    std::lock_guard<std::mutex> hold(registry.lock);
    auto it = registry.tables.find(Resolve(module));
    return it == registry.tables.end() ? nullptr : it->second;
}

const Menu* FindMenu(HINSTANCE module, LPCSTR name)
{
    const ResourceTable* table = FindTable(module);
    return table ? FindNamed(table->menus, name) : nullptr;
}

const AcceleratorTable* FindAccelerators(HINSTANCE module, LPCSTR name)
{
    const ResourceTable* table = FindTable(module);
    return table ? FindNamed(table->accelerators, name) : nullptr;
}

const DialogTemplate* FindDialog(HINSTANCE module, LPCSTR name)
{
    const ResourceTable* table = FindTable(module);
    return table ? FindNamed(table->dialogs, name) : nullptr;
}

const Icon* FindIcon(HINSTANCE module, LPCSTR name)
{
    const ResourceTable* table = FindTable(module);
    return table ? FindNamed(table->icons, name) : nullptr;
}

const char* FindString(HINSTANCE module, UINT id)
{
    const ResourceTable* table = FindTable(module);
    if (!table)
        return nullptr;
    // Searches in table order, so the first of two entries with the same id is returned.
    for (const StringEntry& entry : table->strings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}

const char* FindVersionString(HINSTANCE module, const char* key)
{
    const ResourceTable* table = FindTable(module);
    if (!table || !key)
        return nullptr;
    for (const VersionString& entry : table->version)
        if (entry.key && strcasecmp(entry.key, key) == 0)
            return entry.value;
    return nullptr;
}

}  // namespace win32res

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    const void* record = nullptr;
    DWORD size = 0;
    // The RT_ constants are integers in pointer form, so comparing pointers is enough. A type
    // spelled as text, such as "#5", falls through to the unsupported case.
    if (type == RT_DIALOG) {
        record = win32res::FindDialog(module, name);
        size = sizeof(win32res::DialogTemplate);
    } else if (type == RT_MENU) {
        record = win32res::FindMenu(module, name);
        size = sizeof(win32res::Menu);
    } else if (type == RT_ACCELERATOR) {
        record = win32res::FindAccelerators(module, name);
        size = sizeof(win32res::AcceleratorTable);
    } else if (type == RT_GROUP_ICON || type == RT_ICON) {
        // Both icon types lead to the same record, which describes the icon as a whole.
        record = win32res::FindIcon(module, name);
        size = sizeof(win32res::Icon);
    } else {
        win32::ReportUnsupported("FindResourceA of this resource type");
        return win32::Fail(ERROR_RESOURCE_TYPE_NOT_FOUND, HRSRC(nullptr));
    }
    if (!record)
        return win32::Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HRSRC(nullptr));
    // One handle per record, kept for the process's life like a mapped resource section.
    static std::mutex s_lock;
    static auto* s_handles = new std::map<const void*, ResourceHandle>;
    std::lock_guard<std::mutex> hold(s_lock);
    // Finding a record again reuses its entry, so the same HRSRC comes back. Map entries do not
    // move when others are added, which keeps handles given out earlier valid.
    ResourceHandle& handle = (*s_handles)[record];
    handle = {type, record, size};
    return reinterpret_cast<HRSRC>(&handle);
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return win32::Fail(ERROR_INVALID_HANDLE, HGLOBAL(nullptr));
    // The global handle is the record's address itself, which is why LockResource can return it
    // unchanged. It points to a win32res structure, not to raw resource bytes.
    return const_cast<void*>(reinterpret_cast<ResourceHandle*>(resource)->record);
}

LPVOID WINAPI LockResource(HGLOBAL resource) { return resource; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource)
{
    // The size is that of the record structure and does not count the text or lists it refers to.
    return resource ? reinterpret_cast<ResourceHandle*>(resource)->size : 0;
}

BOOL WINAPI FreeResource(HGLOBAL) { return FALSE; }  // as on 32-bit systems: nothing to free

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0)
        return win32::Fail(ERROR_INVALID_PARAMETER, 0);
    const char* text = win32res::FindString(instance, id);
    if (!text) {
        buffer[0] = '\0';
        return win32::Fail(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    }
    // Text that does not fit is cut to leave room for the terminator: "Printer" with bufferMax 5
    // stores "Prin" and returns 4.
    const int length = std::min(int(std::strlen(text)), bufferMax - 1);
    std::memcpy(buffer, text, size_t(length));
    buffer[length] = '\0';
    return length;
}
