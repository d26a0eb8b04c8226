// The program's application object: AfxWinMain runs InitInstance, then the message loop,
// which hands a modeless dialog its keys, then ExitInstance.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "ExchangeDialog.h"
#include "TestResources.h"

namespace mfc_test {
namespace {

// Puts an application object through AfxWinMain, with a modeless dialog opened in InitInstance and
// two messages posted for the loop. Posted messages come out in order, so Escape is dealt with
// before WM_APP, whose handling notes whether the dialog is already hidden and quits with code 7.
// A CWinApp registers itself when constructed, so each test has its own local object, and the last
// test needs none to be alive.
class CLoopApp : public CWinApp {
public:
    CLoopApp() : CWinApp("Loop test") {}
    BOOL m_bInitResult = TRUE;
    int m_nInit = 0;
    int m_nExit = 0;
    bool m_bDialogHiddenByEscape = false;
    CExchangeDlg m_dlg;

    BOOL InitInstance() override
    {
        ++m_nInit;
        if (!m_bInitResult)
            return FALSE;
        if (!m_dlg.Create(kNumbersTemplateId))
            return FALSE;
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.SetActiveWindow();
        HWND field = ::GetDlgItem(m_dlg.m_hWnd, kFieldA);
        ::SetFocus(field);
        // Escape in a field of a modeless dialog is the dialog's Cancel, when the loop routes it.
        ::PostMessageA(field, WM_KEYDOWN, VK_ESCAPE, 1);
        ::PostMessageA(m_dlg.m_hWnd, WM_APP, 0, 0);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_APP) {
            m_bDialogHiddenByEscape = !m_dlg.IsWindowVisible();
            ::PostQuitMessage(7);
            // TRUE marks the message as handled, so the loop does not dispatch it to the dialog.
            return TRUE;
        }
        return CWinApp::PreTranslateMessage(pMsg);
    }
    int ExitInstance() override
    {
        ++m_nExit;
        m_dlg.DestroyWindow();
        return CWinApp::ExitInstance();
    }
};

TEST(Application, AfxWinMainRunsTheLoopBetweenInitInstanceAndExitInstance)
{
    CLoopApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "Loop test");
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(NULL), NULL, const_cast<LPSTR>(""), SW_SHOW), 7);
    EXPECT_EQ(app.m_nInit, 1);
    EXPECT_EQ(app.m_nExit, 1);
    EXPECT_TRUE(app.m_bDialogHiddenByEscape);
}

TEST(Application, AFailedInitInstanceSkipsTheLoop)
{
    CLoopApp app;
    app.m_bInitResult = FALSE;
    // ExitInstance runs even when InitInstance fails, and its result becomes the exit code. The
    // dialog has no window by then, so DestroyWindow is called without one.
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(NULL), NULL, const_cast<LPSTR>(""), SW_SHOW), 0);
    EXPECT_EQ(app.m_nInit, 1);
    EXPECT_EQ(app.m_nExit, 1);
}

TEST(Application, WithoutAnApplicationObjectAfxWinMainFails)
{
    ASSERT_EQ(AfxGetApp(), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(AfxWinMain(::GetModuleHandleA(NULL), NULL, const_cast<LPSTR>(""), SW_SHOW), -1);
    testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace mfc_test
