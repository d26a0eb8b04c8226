// ShowDlg, ShowMatrixCalculator and GetTessockWinApp as a host calls them.
#include <gtest/gtest.h>

#include <win32res.h>

#include <algorithm>

#include "TessockApp.h"
#include "TessockProbes.h"
#include "TessockTestSupport.h"
#include "resource.h"

using namespace tessock_test;

namespace {

// Calls the library's exported functions as a host would and checks what they return, what they
// add to g_dialogs and which module their resources and application object come from. g_dialogs
// keeps growing while the program runs, because a dialog stays listed after its window is gone.
// The tests therefore compare with the count taken at their start and not with a fixed number. The
// fixture supplies one owner window, whose end also closes the dialogs it owns.
class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
    }
    void TearDown() override
    {
        DestroyWindow(m_owner);
        Pump();
    }
    HWND m_owner = NULL;
};

}  // namespace

TEST_F(EntryPointsTest, UnknownTypesCreateAndListNothing)
{
    size_t listed = g_dialogs.size();
    // The active window is compared at the end, so a window that was created and activated by an
    // unknown type would be noticed.
    HWND active = GetActiveWindow();
    for (int type : {2, -1, 7, 0x7FFFFFFF}) {
        EXPECT_EQ(nullptr, ShowDlg(m_owner, static_cast<EDlgType>(type))) << type;
        EXPECT_EQ(listed, g_dialogs.size());
    }
    EXPECT_EQ(active, GetActiveWindow());
}

TEST_F(EntryPointsTest, EveryCallListsANewIndependentDialog)
{
    size_t listed = g_dialogs.size();
    auto* first = static_cast<CDlgCamera*>(ShowDlg(m_owner, eDlgCamera));
    auto* second = static_cast<CDlgCamera*>(ShowDlg(m_owner, eDlgCamera));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->m_hWnd, second->m_hWnd);
    ASSERT_EQ(listed + 2, g_dialogs.size());
    // New dialogs are appended: the first lands at the old size and the second right after it.
    EXPECT_EQ(first, g_dialogs[listed]);
    EXPECT_EQ(second, g_dialogs[listed + 1]);

    // Moves a thumb in the first dialog alone. The second must keep 0 in both its value and its
    // label, which shows that the two share no state.
    DragThumb(GetDlgItem(first->m_hWnd, IDC_TRANSFORM_X), DragTo::Bottom);
    D3DXVECTOR3 a, b;
    first->CopyTransform(&a);
    second->CopyTransform(&b);
    EXPECT_FLOAT_EQ(-25.0f, a.x);
    EXPECT_FLOAT_EQ(0.0f, b.x);
    EXPECT_EQ("0.00 m", ItemText(second->m_hWnd, IDC_TRANSFORM_X_LABEL));

    void* calculator = ShowDlg(m_owner, eDlgMatrixCalculator);
    ASSERT_NE(nullptr, calculator);
    EXPECT_EQ(calculator, g_dialogs.back());
}

TEST_F(EntryPointsTest, ShowMatrixCalculatorCreatesNothing)
{
    size_t listed = g_dialogs.size();
    HWND active = GetActiveWindow();
    // No parent, a real window and a handle that names no window must all give the same null
    // result.
    for (HWND parent : {static_cast<HWND>(NULL), m_owner, reinterpret_cast<HWND>(0x1234)})
        EXPECT_EQ(nullptr, ShowMatrixCalculator(parent));
    EXPECT_EQ(listed, g_dialogs.size());
    EXPECT_EQ(active, GetActiveWindow());
}

TEST_F(EntryPointsTest, ApplicationObjectIsTheLibrarysOwnAndStable)
{
    CWinApp* app = GetTessockWinApp();
    ASSERT_NE(nullptr, app);
    // The application object must belong to the library's module state. The test program has a
    // state of its own, and the two must not be mixed up.
    EXPECT_EQ(app, TessockModuleState()->m_pCurrentWinApp);
    EXPECT_NE(app, AfxGetStaticModuleState()->m_pCurrentWinApp) << "not the program's";
    // Opens a dialog between the two calls, to show that using the library does not replace the
    // object.
    ASSERT_NE(nullptr, ShowDlg(m_owner, eDlgCamera));
    EXPECT_EQ(app, GetTessockWinApp());
}

