/*
 * Checks how CKeyboardState turns the thread's key table into down and up reports for one focused
 * listener. A test writes the table with SetKeyboardState, then calls Poll, which compares it with
 * the flags of the previous poll and reports the differences. The Listener objects of a test
 * append to one shared vector, so the order of reports across listeners can be compared as well.
 * Tab moves the focus on through the registered listeners, and m_bHasFocus tells a listener that
 * it holds it.
 */
#include "KeyboardState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Report {
    std::string listener;
    int key;
    bool down;
    bool operator==(const Report& o) const { return listener == o.listener && key == o.key && down == o.down; }
};

// Lets a failed comparison print a report as "viewer:38 down" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << r.listener << ":" << r.key << (r.down ? " down" : " up");
}

class Listener : public CKeyListener {
public:
    Listener(std::vector<Report>& reports, std::string name) : m_reports(reports), m_name(std::move(name)) {}
    void OnKey(int nKey, bool bDown) override
    {
        m_reports.push_back({m_name, nKey, bDown});
        // The flag is copied during the call, since a later poll may change it before the test
        // looks.
        m_focusAtReport.push_back(m_bHasFocus);
    }
    std::vector<BYTE> m_focusAtReport;

private:
    // A reference to the test's log, which must outlive the listener.
    std::vector<Report>& m_reports;
    std::string m_name;
};

// Drives the thread's key state the way the window layer's input does.
class KeyboardStateTest : public ::testing::Test {
protected:
    // The key table belongs to the thread and not to the fixture, so a key left down would leak
    // into the next test. It is cleared on both sides.
    void SetUp() override { ReleaseAll(); }
    void TearDown() override { ReleaseAll(); }

    void ReleaseAll()
    {
        // This also gives m_keys its first defined content; Press and Lift change one entry and
        // send the whole table.
        memset(m_keys, 0, sizeof(m_keys));
        SetKeyboardState(m_keys);
    }
    void Press(int key)
    {
        // The high bit marks a key as down. Other keys keep their state, so several can be held at
        // once.
        m_keys[key] = 0x80;
        SetKeyboardState(m_keys);
    }
    void Lift(int key)
    {
        m_keys[key] = 0;
        SetKeyboardState(m_keys);
    }

    BYTE m_keys[256];
    std::vector<Report> m_reports;
    CKeyboardState m_keyboard;
};

// Five polls of a held key give one down report, and two polls after the release give one up
// report: reports follow changes, while IsKeyDown gives the state at the last poll.
TEST_F(KeyboardStateTest, AHeldKeyIsReportedOnceDownAndOnceUp)
{
    Listener viewer(m_reports, "viewer");
    m_keyboard.AddListener(&viewer);
    Press(VK_UP);
    for (int frame = 0; frame < 5; ++frame) {
        m_keyboard.Poll();
        EXPECT_EQ(m_keyboard.IsKeyDown(VK_UP), 1);
    }
    Lift(VK_UP);
    m_keyboard.Poll();
    m_keyboard.Poll();
    EXPECT_EQ(m_keyboard.IsKeyDown(VK_UP), 0);
    EXPECT_EQ(m_reports, (std::vector<Report>{{"viewer", VK_UP, true}, {"viewer", VK_UP, false}}));
}

// Poll samples the table and sees no history. The key is up at both samples, so nothing has
// changed between them.
TEST_F(KeyboardStateTest, APressBetweenTwoPollsIsNeverSeen)
{
    Listener viewer(m_reports, "viewer");
    m_keyboard.AddListener(&viewer);
    m_keyboard.Poll();
    Press('B');
    Lift('B');
    m_keyboard.Poll();
    EXPECT_EQ(m_keyboard.IsKeyDown('B'), 0);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(KeyboardStateTest, OnlyBitSevenMeansDown)
{
    // GetKeyboardState uses the low bit for the toggle state of keys such as Caps Lock, so a plain
    // non-zero test would take 0x01 for a press.
    m_keys['N'] = 0x01;  // toggled, not down
    m_keys['M'] = 0x81;
    SetKeyboardState(m_keys);
    m_keyboard.Poll();
    EXPECT_EQ(m_keyboard.IsKeyDown('N'), 0);
    EXPECT_EQ(m_keyboard.IsKeyDown('M'), 1);
}

TEST_F(KeyboardStateTest, WithoutListenersTheFlagsStillChange)
{
    Press(VK_SPACE);
    m_keyboard.Poll();
    EXPECT_EQ(m_keyboard.IsKeyDown(VK_SPACE), 1);
    Press(VK_TAB);
    m_keyboard.Poll();  // a Tab with nobody to focus
    EXPECT_EQ(m_keyboard.m_pFocusListener, nullptr);
    // Codes outside 0 to 255 answer 0 instead of indexing past the table; -1 and 256 are the
    // nearest ones on either side.
    EXPECT_EQ(m_keyboard.IsKeyDown(-1), 0);
    EXPECT_EQ(m_keyboard.IsKeyDown(256), 0);
}

TEST_F(KeyboardStateTest, KeysAreReportedInIncreasingCodeOrder)
{
    Listener viewer(m_reports, "viewer");
    m_keyboard.AddListener(&viewer);
    for (int key : {int('Z'), VK_LEFT, int('A'), VK_SPACE, VK_F2})
        Press(key);
    // One poll sees all five presses, so the order of the reports comes from the scan over the
    // codes and not from the order of pressing: 0x20, 0x25, 0x41, 0x5A, 0x71.
    m_keyboard.Poll();
    ReleaseAll();
    m_keyboard.Poll();
    const int order[] = {VK_SPACE, VK_LEFT, 'A', 'Z', VK_F2};
    // Five down reports, then five up reports from the second poll in the same code order.
    ASSERT_EQ(m_reports.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m_reports[i], (Report{"viewer", order[i], true}));
        EXPECT_EQ(m_reports[5 + i], (Report{"viewer", order[i], false}));
    }
}

