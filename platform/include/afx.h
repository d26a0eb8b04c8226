// The framework's core header. Everything of our subset is declared in afxwin.h.
//
// [X] CObject, CString, run-time class information: see afxwin.h
// [ ] no collections, files, archives, exceptions or diagnostics classes
#pragma once
#include "afxwin.h"
