// The test program's dialog templates and the ids of their controls.
#pragma once

#include <win32res.h>

namespace controls_test {

enum : int {
    kAllControlsDialog = 200,  // in the program's resource table, visible, DS_SETFONT 8 pt
    kGroupBox = 100,
    kLabel = 101,
    kCombo = 102,
    kRadioOne = 103,
    kRadioTwo = 104,
    kCheck = 105,
    kEdit = 106,
    kValueLabel = 107,
    kVertTrackbar = 108,
    kHorzTrackbar = 109,
    kDisabledButton = 110,
};

const win32res::DialogTemplate& AllControlsTemplate();
// The same controls in a hidden template with DS_CENTER, for modal use.
const win32res::DialogTemplate& ModalTemplate();

}  // namespace controls_test
