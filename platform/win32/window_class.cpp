// Window classes: registered per process, looked up by name (case-insensitive) or atom.
#include <strings.h>

#include <memory>
#include <mutex>
#include <vector>

#include "diagnostics.h"
#include "window.h"
#include "window_class.h"

namespace {

// Keeps the process-wide registry of window classes and answers queries about it. Register copies
// the caller's structure into a heap-allocated WindowClass, gives it an atom and appends it.
// FindClass turns a name or atom back into that record, and windows hold the same pointer in their
// cls field, so the per-window calls reach class data without searching. The mutex guards the
// registry vector, not the fields of a record once it has been handed out. It is not recursive, so
// code that holds it must not call FindClass.
std::mutex g_classLock;
// The vector stores owning pointers so that a WindowClass keeps its address while the vector grows
// or shrinks. Raw pointers from FindClass and in window->cls depend on this. Callers hold
// g_classLock.
std::vector<std::unique_ptr<win32::WindowClass>>& Classes()
{
    // Built on first use and never freed, so the registry works during static initialisation of
    // other code and still exists while static objects are destroyed at exit.
    static auto* s_classes = new std::vector<std::unique_ptr<win32::WindowClass>>;
    return *s_classes;
}
// The first class gets 0xC000, the next 0xC001. The number is not handed back on unregistration,
// so a stale atom does not find a later class. Changed only under g_classLock.
ATOM g_nextAtom = 0xC000;

// Accepts both forms of class identifier. Both callers have rejected null before this point.
bool NameMatches(const win32::WindowClass& cls, LPCSTR name)
{
    // An atom travels as a pointer whose upper bits are zero. This test has to come first, because
    // the string comparison below would dereference it.
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = ATOM(reinterpret_cast<ULONG_PTR>(name));
        // The dialog class is known by its system atom as well as by its name.
        if (atom == ATOM(reinterpret_cast<ULONG_PTR>(WC_DIALOG)) && cls.name == "#32770")
            return true;
        return cls.atom == atom;
    }
    return strcasecmp(cls.name.c_str(), name) == 0;
}

// Shared end of both registration calls. Everything is validated before the lock is taken, and
// failure returns atom 0 with the registry unchanged.
ATOM Register(const WNDCLASSEXA& wc)
{
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > 4096 || wc.cbWndExtra > 4096)
        return win32::Fail(ERROR_INVALID_PARAMETER, ATOM(0));
    // A new class needs real text to copy as its name, so an atom in this field is refused.
    if (IS_INTRESOURCE(wc.lpszClassName))
        return win32::Fail(ERROR_INVALID_PARAMETER, ATOM(0));
    // Held from the duplicate check to the push_back, so two threads cannot both register the same
    // name.
    std::lock_guard<std::mutex> hold(g_classLock);
    for (auto& cls : Classes())
        if (NameMatches(*cls, wc.lpszClassName))
            return win32::Fail(ERROR_CLASS_ALREADY_EXISTS, ATOM(0));
    auto cls = std::make_unique<win32::WindowClass>();
    cls->name = wc.lpszClassName;
    cls->atom = g_nextAtom++;
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->classExtra = wc.cbClsExtra;
    cls->windowExtra = wc.cbWndExtra;
    cls->instance = wc.hInstance;
    cls->icon = wc.hIcon;
    cls->smallIcon = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.hbrBackground;
    // The menu field is either a small integer id or a string. Only one of menuId and menuName is
    // filled, and GetClassInfoExA tests menuId first to rebuild the pointer.
    if (wc.lpszMenuName && IS_INTRESOURCE(wc.lpszMenuName))
        cls->menuId = reinterpret_cast<ULONG_PTR>(wc.lpszMenuName);
    else if (wc.lpszMenuName)
        cls->menuName = wc.lpszMenuName;
    // Class extra bytes start as zero. The size conversion relies on negative values having been
    // refused above.
    cls->extra.assign(size_t(wc.cbClsExtra), 0);
    // Read before the move, which leaves cls empty.
    const ATOM atom = cls->atom;
    Classes().push_back(std::move(cls));
    return atom;
}

}  // namespace

namespace win32 {

// The lock is released on return, so the pointer stays valid only until the class is unregistered.
WindowClass* FindClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> hold(g_classLock);
    for (auto& cls : Classes())
        if (NameMatches(*cls, name))
            return cls.get();
    return nullptr;
}

}  // namespace win32

ATOM WINAPI RegisterClassA(const WNDCLASSA* wndClass)
{
    if (!wndClass)
        return win32::Fail(ERROR_INVALID_PARAMETER, ATOM(0));
    // The fields are positional, in WNDCLASSEXA order. The final nullptr is the small icon, which
    // the older structure lacks.
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wndClass->style, wndClass->lpfnWndProc, wndClass->cbClsExtra,
                   wndClass->cbWndExtra, wndClass->hInstance, wndClass->hIcon, wndClass->hCursor,
                   wndClass->hbrBackground, wndClass->lpszMenuName, wndClass->lpszClassName, nullptr};
    return Register(ex);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wndClass)
{
    if (!wndClass || wndClass->cbSize != sizeof(WNDCLASSEXA))
        return win32::Fail(ERROR_INVALID_PARAMETER, ATOM(0));
    return Register(*wndClass);
}

