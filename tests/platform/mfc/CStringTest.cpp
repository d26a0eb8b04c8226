// CString: value semantics, texts taken from its own buffer, and the bounds of its slices.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>

namespace {

// Checks the string class against plain C texts: copying and appending, slicing and searching with
// out-of-range arguments, and formatting, trimming and direct writes into the buffer.
TEST(CString, CopiesAreIndependentAndAppendsMayQuoteThemselves)
{
    CString a("abc");
    CString b = a;
    b += "def";
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "abcdef");
    b += b;  // its own buffer moves while it grows
    EXPECT_STREQ(b, "abcdefabcdef");
    b = static_cast<LPCSTR>(b) + 3;  // a tail of its own text
    EXPECT_STREQ(b, "defabcdef");
    EXPECT_EQ(b.GetLength(), 9);
    b = NULL;
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_STREQ(b, "");
}

TEST(CString, SlicesClampToTheText)
{
    const CString text("framework");
    struct Case {
        CString got;
        const char* expected;
    };
    // Counts beyond the end stop at the end and negative counts give an empty text. A negative
    // start counts as 0 without shortening the slice: Mid(-3, 5) still takes five characters.
    const Case cases[] = {
        {text.Left(5), "frame"},  {text.Left(99), "framework"}, {text.Left(-1), ""},
        {text.Right(4), "work"},  {text.Right(99), "framework"}, {text.Mid(5), "work"},
        {text.Mid(5, 2), "wo"},   {text.Mid(50, 2), ""},         {text.Mid(-3, 5), "frame"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.expected);
    EXPECT_EQ(text.Find('w'), 5);
    EXPECT_EQ(text.Find("work"), 5);
    EXPECT_EQ(text.Find('z'), -1);
    EXPECT_EQ(text.Find('f', 99), -1);
}

TEST(CString, FormatTrimAndBuffers)
{
    CString s;
    s.Format("%d items at %.2f", 3, 1.5);
    EXPECT_STREQ(s, "3 items at 1.50");
    // Long enough to show that Format sizes its buffer by the result: 5000 characters and the
    // exclamation mark.
    std::string longText(5000, 'x');
    s.Format("%s!", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5001);

    CString padded("  \tpadded \n");
    padded.TrimLeft();
    padded.TrimRight();
    EXPECT_STREQ(padded, "padded");

    CString buffer;
    char* p = buffer.GetBuffer(16);
    // GetBuffer(16) has room for 16 characters and the terminator, hence 17. The text fills all
    // 16, and ReleaseBuffer takes the new length from the terminator.
    std::snprintf(p, 17, "%s", "written directly");
    buffer.ReleaseBuffer();
    EXPECT_STREQ(buffer, "written directly");
    EXPECT_EQ(buffer.GetLength(), 16);
    EXPECT_TRUE(CString("Abc") == "Abc");
    EXPECT_EQ(CString("Abc").CompareNoCase("aBC"), 0);
}

}  // namespace
