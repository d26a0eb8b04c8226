/*
 * Drives the combo box item list through direct calls, with no window created here. The first test
 * reads the order back through a helper, for plain appending and for sorted adding. The second
 * follows a selection and a data value while items are inserted and deleted around them. The last
 * runs a table of searches with differing start positions. Positions count from zero, and -1
 * stands for failure or no selection.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combo_items.h"

using win32::controls::ComboItems;

namespace {

// At returns a pointer, null for a bad index; the loop stays below Count, so it is dereferenced
// unchecked.
std::vector<std::string> Texts(const ComboItems& items)
{
    std::vector<std::string> out;
    for (int i = 0; i < items.Count(); ++i)
        out.push_back(items.At(i)->text);
    return out;
}

}  // namespace

TEST(ComboItems, UnsortedKeepsOrderSortedIgnoresCase)
{
    ComboItems plain;
    EXPECT_EQ(0, plain.Add("REF", false));
    EXPECT_EQ(1, plain.Add("HAL", false));
    EXPECT_EQ((std::vector<std::string>{"REF", "HAL"}), Texts(plain));

    ComboItems sorted;
    // "Alpha" and "alpha" compare equal, so the expected order also pins that the later arrival
    // goes after the earlier one.
    for (const char* t : {"delta", "Alpha", "charlie", "bravo", "alpha"})
        sorted.Add(t, true);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "alpha", "bravo", "charlie", "delta"}), Texts(sorted));
}

TEST(ComboItems, SelectionAndDataFollowTheirItems)
{
    ComboItems c;
    for (const char* t : {"none", "2 samples", "4 samples"})
        c.Add(t, false);
    // With three items index 2 is the last valid one; index 3, one past the end, is refused.
    EXPECT_TRUE(c.SetData(2, 4));
    EXPECT_FALSE(c.SetData(3, 9));
    EXPECT_EQ(-1, c.CurSel());
    EXPECT_EQ(2, c.SetCurSel(2));

    EXPECT_EQ(0, c.Insert(0, "first"));
    EXPECT_EQ(3, c.CurSel()) << "insert before the selection moves it";
    EXPECT_EQ(4, c.At(3)->data);
    // Delete returns the number of items left: four before, three after.
    EXPECT_EQ(3, c.Delete(1));
    EXPECT_EQ(2, c.CurSel()) << "delete before the selection moves it";
    EXPECT_EQ(2, c.Delete(2));
    EXPECT_EQ(-1, c.CurSel()) << "deleting the selected item clears the selection";
    EXPECT_EQ(-1, c.Delete(7));
    EXPECT_EQ(-1, c.Insert(9, "x"));

    EXPECT_EQ(1, c.SetCurSel(1));
    EXPECT_EQ(-1, c.SetCurSel(5)) << "an index out of range clears the selection";
    EXPECT_EQ(-1, c.CurSel());
    EXPECT_EQ(nullptr, c.At(-1));

    c.SetCurSel(0);
    c.Reset();
    EXPECT_EQ(0, c.Count());
    EXPECT_EQ(-1, c.CurSel());
}

TEST(ComboItems, FindWrapsAfterTheStartAndIgnoresCase)
{
    ComboItems c;
    for (const char* t : {"640 x 480 x 16", "800 x 600 x 16", "800 x 600 x 32", "1024 x 768 x 32"})
        c.Add(t, false);
    // The search begins one past start and comes round to it: from 2 it tries 3, 0, then finds 1.
    // A start out of range, such as 99, searches from the top.
    struct Case { int start; const char* text; bool exact; int found; } cases[] = {
        {-1, "800", false, 1},
        {1, "800", false, 2},
        {2, "800", false, 1},  // wraps past the end
        {-1, "800 x 600 x 32", true, 2},
        {-1, "800 X 600", false, 1},
        {-1, "800 x 600", true, -1},
        {-1, "1280", false, -1},
        {99, "640", false, 0},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.found, c.Find(k.start, k.text, k.exact)) << k.start << " " << k.text;
    EXPECT_EQ(-1, c.Find(-1, nullptr, false));
}
