// Resource tables: what a resource script and its compiler give a module on the home
// platform, written as one C++ table per module.
//
// [X] menus with nested popups, accelerator tables, dialog templates, icons, version strings,
//     string tables; integer ids (MAKEINTRESOURCEA) and string names
// [X] one table per module, registered at load under the module's handle: the handle of the
//     executable (GetModuleHandleA(NULL)) or of the shared library that holds the table
// [ ] no binary resource formats, bitmaps, cursors or custom resource types
//
// A module's table file:
//
//     #include <win32res.h>
//     static const win32res::ResourceTable kResources = {
//         .menus = {{141, {{"&File", 0, MF_POPUP, {{"E&xit\tEsc", 40006}}}}}},
//         .accelerators = {{113, {{FVIRTKEY | FNOINVERT, VK_ESCAPE, 40006}}}},
//     };
//     WIN32_RESOURCE_TABLE(kResources);
//
// In a static library the table file must be linked as an object (a CMake OBJECT library),
// or the linker drops the registration.
#pragma once

#include <initializer_list>

#include "windef.h"
#include "winuser.h"

namespace win32res {

// A resource name: an integer id (MAKEINTRESOURCEA) or a string. Tables use the integer
// ids; string names compare without regard to case.
struct Name {
    WORD id = 0;
    const char* text = nullptr;
    constexpr Name(int value) : id(static_cast<WORD>(value)) {}
    constexpr Name(const char* value) : text(value) {}
};

struct MenuItem {
    const char* text;  // "&Go/stop\tEnter": '&' marks the mnemonic, '\t' starts the key text
    UINT id = 0;       // command id; ignored for popups and separators
    UINT flags = 0;    // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HELP
    std::initializer_list<MenuItem> items = {};  // the popup's items when flags has MF_POPUP
};

struct Menu {
    Name name;
    std::initializer_list<MenuItem> items;  // the menu bar (or the popups of a context menu)
};

struct AcceleratorTable {
    Name name;
    std::initializer_list<ACCEL> entries;
};

struct DialogItem {
    const char* className;  // "BUTTON", "STATIC", "EDIT", "COMBOBOX", "msctls_trackbar32" ...
    int id;
    const char* text;
    DWORD style;  // WS_CHILD | WS_VISIBLE are added by the dialog manager as the compiler does
    DWORD exStyle;
    short x, y, cx, cy;  // dialog units
    bool hidden = false;  // the script's NOT WS_VISIBLE: the control starts hidden
};

struct DialogTemplate {
    Name name;
    const char* caption;
    DWORD style;
    DWORD exStyle;
    const char* fontName;  // with DS_SETFONT in style
    WORD pointSize;
    short x, y, cx, cy;  // dialog units
    std::initializer_list<DialogItem> items;
};

// One image of an icon: either 32-bit ARGB pixels, top-down (alpha 0 is transparent), or a
// monochrome/colour AND and XOR pair, both top-down with rows padded to 32 bits (1 bit per
// pixel for the AND mask; xorBitsPerPixel bits per pixel for the XOR image, with `palette`
// holding its colours as 0x00RRGGBB when xorBitsPerPixel is 4 or 8).
struct IconImage {
    int width, height;
    const DWORD* argb = nullptr;
    const BYTE* andMask = nullptr;
    const BYTE* xorMask = nullptr;
    int xorBitsPerPixel = 1;
    const DWORD* palette = nullptr;
};

struct Icon {
    Name name;
    std::initializer_list<IconImage> images;  // e.g. a 32 x 32 and a 16 x 16 image
};

struct VersionString {
    const char* key;  // "FileDescription", "FileVersion", "ProductName" ...
    const char* value;
};

struct StringEntry {
    UINT id;
    const char* text;
};

struct ResourceTable {
    std::initializer_list<Menu> menus = {};
    std::initializer_list<AcceleratorTable> accelerators = {};
    std::initializer_list<DialogTemplate> dialogs = {};
    std::initializer_list<Icon> icons = {};
    std::initializer_list<VersionString> version = {};
    std::initializer_list<StringEntry> strings = {};
};

// Registers `table` under the module that contains it. A module has one table; a second
// registration in the same module replaces the first and says so on stderr. Returns the
// module's handle (NULL when the module cannot be found).
HINSTANCE RegisterResourceTable(const ResourceTable* table);
// Removes a table again (a library being unloaded); false when it was not registered.
bool UnregisterResourceTable(const ResourceTable* table);

// The table of a module (NULL module: the executable); NULL when the module has none.
const ResourceTable* FindTable(HINSTANCE module);
// Lookups by module and name (MAKEINTRESOURCEA id or string); NULL when absent.
const Menu* FindMenu(HINSTANCE module, LPCSTR name);
const AcceleratorTable* FindAccelerators(HINSTANCE module, LPCSTR name);
const DialogTemplate* FindDialog(HINSTANCE module, LPCSTR name);
const Icon* FindIcon(HINSTANCE module, LPCSTR name);
const char* FindString(HINSTANCE module, UINT id);
const char* FindVersionString(HINSTANCE module, const char* key);

struct Registration {
    explicit Registration(const ResourceTable* table) : table(table), module(RegisterResourceTable(table)) {}
    ~Registration() { UnregisterResourceTable(table); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    const ResourceTable* table;
    HINSTANCE module;
};

}  // namespace win32res

// Registers a module's table when the module is loaded.
#define WIN32_RESOURCE_TABLE(table) \
    static const ::win32res::Registration s_win32ResourceRegistration_##table(&(table))
