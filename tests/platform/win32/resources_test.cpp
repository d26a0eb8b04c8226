// The test program's resource table: registered under the executable's module, menus load
// with their texts, ids, separators and popups, and lookups by id and name behave.
#include <gtest/gtest.h>

#include <windows.h>
#include <win32res.h>

#include <string>

namespace {

// Defines a resource table as constant data, registers it for the executable, and reads it back
// through both the Windows calls and the win32res lookups. The tests repeat the ids, texts and
// sizes they expect, so a change to kResources has to be made in the matching test as well. Menus
// are checked as loaded handles, while dialogs, icons and version strings are checked in the
// table's own data.
const DWORD kIconPixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00000000};

// Entries are keyed by number, or by name as with "CONTEXT". A menu item with MF_POPUP carries its
// children in a nested list, and a separator has a null text and id 0. Menu items and accelerators
// share command ids: Escape and Alt+X both give 40006, the id of the Exit item.
const win32res::ResourceTable kResources = {
    .menus =
        {
            {141,
             {{"&File",
               0,
               MF_POPUP,
               {{"&Go/stop\tEnter", 40004},
                {nullptr, 0, MF_SEPARATOR},
                {"&Single step\tSpace", 40005},
                {nullptr, 0, MF_SEPARATOR},
                {"&Change device...\tF2", 40002},
                {nullptr, 0, MF_SEPARATOR},
                {"E&xit\tESC", 40006, MF_GRAYED}}}}},
            {"CONTEXT", {{"Popup", 0, MF_POPUP, {{"&Go/stop", 40004}, {"More", 0, MF_POPUP, {{"Deep", 7}}}}}}},
        },
    .accelerators = {{113,
                      {{FVIRTKEY | FNOINVERT, VK_ESCAPE, 40006},
                       {FVIRTKEY | FNOINVERT, VK_F2, 40002},
                       {FVIRTKEY | FNOINVERT, VK_RETURN, 40004},
                       {FVIRTKEY | FALT | FNOINVERT, VK_RETURN, 40003},
                       {FVIRTKEY | FALT | FNOINVERT, VK_SPACE, 40005},
                       {FVIRTKEY | FALT | FNOINVERT, 'X', 40006}}}},
    .dialogs = {{144,
                 "Select device",
                 DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                 0,
                 "MS Shell Dlg",
                 8,
                 0,
                 0,
                 267,
                 138,
                 {{"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 210, 7, 50, 14},
                  {"COMBOBOX", 1000, "", CBS_DROPDOWNLIST | WS_VSCROLL, 0, 7, 7, 150, 100}}}},
    .icons = {{101, {{2, 2, kIconPixels}}}},
    .version = {{"ProductName", "Window layer tests"}},
    .strings = {{1, "first string"}},
};
WIN32_RESOURCE_TABLE(kResources);

std::string MenuText(HMENU menu, UINT position)
{
    // Zeroed first, so an item without text, such as a separator, comes back as an empty string.
    char text[128] = {};
    GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
    return text;
}

TEST(ResourceTable, IsRegisteredUnderTheExecutablesModuleHandle)
{
    // Compares addresses: the lookup must return the registered table itself, not a copy.
    EXPECT_EQ(win32res::FindTable(GetModuleHandleA(nullptr)), &kResources);
    EXPECT_EQ(win32res::FindTable(nullptr), &kResources) << "NULL means the executable";
    EXPECT_EQ(win32res::FindTable(GetModuleHandleA("win32")), nullptr) << "the library has no table";
}

struct ExpectedItem {
    const char* text;
    UINT id;
    bool separator;
};

TEST(ResourceTable, MainMenuLoadsWithTheShellsTextsIdsAndSeparators)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(MenuText(menu, 0), "&File");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    const ExpectedItem expected[] = {
        {"&Go/stop\tEnter", 40004, false}, {"", 0, true}, {"&Single step\tSpace", 40005, false},
        {"", 0, true}, {"&Change device...\tF2", 40002, false}, {"", 0, true}, {"E&xit\tESC", 40006, false},
    };
    // Stops the test on a wrong count, so the loop does not index items that do not exist.
    ASSERT_EQ(GetMenuItemCount(file), int(std::size(expected)));
    for (UINT i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(MenuText(file, i), expected[i].text) << i;
        EXPECT_EQ(GetMenuItemID(file, int(i)), expected[i].id) << i;
        EXPECT_EQ((GetMenuState(file, i, MF_BYPOSITION) & MF_SEPARATOR) != 0, expected[i].separator) << i;
    }
    // Command 40006 sits in the File popup, not on the bar itself, so a lookup by command has to
    // search the submenus too.
    EXPECT_TRUE(GetMenuState(menu, 40006, MF_BYCOMMAND) & MF_GRAYED) << "found by command through the popup";
    EXPECT_TRUE(DestroyMenu(menu));
    // The handle in file was obtained before the menu was destroyed and must no longer be valid;
    // destroying the same menu again fails as well.
    EXPECT_FALSE(IsMenu(file)) << "destroying a menu destroys its popups";
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST(ResourceTable, NestedPopupsAndStringNamesLoad)
{
    // The table spells the name "CONTEXT", so finding it in lower case shows that names are
    // matched without regard to case.
    HMENU menu = LoadMenuA(nullptr, "context");
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(MenuText(popup, 0), "&Go/stop");
    // Position 1 is "More", a popup inside a popup; its only item has id 7.
    HMENU more = GetSubMenu(popup, 1);
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(GetMenuItemID(more, 0), 7u);
    DestroyMenu(menu);
}

TEST(ResourceTable, LookupsFindEachKindAndMissesFail)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    const win32res::DialogTemplate* dialog = win32res::FindDialog(self, MAKEINTRESOURCEA(144));
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Select device");
    EXPECT_EQ(dialog->cx, 267);
    ASSERT_EQ(dialog->items.size(), 2u);
    EXPECT_STREQ(dialog->items.begin()->className, "BUTTON");

    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(144), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // The general find, load and lock route must end at the same template that FindDialog returns.
    EXPECT_EQ(LockResource(LoadResource(self, found)), dialog);
    // A name of '#' followed by decimal digits means the numeric id, so "#144" equals
    // MAKEINTRESOURCEA(144).
    EXPECT_EQ(win32res::FindDialog(self, "#144"), dialog);

    const win32res::Icon* icon = win32res::FindIcon(self, MAKEINTRESOURCEA(101));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->images.begin()->argb[1], 0xFF00FF00u);
    EXPECT_STREQ(win32res::FindVersionString(self, "productname"), "Window layer tests");
    char text[8];
    // Eight bytes hold seven characters and the terminator, so "first string" is cut to "first s"
    // and 7 is returned.
    EXPECT_EQ(LoadStringA(self, 1, text, sizeof(text)), 7) << "truncated to the buffer";
    EXPECT_STREQ(text, "first s");

    EXPECT_EQ(LoadMenuA(self, MAKEINTRESOURCEA(999)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    // Id 145 lies next to the existing 144, so a lookup that took the nearest entry would be
    // caught.
    EXPECT_EQ(FindResourceA(self, MAKEINTRESOURCEA(145), RT_DIALOG), nullptr);
    // Menu 141 exists, but only in the executable's table; asking through the library's handle
    // must not find it.
    EXPECT_EQ(win32res::FindMenu(GetModuleHandleA("win32"), MAKEINTRESOURCEA(141)), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(self, MAKEINTRESOURCEA(114)), nullptr);
    EXPECT_EQ(LoadAcceleratorsA(self, MAKEINTRESOURCEA(113)), LoadAcceleratorsA(self, MAKEINTRESOURCEA(113)))
        << "a table resource loads as one handle";
}

}  // namespace
