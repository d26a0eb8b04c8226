// Dialog base units and the conversion of template coordinates (dialog units) to pixels.
// A horizontal dialog unit is a quarter of the font's average character width, a vertical
// one an eighth of its character height, as on the home platform.
#pragma once

#include "windef.h"

namespace win32::controls {

struct BaseUnits {
    int cx = 0;  // average character width in pixels
    int cy = 0;  // character height in pixels
};

// Base units from the width of "A"..."Z" "a"..."z" drawn in the font and its character
// height (tmHeight): the average is rounded the way the home platform rounds it.
BaseUnits BaseUnitsFromMetrics(int alphabetWidth, int charHeight);

// Dialog units to pixels, each coordinate on its own, rounded to nearest.
int DialogXToPixels(int x, const BaseUnits& units);
int DialogYToPixels(int y, const BaseUnits& units);
// The whole rectangle (left/right horizontally, top/bottom vertically), as MapDialogRect.
RECT MapDialogUnits(const RECT& rect, const BaseUnits& units);

// The em height of a font of `points` at 96 pixels per inch, negative as LOGFONT wants it.
int FontHeightForPoints(int points);

// Base units of a font handle, measured through the GDI; false if it cannot be measured.
bool MeasureBaseUnits(HFONT font, BaseUnits* units);

}  // namespace win32::controls