// The instance handle is ignored, since names are unique across the whole process.
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (!className)
        return win32::Fail(ERROR_INVALID_PARAMETER, BOOL(FALSE));
    // FindClass takes and releases g_classLock itself, so the lock below can only be taken
    // afterwards.
    win32::WindowClass* cls = win32::FindClass(className);
    if (!cls)
        return win32::Fail(ERROR_CANNOT_FIND_WND_CLASS, BOOL(FALSE));
    // Erasing the class destroys the record, which would leave window->cls dangling in any window
    // still using it.
    for (win32::Window* window : win32::AllWindows())
        if (window->cls == cls)
            return win32::Fail(ERROR_ACCESS_DENIED, BOOL(FALSE));  // windows of the class exist
    std::lock_guard<std::mutex> hold(g_classLock);
    auto& classes = Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (it->get() == cls) {
            classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

// The menu and class name pointers written out point into the registered record, so they last only
// as long as the class does.
BOOL WINAPI GetClassInfoExA(HINSTANCE, LPCSTR className, LPWNDCLASSEXA wndClass)
{
    win32::WindowClass* cls = win32::FindClass(className);
    if (!cls || !wndClass)
        return win32::Fail(cls ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_CANNOT_FIND_WND_CLASS), BOOL(FALSE));
    *wndClass = WNDCLASSEXA{sizeof(WNDCLASSEXA), cls->style, cls->proc, cls->classExtra, cls->windowExtra,
                            cls->instance, cls->icon, cls->cursor, cls->background,
                            cls->menuId ? MAKEINTRESOURCEA(cls->menuId)
                                        : (cls->menuName.empty() ? nullptr : cls->menuName.c_str()),
                            cls->name.c_str(), cls->smallIcon};
    // The atom serves as the nonzero success value.
    return cls->atom;
}

BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass)
{
    WNDCLASSEXA ex{};
    if (!wndClass || !GetClassInfoExA(instance, className, &ex))
        return FALSE;
    *wndClass = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance,
                          ex.hIcon, ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int WINAPI GetClassNameA(HWND hwnd, LPSTR className, int maxCount)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window || !className || maxCount <= 0)
        return win32::Fail(window ? DWORD(ERROR_INVALID_PARAMETER) : DWORD(ERROR_INVALID_WINDOW_HANDLE), 0);
    // One place is kept for the terminator: an 8-character name with maxCount 5 yields 4
    // characters and a zero at index 4. With maxCount 1 the result is an empty string and 0.
    const int length = std::min(int(window->cls->name.size()), maxCount - 1);
    std::memcpy(className, window->cls->name.data(), size_t(length));
    className[length] = '\0';
    return length;
}

ULONG_PTR WINAPI GetClassLongA(HWND hwnd, int index)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, ULONG_PTR(0));
    win32::WindowClass& cls = *window->cls;
    switch (index) {
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(cls.cursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(cls.icon);
    case GCL_HICONSM: return reinterpret_cast<ULONG_PTR>(cls.smallIcon);
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(cls.background);
    case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(cls.instance);
    case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(cls.proc);
    case GCL_STYLE: return cls.style;
    case GCL_CBWNDEXTRA: return ULONG_PTR(cls.windowExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(cls.classExtra);
    case GCW_ATOM: return cls.atom;
    default:
        // The sign is tested first because a negative index would become huge as size_t. With 16
        // extra bytes and 8-byte values, indexes 0 to 8 are accepted.
        if (index >= 0 && size_t(index) + sizeof(ULONG_PTR) <= cls.extra.size()) {
            ULONG_PTR value = 0;
            // Copied bytewise because the index need not be aligned for a ULONG_PTR.
            std::memcpy(&value, cls.extra.data() + index, sizeof(value));
            return value;
        }
        return win32::Fail(ERROR_INVALID_PARAMETER, ULONG_PTR(0));
    }
}

// The change lands in the shared class record, so it affects every window of the class, not just
// hwnd.
ULONG_PTR WINAPI SetClassLongA(HWND hwnd, int index, LONG_PTR value)
{
    win32::Window* window = win32::FindWindowRecord(hwnd);
    if (!window)
        return win32::Fail(ERROR_INVALID_WINDOW_HANDLE, ULONG_PTR(0));
    win32::WindowClass& cls = *window->cls;
    // Read before the switch overwrites the value, since the old one is the return value.
    const ULONG_PTR previous = GetClassLongA(hwnd, index);
    switch (index) {
    case GCL_HCURSOR: cls.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCL_HICON: cls.icon = reinterpret_cast<HICON>(value); break;
    case GCL_HICONSM: cls.smallIcon = reinterpret_cast<HICON>(value); break;
    case GCL_HBRBACKGROUND: cls.background = reinterpret_cast<HBRUSH>(value); break;
    case GCL_WNDPROC: cls.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: cls.style = UINT(value); break;
    // The module, the two extra sizes and the atom can be read but not set: their negative indexes
    // arrive here and fail the range test.
    default:
        if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= cls.extra.size()) {
            std::memcpy(cls.extra.data() + index, &value, sizeof(value));
            break;
        }
        return win32::Fail(ERROR_INVALID_PARAMETER, ULONG_PTR(0));
    }
    return previous;
}
