// Common controls.
//
// [X] CSliderCtrl (the trackbar) in afxwin.h; the controls' messages from commctrl.h
// [ ] no list, tree, tab, progress, spin or rich edit wrappers
#pragma once
#include <commctrl.h>
#include "afxwin.h"
