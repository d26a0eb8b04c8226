// The library loaded and unloaded at run time, as a host's loader does: unloading deletes
// every dialog it made, the first made first, and the library's templates go with it.
#include <windows.h>
#include <win32res.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TessockTestSupport.h"

using namespace tessock_test;

namespace {

// The library's C++ names of ShowDlg(HWND, EDlgType), GetTessockWinApp() and
// C4X4MatrixCalculator::m_matIdentity.
const char kShowDlg[] = "_Z7ShowDlgP6HWND__8EDlgType";
const char kGetTessockWinApp[] = "_Z16GetTessockWinAppv";
const char kMatIdentity[] = "_ZN20C4X4MatrixCalculator13m_matIdentityE";

// The int takes the place of EDlgType in the mangled name. dlsym checks no signature, so these
// typedefs must be kept in step with the library by hand.
typedef void* (*ShowDlgFn)(HWND, int);
typedef void* (*GetAppFn)();

std::vector<HWND> s_destroyed;
std::vector<std::pair<HWND, WNDPROC>> s_originals;

// Notes the window when WM_DESTROY arrives, then passes the message on to the procedure that Watch
// replaced. The search runs to the end of the list, so the latest entry wins if a handle value is
// used again.
LRESULT CALLBACK RecordDestroy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = NULL;
    for (auto& entry : s_originals)
        if (entry.first == hwnd)
            original = entry.second;
    if (message == WM_DESTROY)
        s_destroyed.push_back(hwnd);
    return original ? CallWindowProcA(original, hwnd, message, wParam, lParam)
                    : DefWindowProcA(hwnd, message, wParam, lParam);
}

void Watch(HWND hwnd)
{
    // The old procedure is stored before the new one is set, because RecordDestroy looks it up
    // from its first message on.
    s_originals.push_back({hwnd, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC))});
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordDestroy));
}

}  // namespace

TEST(LibraryUnloadTest, UnloadingDeletesEveryDialogInCreationOrder)
{
    HWND owner = CreateOwnerWindow();
    ASSERT_NE(nullptr, owner);
    void* library = dlopen(TESSOCK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, library) << dlerror();
    auto showDlg = reinterpret_cast<ShowDlgFn>(dlsym(library, kShowDlg));
    auto getApp = reinterpret_cast<GetAppFn>(dlsym(library, kGetTessockWinApp));
    auto* identity = static_cast<const float*>(dlsym(library, kMatIdentity));
    ASSERT_NE(nullptr, showDlg);
    ASSERT_NE(nullptr, getApp);
    ASSERT_NE(nullptr, identity);
    HINSTANCE module = GetModuleHandleA(TESSOCK_LIBRARY);
    EXPECT_NE(nullptr, win32res::FindDialog(module, MAKEINTRESOURCEA(101))) << "templates register at load";

    const float zero[16] = {};
    EXPECT_EQ(0, memcmp(zero, identity, sizeof(zero))) << "all zero before the first calculator";
    void* app = getApp();
    EXPECT_NE(nullptr, app);

    std::vector<HWND> created;
    for (int type : {0, 1, 0}) {
        ASSERT_NE(nullptr, showDlg(owner, type));
        // The returned pointer is opaque here, so the window is found through activation. The next
        // two checks make sure it is a dialog owned by the owner and not the owner itself.
        HWND dialog = GetActiveWindow();
        ASSERT_NE(owner, dialog);
        ASSERT_EQ(owner, GetWindow(dialog, GW_OWNER));
        created.push_back(dialog);
        Watch(dialog);
    }
    EXPECT_EQ(1.0f, identity[0]) << "set by the calculator's construction";
    EXPECT_EQ(app, getApp());
    // A hidden dialog is deleted as well.
    SendMessageA(created[1], WM_CLOSE, 0, 0);
    Pump();
    ASSERT_TRUE(IsWindow(created[1]));

    // The deletions have to happen inside this call. RecordDestroy belongs to the test program, so
    // it outlives the library's code.
    EXPECT_EQ(0, dlclose(library));
    // Comparing whole vectors checks order and count together: a missing, repeated or swapped
    // window fails.
    EXPECT_EQ(created, s_destroyed);
    for (HWND dialog : created)
        EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(nullptr, GetModuleHandleA(TESSOCK_LIBRARY)) << "the library is gone";
    EXPECT_TRUE(IsWindow(owner));
    DestroyWindow(owner);
    Pump();
}
