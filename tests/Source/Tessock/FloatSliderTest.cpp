// The slider binding on a real trackbar and label: positions, line and page sizes,
// clamping, direction, read-back, rounding and label texts.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FloatSlider.h"
#include "TessockTestSupport.h"

using namespace tessock_test;

namespace {

// Binds CFloatSlider to a real trackbar and label and follows values in both directions: SetValue
// moves the thumb and rewrites the label, and HandleScroll reads the thumb back into the value.
// Positions run from 1 to kMaxPos, spread over the range from lo to hi, and inverting swaps the
// ends. GetValue and the label show a rounded value while the stored one keeps its digits. Message
// spies prove the cases in which nothing may be sent to a control.
const char kDegreeUtf8[] = "\xC2\xB0";

// Owns a window with two trackbars and a label. m_other is never bound; it stands for a control
// whose scroll messages belong to someone else.
class FloatSliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
        m_trackbar = CreateChild(TRACKBAR_CLASSA, TBS_VERT | TBS_NOTICKS, 10, 10, 30, 200);
        m_other = CreateChild(TRACKBAR_CLASSA, TBS_VERT | TBS_NOTICKS, 60, 10, 30, 200);
        m_label = CreateChild("STATIC", SS_CENTER, 10, 220, 120, 20);
        ASSERT_NE(nullptr, m_trackbar);
        ASSERT_NE(nullptr, m_other);
        ASSERT_NE(nullptr, m_label);
    }
    void TearDown() override
    {
        DestroyWindow(m_owner);
        Pump();
    }
    // The children need no cleanup of their own, as destroying m_owner in TearDown destroys them
    // too.
    HWND CreateChild(const char* cls, DWORD style, int x, int y, int cx, int cy)
    {
        return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, m_owner, NULL,
                               GetModuleHandleA(NULL), NULL);
    }
    // Passes null for a control that the test leaves out. The slider goes away with the returned
    // pointer, but the controls keep their last state, so a later Bind sets up the same trackbar
    // again.
    std::unique_ptr<CFloatSlider> Bind(float value, float lo, float hi, int precision, const char* unit,
                                       bool withTrackbar = true, bool withLabel = true)
    {
        return std::make_unique<CFloatSlider>(withTrackbar ? CWnd::FromHandle(m_trackbar) : nullptr,
                                              withLabel ? CWnd::FromHandle(m_label) : nullptr, value, lo, hi,
                                              precision, unit);
    }
    std::string Label() const { return WindowText(m_label); }
    LRESULT Pos() const { return TrackbarPos(m_trackbar); }
    double Fraction() const { return static_cast<double>(Pos()) / kMaxPos; }

    HWND m_owner = NULL;
    HWND m_trackbar = NULL;
    HWND m_other = NULL;
    HWND m_label = NULL;
};

}  // namespace

TEST_F(FloatSliderTest, BindingConfiguresFullScaleThumbLineAndPageAndLabel)
{
    auto slider = Bind(0.0f, -5.0f, 5.0f, 2, "m");
    EXPECT_EQ(1, SendMessageA(m_trackbar, TBM_GETRANGEMIN, 0, 0));
    EXPECT_EQ(kMaxPos, SendMessageA(m_trackbar, TBM_GETRANGEMAX, 0, 0));
    // Zero is the middle of -5 to 5, so the thumb stands at half of the scale.
    EXPECT_EQ(4194303, Pos());
    // A line is one step of the last shown decimal. The range of 10 spans the scale, so one unit
    // takes 838860 positions and 0.01 takes 8388; a page is ten lines.
    EXPECT_EQ(8388, SendMessageA(m_trackbar, TBM_GETLINESIZE, 0, 0));
    EXPECT_EQ(83880, SendMessageA(m_trackbar, TBM_GETPAGESIZE, 0, 0));
    EXPECT_EQ("0.00 m", Label());
    EXPECT_FLOAT_EQ(0.0f, slider->GetValue());
}

TEST_F(FloatSliderTest, PrecisionSetsShownDecimalsAndLineSize)
{
    // The line size is 838860 divided by ten for each decimal and cut to a whole number: 83886,
    // 8388, 838. With eight decimals that would be 0, so it is kept at 1, or the arrow keys would
    // not move the thumb.
    struct Case {
        int precision;
        LRESULT line;
        const char* label;
        float value;
    } cases[] = {
        {0, 838860, "0", 0.0f},     {1, 83886, "0.3", 0.3f},       {2, 8388, "0.33", 0.33f},
        {3, 838, "0.333", 0.333f},  {8, 1, "0.33333334", 0.33333334f},
        {9, 838860, "0.33", 0.33f},  // outside the table: two decimals, whole steps
        {-1, 838860, "0.33", 0.33f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precision);
        auto slider = Bind(1.0f / 3.0f, -5.0f, 5.0f, c.precision, "");
        EXPECT_EQ(c.line, SendMessageA(m_trackbar, TBM_GETLINESIZE, 0, 0));
        EXPECT_EQ(10 * c.line, SendMessageA(m_trackbar, TBM_GETPAGESIZE, 0, 0));
        EXPECT_EQ(c.label, Label()) << "an empty unit adds no space";
        EXPECT_FLOAT_EQ(c.value, slider->GetValue());
    }
}

