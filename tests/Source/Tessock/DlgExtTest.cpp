// The modeless dialog base: caption handling, re-showing, activation and a missing template.
#include <gtest/gtest.h>

#include <memory>

#include "TessockProbes.h"
#include "TessockTestSupport.h"

using namespace tessock_test;

namespace {

// Checks what showing a modeless dialog does to its window: create it, change the caption,
// activate it, or leave no window when the template is not found. Each test puts its own dialog in
// the fixture and shows it repeatedly, mostly through ShowInLibrary. TearDown deletes the dialog
// object before the owner, so its window is destroyed by the object and not by the loss of its
// owner.
class DlgExtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
    }
    void TearDown() override
    {
        m_dialog.reset();
        DestroyWindow(m_owner);
        Pump();
    }
    HWND m_owner = NULL;
    std::unique_ptr<CDlgExt> m_dialog;
};

}  // namespace

TEST_F(DlgExtTest, TitleIsSetOnlyWhenItDiffers)
{
    m_dialog = std::make_unique<CDlgCamera>();
    ShowInLibrary(m_dialog.get(), m_owner);
    HWND hwnd = m_dialog->m_hWnd;
    ASSERT_TRUE(IsWindow(hwnd));
    // Starts after the first show, so messages from creating the dialog are not counted.
    MessageSpy spy(hwnd);

    ShowInLibrary(m_dialog.get(), m_owner, nullptr);
    EXPECT_EQ("Camera", WindowText(hwnd));
    ShowInLibrary(m_dialog.get(), m_owner, "Camera");
    EXPECT_TRUE(spy.Of(WM_SETTEXT).empty()) << "an equal caption is not set again";

    // The first call changes the caption and the second finds it equal, hence a single WM_SETTEXT
    // in the end.
    ShowInLibrary(m_dialog.get(), m_owner, "View offset");
    ShowInLibrary(m_dialog.get(), m_owner, "View offset");
    EXPECT_EQ("View offset", WindowText(hwnd));
    EXPECT_EQ(1u, spy.Of(WM_SETTEXT).size());
}

TEST_F(DlgExtTest, ShowOnAVisibleDialogBehindAnotherWindowOnlyActivatesIt)
{
    m_dialog = std::make_unique<CDlgCamera>();
    ShowInLibrary(m_dialog.get(), m_owner);
    HWND hwnd = m_dialog->m_hWnd;
    MoveWindow(hwnd, 40, 60, 400, 350, TRUE);
    RECT before = {};
    GetWindowRect(hwnd, &before);
    // The new window takes the activation from the dialog, which stays visible; the next show has
    // to win it back.
    HWND other = CreateOwnerWindow(300, 300);
    ASSERT_EQ(other, GetActiveWindow());

    ShowInLibrary(m_dialog.get(), m_owner);
    EXPECT_EQ(hwnd, GetActiveWindow());
    RECT after = {};
    GetWindowRect(hwnd, &after);
    EXPECT_EQ(0, memcmp(&before, &after, sizeof(RECT))) << "not moved or centred again";
    DestroyWindow(other);
}

TEST_F(DlgExtTest, MissingTemplateLeavesNoWindowAndALaterShowTriesAgain)
{
    m_dialog = std::make_unique<CDlgExt>(4711, nullptr);
    HWND active = GetActiveWindow();
    ShowInLibrary(m_dialog.get(), m_owner, "never");
    EXPECT_EQ(nullptr, m_dialog->m_hWnd);
    EXPECT_EQ(active, GetActiveWindow());
    ShowInLibrary(m_dialog.get(), m_owner, "never");
    EXPECT_EQ(nullptr, m_dialog->m_hWnd);
}

TEST_F(DlgExtTest, TemplatesComeFromTheLibraryNotTheCallingModule)
{
    m_dialog = std::make_unique<CDlgCamera>();
    {
        CWnd* pOwner = CWnd::FromHandle(m_owner);
        // Calls Show directly, without ShowInLibrary, so the template is looked up in the test
        // program and not found.
        m_dialog->Show(nullptr, pOwner);  // the test program's own module state has no template 101
    }
    EXPECT_EQ(nullptr, m_dialog->m_hWnd);
    ShowInLibrary(m_dialog.get(), m_owner);
    EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
}
