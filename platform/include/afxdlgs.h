// Standard dialogs.
//
// [X] CDialog and dialog data exchange: see afxwin.h
// [ ] no file, colour, font, print or find dialogs, no property sheets
#pragma once
#include "afxwin.h"
