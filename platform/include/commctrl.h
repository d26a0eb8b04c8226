// Our common-controls stand-in: the trackbar, implemented in libwin32 beside the standard
// controls (static, button, combo box, edit) and the dialog manager, which <winuser.h>
// declares.
//
// [X] InitCommonControls, InitCommonControlsEx: register the trackbar (and the standard
//     classes); InitCommonControlsEx returns FALSE, saying so once, when asked for any class
//     beyond ICC_BAR_CLASSES (of which only the trackbar exists) and ICC_STANDARD_CLASSES
// [X] trackbar "msctls_trackbar32": TBS_HORZ/TBS_VERT, TBS_NOTICKS, TBS_AUTOTICKS (end ticks),
//     TBS_TOP/TBS_LEFT, TBS_BOTTOM/TBS_RIGHT, TBS_BOTH thumbs; full 32-bit ranges
// [X] TBM_GETPOS, TBM_SETPOS, TBM_SETRANGE, TBM_SETRANGEMIN/MAX, TBM_GETRANGEMIN/MAX,
//     TBM_SETPAGESIZE/GETPAGESIZE, TBM_SETLINESIZE/GETLINESIZE, TBM_GETTHUMBRECT,
//     TBM_GETCHANNELRECT
// [X] mouse drag, channel clicks, arrow/Page/Home/End keys; WM_HSCROLL/WM_VSCROLL with the
//     TB_ codes and the trackbar's handle
// [ ] tick marks between the ends, selection ranges, tooltips, buddies, TBS_REVERSED,
//     custom draw: TBM_ messages for them return 0 and say so once on standard error
// [ ] every other common control (list view, tree view, toolbar, status bar, ...)
//
// The standard controls and the dialog manager declared in <winuser.h>, same library:
// [X] dialogs from resource-table templates: DS_SETFONT fonts and base units, DS_CENTER,
//     DS_MODALFRAME, DS_CONTROL; CreateDialog(Indirect)ParamA, DialogBox(Indirect)ParamA
//     (owner disabled, own loop, WM_QUIT passed on), EndDialog (modeless: hides)
// [X] DefDlgProcA: DWLP_MSGRESULT/DWLP_DLGPROC, close box as IDCANCEL, focus kept across
//     activation, DM_GETDEFID/DM_SETDEFID, WM_NEXTDLGCTL; IsDialogMessageA: Tab/Shift+Tab,
//     arrows in a WS_GROUP, Enter, Esc, '&' mnemonics; the item and check functions
// [X] STATIC: text (SS_LEFT/CENTER/RIGHT/SIMPLE/LEFTNOWORDWRAP), SS_SUNKEN, rectangles,
//     frames and etched lines; [ ] icons, bitmaps, owner drawing
// [X] BUTTON: push, default push, check boxes (2/3 state), radio buttons, group boxes;
//     [ ] owner drawing, images
// [X] COMBOBOX CBS_DROPDOWNLIST with its drop-down list; [ ] CBS_SIMPLE/CBS_DROPDOWN edit
//     fields, owner drawing, extended UI
// [X] EDIT single-line: typing, caret keys, Shift and mouse selection, ES_LEFT/CENTER/RIGHT,
//     ES_AUTOHSCROLL, ES_PASSWORD, ES_NUMBER, ES_READONLY, EM_SETSEL/GETSEL/LIMITTEXT;
//     [ ] multi-line, undo, clipboard, margins; no blinking caret
// Messages outside these return the platform's failure value and say so once on stderr.
#pragma once

#include "windef.h"

#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSA

typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

// Trackbar styles.
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_HORZ 0x0000
#define TBS_TOP 0x0004
#define TBS_BOTTOM 0x0000
#define TBS_LEFT 0x0004
#define TBS_RIGHT 0x0000
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010
#define TBS_ENABLESELRANGE 0x0020
#define TBS_FIXEDLENGTH 0x0040
#define TBS_NOTHUMB 0x0080
#define TBS_TOOLTIPS 0x0100
#define TBS_REVERSED 0x0200
#define TBS_DOWNISLEFT 0x0400

// Trackbar messages (WM_USER + n).
#define TBM_GETPOS 0x0400
#define TBM_GETRANGEMIN 0x0401
#define TBM_GETRANGEMAX 0x0402
#define TBM_GETTIC 0x0403
#define TBM_SETTIC 0x0404
#define TBM_SETPOS 0x0405
#define TBM_SETRANGE 0x0406
#define TBM_SETRANGEMIN 0x0407
#define TBM_SETRANGEMAX 0x0408
#define TBM_CLEARTICS 0x0409
#define TBM_SETSEL 0x040A
#define TBM_SETSELSTART 0x040B
#define TBM_SETSELEND 0x040C
#define TBM_GETPTICS 0x040E
#define TBM_GETTICPOS 0x040F
#define TBM_GETNUMTICS 0x0410
#define TBM_GETSELSTART 0x0411
#define TBM_GETSELEND 0x0412
#define TBM_CLEARSEL 0x0413
#define TBM_SETTICFREQ 0x0414
#define TBM_SETPAGESIZE 0x0415
#define TBM_GETPAGESIZE 0x0416
#define TBM_SETLINESIZE 0x0417
#define TBM_GETLINESIZE 0x0418
#define TBM_GETTHUMBRECT 0x0419
#define TBM_GETCHANNELRECT 0x041A
#define TBM_SETTHUMBLENGTH 0x041B
#define TBM_GETTHUMBLENGTH 0x041C
#define TBM_SETTOOLTIPS 0x041D
#define TBM_GETTOOLTIPS 0x041E
#define TBM_SETTIPSIDE 0x041F
#define TBM_SETBUDDY 0x0420
#define TBM_GETBUDDY 0x0421

// Scroll codes in the low word of WM_HSCROLL/WM_VSCROLL's wParam.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

void WINAPI InitCommonControls(void);
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
