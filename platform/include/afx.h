// The framework's core header: everything lives in afxwin.h (see its checklist).
#pragma once
#include "afxwin.h"
