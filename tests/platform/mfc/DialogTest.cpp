// Dialogs: modeless creation from the module's template with OnInitDialog, OK and Cancel
// through the message map, EndDialog hiding a modeless dialog, modal dialogs.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "ExchangeDialog.h"
#include "TestResources.h"

namespace mfc_test {
namespace {

// Takes a dialog through its life with real windows: creation, OK, Cancel, closing, the end of its
// owner and modal runs. The exchange installed in SetUp ties fields A, B and C, in that order, to
// three floats, so a test can tell from them whether and how far an exchange ran. Commands are
// sent as WM_COMMAND, as a button click would send them, and the effect is read from the floats,
// the field texts and the state of the window.
class Dialogs : public testing::Test {
protected:
    void SetUp() override
    {
        m_dlg.m_exchange = [this](CDataExchange* pDX) {
            DDX_Text(pDX, kFieldA, m_fA);
            DDX_Text(pDX, kFieldB, m_fB);
            DDX_Text(pDX, kFieldC, m_fC);
        };
    }
    // Uses SendMessage, so the command has been handled completely by the time this returns.
    void Press(int id) { ::SendMessageA(m_dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    float m_fA = 1.0f, m_fB = 0.0f, m_fC = -12.5f;
    CExchangeDlg m_dlg;
};

TEST_F(Dialogs, ModelessCreateRunsOnInitDialogWhichShowsTheMembers)
{
    ASSERT_TRUE(m_dlg.Create(kNumbersTemplateId));
    EXPECT_EQ(m_dlg.m_nInitCount, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(m_dlg.m_hWnd), &m_dlg);
    EXPECT_EQ(ItemText(&m_dlg, kFieldA), "1");
    EXPECT_EQ(ItemText(&m_dlg, kFieldB), "0");
    EXPECT_EQ(ItemText(&m_dlg, kFieldC), "-12.5");
    char caption[64] = {};
    m_dlg.GetWindowText(caption, sizeof caption);
    EXPECT_STREQ(caption, "Numbers");
    EXPECT_FALSE(m_dlg.IsWindowVisible()) << "the template has no WS_VISIBLE";
    // The refused call must leave the first window in place, as one object stands for one window.
    EXPECT_FALSE(m_dlg.Create(kNumbersTemplateId)) << "a second window for the same object";
}

TEST_F(Dialogs, OkExchangesThenHidesAModelessDialogThatKeepsItsControls)
{
    // With and without a template font: the object is attached at the first message either way.
    for (UINT id : {kNumbersTemplateId, kNumbersNoFontTemplateId}) {
        // Set back because the pass before left 7.25 here.
        m_fA = 1.0f;
        CExchangeDlg dlg(NULL, id);
        // The copied exchange still writes to the fixture's floats, which is why m_fA shows the
        // result of this local dialog.
        dlg.m_exchange = m_dlg.m_exchange;
        ASSERT_TRUE(dlg.Create(id)) << id;
        EXPECT_EQ(dlg.m_nInitCount, 1) << id;
        EXPECT_EQ(ItemText(&dlg, kFieldA), "1") << id;
        dlg.ShowWindow(SW_SHOW);
        HWND hwnd = dlg.m_hWnd;
        dlg.SetDlgItemText(kFieldA, "7.25");
        ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_FLOAT_EQ(m_fA, 7.25f) << id;
        EXPECT_TRUE(::IsWindow(hwnd)) << id;
        EXPECT_EQ(dlg.m_hWnd, hwnd) << id;
        EXPECT_FALSE(dlg.IsWindowVisible()) << id;
        EXPECT_EQ(ItemText(&dlg, kFieldA), "7.25") << id;

        dlg.ShowWindow(SW_SHOW);
        EXPECT_TRUE(dlg.IsWindowVisible()) << id;
        EXPECT_EQ(ItemText(&dlg, kFieldA), "7.25") << id;
        EXPECT_EQ(dlg.m_nInitCount, 1) << "showing again does not re-initialise";
    }
}

TEST_F(Dialogs, CancelAndTheCloseBoxHideWithoutExchanging)
{
    ASSERT_TRUE(m_dlg.Create(kNumbersTemplateId));
    // The first pass cancels, the second closes the window. Both leave the typed 99 in the field
    // and the member at 1, and the second has to show the dialog again first.
    for (int closeBox = 0; closeBox < 2; ++closeBox) {
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.SetDlgItemText(kFieldA, "99");
        if (closeBox)
            ::SendMessageA(m_dlg.m_hWnd, WM_CLOSE, 0, 0);
        else
            Press(IDCANCEL);
        EXPECT_FALSE(m_dlg.IsWindowVisible()) << closeBox;
        EXPECT_TRUE(::IsWindow(m_dlg.m_hWnd)) << closeBox;
        EXPECT_FLOAT_EQ(m_fA, 1.0f) << closeBox;
        EXPECT_EQ(ItemText(&m_dlg, kFieldA), "99") << closeBox;
    }
}

TEST_F(Dialogs, ABadFieldStopsOkWithTheFrameworkMessageAndTheFocusOnTheField)
{
    ASSERT_TRUE(m_dlg.Create(kNumbersTemplateId));
    m_dlg.ShowWindow(SW_SHOW);
    m_dlg.SetActiveWindow();
    m_dlg.SetDlgItemText(kFieldA, "2");
    m_dlg.SetDlgItemText(kFieldB, "two");
    m_dlg.SetDlgItemText(kFieldC, "3");
    testing::internal::CaptureStderr();
    Press(IDOK);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Please enter a number."), std::string::npos) << printed;
    EXPECT_NE(printed.find("test_mfc"), std::string::npos) << "a program without an application object: " << printed;
    // The focus goes to field B, the one whose text was refused.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(m_dlg.m_hWnd, kFieldB));
    EXPECT_TRUE(m_dlg.IsWindowVisible()) << "the dialog stays for the correction";
    EXPECT_FLOAT_EQ(m_fA, 2.0f) << "fields before the bad one are exchanged";
    EXPECT_FLOAT_EQ(m_fB, 0.0f);
    EXPECT_FLOAT_EQ(m_fC, -12.5f) << "fields after the bad one are not";
    // Fails again because the field still holds "two".
    EXPECT_FALSE(m_dlg.UpdateData(TRUE));
}

TEST_F(Dialogs, DestroyingTheOwnerEndsTheWindowAndALaterCreateInitialisesAgain)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, NULL, NULL));
    ASSERT_TRUE(m_dlg.Create(kNumbersTemplateId, &owner));
    EXPECT_EQ(::GetWindow(m_dlg.m_hWnd, GW_OWNER), owner.m_hWnd);
    // Windows destroys owned windows along with their owner. The object then lets go of its
    // handle, which is what makes the second Create below possible.
    owner.DestroyWindow();
    EXPECT_EQ(m_dlg.m_hWnd, nullptr);
    m_fA = 4.0f;
    ASSERT_TRUE(m_dlg.Create(kNumbersTemplateId));
    EXPECT_EQ(m_dlg.m_nInitCount, 2);
    // The new window is filled from the member's present value, not from what the old one showed.
    EXPECT_EQ(ItemText(&m_dlg, kFieldA), "4");
}

TEST_F(Dialogs, DoModalReturnsTheEndingCommandAfterTheExchange)
{
    m_dlg.m_afterInit = [](CExchangeDlg* pDlg) {
        pDlg->SetDlgItemText(kFieldC, "0.125");
        // Posted, not sent: this runs inside OnInitDialog, before the modal loop, so OK waits in
        // the queue until the loop picks it up and the exchange then reads 0.125.
        pDlg->PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    EXPECT_EQ(m_dlg.DoModal(), IDOK);
    EXPECT_FLOAT_EQ(m_fC, 0.125f);
    EXPECT_EQ(m_dlg.m_hWnd, nullptr) << "a modal dialog's window ends with DoModal";

    // EndDialog called during initialisation must also end the modal run and supply its result.
    m_dlg.m_afterInit = [](CExchangeDlg* pDlg) { pDlg->EndDialog(IDCANCEL); };
    EXPECT_EQ(m_dlg.DoModal(), IDCANCEL);
}

TEST_F(Dialogs, AMissingTemplateFailsCleanly)
{
    CExchangeDlg missing(NULL, 4242);
    EXPECT_FALSE(missing.Create(4242));
    EXPECT_EQ(missing.m_hWnd, nullptr);
    // Without a template DoModal returns -1, which differs from both IDOK and IDCANCEL, and
    // OnInitDialog is never reached.
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(missing.m_nInitCount, 0);
    EXPECT_FALSE(missing.UpdateData(TRUE)) << "no window, nothing to exchange";
}

}  // namespace
}  // namespace mfc_test