TEST_F(FloatSliderTest, SetValueClampsAndAnUnchangedValueSendsNothing)
{
    auto slider = Bind(0.0f, -5.0f, 5.0f, 2, "m");
    slider->SetValue(7.0f);
    EXPECT_FLOAT_EQ(5.0f, slider->GetValue());
    EXPECT_EQ(kMaxPos, Pos());
    EXPECT_EQ("5.00 m", Label());

    // Starts with the value already at 5, so anything the spies record comes from calls that
    // change nothing.
    MessageSpy trackbarSpy(m_trackbar);
    MessageSpy labelSpy(m_label);
    slider->SetValue(5.0f);
    slider->SetValue(9.0f);  // clamps to the same 5
    slider->SetValue(NAN);   // no value at all: ignored
    EXPECT_FLOAT_EQ(5.0f, slider->GetValue());
    EXPECT_TRUE(trackbarSpy.All().empty());
    EXPECT_TRUE(labelSpy.All().empty());

    slider->SetValue(-100.0f);
    EXPECT_FLOAT_EQ(-5.0f, slider->GetValue());
    EXPECT_EQ(1, Pos()) << "position 0 is left to the trackbar, which keeps its minimum";
    EXPECT_EQ("-5.00 m", Label());
    EXPECT_EQ(1u, trackbarSpy.Of(TBM_SETPOS).size());
}

TEST_F(FloatSliderTest, InvertedBindingPlacesTheMaximumFirstAndReadsBackTheSameSign)
{
    auto slider = Bind(0.0f, -5.0f, 5.0f, 2, "m");
    slider->SetInverted(true);
    EXPECT_EQ(4194303, Pos()) << "the flag alone moves nothing";
    EXPECT_EQ("0.00 m", Label());

    slider->SetValue(3.01f);
    EXPECT_EQ("3.01 m", Label());
    // Counted from the maximum: (5 - 3.01) / 10 = 0.199.
    EXPECT_NEAR(0.199, Fraction(), 0.001) << "about a fifth of the way from position 1";
    // Reads the unmoved thumb back. Reading must invert just as placing does; without that, the
    // same position would give -3.01.
    EXPECT_TRUE(slider->HandleScroll(m_trackbar));
    EXPECT_FLOAT_EQ(3.01f, slider->GetValue());
    EXPECT_EQ("3.01 m", Label());
}

TEST_F(FloatSliderTest, ScrollFromAnotherControlChangesNothing)
{
    auto slider = Bind(1.5f, -5.0f, 5.0f, 2, "m");
    // Puts the other trackbar at the end of its scale, where reading it by mistake would give -5
    // instead of 1.5.
    SendMessageA(m_other, TBM_SETPOS, TRUE, 1);
    MessageSpy labelSpy(m_label);
    EXPECT_FALSE(slider->HandleScroll(m_other));
    EXPECT_FALSE(slider->HandleScroll(NULL));
    EXPECT_FLOAT_EQ(1.5f, slider->GetValue());
    EXPECT_EQ("1.50 m", Label());
    EXPECT_TRUE(labelSpy.Of(WM_SETTEXT).empty());
}

