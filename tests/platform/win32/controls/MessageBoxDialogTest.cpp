// The window layer's message box (what real-window hosts show): the answers to Enter, Esc,
// the arrows and Space for each button set, and a box that grows with its text.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "host/Host.h"

namespace {

constexpr const char* kCaption = "Box Under Test";

// Keys typed once the box is up, one per tick of a timer that the box's own modal loop
// runs, or all at the first tick (typed ahead of the focus changes the first ones make).
std::vector<UINT> s_keys;
size_t s_typed = 0;
bool s_typeAhead = false;
RECT s_boxRect{};
bool s_boxSeen = false;

void CALLBACK TypeNextKey(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND box = FindWindowA(nullptr, kCaption);
    if (s_typed == 0 && box) {
        s_boxSeen = true;
        GetWindowRect(box, &s_boxRect);
    }
    if (box && s_typed < s_keys.size()) {
        do {
            win32::host::KeyInput(s_keys[s_typed], true);
            win32::host::KeyInput(s_keys[s_typed], false);
        } while (++s_typed < s_keys.size() && s_typeAhead);
        return;
    }
    KillTimer(nullptr, id);
    if (box)
        DestroyWindow(box);  // a box that ignored every key still ends the test
}

int Ask(UINT type, std::vector<UINT> keys, const char* text = "Go on?", bool typeAhead = false)
{
    s_keys = std::move(keys);
    s_typed = 0;
    s_typeAhead = typeAhead;
    s_boxSeen = false;
    SetTimer(nullptr, 0, 10, TypeNextKey);
    return win32::host::WindowLayerMessageBox(nullptr, text, kCaption, type);
}

TEST(MessageBoxDialog, KeysAnswerAsOnTheHomePlatform)
{
    struct Case {
        const char* name;
        UINT type;
        std::vector<UINT> keys;
        int answer;
        bool typeAhead = false;
    };
    const Case cases[] = {
        {"OK: Enter", MB_OK, {VK_RETURN}, IDOK},
        {"OK: Esc answers OK", MB_OK | MB_ICONERROR, {VK_ESCAPE}, IDOK},
        {"OK/Cancel: Esc cancels", MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
        {"OK/Cancel: Enter takes the first", MB_OKCANCEL, {VK_RETURN}, IDOK},
        {"Yes/No/Cancel: the third is the default", MB_YESNOCANCEL | MB_DEFBUTTON3, {VK_RETURN}, IDCANCEL},
        {"Yes/No: Esc does nothing, Enter takes the default No", MB_YESNO | MB_DEFBUTTON2, {VK_ESCAPE, VK_RETURN},
         IDNO},
        {"Yes/No: Right moves to No, Space presses it", MB_YESNO, {VK_RIGHT, VK_SPACE}, IDNO},
        {"Abort/Retry/Ignore: Tab twice, Enter", MB_ABORTRETRYIGNORE, {VK_TAB, VK_TAB, VK_RETURN}, IDIGNORE},
        {"Retry/Cancel: Esc cancels", MB_RETRYCANCEL, {VK_ESCAPE}, IDCANCEL},
        // Each key goes where the focus is when the box takes it, not where it was typed.
        {"Yes/No: Left and Space typed ahead press Yes", MB_YESNO | MB_DEFBUTTON2, {VK_LEFT, VK_SPACE}, IDYES, true},
        {"Yes/No: Right and Space typed ahead press No", MB_YESNO, {VK_RIGHT, VK_SPACE}, IDNO, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.type, c.keys, "Go on?", c.typeAhead), c.answer) << c.name;
        EXPECT_TRUE(s_boxSeen) << c.name << ": no window with the caption";
        EXPECT_EQ(FindWindowA(nullptr, kCaption), nullptr) << c.name << ": the box outlived its answer";
    }
}

TEST(MessageBoxDialog, TheBoxGrowsWithItsText)
{
    ASSERT_EQ(Ask(MB_OK, {VK_RETURN}, "Short."), IDOK);
    const RECT small = s_boxRect;
    const std::string lines = "A first line of the message that is rather longer\nsecond\nthird\nfourth\nfifth";
    ASSERT_EQ(Ask(MB_OK, {VK_RETURN}, lines.c_str()), IDOK);
    const RECT large = s_boxRect;
    EXPECT_GT(large.right - large.left, small.right - small.left) << "wider for the longer line";
    EXPECT_GE(large.bottom - large.top, small.bottom - small.top + 4 * 12) << "taller by four lines";
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    EXPECT_NEAR((large.left + large.right) / 2, screenWidth / 2, 1) << "centred";
}

}  // namespace
