// The arc-ball as its owner drives it: window mouse messages in, matrices out.
#include "MouseArcBall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

LPARAM At(int x, int y)
{
    // The WORD casts keep a negative coordinate inside its own half. Without them, x = -1 would
    // sign-extend and overwrite y in the high word; with them it becomes 0xFFFF in the low word.
    return (LPARAM)(DWORD)((WORD)x | ((DWORD)(WORD)y << 16));
}

bool SameMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-5f)
{
    // The sixteen elements are read as one run of floats starting at _11. A tolerance of 0 turns
    // the check into exact equality, which the tests use to show that a matrix was not touched.
    const float* pa = &a._11;
    const float* pb = &b._11;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(pa[i] - pb[i]) > tolerance)
            return false;
    return true;
}

// Equal as rotations (q and -q are the same rotation).
bool SameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float tolerance = 1e-5f)
{
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, so both +1 and -1 mean equal. The tolerance applies to that cosine: 1e-5 admits a
    // difference of about half a degree.
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) < tolerance;
}

class MouseArcBallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These numbers fix the arithmetic in the tests: an 800 by 600 window, radius 2 and pan
        // scale 5. A pan across the full window width therefore gives a dx of 5 before the button
        // rule is applied.
        m_ball.SetViewportSize(800, 600, 2.0f);
        m_ball.SetPanScale(5.0f);
    }

    LRESULT Send(UINT message, WPARAM buttons, int x, int y)
    {
        // The window handle is null, so these tests need no window. The handler's result is passed
        // back for tests that check whether a message was handled.
        return m_ball.OnMouseMessage(nullptr, message, buttons, At(x, y));
    }

    void Drag(int fromX, int fromY, int toX, int toY)
    {
        // The order matters: the press fixes the point and rotation the drag is measured from, the
        // move turns the ball, and the release ends dragging. The rotation survives the release,
        // so a later drag starts from it.
        Send(WM_LBUTTONDOWN, MK_LBUTTON, fromX, fromY);
        Send(WM_MOUSEMOVE, MK_LBUTTON, toX, toY);
        Send(WM_LBUTTONUP, 0, toX, toY);
    }

    CMouseArcBall m_ball;
};

TEST_F(MouseArcBallTest, RadiusTwoMapsEveryWindowPointToTheFrontOfTheBall)
{
    // The corners are the extreme case. There |x| and |y| are both 0.5, so x² + y² = 0.5 and z =
    // sqrt(0.5), about 0.707, which leaves the whole window on the front half.
    for (int y = 0; y <= 600; y += 20) {
        for (int x = 0; x <= 800; x += 20) {
            D3DXVECTOR3 v = m_ball.ScreenToSphere(x, y);
            ASSERT_GT(v.z, 0.0f) << x << "," << y;
            ASSERT_LE(v.x * v.x + v.y * v.y, 0.5f + 1e-6f) << x << "," << y;
            ASSERT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5f) << x << "," << y;
        }
    }
}

TEST_F(MouseArcBallTest, SphereAxesGrowLeftAndDownAndOutsidePointsLieOnTheRim)
{
    // Centre: straight at the viewer.
    D3DXVECTOR3 centre = m_ball.ScreenToSphere(400, 300);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);
    EXPECT_FLOAT_EQ(centre.z, 1.0f);
    // Left edge: px = 400 / (800 * 2 * 0.5) = 0.5; bottom edge: py = 300 / 600 = 0.5.
    D3DXVECTOR3 left = m_ball.ScreenToSphere(0, 300);
    EXPECT_FLOAT_EQ(left.x, 0.5f);
    D3DXVECTOR3 bottom = m_ball.ScreenToSphere(400, 600);
    EXPECT_FLOAT_EQ(bottom.y, 0.5f);

    // With radius 1 a point far outside is pulled onto the rim, z = 0.
    m_ball.SetViewportSize(800, 600, 1.0f);
    // With radius 1 the divisor is 800 * 1 * 0.5 = 400, so px = (400 + 2000) / 400 = 6. That is
    // outside the unit circle, and the point is scaled back to x = 1 with no depth left.
    D3DXVECTOR3 far = m_ball.ScreenToSphere(-2000, 300);
    EXPECT_FLOAT_EQ(far.z, 0.0f);
    EXPECT_NEAR(far.x, 1.0f, 1e-6f);
}

