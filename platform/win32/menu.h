// Menus: items with texts, ids, flags and popups, behind HMENU handles.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace win32 {

struct MenuItem {
    UINT flags = 0;      // MF_ flags (MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED ...)
    UINT id = 0;         // command id (not for popups)
    HMENU popup = nullptr;
    std::string text;    // "&Go/stop\tEnter"
};

struct Menu {
    bool isPopup = false;
    std::vector<MenuItem> items;
};

bool IsMenuHandle(HMENU menu);
Menu* FindMenuRecord(HMENU menu);
// The label before '\t' and the key text after it.
std::string MenuLabel(const std::string& text);
std::string MenuKeyText(const std::string& text);
// The mnemonic character (upper case) of a text, or 0.
char MenuMnemonic(const std::string& text);

// Menu tracking (menu_tracking.cpp): a popup at a screen point, or the menu bar of a window
// starting at an item (-1: keyboard mode with the first item highlighted and nothing open).
// Returns the chosen command, or 0.
UINT TrackPopup(HMENU menu, UINT flags, int x, int y, HWND owner);
void TrackMenuBar(HWND hwnd, int item, bool openPopup, bool keyboard);

}  // namespace win32
