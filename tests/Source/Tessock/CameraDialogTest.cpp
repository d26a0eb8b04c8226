// The camera dialog as the host gets it from ShowDlg: initial values and labels, trackbars
// dragged with the mouse, closing, and the end of its window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "TessockProbes.h"
#include "TessockTestSupport.h"
#include "resource.h"

using namespace tessock_test;

namespace {

// Tests the camera dialog through real windows: thumbs are dragged and keys or commands sent, then
// the values are read back with CopyTransform and CopyRotation and compared with the label texts.
// The fixture opens a fresh owner and dialog for each of its tests. The lifetime test instead owns
// a CCameraProbe itself, so it can look at the bindings before, during and after the window's life
// and delete the object.
const std::string kDegrees = "0.0 \xC2\xB0";

// Holds an owner window and the dialog that ShowDlg made for it. m_camera is not deleted here:
// destroying the owner ends the window, while the object stays in the library's list.
class CameraDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_owner = CreateOwnerWindow();
        ASSERT_NE(nullptr, m_owner);
        m_camera = static_cast<CDlgCamera*>(ShowDlg(m_owner, eDlgCamera));
        ASSERT_NE(nullptr, m_camera);
        m_dialog = m_camera->m_hWnd;
        // A fatal failure here keeps the test body from running, so the tests can use m_dialog
        // without checking it again.
        ASSERT_TRUE(IsWindow(m_dialog));
        Pump();
    }
    void TearDown() override
    {
        DestroyWindow(m_owner);
        Pump();
    }
    D3DXVECTOR3 Transform() const
    {
        // The 99s are a marker outside the expected results: a copy that wrote nothing would show
        // up as 99 instead of passing as zero.
        D3DXVECTOR3 v(99.0f, 99.0f, 99.0f);
        m_camera->CopyTransform(&v);
        return v;
    }
    D3DXVECTOR3 Rotation() const
    {
        D3DXVECTOR3 v(99.0f, 99.0f, 99.0f);
        m_camera->CopyRotation(&v);
        return v;
    }
    HWND Item(int id) const { return GetDlgItem(m_dialog, id); }

    HWND m_owner = NULL;
    CDlgCamera* m_camera = nullptr;
    HWND m_dialog = NULL;
};

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(x, v.x);
    EXPECT_FLOAT_EQ(y, v.y);
    EXPECT_FLOAT_EQ(z, v.z);
}

}  // namespace

TEST_F(CameraDialogTest, ShowDlgGivesAVisibleActiveCentredOwnedDialogWithStartValues)
{
    EXPECT_TRUE(IsWindowVisible(m_dialog));
    EXPECT_EQ(m_dialog, GetActiveWindow());
    EXPECT_EQ(m_owner, GetWindow(m_dialog, GW_OWNER));
    EXPECT_EQ("Camera", WindowText(m_dialog));
    EXPECT_EQ(Item(IDC_TRANSFORM_X), GetFocus()) << "the first control in tab order";
    RECT owner = {}, dialog = {};
    GetWindowRect(m_owner, &owner);
    GetWindowRect(m_dialog, &dialog);
    // The tolerance of one pixel absorbs the integer halving when a width or height is odd.
    EXPECT_NEAR((owner.left + owner.right) / 2, (dialog.left + dialog.right) / 2, 1);
    EXPECT_NEAR((owner.top + owner.bottom) / 2, (dialog.top + dialog.bottom) / 2, 1);

    ExpectVector(Transform(), 0.0f, 3.01f, -12.0f);
    ExpectVector(Rotation(), 0.0f, 0.0f, 0.0f);
    // A null destination must be accepted; returning from the two calls is the whole check.
    m_camera->CopyTransform(nullptr);
    m_camera->CopyRotation(nullptr);

    struct Label {
        int id;
        std::string text;
    } labels[] = {
        {IDC_TRANSFORM_X_LABEL, "0.00 m"}, {IDC_TRANSFORM_Y_LABEL, "3.01 m"}, {IDC_TRANSFORM_Z_LABEL, "-12.00 m"},
        {IDC_ROTATION_X_LABEL, kDegrees},  {IDC_ROTATION_Y_LABEL, kDegrees},  {IDC_ROTATION_Z_LABEL, kDegrees},
    };
    for (const Label& l : labels)
        EXPECT_EQ(l.text, ItemText(m_dialog, l.id)) << l.id;
}

