/*
 * Checks CTextString and FormatText by looking at the string's fields as well as its text. Length
 * and capacity both count characters without the terminator. Several tests keep m_pszData from
 * before a call and compare it afterwards, which shows whether the text stayed in its buffer or
 * moved to a new one. The expected capacities are exact, so a change to the growth rule has to be
 * matched here.
 */
#include "TextString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An empty string owns no buffer, yet GetText still gives a readable "". Code that looks at
// m_pszData directly has to expect null.
TEST(TextString, EmptyStringsGiveAnEmptyTextNeverNull)
{
    CTextString empty;
    CTextString fromNull(static_cast<const char*>(nullptr));
    CTextString copyOfEmpty(empty);
    for (const CTextString* s : {&empty, &fromNull, &copyOfEmpty}) {
        ASSERT_NE(s->GetText(), nullptr);
        EXPECT_STREQ(s->GetText(), "");
        EXPECT_EQ(s->m_pszData, nullptr);
        EXPECT_EQ(s->m_nCapacity, 0u);
        EXPECT_EQ(s->m_nLength, 0u);
        EXPECT_EQ(s->m_nGrowBy, 64u);
    }
}

// The literal is ten characters once its escapes are resolved, and the copy gets no spare room:
// capacity equals length. Changing the original afterwards shows that the two share no buffer.
TEST(TextString, CopiesAreDeepAndSizedToTheirText)
{
    CTextString original("C:\\viewer\\");
    CTextString copy(original);
    EXPECT_NE(copy.m_pszData, original.m_pszData);
    EXPECT_STREQ(copy.GetText(), "C:\\viewer\\");
    EXPECT_EQ(copy.m_nLength, 10u);
    EXPECT_EQ(copy.m_nCapacity, 10u);

    original.Assign("changed");
    EXPECT_STREQ(copy.GetText(), "C:\\viewer\\");
}

// A length of -1 takes the whole source, and a null source gives null. The caller owns the result
// and releases it with free.
TEST(TextString, DuplicateCopiesAtMostTheGivenLengthAndPadsShortSources)
{
    EXPECT_EQ(CTextString::Duplicate(nullptr, -1), nullptr);

    char* whole = CTextString::Duplicate("terrain", -1);
    EXPECT_STREQ(whole, "terrain");
    free(whole);

    char* cut = CTextString::Duplicate("terrain", 3);
    EXPECT_STREQ(cut, "ter");
    free(cut);

    // Longer than the source: the rest is zeros, byte n is the terminator.
    char* padded = CTextString::Duplicate("ab", 5);
    // The loop includes byte 5, so a length of 5 means six bytes, the last one being the
    // terminator.
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(padded[i], '\0') << "byte " << i;
    free(padded);
}

TEST(TextString, AssignReusesTheBufferWhenTheTextFits)
{
    // One string runs through all the cases, so the one that replaces the 20-character buffer has
    // to stay last.
    CTextString s("a text of twenty chr");
    const char* buffer = s.m_pszData;

    struct Case {
        const char* text;
        bool reused;
    };
    // Capacity is 20 throughout the reusing cases; the last one is longer.
    const Case cases[] = {{"shorter", true}, {"exactly twenty chars", true}, {"", true},
                          {"twenty-one characters", false}};
    for (const Case& c : cases) {
        s.Assign(c.text);
        EXPECT_STREQ(s.GetText(), c.text);
        EXPECT_EQ(s.m_nLength, strlen(c.text));
        if (c.reused) {
            EXPECT_EQ(s.m_pszData, buffer) << c.text;
            EXPECT_EQ(s.m_nCapacity, 20u);
        } else {
            EXPECT_NE(s.m_pszData, buffer) << c.text;
            EXPECT_EQ(s.m_nCapacity, strlen(c.text));
        }
    }
}

// The capacity follows the nine characters taken, not the thirteen of the source.
TEST(TextString, AssignWithALengthTakesThatManyCharacters)
{
    CTextString s;
    s.Assign("Heightmap.tga", 9);
    EXPECT_STREQ(s.GetText(), "Heightmap");
    EXPECT_EQ(s.m_nLength, 9u);
    EXPECT_EQ(s.m_nCapacity, 9u);
}

TEST(TextString, AssignOfNullEmptiesWithoutFreeingTheBuffer)
{
    CTextString s("some text");
    const char* buffer = s.m_pszData;
    s.Assign(nullptr);
    EXPECT_EQ(s.m_pszData, buffer);
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(s.m_nLength, 0u);
    EXPECT_EQ(s.m_nCapacity, 9u);
}

TEST(TextString, AssignOfAPartOfItself)
{
    // "Data\Terrain\" is 13 characters, so the source pointer lies inside the very buffer being
    // written. An Assign that cleared or freed the buffer before copying would lose the text.
    CTextString s("Data\\Terrain\\Heightmap.tga");
    s.Assign(s.GetText() + 13);
    EXPECT_STREQ(s.GetText(), "Heightmap.tga");

    CTextString t("abc");
    t = t;
    EXPECT_STREQ(t.GetText(), "abc");
}

// The growth step starts at 64 and doubles until six steps cover the requested length; the new
// capacity is that length plus the step. For 385, 6 * 64 = 384 is too small, so the step becomes
// 128 and the capacity 385 + 128 = 513. The text and its length stay as they were.
TEST(TextString, ReserveDoublesTheGrowthStepOnlyWhenSixStepsAreTooFew)
{
    struct Case {
        UINT newLength;
        UINT growBy;
        UINT capacity;
    };
    const Case cases[] = {
        {1000, 256, 1256},  // 384 and 768 too small, 1536 suffices
        {300, 64, 364},     // 384 already enough
        {384, 64, 448},     // equal is enough
        {385, 128, 513},
    };
    for (const Case& c : cases) {
        CTextString s("keep");
        ASSERT_TRUE(s.Reserve(c.newLength));
        EXPECT_EQ(s.m_nGrowBy, c.growBy) << c.newLength;
        EXPECT_EQ(s.m_nCapacity, c.capacity) << c.newLength;
        EXPECT_STREQ(s.GetText(), "keep");
        EXPECT_EQ(s.m_nLength, 4u);
    }
}

