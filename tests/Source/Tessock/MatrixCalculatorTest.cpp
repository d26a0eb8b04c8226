// The matrix calculator: grid, attribute trackbars, the OK exchange, Apply, the two
// layouts and its title.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TessockProbes.h"
#include "TessockTestSupport.h"
#include "resource.h"

using namespace tessock_test;

namespace {

// The nine trackbars and their nine labels, which are enabled and disabled together.
const int kAttributeControls[] = {
    IDC_TRANSFORM_X,      IDC_TRANSFORM_Y,      IDC_TRANSFORM_Z,      IDC_ROTATION_X,       IDC_ROTATION_Y,
    IDC_ROTATION_Z,       IDC_SCALING_X,        IDC_SCALING_Y,        IDC_SCALING_Z,        IDC_TRANSFORM_X_LABEL,
    IDC_TRANSFORM_Y_LABEL, IDC_TRANSFORM_Z_LABEL, IDC_ROTATION_X_LABEL, IDC_ROTATION_Y_LABEL, IDC_ROTATION_Z_LABEL,
    IDC_SCALING_X_LABEL,  IDC_SCALING_Y_LABEL,  IDC_SCALING_Z_LABEL,
};

// Holds the owner, the dialog under test and, when a test uses one, the probe object behind it.
// Item and the helpers built on it read m_dialog, so a test has to set it, directly or through
// ShowProbe, before calling them.
class MatrixCalculatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
    }
    void TearDown() override
    {
        // The probe goes first: destroying an owner window also destroys the windows it owns,
        // which would take the dialog from under a living C++ object.
        m_probe.reset();
        DestroyWindow(m_owner);
        Pump();
    }
    // As ShowDlg shows it: the base Show, full template height.
    CCalculatorProbe* ShowProbe()
    {
        m_probe = std::make_unique<CCalculatorProbe>();
        ShowInLibrary(m_probe.get(), m_owner);
        m_dialog = m_probe->m_hWnd;
        Pump();
        return m_probe.get();
    }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }
    void ExpectIdentityGrid() const
    {
        // The field ids run row by row from IDC_GRID_11, so the diagonal lies at offsets 0, 5, 10
        // and 15, the multiples of 5.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(i % 5 == 0 ? "1" : "0", ItemText(m_dialog, IDC_GRID_11 + i)) << "field " << IDC_GRID_11 + i;
    }
    RECT ClientRectOf(int id) const
    {
        RECT r = {};
        GetWindowRect(Item(id), &r);
        // Two points make up one RECT, so both corners move from screen to dialog client
        // coordinates in a single call.
        MapWindowPoints(NULL, m_dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void ExpectAttributesEnabled(bool enabled) const
    {
        for (int id : kAttributeControls)
            EXPECT_EQ(enabled, IsWindowEnabled(Item(id)) != FALSE) << id;
    }

    HWND m_owner = NULL;
    HWND m_dialog = NULL;
    std::unique_ptr<CCalculatorProbe> m_probe;
};

}  // namespace

