/*
 * Converts dialog units to pixels and measures the base units this needs. MeasureBaseUnits draws
 * its figures from a font in a temporary memory DC and passes them to BaseUnitsFromMetrics; the
 * mapping functions then scale with the result through one rounding helper. Nothing is kept
 * between calls.
 */
#include "dialog_units.h"

#include <cstdint>
#include <cstdlib>

#include "windows.h"

namespace win32::controls {

namespace {

// MulDiv: rounded to nearest, halves away from zero.
int ScaleRounded(int value, int num, int den)
{
    if (den == 0)
        return 0;
    // The product is formed in 64 bits so that it cannot overflow before the division.
    int64_t product = static_cast<int64_t>(value) * num;
    int64_t half = std::llabs(den) / 2;
    // Rounding works on absolute values and restores the sign: -3 * 6 / 4 is -4.5, computed as
    // -((18 + 2) / 4) = -5.
    int64_t q = (product >= 0) == (den > 0) ? (std::llabs(product) + half) / std::llabs(den)
                                            : -((std::llabs(product) + half) / std::llabs(den));
    return static_cast<int>(q);
}

}  // namespace

BaseUnits BaseUnitsFromMetrics(int alphabetWidth, int charHeight)
{
    BaseUnits units;
    // Dividing the width of 52 letters by 26 gives twice the average, and adding 1 before halving
    // rounds it: 338 gives 13, then 7.
    units.cx = (alphabetWidth / 26 + 1) / 2;
    units.cy = charHeight;
    return units;
}

int DialogXToPixels(int x, const BaseUnits& units)
{
    return ScaleRounded(x, units.cx, 4);
}

int DialogYToPixels(int y, const BaseUnits& units)
{
    return ScaleRounded(y, units.cy, 8);
}

RECT MapDialogUnits(const RECT& rect, const BaseUnits& units)
{
    return RECT{DialogXToPixels(rect.left, units), DialogYToPixels(rect.top, units),
                DialogXToPixels(rect.right, units), DialogYToPixels(rect.bottom, units)};
}

int FontHeightForPoints(int points)
{
    // 8 points become 10.67 pixels, returned as -11.
    return -ScaleRounded(points, 96, 72);
}

bool MeasureBaseUnits(HFONT font, BaseUnits* units)
{
    if (!font || !units)
        return false;
    HDC dc = CreateCompatibleDC(NULL);
    if (!dc)
        return false;
    HGDIOBJ old = SelectObject(dc, font);
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent = {};
    TEXTMETRICA metrics = {};
    bool ok = old && GetTextExtentPoint32A(dc, kAlphabet, 52, &extent) &&
              GetTextMetricsA(dc, &metrics);
    // The font must be out of the DC before the DC is deleted.
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    if (!ok || extent.cx <= 0 || metrics.tmHeight <= 0)
        return false;
    *units = BaseUnitsFromMetrics(extent.cx, metrics.tmHeight);
    return true;
}

}  // namespace win32::controls
