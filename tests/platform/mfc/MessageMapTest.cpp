// Message maps: derived entries win, the base chain is searched next, and what no map
// takes reaches the default window procedure.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>
#include <vector>

namespace {

// Handlers append one text per call, so the order of the entries is the order of dispatch. The
// tests share it, and SetUp empties it before each one.
std::vector<std::string> g_calls;

// Supplies the base half of the chain: horizontal scrolling and command 100 are mapped only here,
// while vertical scrolling and command 102 are mapped again in CDerivedWnd.
class CBaseWnd : public CWnd {
public:
    static const AFX_MSGMAP* Map() { return &messageMap; }
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        // Records both numbers and whether a control object came along: a thumb track to position
        // 42 without a control gives "base hscroll 5 42 none".
        g_calls.push_back("base hscroll " + std::to_string(nSBCode) + " " + std::to_string(nPos) + " " +
                          (pScrollBar ? "bar" : "none"));
    }
    afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { g_calls.push_back("base vscroll"); }
    afx_msg void OnBaseCommand() { g_calls.push_back("base command"); }
    afx_msg void OnShared() { g_calls.push_back("base shared"); }

protected:
    DECLARE_MESSAGE_MAP()
};

// The second argument names the class whose map is searched when no entry here fits, so it must be
// the base class or part of the chain is skipped.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_COMMAND(100, OnBaseCommand)
    ON_COMMAND(102, OnShared)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
public:
    // These three accessors reach the maps by different routes, the base link, the static member
    // and the virtual call, so that a test can compare the addresses.
    static const AFX_MSGMAP* BaseMap() { return _GetBaseMessageMap(); }
    static const AFX_MSGMAP* OwnMap() { return &messageMap; }
    const AFX_MSGMAP* VirtualMap() const { return GetMessageMap(); }

protected:
    afx_msg void OnVScroll(UINT nSBCode, UINT, CScrollBar*)
    {
        g_calls.push_back("derived vscroll " + std::to_string(nSBCode));
        // Hands the current message to the default procedure. It does not call
        // CBaseWnd::OnVScroll, so "base vscroll" is never recorded for it.
        Default();
    }
    afx_msg void OnClicked() { g_calls.push_back("derived clicked"); }
    afx_msg void OnShared() { g_calls.push_back("derived shared"); }
    afx_msg void OnRange(UINT nID) { g_calls.push_back("derived range " + std::to_string(nID)); }
    afx_msg LRESULT OnCustom(WPARAM wParam, LPARAM lParam)
    {
        g_calls.push_back("derived custom");
        // The result travels back as the return value of SendMessage: parameters 3 and 4 give 7.
        return static_cast<LRESULT>(wParam + lParam);
    }
    afx_msg void OnDestroy()
    {
        g_calls.push_back("derived destroy");
        CBaseWnd::OnDestroy();
    }

    DECLARE_MESSAGE_MAP()
};

// An entry here ends the search, so 102 never gets to the base handler. The range includes both
// ends: 205 and 209 match, 210 does not. The entry for 101 takes the BN_CLICKED code alone.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_VSCROLL()
    ON_WM_DESTROY()
    ON_BN_CLICKED(101, OnClicked)
    ON_COMMAND(102, OnShared)
    ON_COMMAND_RANGE(200, 209, OnRange)
    ON_MESSAGE(WM_APP + 1, OnCustom)
END_MESSAGE_MAP()

class MessageMap : public testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        ASSERT_TRUE(m_wnd.CreateEx(0, NULL, "map", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, NULL, NULL));
    }
    // Also runs after a test that has destroyed the window itself; m_hWnd is null then and
    // DestroyWindow just returns FALSE.
    void TearDown() override { m_wnd.DestroyWindow(); }
    CDerivedWnd m_wnd;
};

TEST_F(MessageMap, EachClassHasItsMapAndItsBaseIsTheBaseClassMap)
{
    EXPECT_EQ(CDerivedWnd::BaseMap(), CBaseWnd::Map());
    EXPECT_EQ(m_wnd.VirtualMap(), CDerivedWnd::OwnMap());
    // This function pointer is the link that the search follows from one class to the next.
    EXPECT_EQ(CDerivedWnd::OwnMap()->pfnGetBaseMap(), CBaseWnd::Map());
    EXPECT_NE(CDerivedWnd::OwnMap()->lpEntries, CBaseWnd::Map()->lpEntries);
}

TEST_F(MessageMap, MessagesReachTheMostDerivedEntryThenTheBaseChain)
{
    ::SendMessageA(m_wnd.m_hWnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    ::SendMessageA(m_wnd.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 42), 0);
    ::SendMessageA(m_wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(100, 0), 0);
    ::SendMessageA(m_wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
    ::SendMessageA(m_wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(102, 0), 0);
    ::SendMessageA(m_wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(205, 0), 0);
    EXPECT_EQ(::SendMessageA(m_wnd.m_hWnd, WM_APP + 1, 3, 4), 7);
    // One text per message, in the order sent. In WM_COMMAND the low word is the id and the high
    // word the notification code; in WM_HSCROLL they are the scroll code and the position.
    const std::vector<std::string> expected = {
        "derived vscroll " + std::to_string(SB_LINEDOWN),
        "base hscroll " + std::to_string(SB_THUMBTRACK) + " 42 none",
        "base command",
        "derived clicked",
        "derived shared",
        "derived range 205",
        "derived custom",
    };
    EXPECT_EQ(g_calls, expected);
}

TEST_F(MessageMap, UnmappedMessagesAndCodesFallBackToTheDefaultProcedure)
{
    // WM_SETTEXT is in no map: the default procedure stores the text.
    ::SendMessageA(m_wnd.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("through the default"));
    char text[64] = {};
    m_wnd.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "through the default");
    // A notification other than BN_CLICKED from control 101, and an id outside every entry.
    EXPECT_EQ(::SendMessageA(m_wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(101, BN_DOUBLECLICKED), 0), 0);
    EXPECT_EQ(::SendMessageA(m_wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(210, 0), 0), 0);
    // Neither command found a handler: 101 failed on its notification code, and 210 lies one past
    // the end of the range.
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MessageMap, ScrollHandlersGetTheSendingControlAsAScrollBarObject)
{
    HWND bar = ::CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, m_wnd.m_hWnd, NULL,
                                 NULL, NULL);
    ASSERT_NE(bar, nullptr);
    // Starts the record after the control exists, so entry 0 can come only from the scroll message
    // below.
    g_calls.clear();
    ::SendMessageA(m_wnd.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
    ASSERT_EQ(g_calls.size(), 1u);
    // The handle in lParam became a CScrollBar pointer although the window is a trackbar; the
    // handler notes just that the pointer is not null.
    EXPECT_EQ(g_calls[0], "base hscroll " + std::to_string(SB_ENDSCROLL) + " 0 bar");
}

TEST_F(MessageMap, DestroyRunsTheDerivedHandlerAndTheObjectLetsGoOfTheWindow)
{
    HWND hwnd = m_wnd.m_hWnd;
    EXPECT_TRUE(m_wnd.DestroyWindow());
    // Comparing the whole list also shows that the handler ran once, and that the base OnDestroy
    // it calls added no entry.
    EXPECT_EQ(g_calls, std::vector<std::string>{"derived destroy"});
    EXPECT_EQ(m_wnd.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

}  // namespace