TEST_F(MatrixCalculatorTest, ShowDlgGivesIdentityGridCentredThumbsAndLabels)
{
    auto* calculator = static_cast<CWnd*>(ShowDlg(m_owner, eDlgMatrixCalculator));
    ASSERT_NE(nullptr, calculator);
    m_dialog = calculator->m_hWnd;
    ASSERT_TRUE(IsWindowVisible(m_dialog));
    EXPECT_EQ("Matrix Calculator", WindowText(m_dialog));
    EXPECT_EQ(m_dialog, GetActiveWindow());
    EXPECT_EQ(Item(IDC_GRID_11), GetFocus());
    ExpectIdentityGrid();

    // Positions are fractions of kMaxPos, 8388607, rounded down. The middle is 4194303.5, giving
    // 4194303 for a value of 0. Scaling runs from 0 to 10, so 1.00 sits at a tenth, 838860.7,
    // giving 838860. The rotation text ends in the UTF-8 bytes of the degree sign.
    struct Slider {
        int trackbar;
        int label;
        LRESULT pos;
        std::string text;
    } sliders[] = {
        {IDC_TRANSFORM_X, IDC_TRANSFORM_X_LABEL, 4194303, "0.00 m"},
        {IDC_TRANSFORM_Y, IDC_TRANSFORM_Y_LABEL, 4194303, "0.00 m"},
        {IDC_TRANSFORM_Z, IDC_TRANSFORM_Z_LABEL, 4194303, "0.00 m"},
        {IDC_ROTATION_X, IDC_ROTATION_X_LABEL, 4194303, "0.00 \xC2\xB0"},
        {IDC_ROTATION_Y, IDC_ROTATION_Y_LABEL, 4194303, "0.00 \xC2\xB0"},
        {IDC_ROTATION_Z, IDC_ROTATION_Z_LABEL, 4194303, "0.00 \xC2\xB0"},
        {IDC_SCALING_X, IDC_SCALING_X_LABEL, 838860, "1.00"},
        {IDC_SCALING_Y, IDC_SCALING_Y_LABEL, 838860, "1.00"},
        {IDC_SCALING_Z, IDC_SCALING_Z_LABEL, 838860, "1.00"},
    };
    for (const Slider& s : sliders) {
        EXPECT_EQ(s.pos, TrackbarPos(Item(s.trackbar))) << s.trackbar;
        EXPECT_EQ(s.text, ItemText(m_dialog, s.label)) << s.label;
    }
    ExpectAttributesEnabled(true);
    EXPECT_FALSE(IsWindowVisible(Item(IDCANCEL))) << "the Cancel button is not shown";
    EXPECT_TRUE(IsWindowVisible(Item(IDC_USECALCULATION)));
}

TEST_F(MatrixCalculatorTest, TrackbarsSetAttributesAndLeaveTheGrid)
{
    CCalculatorProbe* calc = ShowProbe();
    // DragThumb lets go beyond the channel, so the value expected is the very end of the range:
    // 500 here, -180 and 10 below.
    DragThumb(Item(IDC_TRANSFORM_X), DragTo::Right);
    EXPECT_FLOAT_EQ(500.0f, calc->m_vTransform.x);
    EXPECT_EQ("500.00 m", ItemText(m_dialog, IDC_TRANSFORM_X_LABEL));
    DragThumb(Item(IDC_ROTATION_Y), DragTo::Left);
    EXPECT_FLOAT_EQ(-180.0f, calc->m_vRotation.y);
    DragThumb(Item(IDC_SCALING_Z), DragTo::Right);
    EXPECT_FLOAT_EQ(10.0f, calc->m_vScaling.z);
    // Only the dragged axis may change; x keeps its starting value.
    EXPECT_FLOAT_EQ(1.0f, calc->m_vScaling.x);
    ExpectIdentityGrid();
    D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(0, memcmp(&identity, &calc->m_matGrid, sizeof(identity)));
}

