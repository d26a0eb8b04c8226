// The system window classes of the controls and the dialog manager.
#pragma once

#include "windows.h"

namespace win32::controls {

WNDPROC StaticWindowProc();
WNDPROC ButtonWindowProc();
WNDPROC EditWindowProc();
WNDPROC ComboBoxWindowProc();
WNDPROC ComboListWindowProc();
WNDPROC TrackbarWindowProc();

// Class name of the drop-down list window of a combo box.
inline constexpr const char* kComboListClass = "ComboLBox";
// Class name of dialogs ("#32770" on the home platform, also reachable as WC_DIALOG).
inline constexpr const char* kDialogClass = "#32770";

// Registers every class above once; later calls do nothing. True when all exist.
bool RegisterStandardClasses();
bool RegisterTrackbarClass();

}  // namespace win32::controls
