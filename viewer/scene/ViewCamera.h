// CViewCamera: eye, look-at point and up vector, and the left-handed view matrix of them.
#pragma once

#include <windows.h>
#include <d3dx8.h>

class CViewCamera {
public:
    // Eye at the origin looking along +z with +y up: the identity view.
    CViewCamera();
    void SetLookAt(const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp);

    // First, so that a pointer to the camera's eye is a pointer to three floats.
    D3DXVECTOR3 m_vEye;
    D3DXVECTOR3 m_vAt;
    D3DXVECTOR3 m_vUp;
    D3DXMATRIX m_matView;
};