TEST_F(CameraDialogTest, MaximaAreAtTheTopAndTheYThumbStartsAFifthDown)
{
    HWND y = Item(IDC_TRANSFORM_Y);
    // The maximum sits at the top, so the fraction counts down from it: 3.01 on a scale of -5 to 5
    // gives (5 - 3.01) / 10 = 0.199.
    EXPECT_NEAR(0.199, static_cast<double>(TrackbarPos(y)) / kMaxPos, 0.001);
    RECT thumb = ThumbRect(y);
    RECT client = {};
    GetClientRect(y, &client);
    // Measures the drawn thumb against the full client height, which includes more than the
    // thumb's travel, so the limits are wider than for the position.
    double centre = (thumb.top + thumb.bottom) / 2.0 / client.bottom;
    EXPECT_GT(centre, 0.12);
    EXPECT_LT(centre, 0.3);
    EXPECT_EQ(kMaxPos / 2, TrackbarPos(Item(IDC_ROTATION_X)));
    // (500 + 12) / 1000 = 0.512, just below the middle.
    EXPECT_NEAR(0.512, static_cast<double>(TrackbarPos(Item(IDC_TRANSFORM_Z))) / kMaxPos, 0.001)
        << "-12 on -500 ... 500, maximum at the top";
}

TEST_F(CameraDialogTest, DraggingThumbsToTheEndsGivesTheRangeEnds)
{
    struct Case {
        int trackbar;
        int label;
        DragTo where;
        bool rotation;
        int component;
        float value;
        std::string text;
    } cases[] = {
        {IDC_ROTATION_X, IDC_ROTATION_X_LABEL, DragTo::Top, true, 0, 180.0f, "180.0 \xC2\xB0"},
        {IDC_ROTATION_X, IDC_ROTATION_X_LABEL, DragTo::Bottom, true, 0, -180.0f, "-180.0 \xC2\xB0"},
        {IDC_TRANSFORM_Z, IDC_TRANSFORM_Z_LABEL, DragTo::Bottom, false, 2, -500.0f, "-500.00 m"},
        {IDC_TRANSFORM_Z, IDC_TRANSFORM_Z_LABEL, DragTo::Top, false, 2, 500.0f, "500.00 m"},
        {IDC_TRANSFORM_X, IDC_TRANSFORM_X_LABEL, DragTo::Top, false, 0, 25.0f, "25.00 m"},
        {IDC_ROTATION_Z, IDC_ROTATION_Z_LABEL, DragTo::Bottom, true, 2, -180.0f, "-180.0 \xC2\xB0"},
    };
    // The cases share one dialog and build on each other, so the untouched vector is compared with
    // its state just before the drag, not with the start values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        D3DXVECTOR3 before = c.rotation ? Transform() : Rotation();
        DragThumb(Item(c.trackbar), c.where);
        D3DXVECTOR3 v = c.rotation ? Rotation() : Transform();
        // Reads x, y or z as element 0, 1 or 2, relying on the vector's three floats lying next to
        // each other.
        EXPECT_FLOAT_EQ(c.value, (&v.x)[c.component]);
        EXPECT_EQ(c.text, ItemText(m_dialog, c.label));
        D3DXVECTOR3 other = c.rotation ? Transform() : Rotation();
        EXPECT_EQ(0, memcmp(&before, &other, sizeof(other))) << "the other vector is untouched";
    }
}

TEST_F(CameraDialogTest, ArrowKeysMoveByAboutOneShownStep)
{
    HWND y = Item(IDC_TRANSFORM_Y);
    SetFocus(y);
    SendMessageA(y, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(y, WM_KEYUP, VK_DOWN, 0xC0000001);
    // One line is one step of the last shown decimal, so 3.01 m becomes 3.00 m.
    EXPECT_FLOAT_EQ(3.0f, Transform().y) << "down is towards the minimum";
    HWND r = Item(IDC_ROTATION_Y);
    SetFocus(r);
    // Page Up moves by a page, which is ten lines: with one shown decimal that is 10 x 0.1 = 1.0
    // degree, upwards because the maximum is at the top.
    SendMessageA(r, WM_KEYDOWN, VK_PRIOR, 1);
    SendMessageA(r, WM_KEYUP, VK_PRIOR, 0xC0000001);
    EXPECT_FLOAT_EQ(1.0f, Rotation().y);
}

TEST_F(CameraDialogTest, ActivatedCheckBoxesChangeNoValue)
{
    // Gives the rotation a value other than its start value first, so a check box that reset the
    // values would be noticed.
    DragThumb(Item(IDC_ROTATION_Y), DragTo::Top);
    D3DXVECTOR3 t = Transform(), r = Rotation();
    for (int id : {IDC_POSITION_ACTIVATED, IDC_ORIENTATION_ACTIVATED}) {
        ClickButton(Item(id));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(m_dialog, id));
    }
    D3DXVECTOR3 t2 = Transform(), r2 = Rotation();
    EXPECT_EQ(0, memcmp(&t, &t2, sizeof(t)));
    EXPECT_EQ(0, memcmp(&r, &r2, sizeof(r)));
    EXPECT_EQ("3.01 m", ItemText(m_dialog, IDC_TRANSFORM_Y_LABEL));
}

