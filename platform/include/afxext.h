// Framework extensions (control bars, splitters): none in our subset; see afxwin.h's checklist.
#pragma once
#include "afxwin.h"
