// Framework extensions.
//
// [X] AFX_EXT_CLASS and the export macros: see afxwin.h
// [ ] no control bars, splitters, form views or bitmap buttons
#pragma once
#include "afxwin.h"
