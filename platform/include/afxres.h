// Ids shared by framework resources and resource headers.
//
// [X] IDC_STATIC and the standard command ids the subset's dialogs use
// [ ] no framework string or menu resources
#pragma once
#include <windows.h>

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_HELP 0xE146
#define AFX_IDS_APP_TITLE 0xE000