TEST_F(MatrixCalculatorTest, MovingATrackbarPutsTheStoredMatrixBackIntoTheGrid)
{
    ShowProbe();
    // The typed 2 lives only in the edit field, as no OK has stored it. The trackbar move then
    // refills the grid from the stored matrix, which is still the identity, so the field reads 1
    // again.
    TypeInto(Item(IDC_GRID_11), "2");
    ASSERT_EQ("2", ItemText(m_dialog, IDC_GRID_11));
    HWND scaling = Item(IDC_SCALING_Y);
    SetFocus(scaling);
    // One arrow key press moves the scaling by 0.01, a thousandth of its range.
    SendMessageA(scaling, WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ("1", ItemText(m_dialog, IDC_GRID_11));
    EXPECT_FLOAT_EQ(1.01f, m_probe->m_vScaling.y);
}

TEST_F(MatrixCalculatorTest, CloseStoresTheTypedMatrixHidesAndShowsItAgain)
{
    CCalculatorProbe* calc = ShowProbe();
    TypeInto(Item(IDC_GRID_11), "2");
    // Offset 7 is 4 * 1 + 3, the second row's fourth column, hence _24 below.
    TypeInto(Item(IDC_GRID_11 + 7), "-0.125");
    ClickButton(Item(IDOK));
    EXPECT_FLOAT_EQ(2.0f, calc->m_matGrid._11);
    EXPECT_FLOAT_EQ(-0.125f, calc->m_matGrid._24);
    EXPECT_FALSE(IsWindowVisible(m_dialog));
    // The same object is shown a second time, and its grid has to come from the stored matrix
    // rather than from the identity.
    ShowInLibrary(calc, m_owner);
    EXPECT_TRUE(IsWindowVisible(m_dialog));
    EXPECT_EQ("2", ItemText(m_dialog, IDC_GRID_11));
    EXPECT_EQ("-0.125", ItemText(m_dialog, IDC_GRID_11 + 7));
}

TEST_F(MatrixCalculatorTest, AFieldThatIsNoNumberStopsClose)
{
    CCalculatorProbe* calc = ShowProbe();
    TypeInto(Item(IDC_GRID_11), "3");
    // Fields are exchanged in id order, and the bad one stands between two good ones. Offset 0
    // (_11) is stored as 3, offset 5 (_22) fails and keeps 1, and offset 6 (_23) is never reached,
    // so it stays 0 although 7 was typed.
    TypeInto(Item(IDC_GRID_11 + 5), "abc");
    TypeInto(Item(IDC_GRID_11 + 6), "7");
    ClickButton(Item(IDOK));
    EXPECT_TRUE(IsWindowVisible(m_dialog)) << "the dialog stays";
    EXPECT_EQ(Item(IDC_GRID_11 + 5), GetFocus());
    EXPECT_FLOAT_EQ(3.0f, calc->m_matGrid._11) << "exchanged before the bad field";
    EXPECT_FLOAT_EQ(1.0f, calc->m_matGrid._22);
    EXPECT_FLOAT_EQ(0.0f, calc->m_matGrid._23) << "not exchanged after it";
}

TEST_F(MatrixCalculatorTest, ApplyOnlyCallsSaveChanges)
{
    CCalculatorProbe* calc = ShowProbe();
    TypeInto(Item(IDC_GRID_11), "2");
    ClickButton(Item(IDC_APPLY));
    // The count comes from the probe's override, so it shows that the button reaches the virtual
    // method exactly once.
    EXPECT_EQ(1, calc->m_nSaveChanges) << "a derived class's SaveChanges runs";
    EXPECT_FLOAT_EQ(1.0f, calc->m_matGrid._11) << "no exchange before it";
    EXPECT_EQ("2", ItemText(m_dialog, IDC_GRID_11));
    EXPECT_TRUE(IsWindowVisible(m_dialog));

    // The library's own class does nothing at all on Apply.
    auto* plain = static_cast<CWnd*>(ShowDlg(m_owner, eDlgMatrixCalculator));
    ASSERT_NE(nullptr, plain);
    // Kept apart from m_dialog, which still names the probe's dialog; Item would look in the wrong
    // window.
    HWND hwnd = plain->m_hWnd;
    TypeInto(GetDlgItem(hwnd, IDC_GRID_11), "5");
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDC_APPLY, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_APPLY)));
    EXPECT_EQ("5", ItemText(hwnd, IDC_GRID_11));
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(MatrixCalculatorTest, ExtendedButtonAlternatesLayoutsKeepingLeftTopAndWidth)
{
    CCalculatorProbe* calc = ShowProbe();
    RECT start = {};
    GetWindowRect(m_dialog, &start);
    struct Step {
        // The dialog opens at full height, yet the first click leads to the extended layout and
        // not to the compact one. Each anchor is the control whose bottom edge sets the height of
        // that layout.
        bool extended;
        int anchor;
    } steps[] = {{true, IDC_ROTATE_GROUP}, {false, IDC_GRID_44}, {true, IDC_ROTATE_GROUP}, {false, IDC_GRID_44}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.extended ? "extended" : "compact");
        ClickButton(Item(IDC_USECALCULATION));
        EXPECT_EQ(s.extended, calc->m_bExtended);
        RECT w = {}, c = {};
        GetWindowRect(m_dialog, &w);
        GetClientRect(m_dialog, &c);
        EXPECT_EQ(start.left, w.left);
        EXPECT_EQ(start.top, w.top);
        EXPECT_EQ(start.right - start.left, w.right - w.left);
        // The client area ends 10 pixels below the anchor: if the anchor's bottom is at 200, the
        // client height is 210.
        EXPECT_EQ(ClientRectOf(s.anchor).bottom + 10, c.bottom);
        ExpectAttributesEnabled(s.extended);
        // The caption is the same in both layouts, so it can't be used to tell them apart.
        EXPECT_EQ("Extended >>", ItemText(m_dialog, IDC_USECALCULATION));
    }
    EXPECT_LT(ClientRectOf(IDC_GRID_44).bottom + 10, ClientRectOf(IDC_ROTATE_GROUP).bottom + 10);
}

