#include "ViewCamera.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewCamera, AFreshCameraHasTheIdentityView)
{
    CViewCamera camera;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camera.m_matView.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f) << r << c;
    EXPECT_EQ(static_cast<void*>(&camera), static_cast<void*>(&camera.m_vEye)) << "the eye comes first";
}

TEST(ViewCamera, SetLookAtStoresTheVectorsAndViewsAlongTheLine)
{
    CViewCamera camera;
    D3DXVECTOR3 eye(10, 25, 0), at(0, 10, 10), up(0, 1, 0);
    camera.SetLookAt(&eye, &at, &up);
    EXPECT_EQ(camera.m_vEye, eye);
    EXPECT_EQ(camera.m_vAt, at);
    EXPECT_EQ(camera.m_vUp, up);

    // The look-at point lies straight ahead, at its distance; the eye at the view origin.
    D3DXVECTOR3 viewed;
    D3DXVec3TransformCoord(&viewed, &at, &camera.m_matView);
    D3DXVECTOR3 line = at - eye;
    EXPECT_NEAR(viewed.x, 0.0f, 1e-4f);
    EXPECT_NEAR(viewed.y, 0.0f, 1e-4f);
    EXPECT_NEAR(viewed.z, D3DXVec3Length(&line), 1e-4f);
    D3DXVec3TransformCoord(&viewed, &eye, &camera.m_matView);
    EXPECT_NEAR(D3DXVec3Length(&viewed), 0.0f, 1e-4f);
    // World up stays up on screen even though it is not perpendicular to the view.
    D3DXVECTOR3 above = eye + D3DXVECTOR3(0, 1, 0);
    D3DXVec3TransformCoord(&viewed, &above, &camera.m_matView);
    EXPECT_GT(viewed.y, 0.0f);
}

}  // namespace
