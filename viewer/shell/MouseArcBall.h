// CMouseArcBall: mouse drags in a window become a rotation (left button, virtual
// trackball) and a translation (right button pans, middle button moves along the view
// axis). The owner gives it the window size and feeds it the window's mouse messages.
#pragma once

#include <windows.h>
#include <d3dx8.h>

class CMouseArcBall {
public:
    CMouseArcBall();

    void SetViewportSize(int width, int height, float radius);
    void SetPanScale(float scale);
    D3DXVECTOR3 ScreenToSphere(int x, int y);
    // TRUE when the message is one the ball handles.
    LRESULT OnMouseMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const D3DXMATRIX* GetRotationMatrix() const { return &m_rotationMatrix; }
    const D3DXMATRIX* GetRotationStepMatrix() const { return &m_rotationStepMatrix; }
    const D3DXMATRIX* GetTranslationMatrix() const { return &m_translationMatrix; }
    const D3DXMATRIX* GetTranslationStepMatrix() const { return &m_translationStepMatrix; }
    const D3DXQUATERNION* GetCurrentRotation() const { return &m_currentRotation; }
    const D3DXQUATERNION* GetDragStartRotation() const { return &m_dragStartRotation; }
    BOOL IsDragging() const { return m_dragActive; }

private:
    void DragTo(int x, int y);
    void PanOrZoomTo(int x, int y, WPARAM buttons);

    int m_viewWidth;
    int m_viewHeight;
    float m_sphereRadius;
    float m_panScale;
    D3DXQUATERNION m_dragStartRotation;
    D3DXQUATERNION m_currentRotation;
    D3DXMATRIX m_rotationMatrix;
    D3DXMATRIX m_rotationStepMatrix;
    D3DXMATRIX m_translationMatrix;
    D3DXMATRIX m_translationStepMatrix;
    BOOL m_dragActive;
};
