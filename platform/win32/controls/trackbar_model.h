// Position, range, line and page arithmetic of a trackbar, and where its thumb sits in a
// client rectangle. No windows here, so it can be tested and reused on its own.
#pragma once

#include <cstdint>

#include "windef.h"

namespace win32::controls {

class TrackbarModel {
public:
    LONG Min() const { return m_min; }
    LONG Max() const { return m_max; }
    LONG Pos() const { return m_pos; }
    LONG LineSize() const { return m_line; }
    LONG PageSize() const { return m_page; }

    // Range changes keep the position inside the range; until a page size is set
    // explicitly it follows the range (a fifth of it), as on the home platform.
    void SetRange(LONG min, LONG max);
    void SetRangeMin(LONG min) { SetRange(min, m_max); }
    void SetRangeMax(LONG max) { SetRange(m_min, max); }
    // Returns the position actually stored (clamped to the range).
    LONG SetPos(LONG pos);
    // Both return the previous size.
    LONG SetPageSize(LONG page);
    LONG SetLineSize(LONG line);

    // The position a TB_ scroll code leads to (TB_LINEUP ... TB_BOTTOM); the model is
    // not changed. Unknown codes give the current position.
    LONG Target(int code) const;
    LONG Clamp(int64_t pos) const;

private:
    LONG m_min = 0;
    LONG m_max = 100;
    LONG m_pos = 0;
    LONG m_line = 1;
    LONG m_page = 20;
    bool m_pageExplicit = false;
};

// Pixel layout of a trackbar in its client rectangle. "Along" is the axis the thumb
// travels (x for horizontal, y for vertical); the minimum is at the left or the top.
struct TrackbarLayout {
    bool vertical = false;
    int width = 0;  // client size
    int height = 0;
    int thumbAlong = 0;   // thumb size along the travel axis
    int thumbAcross = 0;  // thumb size across it
    int travelStart = 0;  // thumb centre at the minimum
    int travelEnd = 0;    // thumb centre at the maximum
    int centreAcross = 0; // channel centre line across the axis

    static TrackbarLayout Compute(int width, int height, DWORD style);

    int PixelOf(const TrackbarModel& model, LONG pos) const;
    // Nearest position to a thumb centre at `pixel` (clamped to the range).
    LONG PosOf(const TrackbarModel& model, int pixel) const;
    RECT ThumbRect(const TrackbarModel& model, LONG pos) const;
    RECT ChannelRect() const;
    // Coordinate along the travel axis of a client point.
    int Along(int x, int y) const { return vertical ? y : x; }
};

}  // namespace win32::controls
