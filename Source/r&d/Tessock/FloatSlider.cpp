/*
 * Maps a float range onto the integer scale of a trackbar and keeps value, thumb and label in
 * step. SetValue goes from value to label and thumb, HandleScroll from thumb to value and label;
 * ValueToPosition and PositionToValue do the conversion and apply the inversion. m_fValue holds
 * the unrounded value, and rounding happens only when it is formatted for the label or read with
 * GetValue. The controls are held as plain window handles, and a missing one is skipped when
 * values are set or shown.
 */
#include "FloatSlider.h"

#include <afxwin.h>
#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AnsiText.h"

namespace {

const char* const s_formats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.4f",
                                 "%.5f", "%.6f", "%.7f", "%.8f"};
// The smallest change each format above can show, indexed by the same precision; both tables must
// grow together with IsTablePrecision.
const float s_steps[] = {1.0f, 0.1f, 0.01f, 0.001f, 0.0001f, 0.00001f, 0.000001f, 0.0000001f, 0.00000001f};

bool IsTablePrecision(int nPrecision)
{
    return nPrecision >= 0 && nPrecision <= 8;
}

// NaN (a degenerate range) counts as the low end.
double Clamp01(double t)
{
    return !(t > 0.0) ? 0.0 : (t > 1.0 ? 1.0 : t);
}

LPARAM ScaleToPosition(double t)
{
    // Truncated toward zero; 0 is left to the trackbar, which keeps its minimum.
    return static_cast<LPARAM>(Clamp01(t) * FLOAT_SLIDER_MAX_POS);
}

}  // namespace

void ConfigureTrackbar(HWND hSlider, float fValue, float fMin, float fMax, float fStep)
{
    double range = static_cast<double>(fMax) - fMin;
    double line = fStep / range * FLOAT_SLIDER_MAX_POS;
    // At least one position, which also covers a NaN or negative result, and at most the whole
    // scale. A step of 0.01 over -25 to 25 gives 0.01 / 50 * 8388607, truncated to 1677.
    LPARAM nLine = !(line > 1.0) ? 1 : line >= FLOAT_SLIDER_MAX_POS ? FLOAT_SLIDER_MAX_POS : static_cast<LPARAM>(line);
    if (hSlider) {
        SendMessageA(hSlider, TBM_SETLINESIZE, 0, nLine);
        SendMessageA(hSlider, TBM_SETPAGESIZE, 0, 10 * nLine);
    }
    LPARAM nPosition = ScaleToPosition((static_cast<double>(fValue) - fMin) / range);
    if (hSlider)
        SendMessageA(hSlider, TBM_SETPOS, TRUE, nPosition);
}

CFloatSlider::CFloatSlider(CWnd* pSlider, CWnd* pLabel, float fValue, float fMin, float fMax, int nPrecision,
                           const char* szUnit)
    : m_hSlider(pSlider ? pSlider->m_hWnd : NULL),
      m_fValue(fValue),
      m_fMin(fMin),
      m_fMax(fMax),
      m_fStep(1.0f),
      m_nPrecision(2),
      m_hLabel(NULL),
      m_szUnit{},
      m_bInverted(false)
{
    if (pLabel && pLabel->m_hWnd)
        SetLabel(pLabel->m_hWnd);
    SetPrecision(nPrecision);
    SetUnit(szUnit);
    // Comes last, because it uses the step for the line size and the label, precision and unit for
    // the first text.
    InitControl();
}

void CFloatSlider::SetPrecision(int nPrecision)
{
    m_nPrecision = nPrecision;
    m_fStep = IsTablePrecision(nPrecision) ? s_steps[nPrecision] : 1.0f;
}

void CFloatSlider::SetUnit(const char* szUnit)
{
    if (!szUnit)
        return;
    strncpy(m_szUnit, szUnit, sizeof(m_szUnit) - 1);
    m_szUnit[sizeof(m_szUnit) - 1] = '\0';
}

void CFloatSlider::SetLabel(HWND hLabel)
{
    m_hLabel = hLabel;
}

