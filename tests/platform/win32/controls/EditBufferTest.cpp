/*
 * Exercises the text, caret and selection logic of an edit field without a window. Typing goes
 * through ReplaceSelection, which replaces what lies between anchor and caret or inserts at the
 * caret when they coincide. Positions and the length limit count bytes, yet caret moves, deletions
 * and cuts keep a multi-byte character whole. Each test sets up its own buffers.
 */
#include <gtest/gtest.h>

#include <string>

#include "edit_buffer.h"

using win32::controls::EditBuffer;

namespace {

// Drops the result, so tests that care whether anything changed call ReplaceSelection themselves.
void Type(EditBuffer& b, const std::string& s)
{
    b.ReplaceSelection(s.data(), s.size());
}

}  // namespace

TEST(EditBuffer, TypingAndCaretKeysEditWhereTheCaretIs)
{
    EditBuffer b;
    Type(b, "1.5");
    EXPECT_EQ("1.5", b.Text());
    EXPECT_EQ(3u, b.Caret());

    b.Home(false);
    Type(b, "-");
    EXPECT_EQ("-1.5", b.Text());
    b.End(false);
    EXPECT_TRUE(b.Backspace());
    EXPECT_EQ("-1.", b.Text());
    // The caret stands at 3, after "-1."; two steps left put it at 1, so Delete removes the "1".
    b.Left(false);
    b.Left(false);
    EXPECT_TRUE(b.Delete());
    EXPECT_EQ("-.", b.Text());
    EXPECT_EQ(1u, b.Caret());
    b.Home(false);
    EXPECT_FALSE(b.Backspace()) << "nothing before the caret";
    b.End(false);
    EXPECT_FALSE(b.Delete()) << "nothing after the caret";
    EXPECT_EQ("-.", b.Text());
}

TEST(EditBuffer, ShiftSelectionIsReplacedByTypingAndDeletedByEitherKey)
{
    EditBuffer b;
    b.SetText("12345");
    EXPECT_EQ(0u, b.Caret());
    b.Right(false);
    // The flag extends the selection: the anchor stays at 1 while the caret goes to 2 and 3, so
    // "23" is what typing replaces.
    b.Right(true);
    b.Right(true);
    EXPECT_EQ(1u, b.SelStart());
    EXPECT_EQ(3u, b.SelEnd());
    Type(b, "x");
    EXPECT_EQ("1x45", b.Text());
    EXPECT_FALSE(b.HasSelection());

    b.End(false);
    b.Home(true);  // selection backwards: anchor at the end
    EXPECT_EQ(0u, b.Caret());
    EXPECT_EQ(4u, b.Anchor());
    EXPECT_TRUE(b.Backspace());
    EXPECT_EQ("", b.Text());

    b.SetText("abc");
    b.SetSel(0, -1);
    EXPECT_TRUE(b.Delete());
    EXPECT_EQ("", b.Text());

    b.SetText("abcd");
    b.SetSel(1, 3);
    b.Left(false);
    EXPECT_EQ(1u, b.Caret()) << "Left collapses a selection to its start";
    b.SetSel(1, 3);
    b.Right(false);
    EXPECT_EQ(3u, b.Caret()) << "Right collapses a selection to its end";
}

TEST(EditBuffer, SetSelFollowsTheMessageRules)
{
    struct Case { long start, end; size_t anchor, caret; } cases[] = {
        {0, -1, 0, 6},   // select all
        {2, 4, 2, 4},
        {4, 2, 4, 2},    // backwards: caret at the second value
        {3, 99, 3, 6},   // past the end means the end
        {99, 1, 6, 1},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh buffer for each case, so no earlier anchor or caret can affect the result.
        EditBuffer b;
        b.SetText("abcdef");
        b.SetSel(c.start, c.end);
        EXPECT_EQ(c.anchor, b.Anchor()) << c.start << "," << c.end;
        EXPECT_EQ(c.caret, b.Caret()) << c.start << "," << c.end;
    }
    EditBuffer b;
    b.SetText("abcdef");
    b.SetSel(1, 4);
    // The caret stays at 4, where the previous selection ended; the second value is ignored.
    b.SetSel(-1, 0);
    EXPECT_FALSE(b.HasSelection()) << "start -1 removes the selection";
    EXPECT_EQ(4u, b.Caret());
}

TEST(EditBuffer, LimitCutsInsertionsAndNeverSplitsACharacter)
{
    EditBuffer b;
    b.SetLimit(5);
    Type(b, "abcdefgh");
    EXPECT_EQ("abcde", b.Text());
    // The buffer already holds five bytes and nothing is selected, so there is no room, and false
    // reports that the text is unchanged.
    EXPECT_FALSE(b.ReplaceSelection("z", 1)) << "full: typing changes nothing";

    b.SetSel(0, 2);
    Type(b, "XYZ");  // two selected bytes free room for two
    EXPECT_EQ("XYcde", b.Text());

    EditBuffer u;
    // "12" and one two-byte sign use up all four bytes; the second sign is dropped whole.
    u.SetLimit(4);
    Type(u, "12\xC2\xB0\xC2\xB0");  // two degree signs do not fit after "12"
    EXPECT_EQ("12\xC2\xB0", u.Text());
    u.Left(false);
    EXPECT_EQ(2u, u.Caret()) << "the caret steps over the whole sequence";
    u.End(false);
    EXPECT_TRUE(u.Backspace());
    EXPECT_EQ("12", u.Text());

    u.SetText("\xC2\xB0\xC2\xB0");
    // Positions 1 and 3 are the second bytes of the signs, so they move back to 0 and 2.
    u.SetSel(1, 3);  // inside both sequences: snapped to their starts
    EXPECT_EQ(0u, u.Anchor());
    EXPECT_EQ(2u, u.Caret());

    // A lone Latin-1 degree sign (as the dialog library writes it) is a character of its own.
    EditBuffer latin;
    // 0xB0 is a UTF-8 continuation byte, but no lead byte precedes it, so Left must go from 2 to 1
    // and not swallow the "5".
    latin.SetText("5\xB0");
    latin.End(false);
    latin.Left(false);
    EXPECT_EQ(1u, latin.Caret());
    latin.End(false);
    EXPECT_TRUE(latin.Backspace());
    EXPECT_EQ("5", latin.Text());

    EditBuffer w;
    w.SetLimit(3);
    // Leaves six bytes under a limit of three, so the remaining room has to count as none rather
    // than as a negative number. Deleting still works.
    w.SetText("abcdef");
    EXPECT_EQ("abcdef", w.Text()) << "the limit bounds typing, not WM_SETTEXT";
    w.End(false);
    EXPECT_FALSE(w.ReplaceSelection("g", 1)) << "but nothing can be typed past it";
    EXPECT_TRUE(w.Backspace());
    EXPECT_EQ("abcde", w.Text());
    // A null pointer is accepted and clears the text.
    w.SetText(nullptr);
    EXPECT_EQ("", w.Text());
}
