// The viewer module's menus and accelerators, loaded through the platform as the shell
// loads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "resource.h"

namespace {

// An id of 0 marks a separator: ExpectPopup branches on the id and never looks at the text of such
// an entry.
struct ItemCase {
    const char* text;  // "" for a separator
    UINT id;
};

// Loads the menu from the test executable's own resources, expects exactly one top-level entry,
// and compares the popup under it with the items by position, so the order of the list counts as
// well as its contents.
void ExpectPopup(UINT menuId, const char* popupText, const std::vector<ItemCase>& items)
{
    HMENU menu = LoadMenuA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(menuId));
    ASSERT_NE(menu, nullptr) << "menu " << menuId;
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    char text[64] = {};
    GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, popupText);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    // The counts must agree before the loop starts, because the loop takes its positions from the
    // expected items and would otherwise ask the popup for entries it does not have.
    ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const int position = static_cast<int>(i);
        const UINT state = GetMenuState(popup, static_cast<UINT>(position), MF_BYPOSITION);
        if (items[i].id == 0) {
            EXPECT_TRUE(state & MF_SEPARATOR) << "item " << i;
            continue;
        }
        // Clearing the buffer keeps a failed GetMenuStringA from passing with the text of the item
        // before.
        text[0] = '\0';
        GetMenuStringA(popup, static_cast<UINT>(position), text, sizeof(text), MF_BYPOSITION);
        EXPECT_STREQ(text, items[i].text) << "item " << i;
        EXPECT_EQ(GetMenuItemID(popup, position), items[i].id) << "item " << i;
    }
    DestroyMenu(menu);
}

TEST(ViewerResourcesTest, MainMenuNamesTheKeys)
{
    // The part after the tab is just menu text, drawn in the shortcut column. The keys that really
    // work come from the accelerator table, tested separately below.
    ExpectPopup(IDR_MENU, "&File",
                {{"&Go/stop\tEnter", CmdGoStop},
                 {"&Single step\tSpace", CmdSingleStep},
                 {"", 0},
                 {"&Change device...\tF2", CmdChangeDevice},
                 {"", 0},
                 {"E&xit\tESC", CmdExit}});
}

TEST(ViewerResourcesTest, ContextMenuHasTheSameCommands)
{
    ExpectPopup(IDR_POPUP, "Popup",
                {{"&Go/stop", CmdGoStop},
                 {"&Single step", CmdSingleStep},
                 {"", 0},
                 {"&Change device...", CmdChangeDevice},
                 {"", 0},
                 {"E&xit", CmdExit}});
}

TEST(ViewerResourcesTest, AcceleratorTableIsLoadable)
{
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDR_MAIN_ACCEL));
    ASSERT_NE(table, nullptr);
    // Two slots more than the six expected entries, so a table that has grown to seven gives a
    // count of 7 and fails, instead of being cut off at six.
    ACCEL entries[8];
    const int count = CopyAcceleratorTableA(table, entries, 8);
    ASSERT_EQ(count, 6);
    struct Expected {
        WORD key;
        bool alt;
        WORD command;
    };
    // Entries are compared by index, so this list follows the order of the resource table.
    // VK_RETURN occurs twice and the Alt flag alone tells start/stop from the screen mode switch.
    const Expected expected[] = {{VK_ESCAPE, false, CmdExit},         {VK_F2, false, CmdChangeDevice},
                                 {VK_RETURN, false, CmdGoStop},       {VK_RETURN, true, CmdSwitchScreenMode},
                                 {VK_SPACE, true, CmdSingleStep},     {'X', true, CmdExit}};
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(entries[i].key, expected[i].key) << "entry " << i;
        EXPECT_EQ((entries[i].fVirt & FALT) != 0, expected[i].alt) << "entry " << i;
        // With FVIRTKEY the key is a virtual-key code, not a character, which is why the letter is
        // given as a capital 'X'.
        EXPECT_TRUE(entries[i].fVirt & FVIRTKEY) << "entry " << i;
        EXPECT_TRUE(entries[i].fVirt & FNOINVERT) << "entry " << i;
        EXPECT_EQ(entries[i].cmd, expected[i].command) << "entry " << i;
    }
}

}  // namespace
