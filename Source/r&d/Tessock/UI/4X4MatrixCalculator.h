// The modeless "Matrix Calculator": a 4 x 4 matrix in sixteen edit fields, and translation,
// scaling and rotation attributes on horizontal trackbars kept beside it (never combined).
#pragma once

#include <d3dx8math.h>

#include "DlgExt.h"

class CFloatSlider;

class AFX_EXT_CLASS C4X4MatrixCalculator : public CDlgExt {
public:
    C4X4MatrixCalculator(CWnd* pParent = NULL);
    virtual ~C4X4MatrixCalculator();

    // Hides CDlgExt::Show: the same steps, and the compact layout before showing.
    void Show(const char* szTitle, CWnd* pParent);
    void SetTitle(const char* szTitle);

    virtual BOOL OnInitDialog();

    // Set to identity by every construction, then copied into the new grid.
    static D3DXMATRIX m_matIdentity;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Called by "Apply"; a derived calculator stores the matrix here.
    virtual void SaveChanges();

    afx_msg void OnApply();
    afx_msg void OnUsecalculation();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

    D3DXMATRIX m_matGrid;
    D3DXVECTOR3 m_vTransform;
    D3DXVECTOR3 m_vRotation;
    D3DXVECTOR3 m_vScaling;
    bool m_bExtended;
    CFloatSlider* m_pTransformX;
    CFloatSlider* m_pTransformY;
    CFloatSlider* m_pTransformZ;
    CFloatSlider* m_pRotationX;
    CFloatSlider* m_pRotationY;
    CFloatSlider* m_pRotationZ;
    CFloatSlider* m_pScalingX;
    CFloatSlider* m_pScalingY;
    CFloatSlider* m_pScalingZ;

private:
    void UpdateDlgItem(int nID, char* szText);
    void UpdateGUIText();
};
