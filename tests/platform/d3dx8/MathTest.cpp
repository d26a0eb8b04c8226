// D3DX math against hand-computed values and the documented formulas.
#include <d3dx8.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An absolute tolerance, not a relative one. Tests whose values run into the tens or go through a
// long chain of operations pass a wider one.
constexpr float kEps = 1e-5f;

::testing::AssertionResult MatNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float eps = kEps)
{
    // Stops at the first element that differs and names it as the D3DX members do, so row 0,
    // column 3 is reported as _14.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > eps)
                return ::testing::AssertionFailure() << "element _" << r + 1 << c + 1 << ": " << a.m[r][c]
                                                     << " vs " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult VecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = kEps)
{
    if (std::fabs(a.x - b.x) > eps || std::fabs(a.y - b.y) > eps || std::fabs(a.z - b.z) > eps)
        return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                             << b.y << ", " << b.z << ")";
    return ::testing::AssertionSuccess();
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// Treats v as a row vector with w = 1, multiplies it by m and divides by the resulting w.
// Translations therefore take effect, and projections give finished device coordinates.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

// These wrappers return matrices by value so that they can be chained in expressions and used in
// the case tables.
D3DXMATRIX RotX(float a) { D3DXMATRIX m; D3DXMatrixRotationX(&m, a); return m; }
D3DXMATRIX RotY(float a) { D3DXMATRIX m; D3DXMatrixRotationY(&m, a); return m; }
D3DXMATRIX RotZ(float a) { D3DXMATRIX m; D3DXMatrixRotationZ(&m, a); return m; }
D3DXMATRIX Translate(float x, float y, float z) { D3DXMATRIX m; D3DXMatrixTranslation(&m, x, y, z); return m; }

// The axis is taken by value because the D3DX call wants a pointer, which a braced list such as
// {0, 0, 2} in a table could not supply.
D3DXMATRIX RotAxis(D3DXVECTOR3 axis, float a)
{
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, a);
    return m;
}

D3DXMATRIX YawPitchRoll(float y, float p, float r)
{
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, y, p, r);
    return m;
}

D3DXMATRIX FromQuaternion(const D3DXQUATERNION& q)
{
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    return m;
}

D3DXQUATERNION AxisQuaternion(D3DXVECTOR3 axis, float a)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, a);
    return q;
}

const float kHalfPi = D3DX_PI / 2;

}  // namespace

TEST(D3DXMatrix, LookAtLHOfTheDefaultCameraIsTheIdentity)
{
    D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    D3DXMATRIX view;
    // D3DX functions return their output pointer on success, which is what the many comparisons
    // with an address check.
    EXPECT_EQ(D3DXMatrixLookAtLH(&view, &eye, &at, &up), &view);
    EXPECT_TRUE(MatNear(view, Identity()));
}

TEST(D3DXMatrix, LookAtPutsTheEyeAtTheOriginAndTheTargetOnTheViewAxis)
{
    // The viewer's first view: an up vector that is not perpendicular to the view direction.
    D3DXVECTOR3 eye(10, 25, 0), at(0, 10, 10), up(0, 1, 0);
    D3DXVECTOR3 d = at - eye;
    // The direction is (-10, -15, 10), so the distance is the square root of 425, about 20.6.
    const float dist = D3DXVec3Length(&d);

    D3DXMATRIX lh, rh;
    D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
    D3DXMatrixLookAtRH(&rh, &eye, &at, &up);
    EXPECT_TRUE(VecNear(Apply(lh, eye), D3DXVECTOR3(0, 0, 0), 1e-4f));
    EXPECT_TRUE(VecNear(Apply(lh, at), D3DXVECTOR3(0, 0, dist), 1e-4f));
    // A right-handed view looks down negative z, hence the opposite sign for the same target.
    EXPECT_TRUE(VecNear(Apply(rh, at), D3DXVECTOR3(0, 0, -dist), 1e-4f));

    // Up stays up and the basis is orthonormal (a pure rotation plus translation).
    D3DXVECTOR3 above = Apply(lh, eye + up);
    // The camera's right axis is perpendicular to the up vector, so one step along up moves
    // nothing sideways. The y part is about 0.69 and not 1, because the view is tilted downwards.
    EXPECT_NEAR(above.x, 0.0f, 1e-5f);
    EXPECT_GT(above.y, 0.0f);
    // A determinant of 1 rules out both scaling and mirroring; the translation row has no
    // influence on it.
    EXPECT_NEAR(D3DXMatrixfDeterminant(&lh), 1.0f, 1e-5f);
}

