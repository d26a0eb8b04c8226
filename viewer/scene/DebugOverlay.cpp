/*
 * Lines and crosses go to the device at once, while texts are stored until DrawAllText. PrintLine
 * and PrintAt both store through SetText, and drawing removes nothing, so a text reappears on each
 * DrawAllText until replaced. The device, font, line height and cursor are public fields that the
 * owner fills in. PrintLine only moves the cursor down, so the owner must set it back to the top
 * for lines to replace their earlier texts.
 */
#include "DebugOverlay.h"

#include <cstring>

#include "ShellFont.h"

D3DXMATRIX* g_pLineWorldMatrix = NULL;

// Zero but for the colours each line writes.
static D3DMATERIAL8 s_LineMaterial;

// While the line height is 0 the cursor does not move, so successive PrintLine calls replace one
// another.
CDebugOverlay::CDebugOverlay()
    : m_pDevice(NULL), m_fCursorX(0.0f), m_fCursorY(0.0f), m_pFont(NULL), m_nLineHeight(0)
{
}

// The text entries are owned and deleted here; the device and font are not released.
CDebugOverlay::~CDebugOverlay()
{
    for (size_t i = 0; i < m_Texts.size(); ++i)
        delete m_Texts[i];
    std::vector<OverlayText*>().swap(m_Texts);
}

void CDebugOverlay::DrawLine(const float* pStart, const float* pEnd, uint32_t nColour)
{
    if (!m_pDevice || !pStart || !pEnd)
        return;
    // Without a matrix the line uses whatever world transform the device last had.
    if (g_pLineWorldMatrix)
        m_pDevice->SetTransform(D3DTS_WORLD, g_pLineWorldMatrix);

    // The colour is ARGB: 0x80FF4000 gives red 1.0, green about 0.25, blue 0 and alpha about 0.5.
    s_LineMaterial.Diffuse.r = (float)((nColour >> 16) & 0xFF) / 255.0f;
    s_LineMaterial.Diffuse.g = (float)((nColour >> 8) & 0xFF) / 255.0f;
    s_LineMaterial.Diffuse.b = (float)(nColour & 0xFF) / 255.0f;
    s_LineMaterial.Diffuse.a = (float)((nColour >> 24) & 0xFF) / 255.0f;
    // The vertices carry no normals, so under lighting the colour has to come through the ambient
    // term.
    s_LineMaterial.Ambient.r = s_LineMaterial.Diffuse.r;
    s_LineMaterial.Ambient.g = s_LineMaterial.Diffuse.g;
    s_LineMaterial.Ambient.b = s_LineMaterial.Diffuse.b;
    s_LineMaterial.Ambient.a = 0.0f;
    m_pDevice->SetMaterial(&s_LineMaterial);
    m_pDevice->SetVertexShader(D3DFVF_XYZ);

    // The two ends may lie apart in memory, but the draw call reads consecutive vertices 12 bytes
    // apart. It also clears stream 0, so later mesh drawing must set its stream again.
    float points[6];
    memcpy(points, pStart, 3 * sizeof(float));
    memcpy(points + 3, pEnd, 3 * sizeof(float));
    m_pDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, points, 3 * sizeof(float));
}

void CDebugOverlay::DrawCross(const float* pCentre, float fHalfLength, uint32_t nColour)
{
    if (!pCentre)
        return;
    // One line per axis: centre (1, 2, 3) with half length 0.5 gives an x line from 0.5 to 1.5.
    for (int nAxis = 0; nAxis < 3; ++nAxis) {
        float vStart[3] = {pCentre[0], pCentre[1], pCentre[2]};
        float vEnd[3] = {pCentre[0], pCentre[1], pCentre[2]};
        vStart[nAxis] -= fHalfLength;
        vEnd[nAxis] += fHalfLength;
        DrawLine(vStart, vEnd, nColour);
    }
}

void CDebugOverlay::PrintLine(const char* pszText, uint32_t nColour, int)
{
    // The fraction is dropped for the stored position but kept in the cursor.
    SetText((int)m_fCursorX, (int)m_fCursorY, pszText, nColour);
    m_fCursorY += (float)m_nLineHeight;
}

void CDebugOverlay::PrintAt(int x, int y, const char* pszText, uint32_t nColour)
{
    SetText(x, y, pszText, nColour);
}

void CDebugOverlay::SetText(int x, int y, const char* pszText, DWORD dwColour)
{
    OverlayText* pEntry = NULL;
    for (size_t i = 0; i < m_Texts.size() && !pEntry; ++i) {
        if (m_Texts[i]->x == x && m_Texts[i]->y == y)
            pEntry = m_Texts[i];
    }
    if (!pEntry) {
        pEntry = new OverlayText();
        m_Texts.push_back(pEntry);
    }
    pEntry->x = x;
    pEntry->y = y;
    pEntry->strText.Assign(pszText);
    pEntry->dwColour = dwColour;
}

void CDebugOverlay::DrawAllText()
{
    for (size_t i = 0; i < m_Texts.size(); ++i) {
        const OverlayText* pEntry = m_Texts[i];
        DrawTextAt((float)pEntry->x, (float)pEntry->y, pEntry->dwColour, pEntry->strText.GetText(), 0);
    }
}

HRESULT CDebugOverlay::DrawTextAt(float x, float y, DWORD dwColour, const char* pszText, DWORD dwFlags)
{
    if (!m_pFont)
        return E_FAIL;
    return m_pFont->DrawString(x, y, dwColour, pszText, dwFlags);
}