// Without a previous text to copy, the new buffer still has to begin with a terminator. The
// capacity is 10 + 64 = 74.
TEST(TextString, ReserveOnAnEmptyStringMakesATerminatedBuffer)
{
    CTextString s;
    ASSERT_TRUE(s.Reserve(10));
    ASSERT_NE(s.m_pszData, nullptr);
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_EQ(s.m_nCapacity, 74u);
}

// 0xFFFFFFF0 is only 16 short of 2^32, so adding even the smallest step of 64 would wrap to a tiny
// capacity. Reserve has to refuse and leave buffer, text and capacity alone.
TEST(TextString, ReserveBeyondThirtyTwoBitsFailsAndKeepsTheText)
{
    CTextString s("kept");
    const char* buffer = s.m_pszData;
    EXPECT_FALSE(s.Reserve(0xFFFFFFF0u));
    EXPECT_EQ(s.m_pszData, buffer);
    EXPECT_STREQ(s.GetText(), "kept");
    EXPECT_EQ(s.m_nCapacity, 4u);
}

// The constructor leaves no spare room, so the first append moves the text. The length is 12 + 26
// = 38, and the reserve adds one step of 64 on top.
TEST(TextString, AppendToAFreshCopyAlwaysReserves)
{
    CTextString directory("/opt/viewer/");
    const char* buffer = directory.m_pszData;
    directory.Append("Data\\Terrain\\Heightmap.tga");
    EXPECT_NE(directory.m_pszData, buffer);
    EXPECT_STREQ(directory.GetText(), "/opt/viewer/Data\\Terrain\\Heightmap.tga");
    EXPECT_EQ(directory.m_nLength, 38u);
    EXPECT_EQ(directory.m_nCapacity, 38u + 64u);
}

TEST(TextString, AppendNeedsOneCharacterToSpareBeyondTheTerminator)
{
    struct Case {
        const char* appended;
        bool reserves;
    };
    // Capacity 10, length 5: 5 + n + 1 must stay below 10 to append in place.
    const Case cases[] = {{"abc", false}, {"abcd", true}, {"", false}};
    for (const Case& c : cases) {
        CTextString s("0123456789");
        s.Assign("01234");
        const char* buffer = s.m_pszData;
        s.Append(c.appended);
        EXPECT_EQ(s.m_pszData != buffer, c.reserves) << c.appended;
        EXPECT_EQ(s.GetText(), std::string("01234") + c.appended);
        EXPECT_EQ(s.m_nLength, 5u + strlen(c.appended));
    }
}

// The appended pointer leads into the string's own buffer, so when that buffer is replaced the old
// one must stay readable until the source has been copied.
TEST(TextString, AppendOfItsOwnTextSurvivesTheBufferGrowing)
{
    struct Case {
        const char* assigned;  // assigned into a buffer of capacity 20 (from the constructor)
        int from;              // the appended text starts this far into the string's own text
        bool reserves;
    };
    // The whole text and a tail of a full buffer need a new buffer; a short text in a roomy
    // buffer is appended in place.
    const Case cases[] = {
        {"0123456789abcdefghij", 0, true},
        {"0123456789abcdefghij", 4, true},
        {"0123", 0, false},
    };
    for (const Case& c : cases) {
        CTextString s("....................");
        s.Assign(c.assigned);
        const char* buffer = s.m_pszData;
        // Built from the literal and not from s, so the expectation does not depend on the string
        // under test.
        const std::string expected = std::string(c.assigned) + (c.assigned + c.from);
        s.Append(s.GetText() + c.from);
        EXPECT_EQ(s.m_pszData != buffer, c.reserves) << c.assigned << " from " << c.from;
        EXPECT_EQ(s.GetText(), expected) << c.assigned << " from " << c.from;
        EXPECT_EQ(s.m_nLength, expected.size());
    }
}

// One character plus the step of 64 makes 65, the same rule as for a string that already has text.
TEST(TextString, AppendToAnEmptyString)
{
    CTextString s;
    s.Append("x");
    EXPECT_STREQ(s.GetText(), "x");
    EXPECT_EQ(s.m_nCapacity, 65u);
}

// The returned pointer is the string's own text, not a separate copy, so it is only good until the
// string next changes.
TEST(TextString, FormatTextFormatsIntoTheString)
{
    CTextString s("old");
    const char* text = FormatText(s, "Physics System: %d Bodies %d Geometries", 12, 17);
    EXPECT_EQ(text, s.GetText());
    EXPECT_STREQ(text, "Physics System: 12 Bodies 17 Geometries");
}

TEST(TextString, FormatTextCutsLongOutputAt2047Characters)
{
    std::string longText(5000, 'x');
    // Index 2046 is the last of the 2047 characters kept; the marker there shows that the cut
    // falls right behind it.
    longText[2046] = 'L';
    CTextString s;
    FormatText(s, "%s", longText.c_str());
    EXPECT_EQ(s.m_nLength, 2047u);
    EXPECT_EQ(strlen(s.GetText()), 2047u);
    EXPECT_EQ(s.GetText()[2046], 'L');

    // The shared buffer is whole again for the next, short text.
    FormatText(s, "%d", 7);
    EXPECT_STREQ(s.GetText(), "7");
}

}  // namespace
