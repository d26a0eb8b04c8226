// Binds one trackbar and its value label to a float with a range, shown decimals, a unit
// and a direction. Talks to the controls only through window messages.
#pragma once

#include <windows.h>

class CWnd;

// Every bound trackbar runs over this scale; the value range is mapped onto it.
#define FLOAT_SLIDER_MIN_POS 1
#define FLOAT_SLIDER_MAX_POS 8388607

// Line size from the value step and page size ten lines, then the thumb for `fValue`
// (plain mapping, clamped). A null handle only computes.
void ConfigureTrackbar(HWND hSlider, float fValue, float fMin, float fMax, float fStep);

class CFloatSlider {
public:
    CFloatSlider(CWnd* pSlider, CWnd* pLabel, float fValue, float fMin, float fMax, int nPrecision,
                 const char* szUnit);

    void SetPrecision(int nPrecision);
    void SetUnit(const char* szUnit);
    void SetLabel(HWND hLabel);
    // Negates the value instead of mirroring the scale; with the symmetric ranges used,
    // this puts the maximum at the top of a vertical trackbar.
    void SetInverted(bool bInverted);
    void InitControl();

    // Clamps to the range; an unchanged value sends nothing.
    void SetValue(float fValue);
    // The value rounded to the shown decimals, as the label shows it.
    float GetValue() const;
    // True when `hControl` is this binding's trackbar; then the value follows its thumb.
    bool HandleScroll(HWND hControl);
    void UpdateLabel();

private:
    LPARAM ValueToPosition(float fValue) const;
    float PositionToValue(LRESULT nPosition) const;
    const char* ValueFormat() const;

    HWND m_hSlider;
    float m_fValue;
    float m_fMin;
    float m_fMax;
    float m_fStep;
    int m_nPrecision;
    HWND m_hLabel;
    char m_szUnit[64];
    bool m_bInverted;
};
