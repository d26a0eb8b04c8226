// Resource and command identifiers of the viewer's module.
#pragma once

#define IDI_MAIN_ICON 101
#define IDR_MAIN_ACCEL 113
#define IDR_MENU 141
#define IDR_POPUP 142
#define IDD_SELECTDEVICE 144

// Controls of the device selection dialog.
#define IDC_DEVICE_COMBO 1000
#define IDC_ADAPTER_COMBO 1002
#define IDC_FULLSCREENMODES_COMBO 1003
#define IDC_MULTISAMPLE_COMBO 1005
#define IDC_WINDOW 1016
#define IDC_FULLSCREEN 1018

// Commands, the same in both menus and the accelerator table.
#define CmdChangeDevice 40002
#define CmdSwitchScreenMode 40003
#define CmdGoStop 40004
#define CmdSingleStep 40005
#define CmdExit 40006