// The first listener added receives the keys by default, but its flag stays 0 until a Tab gives it
// the focus explicitly.
TEST_F(KeyboardStateTest, TheFirstListenerHearsKeysBeforeAnyTabWithoutTheFocusFlag)
{
    Listener first(m_reports, "first"), second(m_reports, "second");
    m_keyboard.AddListener(&first);
    m_keyboard.AddListener(&second);
    Press('P');
    m_keyboard.Poll();
    EXPECT_EQ(m_reports, (std::vector<Report>{{"first", 'P', true}}));
    EXPECT_EQ(first.m_focusAtReport, (std::vector<BYTE>{0}));
}

// With a single entry the next listener is the same one again. The round trip still sets its flag,
// and the release of Tab leaves the focus where it is.
TEST_F(KeyboardStateTest, TabWithOneListenerKeepsTheFocusAndSetsItsFlag)
{
    Listener only(m_reports, "only");
    m_keyboard.AddListener(&only);
    Press(VK_TAB);
    m_keyboard.Poll();
    EXPECT_EQ(only.m_bHasFocus, 1);
    EXPECT_EQ(m_reports, (std::vector<Report>{{"only", VK_TAB, true}}));
    Lift(VK_TAB);
    m_keyboard.Poll();
    EXPECT_EQ(m_reports.back(), (Report{"only", VK_TAB, false}));
    EXPECT_EQ(only.m_bHasFocus, 1);
}

TEST_F(KeyboardStateTest, TabCyclesTheFocusBetweenTwoListeners)
{
    Listener a(m_reports, "A"), b(m_reports, "B");
    m_keyboard.AddListener(&a);
    m_keyboard.AddListener(&b);
    struct Step {
        std::string focused;
        BYTE aFocus, bFocus;
    };
    // The first listener starts with the keys, so the first Tab goes to B, the second wraps to A
    // and the third returns to B.
    const Step steps[] = {{"B", 0, 1}, {"A", 1, 0}, {"B", 0, 1}};
    for (const Step& step : steps) {
        m_reports.clear();
        Press(VK_TAB);
        m_keyboard.Poll();
        Press('X');
        // Tab goes up and X goes down between the same two polls. Tab has the lower code, so its
        // report comes first.
        Lift(VK_TAB);
        m_keyboard.Poll();
        Lift('X');
        m_keyboard.Poll();
        // The Tab press itself, its release and the next key all go to the new focus.
        EXPECT_EQ(m_reports, (std::vector<Report>{{step.focused, VK_TAB, true},
                                                   {step.focused, VK_TAB, false},
                                                   {step.focused, 'X', true},
                                                   {step.focused, 'X', false}}));
        EXPECT_EQ(a.m_bHasFocus, step.aFocus);
        EXPECT_EQ(b.m_bHasFocus, step.bFocus);
    }
}

TEST_F(KeyboardStateTest, ClearListenersKeepsTheFocusedListener)
{
    Listener a(m_reports, "A"), b(m_reports, "B");
    m_keyboard.AddListener(&a);
    m_keyboard.AddListener(&b);
    Press(VK_TAB);
    m_keyboard.Poll();
    Lift(VK_TAB);
    m_keyboard.Poll();
    m_keyboard.ClearListeners();
    EXPECT_TRUE(m_keyboard.m_Listeners.empty());
    // Clearing the list leaves the focus pointer alone, so the listener behind it must stay alive
    // until the focus moves; here b lives to the end of the test.
    EXPECT_EQ(m_keyboard.m_pFocusListener, &b);
    EXPECT_EQ(m_keyboard.m_nFocusIndex, 1);

    // A new, shorter list: the stale index wraps instead of reading past it.
    Listener c(m_reports, "C");
    // The index is still 1 while the list now holds one entry, so the next Tab has to wrap to
    // index 0, which is C.
    m_keyboard.AddListener(&c);
    m_reports.clear();
    Press(VK_TAB);
    m_keyboard.Poll();
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C", VK_TAB, true}}));
    EXPECT_EQ(c.m_bHasFocus, 1);
}

}  // namespace

namespace {

// A null is dropped before it can enter the list or become the default focus, where the next key
// report would call through it.
TEST(KeyboardState, ANullListenerIsNotRegistered)
{
    CKeyboardState keyboard;
    keyboard.AddListener(nullptr);
    EXPECT_TRUE(keyboard.m_Listeners.empty());
    EXPECT_EQ(keyboard.m_pFocusListener, nullptr);
}

}  // namespace