TEST_F(FloatSliderTest, EndsOfTheScaleReadAsTheEndsOfTheRange)
{
    struct Case {
        bool inverted;
        LPARAM pos;
        float value;
        const char* label;
    } cases[] = {
        {false, 1, -180.0f, "-180.0 x"},
        {false, kMaxPos, 180.0f, "180.0 x"},
        {true, 1, 180.0f, "180.0 x"},
        {true, kMaxPos, -180.0f, "-180.0 x"},
        {false, 4194304, 0.0f, "0.0 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "inverted " << c.inverted << " pos " << c.pos);
        auto slider = Bind(0.0f, -180.0f, 180.0f, 1, "x");
        slider->SetInverted(c.inverted);
        // TBM_SETPOS moves the thumb without a scroll notification to the parent, so the test
        // calls HandleScroll itself.
        SendMessageA(m_trackbar, TBM_SETPOS, TRUE, c.pos);
        EXPECT_TRUE(slider->HandleScroll(m_trackbar));
        EXPECT_FLOAT_EQ(c.value, slider->GetValue());
        EXPECT_EQ(c.label, Label());
    }
}

TEST_F(FloatSliderTest, ScrollToTheSameValueStillClaimsTheMessageWithoutRelabelling)
{
    // At the minimum the thumb stands at 1, which reads back as exactly -5. The return value says
    // that the message was for this slider, not that the value changed.
    auto slider = Bind(-5.0f, -5.0f, 5.0f, 2, "m");
    EXPECT_EQ(1, Pos());
    MessageSpy labelSpy(m_label);
    EXPECT_TRUE(slider->HandleScroll(m_trackbar));
    EXPECT_TRUE(labelSpy.Of(WM_SETTEXT).empty());
}

TEST_F(FloatSliderTest, InitialValueIsNotClampedButTheThumbIs)
{
    // The constructor takes 7 as it is, unlike SetValue, which would limit it to 5. The thumb
    // cannot go past the end of its scale, so value and thumb disagree here.
    auto slider = Bind(7.0f, -5.0f, 5.0f, 2, "m");
    EXPECT_FLOAT_EQ(7.0f, slider->GetValue());
    EXPECT_EQ("7.00 m", Label());
    EXPECT_EQ(kMaxPos, Pos());
}

TEST_F(FloatSliderTest, EmptyRangeKeepsItsValueAndTheThumbAtTheStart)
{
    // With lo equal to hi there is no span to divide by. The thumb stays at 1, a line covers the
    // whole scale, and reading back gives the single possible value.
    auto slider = Bind(2.0f, 2.0f, 2.0f, 2, "m");
    EXPECT_EQ(1, Pos());
    EXPECT_EQ(kMaxPos, SendMessageA(m_trackbar, TBM_GETLINESIZE, 0, 0));
    EXPECT_EQ("2.00 m", Label());
    EXPECT_TRUE(slider->HandleScroll(m_trackbar));
    EXPECT_FLOAT_EQ(2.0f, slider->GetValue());
}

TEST_F(FloatSliderTest, GetValueRoundsToTheShownDecimalsWithoutChangingTheValue)
{
    // The stored 0.6666... is rounded anew for each precision: 0.67 with two decimals, 1 with
    // none, 0.6667 with four. Had rounding changed the stored value, the last would be 1.
    auto slider = Bind(2.0f / 3.0f, 0.0f, 10.0f, 2, "");
    EXPECT_FLOAT_EQ(0.67f, slider->GetValue());
    slider->SetPrecision(0);
    EXPECT_FLOAT_EQ(1.0f, slider->GetValue());
    slider->SetPrecision(4);
    EXPECT_FLOAT_EQ(0.6667f, slider->GetValue()) << "the stored value keeps its digits";
    slider->SetPrecision(2);
    slider->SetValue(1.0f / 3.0f);
    EXPECT_FLOAT_EQ(0.33f, slider->GetValue());
    slider->SetPrecision(0);
    EXPECT_FLOAT_EQ(0.0f, slider->GetValue());
}

TEST_F(FloatSliderTest, UnitTextsAppearAfterOneSpace)
{
    // The space belongs to the unit: an empty or null unit leaves the bare number, with no blank
    // at the end.
    struct Case {
        float value;
        int precision;
        const char* unit;
        std::string label;
    } cases[] = {
        {3.01f, 2, "m", "3.01 m"},
        {-12.0f, 2, "m", "-12.00 m"},
        {0.0f, 1, "\xB0", std::string("0.0 ") + kDegreeUtf8},  // the ANSI degree sign is shown
        {0.0f, 1, "\xC2\xB0", std::string("0.0 ") + kDegreeUtf8},  // UTF-8 passes unchanged
        {1.0f, 2, "", "1.00"},
        {1.0f, 2, nullptr, "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto slider = Bind(c.value, -500.0f, 500.0f, c.precision, c.unit);
        EXPECT_EQ(c.label, Label());
    }
}

TEST_F(FloatSliderTest, LongUnitIsCutTo63CharactersAndNullKeepsTheUnit)
{
    std::string longUnit(100, 'u');
    auto slider = Bind(0.0f, -5.0f, 5.0f, 2, longUnit.c_str());
    // The limit of 63 counts the unit alone; the number and the space come on top of it.
    EXPECT_EQ("0.00 " + std::string(63, 'u'), Label());
    slider->SetUnit("kg");
    // Null means no change, so "kg" stays; an empty string is the way to remove a unit.
    slider->SetUnit(nullptr);
    slider->UpdateLabel();
    EXPECT_EQ("0.00 kg", Label());
}

TEST_F(FloatSliderTest, WithoutTrackbarOrLabelTheValueStillWorks)
{
    // Set up before Bind, so that messages sent while binding would be recorded as well.
    MessageSpy trackbarSpy(m_trackbar);
    auto noTrackbar = Bind(1.0f, -5.0f, 5.0f, 2, "m", false, true);
    noTrackbar->SetValue(2.5f);
    EXPECT_FLOAT_EQ(2.5f, noTrackbar->GetValue());
    EXPECT_EQ("2.50 m", Label());
    // A slider without a trackbar claims no scroll message, not even one from the trackbar it
    // could have had.
    EXPECT_FALSE(noTrackbar->HandleScroll(m_trackbar));
    EXPECT_TRUE(trackbarSpy.All().empty());

    MessageSpy labelSpy(m_label);
    auto noLabel = Bind(1.0f, -5.0f, 5.0f, 2, "m", true, false);
    noLabel->SetValue(-2.25f);
    EXPECT_FLOAT_EQ(-2.25f, noLabel->GetValue());
    EXPECT_TRUE(labelSpy.All().empty());
    // Attaches the label afterwards. It still shows "2.50 m" from the first slider until
    // UpdateLabel writes the current value.
    noLabel->SetLabel(m_label);
    noLabel->UpdateLabel();
    EXPECT_EQ("-2.25 m", Label());
}