TEST_F(CameraDialogTest, ClosingHidesAndKeepsValuesAndShowBringsBackTheSameWindow)
{
    struct Case {
        const char* how;
        UINT message;
        WPARAM wParam;
    } cases[] = {
        {"close box", WM_CLOSE, 0},
        {"OK", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
        {"Cancel", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
    };
    // Both vectors leave their start values before the first close; otherwise lost values and kept
    // values would look the same.
    DragThumb(Item(IDC_TRANSFORM_Z), DragTo::Bottom);
    DragThumb(Item(IDC_ROTATION_X), DragTo::Top);
    // Each round ends with the dialog shown again, so the next way of closing starts from a
    // visible window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SendMessageA(m_dialog, c.message, c.wParam, 0);
        Pump();
        EXPECT_TRUE(IsWindow(m_dialog));
        EXPECT_FALSE(IsWindowVisible(m_dialog));
        ExpectVector(Transform(), 0.0f, 3.01f, -500.0f);
        ExpectVector(Rotation(), 180.0f, 0.0f, 0.0f);

        RECT moved = {};
        // Puts the window away from the centre, so that centring it again on the next show would
        // change its position.
        MoveWindow(m_dialog, 20, 30, 300, 250, TRUE);
        GetWindowRect(m_dialog, &moved);
        ShowInLibrary(m_camera, m_owner);
        EXPECT_EQ(m_dialog, m_camera->m_hWnd) << "no new window";
        EXPECT_TRUE(IsWindowVisible(m_dialog));
        RECT now = {};
        GetWindowRect(m_dialog, &now);
        EXPECT_EQ(moved.left, now.left) << "not centred again";
        EXPECT_EQ(moved.top, now.top);
        EXPECT_EQ("-500.00 m", ItemText(m_dialog, IDC_TRANSFORM_Z_LABEL)) << "OnInitDialog did not run again";
    }
}

// Follows one object through two windows. The values outlive the first window and can be read
// without it, but the second window starts from the initial values again: the rotation of -180
// survives DestroyWindow and is 0 after the next show.
TEST(CameraDialogLifetimeTest, DestroyedWindowLeavesNoBindingAndKeepsTheLastValues)
{
    HWND owner = CreateOwnerWindow();
    auto camera = std::make_unique<CCameraProbe>();
    EXPECT_FALSE(camera->HasAnyBinding()) << "no window, no bindings";
    ShowInLibrary(camera.get(), owner);
    HWND dialog = camera->m_hWnd;
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(camera->HasAllBindings());
    DragThumb(GetDlgItem(dialog, IDC_ROTATION_Z), DragTo::Bottom);

    // Destroying the owner also destroys the dialog it owns. The object must notice this by
    // itself, clearing m_hWnd and its bindings, since nothing here tells it.
    DestroyWindow(owner);
    Pump();
    EXPECT_FALSE(IsWindow(dialog)) << "the owned dialog goes with its owner";
    EXPECT_EQ(nullptr, camera->m_hWnd);
    EXPECT_FALSE(camera->HasAnyBinding());
    D3DXVECTOR3 t, r;
    camera->CopyTransform(&t);
    camera->CopyRotation(&r);
    ExpectVector(t, 0.0f, 3.01f, -12.0f);
    ExpectVector(r, 0.0f, 0.0f, -180.0f);

    HWND owner2 = CreateOwnerWindow();
    ShowInLibrary(camera.get(), owner2);
    ASSERT_TRUE(IsWindow(camera->m_hWnd)) << "a later Show makes a new window";
    EXPECT_TRUE(camera->HasAllBindings());
    camera->CopyRotation(&r);
    ExpectVector(r, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(kDegrees, ItemText(camera->m_hWnd, IDC_ROTATION_Z_LABEL));

    // Keeps the handle in a local, because the object that holds it is gone after the reset.
    HWND second = camera->m_hWnd;
    camera.reset();  // deleting the object destroys the window it still has
    EXPECT_FALSE(IsWindow(second));
    DestroyWindow(owner2);
    Pump();
}
