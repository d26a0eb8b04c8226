/*
 * Supplies the dialogs that the control tests open. One list of items is expanded into two
 * templates, so both dialogs have the same controls, ids and layout. The first sits in the
 * resource table under its id and is visible at once; the second is outside the table, hidden and
 * centred, and is handed out by reference.
 */
#include "TestDialogs.h"

#include <commctrl.h>

namespace controls_test {

namespace {

// The order of the items is the tab order, and it also pairs the label's Alt+L with the combo box
// after it. WS_GROUP on the first radio button and again on the check box bounds the radio group,
// so the two radios exclude only each other.
#define ALL_CONTROL_ITEMS                                                                             \
    {                                                                                                 \
        {"BUTTON", kGroupBox, "Group", BS_GROUPBOX, 0, 5, 5, 200, 45},                                 \
        {"STATIC", kLabel, "&Label:", SS_LEFT, 0, 22, 17, 65, 10},                                     \
        {"COMBOBOX", kCombo, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 90, 15, 105, 100},     \
        {"BUTTON", kRadioOne, "Radio &one", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 10, 62, 85, 15}, \
        {"BUTTON", kRadioTwo, "Radio &two", BS_AUTORADIOBUTTON, 0, 10, 77, 75, 15},                     \
        {"BUTTON", kCheck, "Check", BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 10, 92, 85, 10},        \
        {"EDIT", kEdit, "", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 90, 60, 60, 12},     \
        {"STATIC", kValueLabel, "0", SS_CENTER | SS_SUNKEN, 0, 90, 80, 34, 10},                        \
        {TRACKBAR_CLASSA, kVertTrackbar, "", TBS_VERT | TBS_NOTICKS | TBS_LEFT | WS_TABSTOP, 0, 160, 55, 16, 70}, \
        {TRACKBAR_CLASSA, kHorzTrackbar, "", TBS_HORZ | TBS_NOTICKS | TBS_TOP | WS_TABSTOP, 0, 10, 110, 150, 10}, \
        {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 210, 10, 50, 14},            \
        {"BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 210, 30, 50, 14},                 \
        {"BUTTON", kDisabledButton, "Disabled", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 210, 50, 50, 14}, \
    }

// WS_VISIBLE is left out here and added only to the table's template, so the modal one starts
// hidden.
const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

const win32res::ResourceTable kResources = {
    .dialogs = {
        {kAllControlsDialog, "All controls", kDialogStyle | WS_VISIBLE, 0, "MS Shell Dlg", 8, 10, 10, 267, 138,
         ALL_CONTROL_ITEMS},
    },
};

const win32res::DialogTemplate kModal = {0, "Modal", kDialogStyle | DS_CENTER, 0, "MS Shell Dlg", 8, 0, 0,
                                         267, 138, ALL_CONTROL_ITEMS};

}  // namespace

WIN32_RESOURCE_TABLE(kResources);

const win32res::DialogTemplate& AllControlsTemplate()
{
    // Returns the first entry, so a template added to the table must go after this one.
    return *kResources.dialogs.begin();
}

const win32res::DialogTemplate& ModalTemplate()
{
    return kModal;
}

}  // namespace controls_test
