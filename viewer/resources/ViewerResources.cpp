// The viewer module's resource table: menus, accelerators, the device selection dialog
// and the window icon.
#include <windows.h>
#include <win32res.h>

#include "ViewerIcon.h"
#include "resource.h"

namespace {

// The device selection dialog's controls, as its resource script declares them.
constexpr DWORD kSelectDeviceStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
// The list style allows no typed text, so a choice is one of the entries or none. The scroll bar
// serves lists longer than the drop height.
constexpr DWORD kDropDownList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// A label takes no focus: its Alt key moves on to the next control that does. Each label must
// therefore stand directly before its combo box in the dialog's list.
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
// A frame with a caption only. It has no tab stop, so the Tab key passes over it.
constexpr DWORD kGroupBox = BS_GROUPBOX;

// Text after a tab in a menu item is only displayed; the accelerator entries make keys work.
// Modifiers must match, so Enter and Alt+Enter can send different commands. The second menu wraps
// its items in one "Popup" entry because a context menu is shown from a submenu, not from a menu
// bar. In the dialog, WS_GROUP on the first radio button opens their group and WS_GROUP on the
// following combo box closes it, so those three must keep their order. Sizes are dialog units, and
// a combo box's height includes its dropped list, hence 100 and 204.
const win32res::ResourceTable kViewerResources = {
    .menus =
        {
            {IDR_MENU,
             {{"&File",
               0,
               MF_POPUP,
               {
                   {"&Go/stop\tEnter", CmdGoStop},
                   {"&Single step\tSpace", CmdSingleStep},
                   {"", 0, MF_SEPARATOR},
                   {"&Change device...\tF2", CmdChangeDevice},
                   {"", 0, MF_SEPARATOR},
                   {"E&xit\tESC", CmdExit},
               }}}},
            {IDR_POPUP,
             {{"Popup",
               0,
               MF_POPUP,
               {
                   {"&Go/stop", CmdGoStop},
                   {"&Single step", CmdSingleStep},
                   {"", 0, MF_SEPARATOR},
                   {"&Change device...", CmdChangeDevice},
                   {"", 0, MF_SEPARATOR},
                   {"E&xit", CmdExit},
               }}}},
        },
    .accelerators =
        {
            {IDR_MAIN_ACCEL,
             {
                 {FVIRTKEY | FNOINVERT, VK_ESCAPE, CmdExit},
                 {FVIRTKEY | FNOINVERT, VK_F2, CmdChangeDevice},
                 {FVIRTKEY | FNOINVERT, VK_RETURN, CmdGoStop},
                 {FVIRTKEY | FALT | FNOINVERT, VK_RETURN, CmdSwitchScreenMode},
                 {FVIRTKEY | FALT | FNOINVERT, VK_SPACE, CmdSingleStep},
                 {FVIRTKEY | FALT | FNOINVERT, 'X', CmdExit},
             }},
        },
    .dialogs =
        {
            {IDD_SELECTDEVICE,
             "Select Device",
             kSelectDeviceStyle,
             0,
             "MS Shell Dlg",
             8,
             0,
             0,
             267,
             138,
             {
                 {"BUTTON", -1, "Rendering device", kGroupBox, 0, 5, 5, 200, 45},
                 {"STATIC", -1, "&Adapter:", kLabel, 0, 22, 17, 65, 10},
                 {"COMBOBOX", IDC_ADAPTER_COMBO, "", kDropDownList, 0, 90, 15, 105, 100},
                 {"STATIC", -1, "&Device:", kLabel, 0, 22, 32, 65, 10},
                 {"COMBOBOX", IDC_DEVICE_COMBO, "", kDropDownList, 0, 90, 30, 105, 100},
                 {"BUTTON", -1, "Rendering mode", kGroupBox, 0, 5, 52, 200, 45},
                 {"BUTTON", IDC_WINDOW, "Use desktop &window", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0,
                  10, 62, 85, 15},
                 {"BUTTON", IDC_FULLSCREEN, "&Fullscreen mode:", BS_AUTORADIOBUTTON, 0, 10, 77, 75, 15},
                 {"COMBOBOX", IDC_FULLSCREENMODES_COMBO, "", kDropDownList | WS_GROUP, 0, 90, 77, 105, 204},
                 {"BUTTON", -1, "Multisample", kGroupBox, 0, 5, 101, 200, 28},
                 {"STATIC", -1, "&Multisample Type:", kLabel, 0, 22, 113, 62, 10},
                 {"COMBOBOX", IDC_MULTISAMPLE_COMBO, "", kDropDownList, 0, 90, 111, 105, 100},
                 {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 210, 10, 50, 14},
                 {"BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 210, 30, 50, 14},
             }},
        },
    .icons =
        {
            {IDI_MAIN_ICON,
             {
                 win32res::IconImage{32, 32, nullptr, g_viewerIcon32And, g_viewerIcon32Xor, 4, g_viewerIconPalette},
                 win32res::IconImage{16, 16, nullptr, g_viewerIcon16And, g_viewerIcon16Xor, 4, g_viewerIconPalette},
             }},
        },
};

}  // namespace

// The table has internal linkage, so this line must stay in the same source file, after the
// definition.
WIN32_RESOURCE_TABLE(kViewerResources);