TEST_F(MatrixCalculatorTest, OwnShowOpensCompact)
{
    m_probe = std::make_unique<CCalculatorProbe>();
    m_probe->ShowOwn(m_owner, "Calculator");
    m_dialog = m_probe->m_hWnd;
    ASSERT_TRUE(IsWindowVisible(m_dialog));
    EXPECT_EQ("Calculator", WindowText(m_dialog));
    EXPECT_FALSE(m_probe->m_bExtended);
    RECT c = {};
    GetClientRect(m_dialog, &c);
    EXPECT_EQ(ClientRectOf(IDC_GRID_44).bottom + 10, c.bottom);
    ExpectAttributesEnabled(false);
    // A second call on a window already showing must not toggle the layout.
    m_probe->ShowOwn(m_owner);
    EXPECT_FALSE(m_probe->m_bExtended) << "every call of its Show ends compact";
    ExpectAttributesEnabled(false);
}

TEST_F(MatrixCalculatorTest, SetTitleSetsOnlyADifferentCaptionOfAnExistingWindow)
{
    auto calc = std::make_unique<C4X4MatrixCalculator>();
    calc->SetTitle("before the window");
    EXPECT_EQ(nullptr, calc->m_hWnd);
    ShowInLibrary(calc.get(), m_owner);
    HWND hwnd = calc->m_hWnd;
    // The spy starts after Show, so captions set while the window was being made are not counted.
    // Declared after calc, it is destroyed first and restores the window procedure while the
    // window still exists.
    MessageSpy spy(hwnd);
    struct Case {
        const char* title;
        const char* caption;
        // A running total, as the spy is not cleared between cases. Null and an equal title add
        // nothing, "Transform" adds one the first time only, and the empty string counts as a
        // different title and adds the second.
        size_t sets;
    } cases[] = {
        {nullptr, "Matrix Calculator", 0},
        {"Matrix Calculator", "Matrix Calculator", 0},
        {"Transform", "Transform", 1},
        {"Transform", "Transform", 1},
        {"", "", 2},
    };
    for (const Case& c : cases) {
        calc->SetTitle(c.title);
        EXPECT_EQ(c.caption, WindowText(hwnd));
        EXPECT_EQ(c.sets, spy.Of(WM_SETTEXT).size()) << (c.title ? c.title : "null");
    }
}

TEST(MatrixIdentityTest, EveryConstructionSetsTheSharedIdentity)
{
    // Spoils the shared matrix first, so that the check passes only if the constructor writes it
    // again.
    C4X4MatrixCalculator::m_matIdentity._12 = 5.0f;
    C4X4MatrixCalculator calc;
    D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(0, memcmp(&identity, &C4X4MatrixCalculator::m_matIdentity, sizeof(identity)));
}
