/*
 * Stores the look-at vectors and rebuilds the view matrix in one call, so change them through
 * SetLookAt, not directly.
 */
#include "ViewCamera.h"

CViewCamera::CViewCamera()
{
    D3DXVECTOR3 vEye(0.0f, 0.0f, 0.0f), vAt(0.0f, 0.0f, 1.0f), vUp(0.0f, 1.0f, 0.0f);
    SetLookAt(&vEye, &vAt, &vUp);
}

void CViewCamera::SetLookAt(const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp)
{
    m_vEye = *pEye;
    m_vAt = *pAt;
    m_vUp = *pUp;
    D3DXMatrixLookAtLH(&m_matView, &m_vEye, &m_vAt, &m_vUp);
}
