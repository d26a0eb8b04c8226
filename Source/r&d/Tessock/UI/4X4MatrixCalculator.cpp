/*
 * Runs a dialog with a 4 by 4 grid of numbers and nine sliders for translation, rotation and
 * scaling. OnInitDialog binds the sliders to the vector components; OnHScroll stores the value of
 * the slider that moved and then refreshes the grid from m_matGrid through DoDataExchange.
 * OnUsecalculation switches between a compact window showing the grid and an extended one that
 * also shows the sliders. The vectors and the matrix belong to the object, so they survive the
 * loss of the window and fill the controls of the next one.
 */
#include "4X4MatrixCalculator.h"

#include <cstring>

#include "FloatSlider.h"
#include "resource.h"

namespace {

const char s_szDegree[] = "\xB0";  // ANSI code page; the label converts it for display
const int s_nMaxItemText = 256;

// One trackbar with its label and limits. The row index ties it to the slider and component arrays
// in the methods, so all of them must keep the same order.
struct SliderSpec {
    int nTrackbar;
    int nLabel;
    float fMin;
    float fMax;
    const char* szUnit;
};

// In field order: translation X, Y, Z, rotation X, Y, Z, scaling X, Y, Z.
const SliderSpec s_sliderSpecs[9] = {
    {IDC_TRANSFORM_X, IDC_TRANSFORM_X_LABEL, -500.0f, 500.0f, "m"},
    {IDC_TRANSFORM_Y, IDC_TRANSFORM_Y_LABEL, -500.0f, 500.0f, "m"},
    {IDC_TRANSFORM_Z, IDC_TRANSFORM_Z_LABEL, -500.0f, 500.0f, "m"},
    {IDC_ROTATION_X, IDC_ROTATION_X_LABEL, -180.0f, 180.0f, s_szDegree},
    {IDC_ROTATION_Y, IDC_ROTATION_Y_LABEL, -180.0f, 180.0f, s_szDegree},
    {IDC_ROTATION_Z, IDC_ROTATION_Z_LABEL, -180.0f, 180.0f, s_szDegree},
    {IDC_SCALING_X, IDC_SCALING_X_LABEL, 0.0f, 10.0f, ""},
    {IDC_SCALING_Y, IDC_SCALING_Y_LABEL, 0.0f, 10.0f, ""},
    {IDC_SCALING_Z, IDC_SCALING_Z_LABEL, 0.0f, 10.0f, ""},
};
// Shared by all nine sliders: two decimals on the label and a line step of 0.01.
const int s_nSliderPrecision = 2;

// Enabled only in the extended layout.
const int s_attributeControls[] = {
    IDC_TRANSFORM_X,       IDC_TRANSFORM_Y,       IDC_TRANSFORM_Z,       IDC_ROTATION_X,
    IDC_ROTATION_Y,        IDC_ROTATION_Z,        IDC_SCALING_X,         IDC_SCALING_Y,
    IDC_SCALING_Z,         IDC_TRANSFORM_X_LABEL, IDC_TRANSFORM_Y_LABEL, IDC_TRANSFORM_Z_LABEL,
    IDC_ROTATION_X_LABEL,  IDC_ROTATION_Y_LABEL,  IDC_ROTATION_Z_LABEL,  IDC_SCALING_X_LABEL,
    IDC_SCALING_Y_LABEL,   IDC_SCALING_Z_LABEL,
};

}  // namespace

// One matrix for all instances; each constructor writes the same identity into it before copying
// it to its own grid.
D3DXMATRIX C4X4MatrixCalculator::m_matIdentity;

BEGIN_MESSAGE_MAP(C4X4MatrixCalculator, CDlgExt)
    ON_WM_HSCROLL()
    ON_BN_CLICKED(IDC_APPLY, OnApply)
    ON_BN_CLICKED(IDC_USECALCULATION, OnUsecalculation)
END_MESSAGE_MAP()

C4X4MatrixCalculator::C4X4MatrixCalculator(CWnd* pParent)
    : CDlgExt(IDD_MATRIX_CALCULATOR, pParent),
      m_vTransform(0.0f, 0.0f, 0.0f),
      m_vRotation(0.0f, 0.0f, 0.0f),
      m_vScaling(1.0f, 1.0f, 1.0f),
      m_bExtended(false),
      m_pTransformX(NULL),
      m_pTransformY(NULL),
      m_pTransformZ(NULL),
      m_pRotationX(NULL),
      m_pRotationY(NULL),
      m_pRotationZ(NULL),
      m_pScalingX(NULL),
      m_pScalingY(NULL),
      m_pScalingZ(NULL)
{
    m_matIdentity = D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f,
                               0.0f, 1.0f, 0.0f, 0.0f,
                               0.0f, 0.0f, 1.0f, 0.0f,
                               0.0f, 0.0f, 0.0f, 1.0f);
    m_matGrid = m_matIdentity;
}

// The slider objects hold only window handles and send nothing when deleted, so it does not matter
// whether the window still exists.
C4X4MatrixCalculator::~C4X4MatrixCalculator()
{
    CFloatSlider** ppSliders[9] = {&m_pTransformX, &m_pTransformY, &m_pTransformZ, &m_pRotationX, &m_pRotationY,
                                   &m_pRotationZ,  &m_pScalingX,   &m_pScalingY,   &m_pScalingZ};
    for (CFloatSlider** ppSlider : ppSliders) {
        delete *ppSlider;
        *ppSlider = NULL;
    }
}

void C4X4MatrixCalculator::Show(const char* szTitle, CWnd* pParent)
{
    if (!CreateOnce(pParent))
        return;
    ApplyTitle(szTitle);
    // OnUsecalculation flips the flag back: always the compact layout.
    m_bExtended = true;
    OnUsecalculation();
    ShowAndActivate();
}