// Only stores the flag. The thumb stays put until the next SetValue, so set the direction before
// any value other than the middle of the range.
void CFloatSlider::SetInverted(bool bInverted)
{
    m_bInverted = bInverted;
}

void CFloatSlider::InitControl()
{
    if (m_hSlider) {
        // The range must be in place before the position is sent, since a trackbar limits its
        // thumb to the current range.
        SendMessageA(m_hSlider, TBM_SETRANGEMIN, FALSE, FLOAT_SLIDER_MIN_POS);
        SendMessageA(m_hSlider, TBM_SETRANGEMAX, FALSE, FLOAT_SLIDER_MAX_POS);
        SendMessageA(m_hSlider, TBM_SETLINESIZE, 0, 4095);
        SendMessageA(m_hSlider, TBM_SETPAGESIZE, 0, 0);
    }
    ConfigureTrackbar(m_hSlider, m_fValue, m_fMin, m_fMax, m_fStep);
    UpdateLabel();
}

void CFloatSlider::SetValue(float fValue)
{
    // NaN would pass both range comparisons below and be stored.
    if (std::isnan(fValue))
        return;
    float fClamped = fValue;
    if (fClamped < m_fMin)
        fClamped = m_fMin;
    if (fClamped > m_fMax)
        fClamped = m_fMax;
    if (fClamped == m_fValue)
        return;
    m_fValue = fClamped;
    UpdateLabel();
    if (m_hSlider)
        SendMessageA(m_hSlider, TBM_SETPOS, TRUE, ValueToPosition(m_fValue));
}

// Rounds by printing and parsing with the label's own format, so 3.0149 at two decimals returns
// 3.01. The longest float with eight decimals needs 49 characters, which fits the buffer.
float CFloatSlider::GetValue() const
{
    char szText[64];
    snprintf(szText, sizeof(szText), ValueFormat(), m_fValue);
    return static_cast<float>(strtod(szText, NULL));
}

bool CFloatSlider::HandleScroll(HWND hControl)
{
    if (hControl != m_hSlider)
        return false;
    // Asks the trackbar itself, because the position carried in a scroll message has only 16 bits
    // and this scale runs past eight million.
    float fValue = PositionToValue(SendMessageA(m_hSlider, TBM_GETPOS, 0, 0));
    if (fValue != m_fValue) {
        m_fValue = fValue;
        UpdateLabel();
    }
    return true;
}

void CFloatSlider::UpdateLabel()
{
    if (!m_hLabel)
        return;
    char szText[128];
    int nLength = snprintf(szText, sizeof(szText), ValueFormat(), m_fValue);
    // An empty unit adds no trailing space.
    if (m_szUnit[0] && nLength >= 0 && static_cast<size_t>(nLength) < sizeof(szText))
        snprintf(szText + nLength, sizeof(szText) - nLength, " %s", m_szUnit);
    // Our controls draw UTF-8; the unit is written in the ANSI code page.
    char szShown[256];
    // A unit of 63 bytes may grow to three times its length, yet with the number it still fits
    // szShown.
    AnsiToUtf8(szText, szShown, sizeof(szShown));
    SendMessageA(m_hLabel, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(szShown));
}

LPARAM CFloatSlider::ValueToPosition(float fValue) const
{
    double range = static_cast<double>(m_fMax) - m_fMin;
    double value = m_bInverted ? -static_cast<double>(fValue) : fValue;
    return ScaleToPosition((value - m_fMin) / range);
}

float CFloatSlider::PositionToValue(LRESULT nPosition) const
{
    // Position 1 gives the minimum and 8388607 the maximum, before the sign is turned.
    double t = static_cast<double>(nPosition - FLOAT_SLIDER_MIN_POS) / (FLOAT_SLIDER_MAX_POS - FLOAT_SLIDER_MIN_POS);
    double value = m_fMin + t * (static_cast<double>(m_fMax) - m_fMin);
    return static_cast<float>(m_bInverted ? -value : value);
}

const char* CFloatSlider::ValueFormat() const
{
    return IsTablePrecision(m_nPrecision) ? s_formats[m_nPrecision] : "%.2f";
}