TEST(D3DXMatrix, PerspectiveFovLHOfTheViewerProjection)
{
    D3DXMATRIX p;
    EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&p, D3DX_PI / 3, 4.0f / 3.0f, 0.1f, 1000.0f), &p);
    // The vertical scale is the cotangent of half the field of view, 30 degrees here. Dividing it
    // by the aspect ratio 4/3 gives the horizontal scale, 1.299.
    const float yScale = 1.0f / std::tan(D3DX_PI / 6);  // 1.7320508
    // The 1 at the end of the third row copies view z into w for the perspective divide. At z =
    // 0.1 the two depth terms cancel to 0; at z = 1000 they leave 1000, which divided by w gives
    // 1.
    D3DXMATRIX expected(yScale / (4.0f / 3.0f), 0, 0, 0,
                        0, yScale, 0, 0,
                        0, 0, 1000.0f / 999.9f, 1,
                        0, 0, -0.1f * 1000.0f / 999.9f, 0);
    EXPECT_TRUE(MatNear(p, expected));
    EXPECT_NEAR(p._11, 1.2990381f, 1e-6f);
    EXPECT_NEAR(p._22, 1.7320508f, 1e-6f);

    // Near plane to depth 0, far plane to depth 1.
    EXPECT_NEAR(Apply(p, D3DXVECTOR3(0, 0, 0.1f)).z, 0.0f, 1e-5f);
    EXPECT_NEAR(Apply(p, D3DXVECTOR3(0, 0, 1000.0f)).z, 1.0f, 1e-5f);
}