TEST_F(MouseArcBallTest, DragBackToThePressPointRestoresTheStartRotation)
{
    Drag(400, 300, 520, 250);  // some rotation to start from
    const D3DXQUATERNION start = *m_ball.GetCurrentRotation();
    ASSERT_FALSE(SameRotation(start, D3DXQUATERNION(0, 0, 0, 1)));

    Send(WM_LBUTTONDOWN, MK_LBUTTON, 300, 200);
    // The press copies the current rotation as the drag start, so a second drag continues from the
    // first instead of jumping back to identity.
    EXPECT_TRUE(SameRotation(*m_ball.GetDragStartRotation(), start));
    Send(WM_MOUSEMOVE, MK_LBUTTON, 100, 450);
    EXPECT_FALSE(SameRotation(*m_ball.GetCurrentRotation(), start));
    // The rotation is computed from the press point and the drag start, not summed over moves.
    // Returning to (300, 200) therefore cancels the detour through (100, 450).
    Send(WM_MOUSEMOVE, MK_LBUTTON, 300, 200);
    EXPECT_TRUE(SameRotation(*m_ball.GetCurrentRotation(), start));
    D3DXMATRIX expected;
    D3DXMatrixRotationQuaternion(&expected, &start);
    EXPECT_TRUE(SameMatrix(*m_ball.GetRotationMatrix(), expected));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The step matrix also spans the whole drag. Measured from the previous move at (100, 450), it
    // would not be the identity here.
    EXPECT_TRUE(SameMatrix(*m_ball.GetRotationStepMatrix(), identity));
}

TEST_F(MouseArcBallTest, DragTurnsTheBallPointUnderThePointer)
{
    // The rotation carries the press point's sphere vector onto the current one.
    const D3DXVECTOR3 from = m_ball.ScreenToSphere(400, 300);
    const D3DXVECTOR3 to = m_ball.ScreenToSphere(600, 380);
    // The fixture's ball is fresh and has no earlier rotation, so the rotation matrix holds this
    // drag alone and can be applied directly to the press vector.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 400, 300);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 600, 380);
    D3DXVECTOR3 moved;
    D3DXVec3TransformNormal(&moved, &from, m_ball.GetRotationMatrix());
    D3DXVECTOR3 target;
    D3DXVec3Normalize(&target, &to);
    EXPECT_NEAR(moved.x, target.x, 1e-5f);
    EXPECT_NEAR(moved.y, target.y, 1e-5f);
    EXPECT_NEAR(moved.z, target.z, 1e-5f);
}

// One row of the pan rule. With dx = 0.25 and dy = -0.25, the right-button rows expect (-2 * dx, 2
// * dy, 0) = (-0.5, -0.5, 0), and the middle button alone expects z = 5 * dy = -1.25.
struct PanCase {
    const char* name;
    WPARAM buttons;
    float x, y, z;  // expected step translation for a move of (-40, +30) pixels from (400, 300)
};

class MouseArcBallPanTest : public MouseArcBallTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(MouseArcBallPanTest, MoveTranslatesByTheButtonRule)
{
    const PanCase& c = GetParam();
    // When both buttons are held, the right press is the one sent. The RightAndMiddle row then
    // expects the same result as Right, so the right button takes precedence over the middle one.
    Send(c.buttons & MK_RBUTTON ? WM_RBUTTONDOWN : WM_MBUTTONDOWN, c.buttons, 400, 300);
    EXPECT_EQ(Send(WM_MOUSEMOVE, c.buttons, 360, 330), TRUE);
    const D3DXMATRIX& step = *m_ball.GetTranslationStepMatrix();
    EXPECT_NEAR(step._41, c.x, 1e-5f);
    EXPECT_NEAR(step._42, c.y, 1e-5f);
    EXPECT_NEAR(step._43, c.z, 1e-5f);
    // A second identical move accumulates, measured from the last position.
    Send(WM_MOUSEMOVE, c.buttons, 320, 360);
    // The second move again covers (-40, +30), from (360, 330) to (320, 360). Measuring from the
    // press point would double the second step and bring the total to three steps instead of two.
    const D3DXMATRIX& total = *m_ball.GetTranslationMatrix();
    EXPECT_NEAR(total._41, 2 * c.x, 1e-5f);
    EXPECT_NEAR(total._42, 2 * c.y, 1e-5f);
    EXPECT_NEAR(total._43, 2 * c.z, 1e-5f);
}

// dx = (400 - 360) * 5 / 800 = 0.25, dy = (300 - 330) * 5 / 600 = -0.25.
INSTANTIATE_TEST_SUITE_P(Buttons, MouseArcBallPanTest,
                         ::testing::Values(PanCase{"Right", MK_RBUTTON, -0.5f, -0.5f, 0.0f},
                                           PanCase{"RightAndMiddle", MK_RBUTTON | MK_MBUTTON, -0.5f, -0.5f, 0.0f},
                                           PanCase{"Middle", MK_MBUTTON, 0.0f, 0.0f, -1.25f}),
                         [](const ::testing::TestParamInfo<PanCase>& info) { return info.param.name; });

