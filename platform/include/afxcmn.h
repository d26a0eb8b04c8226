// Common controls: the trackbar wrapper CSliderCtrl is in afxwin.h; commctrl.h has the messages.
#pragma once
#include <commctrl.h>
#include "afxwin.h"
