// The viewer module's resource table: menus, accelerators and the window icon.
// The device selection dialog (144) joins this table together with its procedure.
#include <windows.h>
#include <win32res.h>

#include "ViewerIcon.h"
#include "resource.h"

namespace {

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

WIN32_RESOURCE_TABLE(kViewerResources);
