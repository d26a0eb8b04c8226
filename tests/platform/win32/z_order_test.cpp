// Owned windows (modeless dialogs) stay in front of their owner in z-order.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

const char* PlainClass()
{
    static const char* name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZOrderTest";
        // A failed registration yields null, which the test's first assertion catches before any
        // window is made.
        return RegisterClassA(&wc) ? "ZOrderTest" : nullptr;
    }();
    return name;
}

HWND Make(DWORD style, HWND owner)
{
    return CreateWindowExA(0, PlainClass(), "z", style | WS_VISIBLE, 20, 20, 200, 150, owner, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

TEST(ZOrder, OwnerComingForwardKeepsItsOwnedWindowInFront)
{
    ASSERT_NE(PlainClass(), nullptr);
    HWND owner = Make(WS_OVERLAPPEDWINDOW, nullptr);
    HWND owned = Make(WS_POPUP | WS_CAPTION, owner);
    HWND other = Make(WS_OVERLAPPEDWINDOW, nullptr);
    ASSERT_TRUE(owner && owned && other);
    struct Case {
        const char* name;
        void (*bringForward)(HWND);
    };
    const Case cases[] = {
        {"SetWindowPos to the top", [](HWND h) { SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"BringWindowToTop", [](HWND h) { BringWindowToTop(h); }},
        {"activation", [](HWND h) { SetActiveWindow(h); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with the unrelated window in front and active, so a pass cannot be left
        // over from the case before: front to back, other, owned, owner has to become owned,
        // owner, other.
        SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetActiveWindow(other);
        c.bringForward(owner);
        // GW_HWNDPREV gives the window directly above, so these checks demand direct neighbours;
        // another window between the two would fail them.
        EXPECT_EQ(GetWindow(owner, GW_HWNDPREV), owned);
        EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
        EXPECT_EQ(GetWindow(other, GW_HWNDPREV), owner) << "the unrelated window is not behind the pair";
    }
    DestroyWindow(other);
    // Destroying an owner also destroys the windows it owns, so the owned one needs no call of its
    // own.
    DestroyWindow(owner);
}

}  // namespace