TEST_F(MouseArcBallTest, MoveWithoutButtonsIsHandledAndChangesNothing)
{
    // A drag and a pan come first so that none of the four saved matrices is trivially the
    // identity when the idle move is checked.
    Drag(400, 300, 450, 320);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 400, 300);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 380, 310);
    // These are copies, not references. The getters return pointers, so comparing through them
    // later would compare a matrix with itself.
    const D3DXMATRIX rotation = *m_ball.GetRotationMatrix();
    const D3DXMATRIX rotationStep = *m_ball.GetRotationStepMatrix();
    const D3DXMATRIX translation = *m_ball.GetTranslationMatrix();
    const D3DXMATRIX translationStep = *m_ball.GetTranslationStepMatrix();

    EXPECT_EQ(Send(WM_MOUSEMOVE, 0, 10, 10), TRUE);
    EXPECT_TRUE(SameMatrix(*m_ball.GetRotationMatrix(), rotation, 0.0f));
    EXPECT_TRUE(SameMatrix(*m_ball.GetRotationStepMatrix(), rotationStep, 0.0f));
    EXPECT_TRUE(SameMatrix(*m_ball.GetTranslationMatrix(), translation, 0.0f));
    EXPECT_TRUE(SameMatrix(*m_ball.GetTranslationStepMatrix(), translationStep, 0.0f));
    EXPECT_FALSE(m_ball.IsDragging());

    // The last pan position did not move either: the next pan step measures from (380, 310).
    Send(WM_MOUSEMOVE, MK_RBUTTON, 380, 310);
    // Had the idle move stored (10, 10) as the last position, dx would be (10 - 380) * 5 / 800 =
    // -2.3125 and this step would not be zero.
    EXPECT_NEAR(m_ball.GetTranslationStepMatrix()->_41, 0.0f, 1e-6f);
    EXPECT_NEAR(m_ball.GetTranslationStepMatrix()->_42, 0.0f, 1e-6f);
}

TEST_F(MouseArcBallTest, OnlyPressesMovesAndLeftReleaseAreHandled)
{
    // The messages carry no button flags, so a row depends on the message alone. The right and
    // middle releases go unhandled although their presses are handled, and so do the double
    // clicks.
    struct {
        UINT message;
        LRESULT handled;
    } cases[] = {
        {WM_LBUTTONDOWN, TRUE},    {WM_LBUTTONUP, TRUE},     {WM_RBUTTONDOWN, TRUE},  {WM_MBUTTONDOWN, TRUE},
        {WM_MOUSEMOVE, TRUE},      {WM_RBUTTONUP, FALSE},    {WM_MBUTTONUP, FALSE},   {WM_LBUTTONDBLCLK, FALSE},
        {WM_RBUTTONDBLCLK, FALSE}, {WM_MBUTTONDBLCLK, FALSE}, {WM_KEYDOWN, FALSE},     {WM_PAINT, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_ball.OnMouseMessage(nullptr, c.message, 0, At(10, 10)), c.handled) << c.message;
}

TEST_F(MouseArcBallTest, LeftMoveWithoutPressStartsDraggingFromTheStoredStart)
{
    Drag(400, 300, 500, 300);
    const D3DXQUATERNION afterFirst = *m_ball.GetCurrentRotation();
    ASSERT_FALSE(m_ball.IsDragging());

    // The press happened outside the window: only the matrix is rebuilt, the step is identity.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 200, 100);
    // The button flag on a move is enough to begin a drag, so the ball recovers when it never saw
    // the press.
    EXPECT_TRUE(m_ball.IsDragging());
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(SameMatrix(*m_ball.GetRotationStepMatrix(), identity));
    EXPECT_TRUE(SameRotation(*m_ball.GetCurrentRotation(), afterFirst));

    // The next move measures from the last press (400, 300) and the last drag start.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 500, 300);
    // The press point is still (400, 300) and the drag start is still the rotation before the
    // first drag, so moving to (500, 300) gives exactly the first drag's result again.
    EXPECT_TRUE(SameRotation(*m_ball.GetCurrentRotation(), afterFirst));
}

TEST(MouseArcBallUnsized, MessagesBeforeASizeGiveFiniteMatrices)
{
    // SetViewportSize is not called here, so no window size is available to the mapping or the pan
    // division. The test asks only for finite numbers, not for particular values.
    CMouseArcBall ball;
    ball.OnMouseMessage(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, At(10, 10));
    ball.OnMouseMessage(nullptr, WM_MOUSEMOVE, MK_LBUTTON, At(40, 70));
    ball.OnMouseMessage(nullptr, WM_RBUTTONDOWN, MK_RBUTTON, At(10, 10));
    ball.OnMouseMessage(nullptr, WM_MOUSEMOVE, MK_RBUTTON, At(40, 70));
    const float* r = &ball.GetRotationMatrix()->_11;
    const float* t = &ball.GetTranslationMatrix()->_11;
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(r[i])) << i;
        EXPECT_TRUE(std::isfinite(t[i])) << i;
    }
}

}  // namespace
