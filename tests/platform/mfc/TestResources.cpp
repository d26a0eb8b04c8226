/*
 * Describes the test program's dialogs as a constant table and hands it to WIN32_RESOURCE_TABLE,
 * so that dialogs can be created from these templates by id. The ids and the program caption come
 * from the header, which the tests use as well.
 */
#include "TestResources.h"

#include <win32res.h>

namespace mfc_test {

namespace {

const DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// One list for both number dialogs, so they cannot drift apart: they differ only in id and font.
#define NUMBER_ITEMS                                                                                  \
    {                                                                                                 \
        {"EDIT", kFieldA, "", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 7, 60, 12},   \
        {"EDIT", kFieldB, "", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 22, 60, 12},  \
        {"EDIT", kFieldC, "", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 7, 37, 60, 12},  \
        {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 140, 7, 50, 14},                     \
        {"BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 140, 24, 50, 14},               \
    }

// Style and font go together: the template without DS_SETFONT also has a null font name and size
// 0.
const win32res::ResourceTable kResources = {
    .dialogs = {
        {kSharedTemplateId, kProgramCaption, kDialogStyle, 0, "MS Sans Serif", 8, 0, 0, 120, 60,
         {{"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 60, 40, 50, 14}}},
        {kNumbersTemplateId, "Numbers", kDialogStyle, 0, "MS Sans Serif", 8, 0, 0, 200, 90, NUMBER_ITEMS},
        {kNumbersNoFontTemplateId, "Numbers", kDialogStyle & ~DWORD(DS_SETFONT), 0, nullptr, 0, 0, 0, 200, 90,
         NUMBER_ITEMS},
    },
};

}  // namespace

WIN32_RESOURCE_TABLE(kResources);

}  // namespace mfc_test
