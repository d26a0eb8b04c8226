/*
 * Keeps a trackbar's position inside its range and converts positions to pixels and back. The
 * model holds the numbers; Compute derives a layout from client size and style alone, and the
 * layout's other methods read the model by reference without changing it. Painting runs from a
 * position through PixelOf to ThumbRect, dragging runs from a pixel through PosOf. A layout is a
 * snapshot, so it has to be computed again after a resize or style change, but not after a range
 * change.
 */
#include "trackbar_model.h"

#include <algorithm>

#include "commctrl.h"

namespace win32::controls {

namespace {

// Positions are 32-bit but their differences are not: do the arithmetic in 64 bits.
int64_t RoundedDiv(int64_t num, int64_t den)
{
    // A zero divisor gives 0; halves round away from zero, so 7/2 is 4 and -7/2 is -4.
    if (den == 0)
        return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

}  // namespace

LONG TrackbarModel::Clamp(int64_t pos) const
{
    // With max below min the range collapses to min, because std::clamp needs its low bound not
    // above its high one.
    int64_t hi = std::max<int64_t>(m_min, m_max);
    return static_cast<LONG>(std::clamp<int64_t>(pos, m_min, hi));
}

void TrackbarModel::SetRange(LONG min, LONG max)
{
    m_min = min;
    m_max = max;
    if (!m_pageExplicit) {
        // The lower bound of 1 keeps paging moving on short or inverted ranges: 0 to 3 gives 0 by
        // division, stored as 1.
        int64_t fifth = (static_cast<int64_t>(m_max) - m_min) / 5;
        m_page = static_cast<LONG>(std::clamp<int64_t>(fifth, 1, INT32_MAX));
    }
    m_pos = Clamp(m_pos);
}

LONG TrackbarModel::SetPos(LONG pos)
{
    m_pos = Clamp(pos);
    return m_pos;
}

LONG TrackbarModel::SetPageSize(LONG page)
{
    LONG old = m_page;
    m_page = page;
    m_pageExplicit = true;
    return old;
}

LONG TrackbarModel::SetLineSize(LONG line)
{
    LONG old = m_line;
    m_line = line;
    return old;
}

LONG TrackbarModel::Target(int code) const
{
    switch (code) {
    case TB_LINEUP: return Clamp(static_cast<int64_t>(m_pos) - m_line);
    case TB_LINEDOWN: return Clamp(static_cast<int64_t>(m_pos) + m_line);
    case TB_PAGEUP: return Clamp(static_cast<int64_t>(m_pos) - m_page);
    case TB_PAGEDOWN: return Clamp(static_cast<int64_t>(m_pos) + m_page);
    case TB_TOP: return m_min;
    case TB_BOTTOM: return Clamp(m_max);
    default: return m_pos;
    }
}

TrackbarLayout TrackbarLayout::Compute(int width, int height, DWORD style)
{
    TrackbarLayout l;
    l.vertical = (style & TBS_VERT) != 0;
    l.width = std::max(width, 0);
    l.height = std::max(height, 0);
    int along = l.vertical ? l.height : l.width;
    int across = l.vertical ? l.width : l.height;

    // Ticks take a strip beside the thumb; without them the thumb may use the width.
    int tickRoom = (style & TBS_NOTICKS) ? 4 : 8;
    l.thumbAcross = std::clamp(across - tickRoom, 6, 21);
    l.thumbAlong = l.thumbAcross / 2 + 1;
    l.centreAcross = across / 2;
    if (!(style & TBS_NOTICKS) && !(style & TBS_BOTH)) {
        // The thumb points at the tick side; shift it away from the ticks.
        l.centreAcross += (style & TBS_TOP) ? 2 : -2;
    }

    int margin = 4 + l.thumbAlong / 2;
    l.travelStart = margin;
    l.travelEnd = std::max(margin, along - 1 - margin);
    return l;
}

int TrackbarLayout::PixelOf(const TrackbarModel& model, LONG pos) const
{
    int64_t range = static_cast<int64_t>(model.Max()) - model.Min();
    if (range <= 0)
        return travelStart;
    // Position 50 of 0 to 100 on travel 9 to 190 is 9050/100, rounded to 91, so pixel 100; PosOf
    // turns 100 back into 50.
    int64_t offset = static_cast<int64_t>(model.Clamp(pos)) - model.Min();
    return travelStart + static_cast<int>(RoundedDiv(offset * (travelEnd - travelStart), range));
}

LONG TrackbarLayout::PosOf(const TrackbarModel& model, int pixel) const
{
    int span = travelEnd - travelStart;
    if (span <= 0)
        return model.Min();
    int64_t range = static_cast<int64_t>(model.Max()) - model.Min();
    int64_t offset = std::clamp(pixel - travelStart, 0, span);
    return model.Clamp(model.Min() + RoundedDiv(offset * range, span));
}

RECT TrackbarLayout::ThumbRect(const TrackbarModel& model, LONG pos) const
{
    int centre = PixelOf(model, pos);
    int a0 = centre - thumbAlong / 2;
    int c0 = centreAcross - thumbAcross / 2;
    if (vertical)
        return RECT{c0, a0, c0 + thumbAcross, a0 + thumbAlong};
    return RECT{a0, c0, a0 + thumbAlong, c0 + thumbAcross};
}

RECT TrackbarLayout::ChannelRect() const
{
    int a0 = travelStart - thumbAlong / 2;
    // Both ends reach half a thumb past the travel, so the thumb stays on the channel at either
    // extreme.
    int a1 = travelEnd + thumbAlong / 2 + 1;
    int c0 = centreAcross - 2;
    if (vertical)
        return RECT{c0, a0, c0 + 4, a1};
    return RECT{a0, c0, a1, c0 + 4};
}

}  // namespace win32::controls
