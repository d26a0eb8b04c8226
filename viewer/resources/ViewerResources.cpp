// The viewer module's resource table: menus, accelerators and the window icon.
#include <windows.h>
#include <win32res.h>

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
};

}  // namespace

WIN32_RESOURCE_TABLE(kViewerResources);