TEST_F(EntryPointsTest, ADialogWhoseOwnerIsGoneStaysListedAndReadable)
{
    HWND owner = CreateOwnerWindow();
    auto* camera = static_cast<CDlgCamera*>(ShowDlg(owner, eDlgCamera));
    ASSERT_NE(nullptr, camera);
    DestroyWindow(owner);
    Pump();
    EXPECT_EQ(nullptr, camera->m_hWnd);
    // Reads from an object that no longer has a window; the values live in the object, not in the
    // trackbars.
    D3DXVECTOR3 t;
    camera->CopyTransform(&t);
    EXPECT_FLOAT_EQ(-12.0f, t.z);
    EXPECT_NE(g_dialogs.end(), std::find(g_dialogs.begin(), g_dialogs.end(), camera));
}

TEST_F(EntryPointsTest, WithoutAUsableParentTheDialogIsUnownedAndCentredOnTheScreen)
{
    // A handle that names no window is treated like a null parent: the dialog still opens, but
    // without an owner.
    for (HWND parent : {static_cast<HWND>(NULL), reinterpret_cast<HWND>(0x1234)}) {
        auto* camera = static_cast<CDlgCamera*>(ShowDlg(parent, eDlgCamera));
        ASSERT_NE(nullptr, camera);
        HWND dialog = camera->m_hWnd;
        ASSERT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(nullptr, GetWindow(dialog, GW_OWNER));
        RECT r = {};
        GetWindowRect(dialog, &r);
        EXPECT_NEAR(GetSystemMetrics(SM_CXSCREEN) / 2, (r.left + r.right) / 2, 1);
        D3DXVECTOR3 t;
        camera->CopyTransform(&t);
        EXPECT_FLOAT_EQ(3.01f, t.y);
        // The dialog has no owner, so the fixture's TearDown would not close it. It is destroyed
        // here, before the next round opens another.
        DestroyWindow(dialog);
    }
}

TEST(TessockResourcesTest, VersionStringsAreTheLibrarys)
{
    HINSTANCE module = TessockModuleState()->m_hCurrentInstanceHandle;
    ASSERT_NE(nullptr, module);
    // The library's resources are registered under a handle other than the program's, so each
    // lookup below depends on passing the right module.
    EXPECT_NE(GetModuleHandleA(NULL), module);
    struct Entry {
        const char* key;
        const char* value;
    } entries[] = {
        {"FileVersion", "1, 0, 0, 1"},         {"ProductVersion", "1, 0, 0, 1"},
        {"FileDescription", "Tessock DLL"},    {"ProductName", "Tessock Dynamic Link Library"},
        {"InternalName", "Tessock"},           {"OriginalFilename", "Tessock.DLL"},
    };
    for (const Entry& e : entries) {
        const char* value = win32res::FindVersionString(module, e.key);
        // Stops before the string comparison when a key is missing, and names that key.
        ASSERT_NE(nullptr, value) << e.key;
        EXPECT_STREQ(e.value, value);
    }
    EXPECT_EQ(nullptr, win32res::FindDialog(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_CAMERA)))
        << "the templates are in the library's table only";
    const win32res::DialogTemplate* camera = win32res::FindDialog(module, MAKEINTRESOURCEA(IDD_CAMERA));
    const win32res::DialogTemplate* calculator = win32res::FindDialog(module, MAKEINTRESOURCEA(IDD_MATRIX_CALCULATOR));
    ASSERT_NE(nullptr, camera);
    ASSERT_NE(nullptr, calculator);
    EXPECT_STREQ("Camera", camera->caption);
    EXPECT_STREQ("Matrix Calculator", calculator->caption);
}
