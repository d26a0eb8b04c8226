// The dialog library's resource table: the camera and matrix calculator templates and the
// version strings. It registers under the library's own module handle at load.
#include <windows.h>
#include <commctrl.h>
#include <win32res.h>

#include "resource.h"

namespace {

// There is no WS_VISIBLE, so a created dialog stays hidden until ShowAndActivate; centring and
// titling happen before the user sees it. DS_SETFONT makes the template carry its font, and the
// dialog units of all coordinates below scale with that font.
constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Only a frame with a caption: it takes no tab stop and does not own the controls drawn inside it,
// which are children of the dialog like the rest.
constexpr DWORD kGroupBox = BS_GROUPBOX;
// WS_GROUP starts a new group at each text, so the arrow keys do not carry the focus from the
// controls before it to those after it.
constexpr DWORD kStaticText = SS_LEFT | WS_GROUP;
// The sunken box beside or below a trackbar. Its "0" in the templates is replaced as soon as
// OnInitDialog creates the slider, which writes the value with its unit.
constexpr DWORD kValueLabel = SS_CENTER | SS_SUNKEN | WS_GROUP;
// The automatic style flips the check mark on a click without any handler in the dialog.
constexpr DWORD kCheckBox = BS_AUTOCHECKBOX | WS_TABSTOP;
// TBS_VERT makes the trackbar report through WM_VSCROLL, which CDlgCamera handles, and puts the
// lowest position at the top. That is why the camera dialog inverts its sliders.
constexpr DWORD kVerticalTrackbar = TBS_VERT | TBS_NOTICKS | TBS_LEFT | WS_TABSTOP;
// Reports through WM_HSCROLL, which C4X4MatrixCalculator handles, with the lowest position at the
// left; these sliders therefore need no inversion.
constexpr DWORD kHorizontalTrackbar = TBS_HORZ | TBS_NOTICKS | TBS_TOP | WS_TABSTOP;
// ES_AUTOHSCROLL lets a number run on past the visible width of the field; without it, typing
// would stop at the right edge.
constexpr DWORD kGridField = ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kPushButton = BS_PUSHBUTTON | WS_TABSTOP;
// Enter presses this button unless the focus is on another push button, so a dialog should have
// only one.
constexpr DWORD kDefPushButton = BS_DEFPUSHBUTTON | WS_TABSTOP;

// One matrix element, 60 by 12 dialog units. The text starts empty and is filled through
// DoDataExchange.
#define GRID_FIELD(id, x, y) {"EDIT", id, "", kGridField, 0, x, y, 60, 12}
// Four fields with consecutive ids. The columns are 66 units apart, 60 for the field and 6 for the
// gap, so the last one ends at 265, short of the buttons at 273. The rows below pass first ids 4
// apart, which yields the IDC_GRID_11 + 4 * r + c that DoDataExchange computes; changing the order
// here would move matrix elements to other places on screen.
#define GRID_ROW(first, y)                                                                         \
    GRID_FIELD(first, 7, y), GRID_FIELD(first + 1, 73, y), GRID_FIELD(first + 2, 139, y),           \
        GRID_FIELD(first + 3, 205, y)

// The order of the controls is also their tab order. Both dialogs use ids such as IDC_TRANSFORM_X;
// that works because GetDlgItem searches one dialog only, while texts that no code looks up get
// -1. The calculator's layout depends on the positions: the compact window is cut just below the
// last grid row, which ends at 52 + 12 = 64, so the Extended button, ending at 44 + 14 = 58, stays
// in reach. The extended window is cut below the rotation group, at 189 + 56 = 245.
const win32res::ResourceTable kTessockResources = {
    .dialogs =
        {
            {IDD_CAMERA,
             "Camera",
             kDialogStyle,
             0,
             "MS Sans Serif",
             8,
             0,
             0,
             252,
             199,
             {
                 {"BUTTON", IDC_POSITION_GROUP, "Postion", kGroupBox, 0, 7, 7, 117, 185},
                 {"STATIC", -1, "X:", kStaticText, 0, 24, 23, 8, 10},
                 {TRACKBAR_CLASSA, IDC_TRANSFORM_X, "", kVerticalTrackbar, 0, 18, 31, 16, 131},
                 {"STATIC", IDC_TRANSFORM_X_LABEL, "0", kValueLabel, 0, 11, 166, 34, 10},
                 {"STATIC", -1, "Y:", kStaticText, 0, 61, 23, 8, 10},
                 {TRACKBAR_CLASSA, IDC_TRANSFORM_Y, "", kVerticalTrackbar, 0, 56, 31, 16, 131},
                 {"STATIC", IDC_TRANSFORM_Y_LABEL, "0", kValueLabel, 0, 48, 166, 34, 10},
                 {"STATIC", -1, "Z:", kStaticText, 0, 98, 23, 8, 10},
                 {TRACKBAR_CLASSA, IDC_TRANSFORM_Z, "", kVerticalTrackbar, 0, 94, 31, 16, 131},
                 {"STATIC", IDC_TRANSFORM_Z_LABEL, "0", kValueLabel, 0, 85, 166, 34, 10},
                 {"BUTTON", IDC_ORIENTATION_GROUP, "Orientation", kGroupBox, 0, 129, 7, 116, 185},
                 {"STATIC", -1, "X:", kStaticText, 0, 149, 23, 8, 10},
                 {TRACKBAR_CLASSA, IDC_ROTATION_X, "", kVerticalTrackbar, 0, 142, 31, 16, 131},
                 {"STATIC", IDC_ROTATION_X_LABEL, "0", kValueLabel, 0, 133, 166, 34, 10},
                 {"STATIC", -1, "Y:", kStaticText, 0, 186, 23, 8, 10},
                 {TRACKBAR_CLASSA, IDC_ROTATION_Y, "", kVerticalTrackbar, 0, 179, 31, 16, 131},
                 {"STATIC", IDC_ROTATION_Y_LABEL, "0", kValueLabel, 0, 170, 166, 34, 10},
                 {"STATIC", -1, "Z:", kStaticText, 0, 220, 23, 8, 10},
                 {TRACKBAR_CLASSA, IDC_ROTATION_Z, "", kVerticalTrackbar, 0, 215, 31, 16, 131},
                 {"STATIC", IDC_ROTATION_Z_LABEL, "0", kValueLabel, 0, 206, 166, 34, 10},
                 {"BUTTON", IDC_POSITION_ACTIVATED, "Activated", kCheckBox, 0, 12, 179, 85, 10},
                 {"BUTTON", IDC_ORIENTATION_ACTIVATED, "Activated", kCheckBox, 0, 133, 179, 85, 10},
             }},
            {IDD_MATRIX_CALCULATOR,
             "Matrix Calculator",
             kDialogStyle,
             0,
             "MS Sans Serif",
             8,
             0,
             0,
             330,
             298,
             {
                 GRID_ROW(IDC_GRID_11, 7),
                 GRID_ROW(IDC_GRID_11 + 4, 22),
                 GRID_ROW(IDC_GRID_11 + 8, 37),
                 GRID_ROW(IDC_GRID_11 + 12, 52),
                 {"BUTTON", -1, "Transform-Attributes", kGroupBox, 0, 7, 70, 314, 56},
                 {"STATIC", -1, "X:", kStaticText, 0, 17, 83, 8, 10},
                 {TRACKBAR_CLASSA, IDC_TRANSFORM_X, "", kHorizontalTrackbar, 0, 27, 83, 228, 10},
                 {"STATIC", IDC_TRANSFORM_X_LABEL, "0", kValueLabel, 0, 258, 83, 54, 10},
                 {"STATIC", -1, "Y:", kStaticText, 0, 16, 95, 8, 10},
                 {TRACKBAR_CLASSA, IDC_TRANSFORM_Y, "", kHorizontalTrackbar, 0, 27, 95, 228, 10},
                 {"STATIC", IDC_TRANSFORM_Y_LABEL, "0", kValueLabel, 0, 258, 96, 54, 10},
                 {"STATIC", -1, "Z:", kStaticText, 0, 16, 107, 8, 10},
                 {TRACKBAR_CLASSA, IDC_TRANSFORM_Z, "", kHorizontalTrackbar, 0, 27, 107, 228, 10},
                 {"STATIC", IDC_TRANSFORM_Z_LABEL, "0", kValueLabel, 0, 258, 109, 54, 10},
                 {"BUTTON", -1, "Scaling-Attributes", kGroupBox, 0, 7, 130, 314, 56},
                 {"STATIC", -1, "X:", kStaticText, 0, 16, 143, 8, 10},
                 {TRACKBAR_CLASSA, IDC_SCALING_X, "", kHorizontalTrackbar, 0, 26, 143, 228, 10},
                 {"STATIC", IDC_SCALING_X_LABEL, "0", kValueLabel, 0, 257, 143, 54, 10},
                 {"STATIC", -1, "Y:", kStaticText, 0, 15, 155, 8, 10},
                 {TRACKBAR_CLASSA, IDC_SCALING_Y, "", kHorizontalTrackbar, 0, 26, 155, 228, 10},
                 {"STATIC", IDC_SCALING_Y_LABEL, "0", kValueLabel, 0, 257, 156, 54, 10},
                 {"STATIC", -1, "Z:", kStaticText, 0, 15, 167, 8, 10},
                 {TRACKBAR_CLASSA, IDC_SCALING_Z, "", kHorizontalTrackbar, 0, 26, 167, 228, 10},
                 {"STATIC", IDC_SCALING_Z_LABEL, "0", kValueLabel, 0, 257, 169, 54, 10},
                 {"BUTTON", IDC_ROTATE_GROUP, "Rotate-Attributes", kGroupBox, 0, 7, 189, 314, 56},
                 {"STATIC", -1, "X:", kStaticText, 0, 17, 203, 8, 10},
                 {TRACKBAR_CLASSA, IDC_ROTATION_X, "", kHorizontalTrackbar, 0, 26, 203, 228, 10},
                 {"STATIC", IDC_ROTATION_X_LABEL, "0", kValueLabel, 0, 257, 203, 54, 10},
                 {"STATIC", -1, "Y:", kStaticText, 0, 16, 215, 8, 10},
                 {TRACKBAR_CLASSA, IDC_ROTATION_Y, "", kHorizontalTrackbar, 0, 26, 216, 228, 10},
                 {"STATIC", IDC_ROTATION_Y_LABEL, "0", kValueLabel, 0, 257, 216, 54, 10},
                 {"STATIC", -1, "Z:", kStaticText, 0, 16, 228, 8, 10},
                 {TRACKBAR_CLASSA, IDC_ROTATION_Z, "", kHorizontalTrackbar, 0, 26, 230, 228, 10},
                 {"STATIC", IDC_ROTATION_Z_LABEL, "0", kValueLabel, 0, 257, 230, 54, 10},
                 {"BUTTON", IDC_APPLY, "Apply", kDefPushButton, 0, 273, 6, 50, 14},
                 {"BUTTON", IDOK, "Close", kPushButton, 0, 273, 24, 50, 14},
                 {"BUTTON", IDCANCEL, "Cancel", kPushButton, 0, 273, 51, 50, 14, true},
                 {"BUTTON", IDC_USECALCULATION, "Extended >>", kPushButton, 0, 273, 44, 50, 14},
             }},
        },
    // Language 1031 (German), in the block the wizard writes for it.
    .version =
        {
            {"FileVersion", "1, 0, 0, 1"},
            {"ProductVersion", "1, 0, 0, 1"},
            {"FileDescription", "Tessock DLL"},
            {"ProductName", "Tessock Dynamic Link Library"},
            {"InternalName", "Tessock"},
            {"OriginalFilename", "Tessock.DLL"},
            {"Translation", "0x0407, 1200"},
        },
};

#undef GRID_ROW
#undef GRID_FIELD

}  // namespace

// The constructors of the two dialogs pass IDD_CAMERA and IDD_MATRIX_CALCULATOR to their base, and
// Create later asks for the templates by these ids, so an id must match between the table and its
// class.
WIN32_RESOURCE_TABLE(kTessockResources);
