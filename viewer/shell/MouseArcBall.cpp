/*
 * Turns mouse messages into a rotation and a translation matrix. A left press stores a point on a
 * virtual ball and the rotation so far, and later moves turn the ball from that point. Right and
 * middle drags instead add up small shifts, each measured from the last pointer position. Until
 * the viewport size is set, drags turn and shift nothing.
 */
#include "MouseArcBall.h"

#include <cmath>

// Shared by every ball: one drag start and one last pointer position per process.
static D3DXVECTOR3 s_downVector(0.0f, 0.0f, 0.0f);
static int s_lastX = 0;
static int s_lastY = 0;

CMouseArcBall::CMouseArcBall()
    : m_viewWidth(0), m_viewHeight(0), m_sphereRadius(0.0f), m_panScale(1.0f), m_dragActive(FALSE)
{
    D3DXQuaternionIdentity(&m_dragStartRotation);
    D3DXQuaternionIdentity(&m_currentRotation);
    D3DXMatrixIdentity(&m_rotationMatrix);
    D3DXMatrixIdentity(&m_rotationStepMatrix);
    D3DXMatrixIdentity(&m_translationMatrix);
    D3DXMatrixIdentity(&m_translationStepMatrix);
}

void CMouseArcBall::SetViewportSize(int width, int height, float radius)
{
    m_viewWidth = width;
    m_viewHeight = height;
    m_sphereRadius = radius;
}

void CMouseArcBall::SetPanScale(float scale)
{
    m_panScale = scale;
}

// The x axis runs against the screen's, y runs with it. In a 640 x 480 view with radius 1, pixel
// (480, 240) gives px = -160 / 320 = -0.5, py = 0 and z = sqrt(0.75), about 0.87. Points outside
// the ball land on its rim with z = 0.
D3DXVECTOR3 CMouseArcBall::ScreenToSphere(int x, int y)
{
    // Before a size is known (or for an empty window) every point is the ball's centre
    // rather than a division by zero.
    float spanX = (float)m_viewWidth * m_sphereRadius * 0.5f;
    float spanY = (float)m_viewHeight * m_sphereRadius * 0.5f;
    float px = spanX != 0.0f ? (float)(m_viewWidth / 2 - x) / spanX : 0.0f;
    float py = spanY != 0.0f ? (float)(y - m_viewHeight / 2) / spanY : 0.0f;
    float m = px * px + py * py;
    if (m > 1.0f) {
        float length = std::sqrt(m);
        return D3DXVECTOR3(px / length, py / length, 0.0f);
    }
    return D3DXVECTOR3(px, py, std::sqrt(1.0f - m));
}

void CMouseArcBall::DragTo(int x, int y)
{
    if (m_dragActive) {
        D3DXVECTOR3 a, b, sum, h, axis;
        D3DXVECTOR3 to = ScreenToSphere(x, y);
        D3DXVec3Normalize(&a, &s_downVector);
        D3DXVec3Normalize(&b, &to);
        sum = a + b;
        // Opposite points have no halfway vector; such a move leaves the rotation alone.
        D3DXQUATERNION q(0.0f, 0.0f, 0.0f, 1.0f);
        if (D3DXVec3Dot(&sum, &sum) > 1e-12f) {
            // The halfway vector lies at half the angle, and its cross and dot products with a are
            // the sine and cosine part of the quaternion. Points 60 degrees apart give w = cos 30,
            // about 0.87, and a turn of 60 degrees.
            D3DXVec3Normalize(&h, &sum);
            D3DXVec3Cross(&axis, &a, &h);
            q = D3DXQUATERNION(axis.x, axis.y, axis.z, D3DXVec3Dot(&a, &h));
        }
        // Starting from the rotation at the press keeps rounding errors from piling up over the
        // moves; the step matrix likewise holds the whole turn since the press.
        D3DXQuaternionMultiply(&m_currentRotation, &m_dragStartRotation, &q);
        D3DXMatrixRotationQuaternion(&m_rotationStepMatrix, &q);
    } else {
        D3DXMatrixIdentity(&m_rotationStepMatrix);
    }
    D3DXMatrixRotationQuaternion(&m_rotationMatrix, &m_currentRotation);
    m_dragActive = TRUE;
}

void CMouseArcBall::PanOrZoomTo(int x, int y, WPARAM buttons)
{
    // Moving down 48 of 480 pixels at scale 1 gives dy = -0.1, which shifts y by -0.2 with the
    // right button or z by -0.5 with the middle one.
    float dy = m_viewHeight != 0 ? (float)(s_lastY - y) * m_panScale / (float)m_viewHeight : 0.0f;
    if (buttons & MK_RBUTTON) {
        float dx = m_viewWidth != 0 ? (float)(s_lastX - x) * m_panScale / (float)m_viewWidth : 0.0f;
        D3DXMatrixTranslation(&m_translationStepMatrix, -2.0f * dx, 2.0f * dy, 0.0f);
    } else {
        D3DXMatrixTranslation(&m_translationStepMatrix, 0.0f, 0.0f, 5.0f * dy);
    }
    D3DXMatrixMultiply(&m_translationMatrix, &m_translationMatrix, &m_translationStepMatrix);
    s_lastX = x;
    s_lastY = y;
}

LRESULT CMouseArcBall::OnMouseMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    int x = (int)(WORD)((DWORD_PTR)lParam & 0xFFFF);
    int y = (int)(WORD)(((DWORD_PTR)lParam >> 16) & 0xFFFF);
    switch (message) {
    case WM_LBUTTONDOWN:
        m_dragActive = TRUE;
        s_downVector = ScreenToSphere(x, y);
        m_dragStartRotation = m_currentRotation;
        return TRUE;
    case WM_LBUTTONUP:
        m_dragActive = FALSE;
        return TRUE;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        s_lastX = x;
        s_lastY = y;
        return TRUE;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON)
            DragTo(x, y);
        else if (wParam & (MK_RBUTTON | MK_MBUTTON))
            PanOrZoomTo(x, y, wParam);
        return TRUE;
    default:
        return FALSE;
    }
}
