/*
 * Runs the camera dialog by tying six trackbars to the components of two vectors. OnInitDialog
 * builds one CFloatSlider per row of s_sliderSpecs and sets the starting pose; after that
 * OnVScroll offers each scroll message to the sliders and stores the rounded value of the one that
 * moved. The host reads the vectors, not the controls, so the last values outlive the window. The
 * sliders live from OnInitDialog to OnDestroy, and a newly created window starts again from the
 * default pose. The slider and component arrays in the methods must keep the row order of the
 * table.
 */
#include "DlgCamera.h"

#include "FloatSlider.h"
#include "resource.h"

namespace {

// The degree sign of the Windows ANSI code page; the label converts it for display.
const char s_szDegree[] = "\xB0";

// One trackbar with its label. The limits are in the shown unit, and nPrecision sets both the
// decimals of the label and the distance of one line step: 2 means 0.01.
struct SliderSpec {
    int nTrackbar;
    int nLabel;
    float fMin;
    float fMax;
    int nPrecision;
    const char* szUnit;
};

// Position X, Y, Z, then orientation X, Y, Z: ten times the extents, and full turns.
const SliderSpec s_sliderSpecs[6] = {
    {IDC_TRANSFORM_X, IDC_TRANSFORM_X_LABEL, -25.0f, 25.0f, 2, "m"},
    {IDC_TRANSFORM_Y, IDC_TRANSFORM_Y_LABEL, -5.0f, 5.0f, 2, "m"},
    {IDC_TRANSFORM_Z, IDC_TRANSFORM_Z_LABEL, -500.0f, 500.0f, 2, "m"},
    {IDC_ROTATION_X, IDC_ROTATION_X_LABEL, -180.0f, 180.0f, 1, s_szDegree},
    {IDC_ROTATION_Y, IDC_ROTATION_Y_LABEL, -180.0f, 180.0f, 1, s_szDegree},
    {IDC_ROTATION_Z, IDC_ROTATION_Z_LABEL, -180.0f, 180.0f, 1, s_szDegree},
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCamera, CDlgExt)
    ON_WM_CANCELMODE()
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

CDlgCamera::CDlgCamera(CWnd* pParent)
    : CDlgExt(IDD_CAMERA, pParent),
      m_vTransform(0.0f, 0.0f, 0.0f),
      m_vRotation(0.0f, 0.0f, 0.0f),
      m_pTransformX(NULL),
      m_pTransformY(NULL),
      m_pTransformZ(NULL),
      m_pRotationX(NULL),
      m_pRotationY(NULL),
      m_pRotationZ(NULL)
{
}

CDlgCamera::~CDlgCamera()
{
    // A window destroyed from the base destructor no longer reaches our OnDestroy.
    DeleteSliders();
}

// The components were rounded to the shown decimals when stored, so the host gets exactly what the
// labels say. A null target is ignored.
void CDlgCamera::CopyTransform(D3DXVECTOR3* pvTransform)
{
    if (pvTransform)
        *pvTransform = m_vTransform;
}

void CDlgCamera::CopyRotation(D3DXVECTOR3* pvRotation)
{
    if (pvRotation)
        *pvRotation = m_vRotation;
}

BOOL CDlgCamera::OnInitDialog()
{
    CDlgExt::OnInitDialog();

    m_vTransform = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vRotation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    CFloatSlider** ppSliders[6] = {&m_pTransformX, &m_pTransformY, &m_pTransformZ,
                                   &m_pRotationX,  &m_pRotationY,  &m_pRotationZ};
    float* pComponents[6] = {&m_vTransform.x, &m_vTransform.y, &m_vTransform.z,
                             &m_vRotation.x,  &m_vRotation.y,  &m_vRotation.z};
    for (int i = 0; i < 6; ++i) {
        const SliderSpec& spec = s_sliderSpecs[i];
        // The slider keeps only the window handles, since the CWnd pointers from GetDlgItem may be
        // temporary. Its constructor places the thumb without inversion; that fits here because
        // every component is still 0, the middle of a symmetric range in either direction.
        delete *ppSliders[i];
        *ppSliders[i] = new CFloatSlider(GetDlgItem(spec.nTrackbar), GetDlgItem(spec.nLabel), *pComponents[i],
                                         spec.fMin, spec.fMax, spec.nPrecision, spec.szUnit);
        (*ppSliders[i])->SetInverted(true);
    }

    // Set after SetInverted, so the thumbs land on the inverted scale: 3.01 in -5 to 5 gives
    // (-3.01 + 5) / 10, about a fifth of the way down from the top.
    m_pTransformY->SetValue(3.01f);
    m_pTransformZ->SetValue(-12.0f);

    // Reads back through GetValue so that the vectors hold the rounded values before the user
    // moves anything.
    for (int i = 0; i < 6; ++i)
        *pComponents[i] = (*ppSliders[i])->GetValue();
    return TRUE;
}

void CDlgCamera::DoDataExchange(CDataExchange* pDX)
{
    CDlgExt::DoDataExchange(pDX);
}

void CDlgCamera::OnCancelMode()
{
    CDlgExt::OnCancelMode();
}

void CDlgCamera::OnDestroy()
{
    CDlgExt::OnDestroy();
    DeleteSliders();
}

void CDlgCamera::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    CDlgExt::OnHScroll(nSBCode, nPos, pScrollBar);
}

// Vertical trackbars report through WM_VSCROLL and pass their own window as pScrollBar, which is
// how a slider recognises its message.
void CDlgCamera::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    HWND hControl = pScrollBar ? pScrollBar->m_hWnd : NULL;
    CFloatSlider* pSliders[6] = {m_pTransformX, m_pTransformY, m_pTransformZ,
                                 m_pRotationX,  m_pRotationY,  m_pRotationZ};
    float* pComponents[6] = {&m_vTransform.x, &m_vTransform.y, &m_vTransform.z,
                             &m_vRotation.x,  &m_vRotation.y,  &m_vRotation.z};
    for (int i = 0; i < 6; ++i) {
        if (pSliders[i] && pSliders[i]->HandleScroll(hControl))
            *pComponents[i] = pSliders[i]->GetValue();
    }
    CDlgExt::OnVScroll(nSBCode, nPos, pScrollBar);
}

// Clears each pointer after deleting it, because both OnDestroy and the destructor come here and
// the second pass must find nulls.
void CDlgCamera::DeleteSliders()
{
    CFloatSlider** ppSliders[6] = {&m_pTransformX, &m_pTransformY, &m_pTransformZ,
                                   &m_pRotationX,  &m_pRotationY,  &m_pRotationZ};
    for (CFloatSlider** ppSlider : ppSliders) {
        delete *ppSlider;
        *ppSlider = NULL;
    }
}
