// A visible modeless dialog with every control kind, for the per-control tests.
#pragma once

#include "DialogFixture.h"
#include "TestDialogs.h"

namespace controls_test {

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rec() = Recorder{};
        // Clicks on OK and Cancel are then only recorded, so the dialog stays up for the rest of
        // the test.
        Rec().endOnCommand = false;
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
        m_dialog = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(kAllControlsDialog), m_owner,
                                      RecordingProc, 0);
        ASSERT_NE(nullptr, m_dialog);
        // Handles the messages left from creation, then drops their notes, so a test counts only
        // what it caused itself.
        Pump(m_dialog);
        Rec().notes.clear();
    }
    void TearDown() override
    {
        // A test may have destroyed the dialog already. It goes before its owner, and the last
        // pump drains what remains queued.
        if (IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        DestroyWindow(m_owner);
        Pump(NULL);
    }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

    HWND m_owner = NULL;
    HWND m_dialog = NULL;
};

}  // namespace controls_test
