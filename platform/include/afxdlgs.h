// Standard dialogs (file, colour, font, print): none in our subset; CDialog is in afxwin.h.
#pragma once
#include "afxwin.h"
