// Dialog data exchange: float fields in general notation with six significant digits,
// the parse rules towards the members, and the framework's messages for bad text.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cmath>
#include <string>

#include "ExchangeDialog.h"
#include "TestResources.h"

namespace mfc_test {
namespace {

// Moves values between dialog controls and variables through DDX_Text and checks both the variable
// and what the message box printed to stderr. A test installs its exchange in m_dlg.m_exchange,
// then UpdateData(FALSE) writes the variables to the controls and UpdateData(TRUE) reads them
// back. SaveField wraps the reading direction for the tables of good and bad texts.
class DataExchange : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(kNumbersTemplateId)); }
    // Exchanges with field A; returns what the message box said (empty if nothing).
    template <class T>
    std::string SaveField(const char* text, T& member)
    {
        // The lambda refers to the caller's variable, so it is replaced for each text before
        // UpdateData runs it.
        m_dlg.m_exchange = [&member](CDataExchange* pDX) { DDX_Text(pDX, kFieldA, member); };
        m_dlg.SetDlgItemText(kFieldA, text);
        testing::internal::CaptureStderr();
        // Kept in a member because the return value is already taken by the printed message.
        m_ok = m_dlg.UpdateData(TRUE);
        return testing::internal::GetCapturedStderr();
    }
    CExchangeDlg m_dlg;
    BOOL m_ok = FALSE;
};

TEST_F(DataExchange, FloatsShowInGeneralNotationAndReadBackWithinSixDigits)
{
    struct Case {
        float value;
        const char* shown;
    };
    const Case cases[] = {
        {1.0f, "1"},       {0.0f, "0"},          {-12.0f, "-12"},         {3.01f, "3.01"},
        {0.5f, "0.5"},     {1e-7f, "1e-07"},     {123456789.0f, "1.23457e+08"},
        {-0.001f, "-0.001"}, {1.0f / 3.0f, "0.333333"},
    };
    for (const Case& c : cases) {
        float member = c.value;
        m_dlg.m_exchange = [&member](CDataExchange* pDX) { DDX_Text(pDX, kFieldA, member); };
        ASSERT_TRUE(m_dlg.UpdateData(FALSE));
        EXPECT_EQ(ItemText(&m_dlg, kFieldA), c.shown) << c.value;
        // Overwritten so that a read that stores nothing does not pass with the old value.
        member = 999.0f;
        ASSERT_TRUE(m_dlg.UpdateData(TRUE)) << c.shown;
        // Six digits are off by at most half a unit in the last, a relative 5e-6. 123456789 is
        // shown as 1.23457e+08 and reads back about 211 too high, a relative 1.7e-6. For 0 the
        // tolerance is 0, so it must come back exactly.
        EXPECT_NEAR(member, c.value, std::fabs(c.value) * 5e-6f) << c.shown;
    }
}

TEST_F(DataExchange, FloatTextMustBeOneFiniteNumber)
{
    struct Case {
        const char* text;
        bool accepted;
        float value;
    };
    // Spaces around a number are accepted, but anything left over after it is not. 1e39 is a valid
    // number beyond the range of a float, and nan and inf are refused although C's own parser
    // takes them.
    const Case cases[] = {
        {"2.5", true, 2.5f},      {"  -3  ", true, -3.0f}, {"1e3", true, 1000.0f}, {".5", true, 0.5f},
        {"0", true, 0.0f},        {"", false, 0},          {"   ", false, 0},       {"abc", false, 0},
        {"1.5x", false, 0},       {"1 2", false, 0},       {"1e39", false, 0},     {"nan", false, 0},
        {"inf", false, 0},        {"-", false, 0},
    };
    for (const Case& c : cases) {
        float member = 42.0f;
        const std::string printed = SaveField(c.text, member);
        EXPECT_EQ(m_ok != FALSE, c.accepted) << '"' << c.text << '"';
        if (c.accepted) {
            EXPECT_FLOAT_EQ(member, c.value) << c.text;
            // Searches for the common start of the messages, so any of the wordings would be
            // noticed.
            EXPECT_EQ(printed.find("Please enter"), std::string::npos) << printed;
        } else {
            EXPECT_FLOAT_EQ(member, 42.0f) << "a rejected text leaves the member: " << c.text;
            EXPECT_NE(printed.find("Please enter a number."), std::string::npos) << printed;
        }
    }
}

TEST_F(DataExchange, IntegerFieldsHaveTheirOwnMessages)
{
    struct Case {
        const char* text;
        bool isUnsigned;
        bool accepted;
        const char* message;
    };
    // The wording follows the type of the member: an unsigned field asks for a positive integer
    // even when the text is empty. 99999999999 is well formed but does not fit in 32 bits.
    const Case cases[] = {
        {"12", false, true, nullptr},
        {"-3", false, true, nullptr},
        {"1.5", false, false, "Please enter an integer."},
        {"99999999999", false, false, "Please enter an integer."},
        {"7", true, true, nullptr},
        {"-1", true, false, "Please enter a positive integer."},
        {"  12  ", false, true, nullptr},
        {"\t7", true, true, nullptr},
        {"1 2", false, false, "Please enter an integer."},
        {"12x", false, false, "Please enter an integer."},
        {"", true, false, "Please enter a positive integer."},
    };
    for (const Case& c : cases) {
        int signedMember = 5;
        UINT unsignedMember = 5;
        const std::string printed = c.isUnsigned ? SaveField(c.text, unsignedMember) : SaveField(c.text, signedMember);
        EXPECT_EQ(m_ok != FALSE, c.accepted) << c.text;
        if (c.accepted) {
            // stoll skips leading blanks and stops at trailing ones, so it reads the padded texts
            // as the field should. Widening to long long keeps the signed and unsigned cases
            // comparable.
            EXPECT_EQ(c.isUnsigned ? static_cast<long long>(unsignedMember) : signedMember, std::stoll(c.text));
        } else {
            EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
            // 5 is the starting value, so a rejected text has stored nothing.
            EXPECT_EQ(c.isUnsigned ? static_cast<int>(unsignedMember) : signedMember, 5) << c.text;
        }
    }
}

TEST_F(DataExchange, TextAndCheckFieldsRoundTrip)
{
    CString text("hello");
    // One lambda serves both directions; the flag given to UpdateData decides which way the text
    // goes.
    m_dlg.m_exchange = [&text](CDataExchange* pDX) { DDX_Text(pDX, kFieldB, text); };
    ASSERT_TRUE(m_dlg.UpdateData(FALSE));
    EXPECT_EQ(ItemText(&m_dlg, kFieldB), "hello");
    m_dlg.SetDlgItemText(kFieldB, "changed");
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_STREQ(text, "changed");
}

TEST_F(DataExchange, AMissingControlIsReportedAndSkipped)
{
    float member = 1.0f;
    float after = 0.0f;
    m_dlg.m_exchange = [&](CDataExchange* pDX) {
        // The template has no control 9999. The second exchange shows that the first does not end
        // the pass: member keeps 1, after becomes 6 and UpdateData still succeeds.
        DDX_Text(pDX, 9999, member);
        DDX_Text(pDX, kFieldC, after);
    };
    m_dlg.SetDlgItemText(kFieldC, "6");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("9999"), std::string::npos) << printed;
    EXPECT_FLOAT_EQ(member, 1.0f);
    EXPECT_FLOAT_EQ(after, 6.0f);
}

}  // namespace
}  // namespace mfc_test
