/*
 * Maps the module calls onto the ELF dynamic loader. A module handle is the base address dladdr
 * reports for an object, not the handle dlopen returns, so every lookup here has to arrive at that
 * same address to compare equal. Names are matched by their stem, which lets Windows-style library
 * names find shared objects. LoadLibraryA records the dlopen handle beside the base in g_opened,
 * and FreeLibrary needs that record to close it. GetProcAddress goes the other way, from base to
 * path to a temporary loader handle.
 */
#include "modules.h"

#include <windows.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace {

struct LoadedObject {
    HMODULE base;
    std::string path;
};

// Falls back to the path as given when it cannot be resolved, for instance for an object with no
// file behind it; null gives an empty string.
std::string RealPath(const char* path)
{
    char resolved[PATH_MAX];
    if (path && realpath(path, resolved))
        return resolved;
    return path ? path : "";
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink does not terminate its result, so one byte is held back for the zero written below.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return "";
    buffer[length] = '\0';
    return buffer;
}

// Every loaded object with the address of its first mapped byte (its ELF header).
std::vector<LoadedObject> LoadedObjects()
{
    std::vector<LoadedObject> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* list = static_cast<std::vector<LoadedObject>*>(data);
            // The first loadable segment is enough to identify the object, so the loop stops
            // there. Returning 0 from the callback lets the iteration go on to the next object.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                if (info->dlpi_phdr[i].p_type != PT_LOAD)
                    continue;
                Dl_info where{};
                // Segment addresses in the headers are relative to the load address, so dlpi_addr
                // is added to get the real one.
                const void* segment = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                if (dladdr(segment, &where) && where.dli_fbase) {
                    // The loader reports the main program with an empty name, so its path has to
                    // come from /proc instead.
                    const bool isExecutable = !info->dlpi_name || !info->dlpi_name[0];
                    list->push_back({static_cast<HMODULE>(where.dli_fbase),
                                     isExecutable ? ExecutablePath() : RealPath(info->dlpi_name)});
                }
                break;
            }
            return 0;
        },
        &objects);
    return objects;
}

std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for negative values other than EOF, which plain char
    // can hold for non-ASCII bytes.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Tessock.dll", "Tessock", "libTessock.so" all name the library libTessock.so.
std::string Stem(std::string name)
{
    // Traced for "/usr/lib/libFoo.so.1": the base name in lower case is "libfoo.so.1", no plain
    // suffix matches, cutting at ".so." leaves "libfoo", and dropping the prefix gives "foo". The
    // size checks keep a bare ".dll" or "lib" from becoming empty.
    name = Lower(BaseName(name));
    for (const char* suffix : {".dll", ".exe", ".so"}) {
        const size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    const size_t so = name.find(".so.");
    if (so != std::string::npos)
        name.resize(so);
    if (name.size() > 3 && name.compare(0, 3, "lib") == 0)
        name.erase(0, 3);
    return name;
}

std::mutex g_libraryLock;
struct OpenedLibrary {
    HMODULE base;
    void* handle;
};
// One entry per successful LoadLibraryA, so a library loaded twice appears twice, in step with the
// reference count dlopen keeps. Guarded by g_libraryLock.
std::vector<OpenedLibrary> g_opened;

}  // namespace