// Has no effect before the window exists or with a null title, as ApplyTitle checks both.
void C4X4MatrixCalculator::SetTitle(const char* szTitle)
{
    ApplyTitle(szTitle);
}

BOOL C4X4MatrixCalculator::OnInitDialog()
{
    CDlgExt::OnInitDialog();

    CFloatSlider** ppSliders[9] = {&m_pTransformX, &m_pTransformY, &m_pTransformZ, &m_pRotationX, &m_pRotationY,
                                   &m_pRotationZ,  &m_pScalingX,   &m_pScalingY,   &m_pScalingZ};
    // The components are not reset here, so a window created again shows the values last set.
    const float* pComponents[9] = {&m_vTransform.x, &m_vTransform.y, &m_vTransform.z,
                                   &m_vRotation.x,  &m_vRotation.y,  &m_vRotation.z,
                                   &m_vScaling.x,   &m_vScaling.y,   &m_vScaling.z};
    for (int i = 0; i < 9; ++i) {
        const SliderSpec& spec = s_sliderSpecs[i];
        // A window made again after its owner went keeps the object: old bindings go.
        delete *ppSliders[i];
        *ppSliders[i] = new CFloatSlider(GetDlgItem(spec.nTrackbar), GetDlgItem(spec.nLabel), *pComponents[i],
                                         spec.fMin, spec.fMax, s_nSliderPrecision, spec.szUnit);
    }
    UpdateGUIText();
    return TRUE;
}

void C4X4MatrixCalculator::DoDataExchange(CDataExchange* pDX)
{
    CDlgExt::DoDataExchange(pDX);
    // Fields are numbered row by row: r = 2 and c = 1 is IDC_GRID_11 + 9, the second field of the
    // third row. DDX_Text works in both directions, and when reading it rejects text that is not a
    // number.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            DDX_Text(pDX, IDC_GRID_11 + 4 * r + c, m_matGrid.m[r][c]);
}

void C4X4MatrixCalculator::SaveChanges()
{
}

void C4X4MatrixCalculator::OnApply()
{
    SaveChanges();
}

// Flips the layout, then resizes the window to end just below an anchor control: the last grid
// field when compact, the rotation group when extended. Left, top and width stay as they are.
void C4X4MatrixCalculator::OnUsecalculation()
{
    m_bExtended = !m_bExtended;

    RECT rcWindow;
    RECT rcClient;
    GetWindowRect(&rcWindow);
    GetClientRect(&rcClient);
    CWnd* pAnchor = GetDlgItem(m_bExtended ? IDC_ROTATE_GROUP : IDC_GRID_44);
    if (pAnchor) {
        RECT rcAnchor;
        pAnchor->GetWindowRect(&rcAnchor);
        ScreenToClient(&rcAnchor);
        // Height of caption and borders, since the client rectangle starts at 0. With a window 330
        // high, a client area of 300 and an anchor ending at 104, the new height is 104 + 30 + 10
        // = 144.
        LONG nFrame = rcWindow.bottom - rcWindow.top - rcClient.bottom;
        rcWindow.bottom = rcWindow.top + rcAnchor.bottom + nFrame + 10;
        MoveWindow(&rcWindow, TRUE);
    }

    // In the compact layout the sliders lie below the window edge; disabling them keeps the Tab
    // key from moving the focus to controls out of sight.
    for (int nID : s_attributeControls) {
        if (CWnd* pControl = GetDlgItem(nID))
            pControl->EnableWindow(m_bExtended ? TRUE : FALSE);
    }
}

void C4X4MatrixCalculator::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A scroll message may arrive before OnInitDialog has built the sliders; the first pointer
    // stands for the whole set.
    if (!m_pTransformX)
        return;
    HWND hControl = pScrollBar ? pScrollBar->m_hWnd : NULL;
    CFloatSlider* pSliders[9] = {m_pTransformX, m_pTransformY, m_pTransformZ, m_pRotationX, m_pRotationY,
                                 m_pRotationZ,  m_pScalingX,   m_pScalingY,   m_pScalingZ};
    float* pComponents[9] = {&m_vTransform.x, &m_vTransform.y, &m_vTransform.z,
                             &m_vRotation.x,  &m_vRotation.y,  &m_vRotation.z,
                             &m_vScaling.x,   &m_vScaling.y,   &m_vScaling.z};
    for (int i = 0; i < 9; ++i) {
        // The stored component is the value rounded to two decimals, as on the label, not the
        // finer thumb position.
        if (pSliders[i] && pSliders[i]->HandleScroll(hControl))
            *pComponents[i] = pSliders[i]->GetValue();
    }
    UpdateGUIText();
    CDlgExt::OnHScroll(nSBCode, nPos, pScrollBar);
}

// Writes only when the text differs, which avoids needless repainting and change notifications. At
// most 256 characters are read back, so a longer text always counts as different and is set again.
void C4X4MatrixCalculator::UpdateDlgItem(int nID, char* szText)
{
    CWnd* pItem = GetDlgItem(nID);
    if (!pItem || !szText)
        return;
    char szCurrent[s_nMaxItemText + 1] = {};
    pItem->GetWindowText(szCurrent, sizeof(szCurrent));
    if (strcmp(szCurrent, szText) != 0)
        pItem->SetWindowText(szText);
}

// FALSE moves data from the members to the controls: all sixteen fields are rewritten from
// m_matGrid, whatever they show at that moment.
void C4X4MatrixCalculator::UpdateGUIText()
{
    UpdateData(FALSE);
}
