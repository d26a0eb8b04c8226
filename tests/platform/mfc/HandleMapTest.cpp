// Handle maps: FromHandle gives the permanent object of a framework window and a
// temporary object for any other window; attaching and destroying keep the maps right.
#include <gtest/gtest.h>

#include <afxwin.h>

namespace {

// Counts PostNcDestroy, the last virtual call an object gets for its window, so a test can tell
// that the window's end reached the C++ object, and how often.
class CCountingWnd : public CWnd {
public:
    int m_nPostNcDestroy = 0;
    void PostNcDestroy() override { ++m_nPostNcDestroy; }
};

// Creates the window through the Win32 call alone, so no CWnd is attached to it and the permanent
// map has no entry for it. The caller has to destroy it.
HWND PlainWindow()
{
    return ::CreateWindowExA(0, "STATIC", "plain", WS_POPUP, 0, 0, 50, 20, NULL, NULL, NULL, NULL);
}

TEST(HandleMap, FromHandleGivesThePermanentObjectOfAFrameworkWindow)
{
    CCountingWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, "framework", WS_POPUP, 0, 0, 50, 20, NULL, NULL));
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.GetSafeHwnd(), wnd.m_hWnd);

    // DestroyWindow resets m_hWnd to null, so the handle is copied first for the lookups that
    // follow.
    HWND hwnd = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.m_nPostNcDestroy, 1);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr) << "a destroyed window has no object at all";
}

TEST(HandleMap, OtherWindowsGetOneTemporaryObjectEach)
{
    HWND a = PlainWindow();
    HWND b = PlainWindow();
    ASSERT_TRUE(a && b);
    CWnd* tempA = CWnd::FromHandle(a);
    ASSERT_NE(tempA, nullptr);
    EXPECT_EQ(tempA->m_hWnd, a);
    EXPECT_EQ(CWnd::FromHandlePermanent(a), nullptr);
    EXPECT_EQ(CWnd::FromHandle(a), tempA) << "the same temporary while it lives";
    CWnd* tempB = CWnd::FromHandle(b);
    EXPECT_NE(tempB, tempA);
    EXPECT_EQ(tempB->m_hWnd, b);

    // A temporary acts on its window.
    tempA->SetWindowText("renamed");
    // The text is read back through the raw handle, so the check does not depend on the temporary
    // object that set it.
    char text[32] = {};
    ::GetWindowTextA(a, text, sizeof text);
    EXPECT_STREQ(text, "renamed");

    ::DestroyWindow(a);
    ::DestroyWindow(b);
    // Frees the temporaries made by FromHandle. tempA and tempB dangle from here on and must not
    // be used again.
    CWnd::DeleteTempMap();
}

TEST(HandleMap, NullAndStaleHandlesHaveNoObject)
{
    EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
    EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(uintptr_t(0x7777))), nullptr);
}

TEST(HandleMap, AttachMakesAWindowPermanentAndDetachGivesItBack)
{
    HWND hwnd = PlainWindow();
    ASSERT_NE(hwnd, nullptr);
    // Made before the Attach on purpose: the map of temporaries already knows the handle, and
    // FromHandle must still prefer the permanent object afterwards.
    CWnd* temporary = CWnd::FromHandle(hwnd);
    ASSERT_NE(temporary, nullptr);

    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), &wnd);
    CWnd other;
    EXPECT_FALSE(other.Attach(hwnd)) << "one object per window";
    HWND second = PlainWindow();
    EXPECT_FALSE(wnd.Attach(second)) << "one window per object";
    ::DestroyWindow(second);

    // Detaching also keeps the destructor of wnd from destroying a window it no longer owns.
    EXPECT_EQ(wnd.Detach(), hwnd);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_TRUE(::IsWindow(hwnd)) << "detaching does not destroy";
    ::DestroyWindow(hwnd);
}

TEST(HandleMap, SubclassedControlRunsTheObjectsMapAndKeepsItsOwnBehaviour)
{
    HWND hwnd = PlainWindow();
    ASSERT_NE(hwnd, nullptr);
    CCountingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(hwnd));
    wnd.SetWindowText("still a static");
    char text[32] = {};
    ::GetWindowTextA(hwnd, text, sizeof text);
    EXPECT_STREQ(text, "still a static");
    ::DestroyWindow(hwnd);
    // The window was destroyed by the raw call, so the count can rise only through the window
    // procedure that SubclassWindow installed.
    EXPECT_EQ(wnd.m_nPostNcDestroy, 1) << "the window's end reached the object";
    EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST(HandleMap, DeletingTheObjectDestroysItsWindow)
{
    // Declared outside the block so that the handle value outlives wnd, whose destructor runs at
    // the closing brace.
    HWND hwnd;
    {
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, NULL, "scoped", WS_POPUP, 0, 0, 50, 20, NULL, NULL));
        hwnd = wnd.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