namespace win32 {

HMODULE ExecutableModule()
{
    static HMODULE s_module = [] {
        Dl_info where{};
        // AT_PHDR is the address of the program's own headers, which lie inside its image, so
        // dladdr can turn it into the base. If that fails, the first object listed is used, as the
        // loader lists the main program first.
        const void* entry = reinterpret_cast<const void*>(getauxval(AT_PHDR));
        if (entry && dladdr(entry, &where) && where.dli_fbase)
            return static_cast<HMODULE>(where.dli_fbase);
        const std::vector<LoadedObject> objects = LoadedObjects();
        return objects.empty() ? HMODULE(nullptr) : objects.front().base;
    }();
    return s_module;
}

HMODULE ModuleOfAddress(const void* address)
{
    Dl_info where{};
    if (!address || !dladdr(address, &where) || !where.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(where.dli_fbase);
}

std::string ModulePath(HMODULE module)
{
    // Null stands for the executable, as in the Windows calls.
    if (!module || module == ExecutableModule())
        return ExecutablePath();
    for (const LoadedObject& object : LoadedObjects())
        if (object.base == module)
            return object.path;
    return "";
}

std::string NativePath(const char* path)
{
    std::string result = path ? path : "";
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

}  // namespace win32

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    if (!moduleName)
        return win32::ExecutableModule();
    // Both sides go through Stem, so case, directory, prefix and suffix do not matter. The first
    // match wins, and no reference is added to the module.
    const std::string wanted = Stem(moduleName);
    if (wanted.empty())
        return win32::Fail(ERROR_MOD_NOT_FOUND, HMODULE(nullptr));
    for (const LoadedObject& object : LoadedObjects())
        if (Stem(object.path) == wanted)
            return object.base;
    return win32::Fail(ERROR_MOD_NOT_FOUND, HMODULE(nullptr));
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (!fileName || size == 0)
        return win32::Fail(ERROR_INSUFFICIENT_BUFFER, DWORD(0));
    const std::string path = win32::ModulePath(module);
    if (path.empty())
        return win32::Fail(ERROR_MOD_NOT_FOUND, DWORD(0));
    // As on the home platform: a short buffer gets the truncated, terminated path and
    // the result is the buffer size.
    if (path.size() >= size) {
        // The path needs size() + 1 bytes. With 10 characters and a buffer of 10, 9 are copied,
        // the terminator takes the last byte and 10 is returned.
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        win32::SetError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    // The length returned on success leaves out the terminator.
    return DWORD(path.size());
}

// Tries the name as given, then library names beside the executable, in ../lib/, and bare so that
// the loader's own search applies. For "Foo.dll" each place is tried as libFoo.so and then
// libfoo.so. The first candidate that opens and has a base address wins.
HMODULE WINAPI LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !fileName[0])
        return win32::Fail(ERROR_INVALID_PARAMETER, HMODULE(nullptr));
    std::vector<std::string> candidates{win32::NativePath(fileName)};
    const std::string stem = Stem(fileName);
    const std::string exeDir = [] {
        std::string path = ExecutablePath();
        // Keeps the trailing slash. If the path is empty, npos + 1 wraps to 0 and the directory is
        // empty too.
        return path.substr(0, path.find_last_of('/') + 1);
    }();
    for (const std::string& dir : {exeDir, exeDir + "../lib/", std::string()}) {
        // Keep the case of the name the caller gave for the library file.
        std::string given = BaseName(win32::NativePath(fileName));
        const size_t dot = given.find_last_of('.');
        if (dot != std::string::npos)
            given.resize(dot);
        candidates.push_back(dir + "lib" + given + ".so");
        candidates.push_back(dir + "lib" + stem + ".so");
    }
    for (const std::string& candidate : candidates) {
        void* handle = dlopen(candidate.c_str(), RTLD_NOW);
        if (!handle)
            continue;
        void* symbol = nullptr;
        link_map* map = nullptr;
        // l_ld points at the library's dynamic section, an address inside its image, which is what
        // ModuleOfAddress needs to find the base.
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_ld)
            symbol = map->l_ld;
        HMODULE base = win32::ModuleOfAddress(symbol);
        if (!base) {
            // Without a base there is no handle to give the caller, so the reference is dropped
            // before trying the next name.
            dlclose(handle);
            continue;
        }
        std::lock_guard<std::mutex> hold(g_libraryLock);
        g_opened.push_back({base, handle});
        return base;
    }
    return win32::Fail(ERROR_MOD_NOT_FOUND, HMODULE(nullptr));
}

BOOL WINAPI FreeLibrary(HMODULE module)
{
    std::lock_guard<std::mutex> hold(g_libraryLock);
    // Closes one load per call. A module that was found by GetModuleHandleA but never loaded
    // through LoadLibraryA has no entry and is refused.
    for (auto it = g_opened.begin(); it != g_opened.end(); ++it) {
        if (it->base == module) {
            dlclose(it->handle);
            g_opened.erase(it);
            return TRUE;
        }
    }
    return win32::Fail(ERROR_INVALID_HANDLE, BOOL(FALSE));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName)
{
    // A small integer in place of a name pointer is an ordinal; it must be caught before anything
    // reads it as a string.
    if (!procName || IS_INTRESOURCE(procName)) {
        win32::ReportUnsupported("GetProcAddress by ordinal");
        return win32::Fail(ERROR_INVALID_PARAMETER, FARPROC(nullptr));
    }
    const std::string path = win32::ModulePath(module);
    if (path.empty())
        return win32::Fail(ERROR_MOD_NOT_FOUND, FARPROC(nullptr));
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so a lookup never brings
    // one in. For the executable, dlopen(nullptr) also searches the libraries loaded with it.
    void* handle = (module == win32::ExecutableModule()) ? dlopen(nullptr, RTLD_NOW)
                                                          : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return win32::Fail(ERROR_MOD_NOT_FOUND, FARPROC(nullptr));
    void* symbol = dlsym(handle, procName);
    // Gives back only the reference taken just above; the module's earlier references keep it
    // loaded and the symbol valid.
    dlclose(handle);
    if (!symbol)
        return win32::Fail(ERROR_INVALID_PARAMETER, FARPROC(nullptr));
    return reinterpret_cast<FARPROC>(symbol);
}

LPSTR WINAPI GetCommandLineA()
{
    // Built once on the first call. The returned pointer refers to this static string, so it stays
    // valid between calls and callers share one buffer.
    static std::string s_line = [] {
        std::string line;
        std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
        if (!file)
            return line;
        std::string argument;
        int c;
        auto flush = [&] {
            if (!line.empty())
                line += ' ';
            // Arguments in /proc are separated by zero bytes, so quotes restore the boundaries
            // that spaces would blur: app, "my file" and an empty argument become app "my file"
            // "".
            const bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
            line += quote ? "\"" + argument + "\"" : argument;
            argument.clear();
        };
        while ((c = std::fgetc(file)) != EOF) {
            if (c == '\0')
                flush();
            else
                argument += char(c);
        }
        // Covers a last argument that is not followed by a zero byte.
        if (!argument.empty())
            flush();
        std::fclose(file);
        return line;
    }();
    return s_line.data();
}
