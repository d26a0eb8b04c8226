// The modeless "Camera" dialog: a position and an orientation (degrees) on six vertical
// trackbars, read back by the host with CopyTransform and CopyRotation.
#pragma once

#include <d3dx8math.h>

#include "DlgExt.h"

class CFloatSlider;

class AFX_EXT_CLASS CDlgCamera : public CDlgExt {
public:
    CDlgCamera(CWnd* pParent = NULL);
    virtual ~CDlgCamera();

    // Plain copies: no window is touched, so any time, also while hidden or destroyed.
    void CopyTransform(D3DXVECTOR3* pvTransform);
    void CopyRotation(D3DXVECTOR3* pvRotation);

    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    afx_msg void OnCancelMode();
    afx_msg void OnDestroy();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

    D3DXVECTOR3 m_vTransform;
    D3DXVECTOR3 m_vRotation;
    CFloatSlider* m_pTransformX;
    CFloatSlider* m_pTransformY;
    CFloatSlider* m_pTransformZ;
    CFloatSlider* m_pRotationX;
    CFloatSlider* m_pRotationY;
    CFloatSlider* m_pRotationZ;

private:
    void DeleteSliders();
};
