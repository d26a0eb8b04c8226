// What the dialog manager's files share: the state of each dialog window, and the walks
// over a dialog's controls in tab order (the order they were created in).
#pragma once

#include <vector>

#include "dialog_units.h"
#include "windows.h"

namespace win32::controls {

struct DialogState {
    DLGPROC proc = nullptr;
    LPARAM initParam = 0;
    HFONT font = NULL;
    bool ownsFont = false;
    BaseUnits units;
    int defId = IDOK;
    HWND lastFocus = NULL;  // the control that had the focus when the dialog lost it
    bool autoFocus = true;  // WM_INITDIALOG asked for the default focus
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND owner = NULL;
    bool reenableOwner = false;
};

// NULL when `hwnd` is not a dialog created by the dialog manager.
DialogState* FindDialogState(HWND hwnd);
DialogState* CreateDialogState(HWND hwnd);
void DestroyDialogState(HWND hwnd);

// Direct children of `parent` in tab order.
std::vector<HWND> ChildWindows(HWND parent);
// The siblings of `member` in its WS_GROUP group, in tab order, `member` included.
std::vector<HWND> GroupMembers(HWND parent, HWND member);

// The dialog a control belongs to (its parent when that is a dialog), or NULL.
HWND DialogOfControl(HWND control);
// Moves the focus inside a dialog as Tab does: selects an edit field's whole text.
void FocusDialogControl(HWND dialog, HWND control);
// Keeps the default push button's look in step with the focus: a focused push button
// shows as the default, otherwise the dialog's default id does.
void UpdateDefaultButton(HWND dialog, HWND focus);

// Creates a dialog from a template: the modeless and modal paths share it. A modal dialog
// stays hidden until its loop shows it.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND parent,
                              DLGPROC proc, LPARAM initParam, bool modal);

}  // namespace win32::controls