// Checks known corners of each view volume. Direct3D's target volume runs from -1 to 1 in x and y
// but from 0 to 1 in z, so near planes expect 0 and far planes 1.
TEST(D3DXMatrix, ProjectionsMapTheirVolumeToTheUnitCube)
{
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    };
    D3DXMATRIX fovRH, persLH, persRH, offLH, orthoLH, orthoRH, orthoOffLH, orthoOffRH;
    // With a 90 degree field of view the half width equals the distance, so the near plane at 1
    // has its corner at (1, 1).
    D3DXMatrixPerspectiveFovRH(&fovRH, kHalfPi, 1.0f, 1.0f, 11.0f);
    // Width and height are measured on the near plane: 4 by 2 puts its corners at x = 2 or -2 and
    // y = 1 or -1.
    D3DXMatrixPerspectiveLH(&persLH, 4.0f, 2.0f, 1.0f, 11.0f);
    D3DXMatrixPerspectiveRH(&persRH, 4.0f, 2.0f, 1.0f, 11.0f);
    // Here the edges are given one by one. The volume starts at x = 0 and y = 0, so the origin of
    // the near plane is a corner and maps to (-1, -1), not to the centre.
    D3DXMatrixPerspectiveOffCenterLH(&offLH, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f, 11.0f);
    D3DXMatrixOrthoLH(&orthoLH, 4.0f, 2.0f, 1.0f, 11.0f);
    D3DXMatrixOrthoRH(&orthoRH, 4.0f, 2.0f, 1.0f, 11.0f);
    D3DXMatrixOrthoOffCenterLH(&orthoOffLH, 0.0f, 4.0f, 0.0f, 2.0f, 1.0f, 11.0f);
    D3DXMatrixOrthoOffCenterRH(&orthoOffRH, 0.0f, 4.0f, 0.0f, 2.0f, 1.0f, 11.0f);
    // The right-handed cases use negative z for points in front of the viewer.
    const Case cases[] = {
        {"fov RH near corner", fovRH, {1, 1, -1}, {1, 1, 0}},
        {"fov RH far centre", fovRH, {0, 0, -11}, {0, 0, 1}},
        {"perspective LH near corner", persLH, {2, -1, 1}, {1, -1, 0}},
        {"perspective LH far", persLH, {0, 0, 11}, {0, 0, 1}},
        {"perspective RH near corner", persRH, {-2, 1, -1}, {-1, 1, 0}},
        {"off-centre LH near corner", offLH, {2, 1, 1}, {1, 1, 0}},
        {"off-centre LH other corner", offLH, {0, 0, 1}, {-1, -1, 0}},
        {"ortho LH", orthoLH, {2, 1, 11}, {1, 1, 1}},
        {"ortho RH", orthoRH, {-2, -1, -1}, {-1, -1, 0}},
        {"ortho off-centre LH", orthoOffLH, {4, 0, 1}, {1, -1, 0}},
        {"ortho off-centre RH", orthoOffRH, {0, 2, -11}, {-1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VecNear(Apply(c.m, c.in), c.out, 1e-5f)) << c.name;
}

TEST(D3DXMatrix, RotationsTurnRowVectorsTheLeftHandedWay)
{
    struct Case {
        const char* name;
        D3DXMATRIX m;
        D3DXVECTOR3 in, out;
    };
    // Each quarter turn is checked on two axes, since one alone would not show a wrong sign
    // elsewhere in the matrix. The diagonal case turns a third of a circle about (1, 1, 1), which
    // cycles x to y. In the 30 degree case (0, 2, 0) becomes (0, 1.73, 1), and the axis of length
    // 3 must not scale the result.
    const Case cases[] = {
        {"X: y to z", RotX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"X: z to -y", RotX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
        {"Y: z to x", RotY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"Y: x to -z", RotY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {"Z: x to y", RotZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"Z: y to -x", RotZ(kHalfPi), {0, 1, 0}, {-1, 0, 0}},
        {"axis unnormalised z", RotAxis({0, 0, 2}, kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"axis diagonal, a third turn", RotAxis({1, 1, 1}, 2 * D3DX_PI / 3), {1, 0, 0}, {0, 1, 0}},
        {"axis x, 30 degrees", RotAxis({3, 0, 0}, D3DX_PI / 6), {0, 2, 0}, {0, 2 * std::cos(D3DX_PI / 6), 1}},
        {"yaw is about y", YawPitchRoll(kHalfPi, 0, 0), {0, 0, 1}, {1, 0, 0}},
        {"pitch is about x", YawPitchRoll(0, kHalfPi, 0), {0, 1, 0}, {0, 0, 1}},
        {"roll is about z", YawPitchRoll(0, 0, kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"quaternion about z", FromQuaternion(AxisQuaternion({0, 0, 1}, kHalfPi)), {1, 0, 0}, {0, 1, 0}},
        {"quaternion about x", FromQuaternion(AxisQuaternion({1, 0, 0}, kHalfPi)), {0, 1, 0}, {0, 0, 1}},
        {"translation row", Translate(1, 2, 3), {1, 1, 1}, {2, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(VecNear(Apply(c.m, c.in), c.out)) << c.name;
}

TEST(D3DXMatrix, YawPitchRollIsRollThenPitchThenYaw)
{
    const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
    // With row vectors the leftmost factor acts first, so the product reads in order of action,
    // the reverse of the argument order. Three different nonzero angles are needed: with one
    // alone, any order would pass.
    EXPECT_TRUE(MatNear(YawPitchRoll(yaw, pitch, roll), RotZ(roll) * RotX(pitch) * RotY(yaw)));
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, yaw, pitch, roll);
    EXPECT_TRUE(MatNear(FromQuaternion(q), YawPitchRoll(yaw, pitch, roll)));
}

TEST(D3DXMatrix, MultiplyAppliesTheFirstMatrixFirst)
{
    D3DXMATRIX tr, rt;
    D3DXMATRIX t = Translate(1, 0, 0), r = RotZ(kHalfPi);
    // tr moves first: the origin goes to (1, 0, 0), and the quarter turn about z takes it to (0,
    // 1, 0). In rt the turn leaves the origin in place, so only the move shows.
    EXPECT_EQ(D3DXMatrixMultiply(&tr, &t, &r), &tr);
    D3DXMatrixMultiply(&rt, &r, &t);
    EXPECT_TRUE(VecNear(Apply(tr, D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(0, 1, 0)));  // moved, then turned
    EXPECT_TRUE(VecNear(Apply(rt, D3DXVECTOR3(0, 0, 0)), D3DXVECTOR3(1, 0, 0)));  // turned, then moved

    // A hand-computed product of two general matrices, with the output aliasing an input.
    D3DXMATRIX a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1);
    D3DXMATRIX b(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    // The product has to be finished before it is stored. The element _12 is 1*1 + 2*0 = 1; had
    // the new _11 of 2 already replaced the old 1, it would come out as 2.
    D3DXMatrixMultiply(&a, &a, &b);
    EXPECT_TRUE(MatNear(a, D3DXMATRIX(2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0, 1)));
    EXPECT_TRUE(MatNear(a * Identity(), a));

    D3DXMATRIX mt;
    // The combined call must equal multiplying first and transposing afterwards.
    D3DXMatrixMultiplyTranspose(&mt, &t, &r);
    D3DXMATRIX expected;
    D3DXMatrixTranspose(&expected, &tr);
    EXPECT_TRUE(MatNear(mt, expected));
}

TEST(D3DXMatrix, InverseTimesOriginalIsTheIdentity)
{
    D3DXMATRIX fov, general(2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 7, 1), scale;
    D3DXMatrixPerspectiveFovLH(&fov, D3DX_PI / 3, 4.0f / 3.0f, 0.1f, 1000.0f);
    D3DXMatrixScaling(&scale, 2, 4, 0.5f);
    // The mix covers a move, a rotation with a move, uneven scaling, a projection whose last
    // column is not (0, 0, 0, 1), and a general matrix with no special structure in its upper
    // part.
    const D3DXMATRIX cases[] = {
        Translate(3, -4, 5),
        RotX(0.4f) * RotY(-1.2f) * Translate(1, 2, 3),
        scale,
        fov,
        general,
    };
    for (const D3DXMATRIX& m : cases) {
        D3DXMATRIX inv;
        float det = 0;
        // Fatal on failure, because inv would then hold no usable values for the checks below.
        ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
        EXPECT_NEAR(det, D3DXMatrixfDeterminant(&m), 1e-4f);
        // Both orders are tried, so the result has to work as a left and as a right inverse.
        EXPECT_TRUE(MatNear(inv * m, Identity(), 1e-4f));
        EXPECT_TRUE(MatNear(m * inv, Identity(), 1e-4f));
    }
    EXPECT_NEAR(D3DXMatrixfDeterminant(&scale), 4.0f, 1e-6f);
    // The last column is (0, 0, 0, 1), so the determinant is that of the upper 3x3 part: 2 * 12 -
    // 0 + 1 * 1 = 25.
    EXPECT_NEAR(D3DXMatrixfDeterminant(&general), 2 * 12 - 0 + 1 * 1, 1e-4f);
}

TEST(D3DXMatrix, InverseOfASingularMatrixFailsAndLeavesTheOutput)
{
    // The second row is twice the first, which makes the determinant exactly zero.
    D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 1, 1);
    D3DXMATRIX out = Translate(7, 8, 9);
    // Seeded with 99 so that the zero read afterwards proves the determinant was written even
    // though the inversion failed.
    float det = 99;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(MatNear(out, Translate(7, 8, 9)));
}

TEST(D3DXMatrix, TransformationComposesScaleRotationAndTranslationAboutCentres)
{
    D3DXVECTOR3 scaling(2, 2, 2), centre(1, 0, 0), move(0, 0, 5);
    D3DXQUATERNION turn = AxisQuaternion({0, 0, 1}, kHalfPi);
    D3DXMATRIX m;
    // The arguments are scaling centre, scaling rotation, scaling, rotation centre, rotation and
    // translation; a null one leaves that part out.
    ASSERT_EQ(D3DXMatrixTransformation(&m, nullptr, nullptr, &scaling, &centre, &turn, &move), &m);
    // (2, 0, 0) -> scaled (4, 0, 0) -> turned about (1, 0, 0) to (1, 3, 0) -> moved (1, 3, 5)
    EXPECT_TRUE(VecNear(Apply(m, D3DXVECTOR3(2, 0, 0)), D3DXVECTOR3(1, 3, 5)));

    D3DXMATRIX affine;
    // This variant takes a single scale factor, so 2.0 has to give the same matrix as the vector
    // (2, 2, 2) above.
    D3DXMatrixAffineTransformation(&affine, 2.0f, &centre, &turn, &move);
    EXPECT_TRUE(MatNear(affine, m));

    // A scaling centre keeps that point fixed.
    D3DXVECTOR3 scalingCentre(1, 1, 1);
    // Scaling equally in all directions looks the same from any orientation, so the scaling
    // rotation has no effect here. The point (2, 1, 1) lies 1 from the centre in x and ends up 2
    // away, at x = 3.
    D3DXMatrixTransformation(&m, &scalingCentre, &turn, &scaling, nullptr, nullptr, nullptr);
    EXPECT_TRUE(VecNear(Apply(m, scalingCentre), scalingCentre));
    EXPECT_TRUE(VecNear(Apply(m, D3DXVECTOR3(2, 1, 1)), D3DXVECTOR3(3, 1, 1)));
}

TEST(D3DXMatrix, ReflectAndShadowAgainstAPlane)
{
    D3DXPLANE floor(0, 2, 0, -2);  // y = 1, unnormalised
    D3DXMATRIX reflect;
    // The plane is y = 1 and the point is 3 above it, so its image lies 3 below, at y = -2. The
    // plane's coefficients have length 2, so they must be normalised on the way for this to hold.
    D3DXMatrixReflect(&reflect, &floor);
    EXPECT_TRUE(VecNear(Apply(reflect, D3DXVECTOR3(3, 4, 5)), D3DXVECTOR3(3, -2, 5)));
    EXPECT_TRUE(MatNear(reflect * reflect, Identity()));

    D3DXMATRIX shadow;
    // The w component picks the kind of light: 1 makes it a position, 0 a direction pointing
    // towards the light.
    D3DXVECTOR4 pointLight(0, 5, 0, 1), sun(0, 1, 1, 0);
    // The ray from (0, 5, 0) through (1, 3, 0) drops 2 for each step in x, so it meets y = 1 at x
    // = 2.
    D3DXMatrixShadow(&shadow, &pointLight, &floor);
    EXPECT_TRUE(VecNear(Apply(shadow, D3DXVECTOR3(1, 3, 0)), D3DXVECTOR3(2, 1, 0)));
    // The point is 2 above the plane, so following the light direction backwards for 2 units moves
    // it to z = -2.
    D3DXMatrixShadow(&shadow, &sun, &floor);
    EXPECT_TRUE(VecNear(Apply(shadow, D3DXVECTOR3(0, 3, 0)), D3DXVECTOR3(0, 1, -2)));
}

TEST(D3DXMatrix, OperatorsMatchTheFunctions)
{
    D3DXMATRIX a = RotX(0.5f) * Translate(1, 2, 3), b = RotY(0.25f);
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &a, &b);
    EXPECT_TRUE(MatNear(a * b, product));
    D3DXMATRIX c = a;
    c *= b;
    EXPECT_TRUE(MatNear(c, product));
    EXPECT_TRUE(MatNear((a + b) - b, a));
    EXPECT_TRUE(MatNear(2.0f * a / 2.0f, a));
    // Indices are row and column counted from zero, so this is _42, the y part of the translation.
    EXPECT_EQ(a(3, 1), 2.0f);
    // Overwrites a inside the call, so it has to come after the checks that use a's value.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&(a = Identity())));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&b));
}

TEST(D3DXQuaternion, MultiplyIsTheFirstRotationFollowedByTheSecond)
{
    const D3DXQUATERNION qx = AxisQuaternion({1, 0, 0}, kHalfPi), qy = AxisQuaternion({0, 1, 0}, kHalfPi);
    D3DXQUATERNION xy, yx;
    EXPECT_EQ(D3DXQuaternionMultiply(&xy, &qx, &qy), &xy);
    D3DXQuaternionMultiply(&yx, &qy, &qx);

    // By hand: the Hamilton product qy * qx.
    EXPECT_NEAR(xy.x, 0.5f, kEps);
    EXPECT_NEAR(xy.y, 0.5f, kEps);
    EXPECT_NEAR(xy.z, -0.5f, kEps);
    EXPECT_NEAR(xy.w, 0.5f, kEps);

    // y turns to z about x, then z turns to x about y.
    EXPECT_TRUE(VecNear(Apply(FromQuaternion(xy), D3DXVECTOR3(0, 1, 0)), D3DXVECTOR3(1, 0, 0)));
    // The other order: y is unmoved about y, then goes to z about x.
    EXPECT_TRUE(VecNear(Apply(FromQuaternion(yx), D3DXVECTOR3(0, 1, 0)), D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(MatNear(FromQuaternion(xy), FromQuaternion(qx) * FromQuaternion(qy)));

    D3DXQUATERNION op = qx * qy, assign = qx;
    assign *= qy;
    // Compared exactly, so the operators must produce the very same floats as the function.
    EXPECT_EQ(op, xy);
    EXPECT_EQ(assign, xy);

    D3DXQUATERNION id, same;
    D3DXQuaternionIdentity(&id);
    D3DXQuaternionMultiply(&same, &id, &qx);
    EXPECT_EQ(same, qx);
}

TEST(D3DXQuaternion, RotationMatrixRoundTripsThroughEveryBranch)
{
    // A half turn has w of about 0, and the matrix trace, 4w² - 1, falls to -1. The conversion
    // then cannot divide by w and has to start from the largest diagonal element, which differs
    // for each of the three axes.
    const D3DXQUATERNION cases[] = {
        AxisQuaternion({0, 0, 1}, 0.0f),          // identity: trace branch
        AxisQuaternion({1, 2, 3}, 1.0f),
        AxisQuaternion({1, 0, 0}, D3DX_PI),       // w = 0: largest diagonal _11
        AxisQuaternion({0, 1, 0}, D3DX_PI),       // _22
        AxisQuaternion({0, 0, 1}, D3DX_PI),       // _33
        AxisQuaternion({1, -1, 0.2f}, 3.0f),
    };
    for (const D3DXQUATERNION& q : cases) {
        D3DXMATRIX m = FromQuaternion(q);
        D3DXQUATERNION back;
        ASSERT_EQ(D3DXQuaternionRotationMatrix(&back, &m), &back);
        // q and -q are the same rotation.
        const float sign = D3DXQuaternionDot(&q, &back) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5f);
        EXPECT_NEAR(back.y * sign, q.y, 1e-5f);
        EXPECT_NEAR(back.z * sign, q.z, 1e-5f);
        EXPECT_NEAR(back.w * sign, q.w, 1e-5f);
    }
    // The axis quaternion and the axis matrix agree.
    EXPECT_TRUE(MatNear(FromQuaternion(AxisQuaternion({1, 2, 3}, 1.0f)), RotAxis({1, 2, 3}, 1.0f)));
}

TEST(D3DXQuaternion, NormalizeInverseConjugateAndSlerp)
{
    D3DXQUATERNION q(0, 3, 0, 4), n, inv, conj, product;
    // The length of (0, 3, 0, 4) is 5, which gives 0.6 and 0.8.
    D3DXQuaternionNormalize(&n, &q);
    EXPECT_NEAR(n.y, 0.6f, kEps);
    EXPECT_NEAR(n.w, 0.8f, kEps);
    EXPECT_NEAR(D3DXQuaternionLength(&q), 5.0f, kEps);

    ASSERT_EQ(D3DXQuaternionInverse(&inv, &q), &inv);
    // A quaternion that is not of unit length shows that the inverse divides by the squared
    // length, 25. With the conjugate alone w would be 25 and not 1.
    D3DXQuaternionMultiply(&product, &q, &inv);
    EXPECT_TRUE(VecNear(D3DXVECTOR3(product.x, product.y, product.z), D3DXVECTOR3(0, 0, 0)));
    EXPECT_NEAR(product.w, 1.0f, kEps);
    D3DXQuaternionConjugate(&conj, &q);
    EXPECT_EQ(conj, D3DXQUATERNION(0, -3, 0, 4));

    D3DXQUATERNION zero(0, 0, 0, 0), out(1, 1, 1, 1);
    // Zero has no inverse, so the call returns null. Normalising zero is allowed and gives zero;
    // out was seeded with ones so that this is visible.
    EXPECT_EQ(D3DXQuaternionInverse(&out, &zero), nullptr);
    D3DXQuaternionNormalize(&out, &zero);
    EXPECT_EQ(out, zero);

    const D3DXQUATERNION id = AxisQuaternion({0, 0, 1}, 0), quarter = AxisQuaternion({0, 0, 1}, kHalfPi);
    D3DXQUATERNION half, viaNegated, eighth = AxisQuaternion({0, 0, 1}, kHalfPi / 2);
    D3DXQuaternionSlerp(&half, &id, &quarter, 0.5f);
    // A dot product of 1 between unit quaternions means they are equal, so halfway to a quarter
    // turn is an eighth turn.
    EXPECT_NEAR(D3DXQuaternionDot(&half, &eighth), 1.0f, 1e-5f);
    D3DXQUATERNION negated = -quarter;
    D3DXQuaternionSlerp(&viaNegated, &id, &negated, 0.5f);  // same rotation, so the same short way
    // The absolute value accepts either sign, since both stand for the same rotation.
    EXPECT_NEAR(std::fabs(D3DXQuaternionDot(&viaNegated, &eighth)), 1.0f, 1e-5f);

    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXQuaternionToAxisAngle(&quarter, &axis, &angle);
    EXPECT_NEAR(angle, kHalfPi, 1e-5f);
    // Only the direction of the axis is checked, not its length.
    EXPECT_GT(axis.z, 0.0f);
}

TEST(D3DXVector, Vec3Basics)
{
    D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), out;
    EXPECT_EQ(D3DXVec3Cross(&out, &x, &y), &out);
    EXPECT_EQ(out, D3DXVECTOR3(0, 0, 1));

    D3DXVECTOR3 v(3, 4, 12), zero(0, 0, 0);
    // 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_NEAR(D3DXVec3Length(&v), 13.0f, kEps);
    EXPECT_NEAR(D3DXVec3LengthSq(&v), 169.0f, kEps);
    EXPECT_NEAR(D3DXVec3Dot(&v, &y), 4.0f, kEps);
    D3DXVec3Normalize(&out, &v);
    EXPECT_TRUE(VecNear(out, D3DXVECTOR3(3.0f / 13, 4.0f / 13, 12.0f / 13)));
    D3DXVec3Normalize(&out, &zero);  // no NaN for a zero vector
    EXPECT_EQ(out, zero);
    // Output and input are the same vector, so the length has to be worked out before any
    // component is overwritten.
    D3DXVec3Normalize(&v, &v);  // in place
    EXPECT_NEAR(D3DXVec3Length(&v), 1.0f, kEps);

    D3DXVECTOR3 a(1, 5, -2), b(3, -1, 0);
    // A quarter of the way from a to b: x is 1 + 0.25 * 2 = 1.5.
    D3DXVec3Lerp(&out, &a, &b, 0.25f);
    EXPECT_TRUE(VecNear(out, D3DXVECTOR3(1.5f, 3.5f, -1.5f)));
    // Minimum and maximum work on each component separately, so the result mixes parts of both
    // vectors.
    D3DXVec3Minimize(&out, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(1, -1, -2));
    D3DXVec3Maximize(&out, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(3, 5, 0));
    EXPECT_EQ(a + b - b, a);
    EXPECT_EQ(2.0f * a, a * 2.0f);
}

TEST(D3DXVector, TransformsDifferInTranslationAndW)
{
    // Column 4 non-trivial so that w differs from 1.
    D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 2, 3, 4, 1);
    D3DXVECTOR3 p(1, 1, 1), out;
    D3DXVECTOR4 out4;
    EXPECT_EQ(D3DXVec3Transform(&out4, &p, &m), &out4);
    // The point counts as (1, 1, 1, 1): the translation row adds (2, 3, 4), and w collects 1 from
    // the third row and 1 from the fourth, giving 2.
    EXPECT_EQ(out4, D3DXVECTOR4(3, 4, 5, 2));
    D3DXVec3TransformCoord(&out, &p, &m);
    // The same result divided by its w of 2.
    EXPECT_TRUE(VecNear(out, D3DXVECTOR3(1.5f, 2, 2.5f)));
    D3DXVec3TransformNormal(&out, &p, &m);
    // Normals use the upper 3x3 part alone, which is the identity here, so neither the translation
    // nor w has an effect.
    EXPECT_EQ(out, D3DXVECTOR3(1, 1, 1));

    // The camera's axes: unit vectors through Rd give Rd's rows.
    D3DXMATRIX rd = RotX(kHalfPi) * RotY(0);
    D3DXVECTOR3 z(0, 0, 1);
    D3DXVec3TransformNormal(&out, &z, &rd);
    EXPECT_TRUE(VecNear(out, D3DXVECTOR3(0, -1, 0)));

    D3DXVECTOR2 p2(1, 2), out2;
    D3DXMATRIX t = Translate(10, 20, 30);
    D3DXVec2TransformCoord(&out2, &p2, &t);
    EXPECT_EQ(out2, D3DXVECTOR2(11, 22));
    D3DXVec2TransformNormal(&out2, &p2, &t);
    EXPECT_EQ(out2, p2);
    D3DXVECTOR4 p4(1, 2, 3, 0);
    D3DXVec4Transform(&out4, &p4, &t);
    EXPECT_EQ(out4, p4);  // a direction ignores the translation
}

TEST(D3DXVector, ProjectAndUnprojectAreInverse)
{
    D3DVIEWPORT8 vp{0, 0, 800, 600, 0.0f, 1.0f};
    D3DXMATRIX proj, view;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 3, 800.0f / 600.0f, 0.1f, 1000.0f);
    D3DXVECTOR3 eye(10, 25, 0), at(0, 10, 10), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);

    D3DXVECTOR3 screen;
    // The null world matrix stands for the identity. The camera's target lies on the view axis, so
    // it lands at half of 800 by 600.
    EXPECT_EQ(D3DXVec3Project(&screen, &at, &vp, &proj, &view, nullptr), &screen);
    EXPECT_NEAR(screen.x, 400.0f, 1e-3f);  // the target is the centre of the screen
    EXPECT_NEAR(screen.y, 300.0f, 1e-3f);

    D3DXVECTOR3 p(3, 12, 7), back;
    D3DXVec3Project(&screen, &p, &vp, &proj, &view, nullptr);
    ASSERT_EQ(D3DXVec3Unproject(&back, &screen, &vp, &proj, &view, nullptr), &back);
    // The wide tolerance is needed because a near plane of 0.1 and a far plane of 1000 squeeze
    // most depths close to 1, where a small rounding error becomes a large distance on the way
    // back.
    EXPECT_TRUE(VecNear(back, p, 1e-2f));

    D3DVIEWPORT8 empty{0, 0, 0, 0, 0.0f, 1.0f};
    // A viewport without width or height cannot be mapped back, since that means dividing by zero.
    EXPECT_EQ(D3DXVec3Unproject(&back, &screen, &empty, &proj, &view, nullptr), nullptr);
}

TEST(D3DXVector, Vec4CrossIsOrthogonalToItsInputs)
{
    D3DXVECTOR4 a(1, 2, 3, 4), b(-2, 0, 1, 3), c(0, 1, -1, 2), out;
    ASSERT_EQ(D3DXVec4Cross(&out, &a, &b, &c), &out);
    // Rules out the zero vector, which would pass the three orthogonality checks below.
    EXPECT_GT(D3DXVec4Length(&out), 1.0f);
    EXPECT_NEAR(D3DXVec4Dot(&out, &a), 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec4Dot(&out, &b), 0.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec4Dot(&out, &c), 0.0f, 1e-4f);
    D3DXVECTOR4 e1(1, 0, 0, 0), e2(0, 1, 0, 0), e3(0, 0, 1, 0);
    D3DXVec4Cross(&out, &e1, &e2, &e3);
    // The cross product of three unit axes is the fourth axis; its sign is left open.
    EXPECT_EQ(std::fabs(out.w), 1.0f);
}

TEST(D3DXPlane, FromPointsDistancesAndIntersections)
{
    D3DXVECTOR3 a(0, 2, 0), b(0, 2, 1), c(1, 2, 0);
    D3DXPLANE p;
    ASSERT_EQ(D3DXPlaneFromPoints(&p, &a, &b, &c), &p);
    // (b - a) x (c - a) = z x x = y: the plane y = 2 facing +y.
    EXPECT_NEAR(p.b, 1.0f, kEps);
    // The plane is stored as ax + by + cz + d = 0, so y = 2 has d = -2.
    EXPECT_NEAR(p.d, -2.0f, kEps);
    D3DXVECTOR3 above(5, 7, 5);
    EXPECT_NEAR(D3DXPlaneDotCoord(&p, &above), 5.0f, kEps);
    // The normal form leaves d out: 7 here, against 7 - 2 = 5 for the point.
    EXPECT_NEAR(D3DXPlaneDotNormal(&p, &above), 7.0f, kEps);

    D3DXVECTOR3 from(1, 0, 1), to(1, 4, 3), hit;
    ASSERT_EQ(D3DXPlaneIntersectLine(&hit, &p, &from, &to), &hit);
    // The line climbs from y = 0 to 4 and so meets y = 2 halfway, at z = 2.
    EXPECT_TRUE(VecNear(hit, D3DXVECTOR3(1, 2, 2)));
    D3DXVECTOR3 along(5, 0, 1);
    // This line stays at y = 0, parallel to the plane, so there is no point to return.
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &p, &from, &along), nullptr);

    D3DXPLANE big(0, 0, 4, 8), n;
    D3DXPlaneNormalize(&n, &big);
    // d is divided by the normal's length as well, 8 / 4 = 2; otherwise the plane would shift.
    EXPECT_EQ(n, D3DXPLANE(0, 0, 1, 2));

    // A plane moves with the inverse transpose of the point transform.
    D3DXMATRIX move = Translate(0, 3, 0), inv, invT;
    D3DXMatrixInverse(&inv, nullptr, &move);
    D3DXMatrixTranspose(&invT, &inv);
    D3DXPLANE moved;
    D3DXPlaneTransform(&moved, &p, &invT);
    // Moving the plane up by 3 takes it from y = 2 to y = 5, so d becomes -5.
    EXPECT_NEAR(moved.d, -5.0f, kEps);
}

TEST(D3DXColor, ConvertsToAndFromARGB)
{
    D3DXCOLOR c(D3DCOLOR_ARGB(128, 255, 64, 0));
    EXPECT_NEAR(c.r, 1.0f, kEps);
    EXPECT_NEAR(c.g, 64.0f / 255, kEps);
    EXPECT_NEAR(c.b, 0.0f, kEps);
    EXPECT_NEAR(c.a, 128.0f / 255, kEps);
    EXPECT_EQ(DWORD(c), D3DCOLOR_ARGB(128, 255, 64, 0));
    // Out-of-range channels clamp instead of wrapping into the neighbouring byte.
    EXPECT_EQ(DWORD(D3DXCOLOR(2.0f, -1.0f, 0.5f, 1.0f)), D3DCOLOR_ARGB(255, 255, 0, 128));

    D3DCOLORVALUE value{0.1f, 0.2f, 0.3f, 0.4f};
    D3DXCOLOR fromValue(value);
    const D3DCOLORVALUE& back = fromValue;
    EXPECT_EQ(back.b, 0.3f);

    D3DXCOLOR neg, mod, sat;
    D3DXColorNegative(&neg, &fromValue);
    // Negation is 1 minus the channel: 0.1 becomes 0.9.
    EXPECT_NEAR(neg.r, 0.9f, kEps);
    EXPECT_EQ(neg.a, 0.4f);  // alpha kept
    D3DXCOLOR half(0.5f, 0.5f, 0.5f, 0.5f);
    D3DXColorModulate(&mod, &fromValue, &half);
    EXPECT_NEAR(mod.g, 0.1f, kEps);
    D3DXColorAdjustSaturation(&sat, &fromValue, 0.0f);  // grey
    // With saturation 0 the colour channels collapse to one brightness, so red and blue must
    // agree.
    EXPECT_NEAR(sat.r, sat.b, kEps);
}

TEST(D3DXMath, NullArgumentsGiveNullInsteadOfCrashing)
{
    D3DXMATRIX m = Identity();
    D3DXVECTOR3 v(1, 2, 3);
    D3DXQUATERNION q(0, 0, 0, 1);
    // The cases below put the null in turn in the output, the first or second operand and an
    // optional-looking position such as the look-at target.
    EXPECT_EQ(D3DXMatrixMultiply(nullptr, &m, &m), nullptr);
    EXPECT_EQ(D3DXMatrixMultiply(&m, nullptr, &m), nullptr);
    EXPECT_EQ(D3DXMatrixInverse(&m, nullptr, nullptr), nullptr);
    EXPECT_EQ(D3DXMatrixLookAtLH(&m, &v, nullptr, &v), nullptr);
    EXPECT_EQ(D3DXMatrixRotationQuaternion(&m, nullptr), nullptr);
    EXPECT_EQ(D3DXVec3TransformCoord(&v, &v, nullptr), nullptr);
    EXPECT_EQ(D3DXVec3Normalize(nullptr, &v), nullptr);
    EXPECT_EQ(D3DXQuaternionMultiply(&q, &q, nullptr), nullptr);
    EXPECT_EQ(D3DXVec3Length(nullptr), 0.0f);
    // Several calls above had m as their output, so finding it still the identity shows that the
    // arguments are checked before anything is written.
    EXPECT_TRUE(D3DXMatrixIsIdentity(&m));  // untouched by the failed calls
}
